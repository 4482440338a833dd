#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reading the add-on server's lists and checking the names in them. The server's names
// are data from outside: a page or resource name becomes a local file name only when it
// is a plain name (see isPlainName).
class AddOnLists
{
public:
    // One entry of the template list: a page and the files it refers to.
    struct TemplateEntry
    {
        QString page;          // "<name>.html"
        QStringList resources; // may be empty even when hasResources is set
        bool hasResources = false;
    };

    // The version of the user's parser set, as its file header gives it; empty texts when
    // the user has no parser file.
    struct ParserVersion
    {
        QString version;
        QString secondHeader;
    };

    // The reply text: NUL bytes dropped (servers pad with them), the rest read as UTF-8.
    static QString bodyText(const QByteArray &body);
    // The server's way of saying that nothing is offered.
    static bool isEmptyOffer(const QByteArray &body);
    // The fields of the parser list's first line; empty when the list has no line.
    static QStringList parserListFirstLine(const QByteArray &body);
    // The entries of the template list, in the server's order, names not yet checked.
    static QList<TemplateEntry> templateList(const QByteArray &body);

    // A name that names a file directly in its folder: not empty, not "." or "..", no "/",
    // no "\", no "..", not absolute, no control character.
    static bool isPlainName(const QString &name);
    // A plain name ending in ".html" with something before it (the page's resources go into
    // a folder named by what comes before).
    static bool isPageName(const QString &name);
    // The page's resource folder name: the page name without ".html".
    static QString pageFolderName(const QString &page);

    // Whether the first line of a parser list offers the parser the user has already. A
    // forced update never counts it current; a line of fewer than four fields offers nothing.
    static bool parserCurrent(const QStringList &firstLine, const ParserVersion &user, bool forced);

    // Field positions of the parser list's first line.
    static const int versionField = 1;
    static const int secondHeaderField = 2;
    static const int fileNameField = 3;
    static const int minParserFields = 4;
};
