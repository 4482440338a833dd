#pragma once

#include "MyQWebEnginePage.h"
#include "PreviewViewHook.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

class CDataFile;

// The web view of the item preview. It does not scroll its page: it takes the height of the
// page's content (at least the visible height of the scroll area around it) and the area
// scrolls it. It keeps the hover enlargement of thumbnails in sight while the area scrolls,
// ends hover effects when the pointer leaves or the area moves, and passes picked pictures on.
class CPreviewView : public QWebEngineView, public PreviewViewHook
{
    Q_OBJECT
public:
    // The marker that tells the page its view is an item preview.
    static constexpr int previewViewMarker = 23445;

    CPreviewView(CDataFile *data, QWidget *parent = nullptr);
    ~CPreviewView() override;

    // Deletes the page installed before, installs this one (made this view's child) with an
    // empty text, keeps it to local content (MyQWebEnginePage::guardLocalContent), and connects
    // its picks to this view once. A null page changes nothing.
    void setWebPage(MyQWebEnginePage *page);
    MyQWebEnginePage *webPage() const { return m_page; }
    // An empty base address means the per-user data folder, so that the item's pictures
    // (file addresses) load with this page's settings.
    void setPreviewPage(const QString &html, const QUrl &baseUrl, int clickMode);

    void setImageClickMode(int mode);
    void setAbsoluteImageSources(bool on);
    void setHandleLinks(bool on);

    bool isPreviewView() const override;
    void requestSizeUpdate() override;

    // Runs the measuring script; the view is resized when its answer arrives.
    void resizeToContent(int width, int minHeight);
    int measuredHeight() const { return contentHeight; }
    // True while the page is too tall to be drawn in one piece and scrolls itself.
    bool pageScrollsItself() const { return pageScrolls; }

    // The base address given to pages loaded without one.
    static QUrl defaultBaseUrl();
    // The folders the page may read: the collection's picture, thumbnail and linked-file
    // folders, the user's template folder and the program data folder.
    QStringList localContentFolders() const;

signals:
    void imageClicked(QString hostName, QString src);
    void pleaseUpdateMySize();

public slots:
    void resizeMinHeigh(QSize size);
    void leaveEvent();
    void previewAbsoluteImagesUpdateMarginTop(int value);
    void emitImageClicked(QString hostName, QString src);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    CDataFile *data = nullptr;
    int contentHeight = 0;
    bool pageScrolls = false;
    int previewMarker = 0;
    QString jQueryScript;
    bool jQueryInjected = false;
    QPointer<MyQWebEnginePage> m_page; // owned; a replaced page is deleted
};
