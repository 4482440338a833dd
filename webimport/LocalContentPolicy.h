#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

class CDataFile;

// What a page showing local content (the item preview and the layout templates it runs) may
// load. Templates are downloaded pages and item texts are the collection's, and both run with
// the user's reach, so such a page reads files only inside a few folders (the collection's
// own, the user's template folder, the program data folder) and reaches no server at all.
//
// The interceptor asks allowsRequest for every load of the page (it runs on the GUI thread in
// this engine version, but the folders are guarded all the same).
class LocalContentPolicy
{
public:
    // folders need not exist nor end in "/"; they are resolved (links, "..") once here.
    void setFolders(const QStringList &folders);
    QStringList folders() const;

    // data: and qrc: always; file: only on this machine and inside one of the folders, after
    // links and ".." are resolved; everything else (http, https, ws, ftp, blob, ...) never.
    bool allowsRequest(const QUrl &url) const;

    // The folders of the open collection whose files its items show: the picture folder, the
    // thumbnail cache and the folder of files linked from Text values. Empty without a document.
    static QStringList documentContentFolders(const CDataFile *document);

    // The page text with a content policy before anything the page itself holds (only its
    // document type is repeated before it, for the rendering mode): no connections but to file:
    // and data: addresses, WebSockets included (which the interceptor does not see), no frames,
    // workers, plug-ins or form submissions. The pages that show such a text run none of its
    // scripts (CWebPage::runNoPageScripts); the interceptor and the page's navigation rules guard
    // the rest. (The engine's pages look up no host name and
    // open no connection ahead of use; what a resource hint fetches, these rules govern.)
    static QString withContentPolicy(const QString &html);
    // The same for a page written to disk and opened in any browser (the HTML report site, the
    // print page): no script of the page runs but `ownScripts`, the program's own, each as the
    // page holds it (an event handler's text between its quotes, or a script element's text),
    // allowed by its hash; the page's http-equiv attributes are renamed so that none refreshes it
    // to another address, and so is the rel of every link that is a resource hint (a browser
    // looks up a host name, opens a connection or fetches ahead of use, which no content
    // policy fully governs); the page says it is UTF-8 and asks for no look-up of the host
    // names it links to. A page that has no title element of its own gets `title`, when given,
    // as its title (escaped), so that the browser's tab and history name it.
    static QString withStaticContentPolicy(const QString &html, const QStringList &ownScripts = QStringList(),
                                           const QString &title = QString());
    // What withStaticContentPolicy changes in the page's own text, without the rules put before
    // it: for a page written in parts, every part after the first (each part holding whole tags)
    // goes through this, the first through withStaticContentPolicy.
    static QString staticContentPart(const QString &html);

    // The addresses the page text links to: the href of every link ("a" and "area" elements)
    // as written and as the browser reads it (character references decoded).
    static QSet<QString> writtenLinks(const QString &html);

private:
    mutable QMutex mutex;
    QStringList resolvedFolders; // canonical, each ending in "/"
};
