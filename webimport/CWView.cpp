#include "CWView.h"

#include "MyQWebEnginePage.h"
#include "Script.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWebView, "zt.webimport.webview")

CWView::CWView(CDataFile *owner_, QWidget *parent)
    : QWebEngineView(parent)
    , owner(owner_)
    , imageFetchTimeoutMs(Script::imageFetchTimeoutMs)
{
}

void CWView::setWebPage(MyQWebEnginePage *page)
{
    if (!page)
        return;
    m_page = page;
    setPage(page);
    page->absoluteImageSources = false;
    // Queued: the pick is fetched in a nested event loop, which must not run inside the
    // engine's console callback (the page could be gone when it returns).
    disconnect(page, &MyQWebEnginePage::imageClicked, this, &CWView::emitImageClicked);
    connect(page, &MyQWebEnginePage::imageClicked, this, &CWView::emitImageClicked, Qt::QueuedConnection);
}

void CWView::ensurePage()
{
    if (!m_page)
        setWebPage(new MyQWebEnginePage(this));
}

void CWView::setHtml(const QString &html)
{
    ensurePage();
    m_page->loadHtml(html, QUrl());
}

void CWView::setUrl(const QUrl &url)
{
    ensurePage();
    m_page->setUrl(url);
}

QString CWView::joinHostAndPath(const QString &host, const QString &path)
{
    const bool hostSlash = host.endsWith(QLatin1Char('/'));
    const bool pathSlash = path.startsWith(QLatin1Char('/'));
    if (hostSlash && pathSlash)
        return host + path.mid(1);
    if (hostSlash || pathSlash)
        return host + path;
    return host + QLatin1Char('/') + path;
}

void CWView::emitImageClicked(QString host, QString path)
{
    qCDebug(lcWebView) << "CWView::emitImageClicked(QString path) {";
    // The downloads wait in nested event loops; the form may close this view meanwhile.
    QPointer<CWView> self(this);
    QPixmap pixmap = Script::getImagePixmap(path, imageFetchTimeoutMs, /*anyHost=*/true);
    if (!self)
        return;
    if (pixmap.isNull()) {
        pixmap = Script::getImagePixmap(joinHostAndPath(host, path), imageFetchTimeoutMs, /*anyHost=*/true);
        if (!self)
            return;
    }
    emit imageClicked(pixmap);
}

void CWView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
}
