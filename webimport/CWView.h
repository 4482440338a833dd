#pragma once

#include "MyQWebEnginePage.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

class CDataFile;

// The web view of the entry form's web-search page. It makes its instrumented page on first
// use and turns a picture the user picks in it into a QPixmap.
class CWView : public QWebEngineView
{
    Q_OBJECT
public:
    CWView(CDataFile *owner, QWidget *parent = nullptr);

    // Null before the first setHtml, setUrl or ensurePage.
    MyQWebEnginePage *webPage() const { return m_page; }
    // Installs the page (it stays its owner's), reports picks with their sources as written,
    // and connects them to this view once.
    void setWebPage(MyQWebEnginePage *page);
    void ensurePage();
    void setHtml(const QString &html);
    void setUrl(const QUrl &url);

    // The limit of each of the (at most two) picture downloads of a pick.
    void setImageFetchTimeout(int ms) { imageFetchTimeoutMs = ms; }

    // The address tried when the picked path alone gives nothing: host and path joined by
    // exactly one "/".
    static QString joinHostAndPath(const QString &host, const QString &path);

    double baseZoom = 1.0;

signals:
    void imageClicked(QPixmap pixmap);

public slots:
    void emitImageClicked(QString host, QString path);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    QPointer<MyQWebEnginePage> m_page;
    CDataFile *owner = nullptr; // kept only
    int imageFetchTimeoutMs;
};
