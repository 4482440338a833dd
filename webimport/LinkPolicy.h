#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class CDataFile;
class QWidget;

// What becomes of a link the user clicks in a page that takes its links over. A page's text
// comes from the collection (Text fields carry markup as typed) and from templates, so a link
// is not trusted to run whatever the desktop would open for it: web addresses open in the
// browser, the collection's own files open at once, any other file only after the user agreed
// to that file by name, and every other scheme (javascript:, data:, ...) is dropped.
class LinkPolicy
{
public:
    enum Decision { Open, Ask, Ignore };

    // folders: the folders whose files open without a question (need not end in "/").
    static Decision decide(const QUrl &url, const QStringList &folders);

    // The open collection's folders: its own folder, its image folder and "custom-files".
    // Empty while no collection file is open.
    static QStringList documentFolders(const CDataFile *document);

    // Decides, asks when needed (through the program's question box) and opens through the
    // URL opener; a link nothing on the system takes is said in a message box. True when the
    // link was handed on.
    static bool openLink(const QString &href, const CDataFile *document, QWidget *parent);
};
