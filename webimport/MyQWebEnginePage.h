#pragma once

#include "CWebPage.h"

#include <QMetaObject>
#include <QString>
#include <QUrl>

class CDataFile;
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

    // Read when a console line arrives (and by the next injection).
    bool absoluteImageSources = true;
    bool handleLinks = false;

signals:
    void imageClicked(QString hostName, QString src);

public slots:
    void htmlSetted();
    void htmlSetted(bool ok);

protected:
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
    // The base of the text loaded last; its documents are the ones instrumented.
    QUrl instrumentedBase;
};
