#pragma once

#include "CWebPage.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

class CDataFile;
class LocalContentInterceptor;
class PreviewViewHook;

// A page that, once the document of an HTML text loaded into it with loadHtml is ready, injects
// jQuery and a small script: a right click or a double click on a picture, and with handleLinks
// a click on a link, is written to the page's console, and the console lines come back here as
// imageClicked or as a link opened under LinkPolicy. Pages navigated with setUrl, or by their
// own content to another origin than the text's, are not instrumented and report nothing.
class MyQWebEnginePage : public CWebPage
{
    Q_OBJECT
public:
    explicit MyQWebEnginePage(QObject *parent = nullptr);

    // jQuery from the program data folder (only the qt line when the file cannot be read),
    // followed by the line that keeps a private instance as qt.jQuery and leaves a page's own
    // jQuery alone.
    static QString readInjectPrefix();

    void loadHtml(const QString &html, const QUrl &baseUrl);
    void setUrl(const QUrl &url);
    // 0: a data URL of the picture, 1: its "src", 2: its "data-srcFull"; read at the next
    // injection. Any other mode reports nothing.
    void setImageClickMode(int mode);
    int clickMode() const { return imageClickMode; }
    void setPreviewView(PreviewViewHook *view);
    PreviewViewHook *previewViewHook() const { return previewView; }
    // The collection whose folders a clicked file link may open from without a question.
    void setDocument(const CDataFile *document);

    // Keeps the page to local content, for good: it loads nothing remote and local files only
    // inside the folders of setLocalFolders, it stays on the pages the program loads into it,
    // and a clicked link is taken only within a moment after a real click in its view
    // (noteUserClick) and only when the loaded text links to that address. The item preview
    // runs downloaded templates and the collection's texts: they must not act for the user, so
    // none of their scripts runs (the program's own run in their own world, see CWebPage).
    void guardLocalContent();
    bool guardsLocalContent() const { return guard != nullptr; }
    void setLocalFolders(const QStringList &folders);
    // Null until guardLocalContent.
    LocalContentInterceptor *localContentInterceptor() const { return guard; }
    // The view saw the user click over the page (a button released); each click lets one link
    // report through.
    void noteUserClick();
    // How long after a real click a link report is taken.
    static constexpr int userClickWindowMs = 1500;

    // Read when a console line arrives (and by the next injection).
    bool absoluteImageSources = true;
    bool handleLinks = false;

signals:
    void imageClicked(QString hostName, QString src);

public slots:
    void htmlSetted();
    void htmlSetted(bool ok);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    QString injectionScript() const;
    void dropPendingInjection();

    PreviewViewHook *previewView = nullptr;
    const CDataFile *document = nullptr;
    QString injectPrefix;
    QString imageSelector = QStringLiteral("img");
    int imageClickMode = 1;
    QMetaObject::Connection pendingInjection;
    LocalContentInterceptor *guard = nullptr; // owned (a child)
    QSet<QString> pageLinks;                  // what the loaded text links to
    QElapsedTimer clock;                      // runs from the page's making
    QList<qint64> userClicks;                 // times of the clicks not answered yet
    // The base of the text loaded last; its documents are the ones instrumented.
    QUrl instrumentedBase;
};
