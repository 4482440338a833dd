#pragma once

#include <QByteArray>
#include <QString>

// Where downloaded add-ons go on disk. Nothing here writes or deletes outside the folder it
// is given, whatever the server named.
class AddOnFiles
{
public:
    // The absolute path of `name` in `folder` when `name` is a plain name and the path, links
    // resolved, lies directly in the folder (resolved the same way); empty otherwise. The
    // folder must exist.
    static QString confinedTarget(const QString &folder, const QString &name);
    // Replaces the file at `path` by `content` in one step; the old file stays on failure.
    static bool replaceFile(const QString &path, const QByteArray &content);
    // Makes `content` the user's parser file "parser.prs" in `folder` (created when
    // missing). Only once it is in place are the other "parser*.prs" files removed, so a
    // failed write leaves the user's parsers as they were. False when the file could not be
    // written or an older one not removed.
    static bool installParser(const QString &folder, const QByteArray &content);

    // Whether `content` is a parser file: the magic 0x00707273 and format version 2 (both
    // 32-bit, big-endian), then the version and header texts whole. Anything else from the
    // server (an error page, a cut-off file) is never installed.
    static bool isParserFile(const QByteArray &content);
    // Whether `content` is an HTML document: after a byte-order mark, white space, an XML
    // declaration and comments (read as a browser reads them), it opens with "<!DOCTYPE html"
    // or an "<html" element (any case). A page the server answered with a note ("Service temporarily unavailable") or
    // other junk is never installed as a layout template.
    static bool isHtmlDocument(const QByteArray &content);

    static const char parserFileName[];
};
