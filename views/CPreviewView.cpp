#include "CPreviewView.h"

#include "CAppSettings.h"
#include "CItemPreview.h"
#include "FileUtilities.h"
#include "LocalContentPolicy.h"
#include "MyQWebEnginePage.h"
#include "PlatformFolders.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QScrollBar>

Q_LOGGING_CATEGORY(lcPreviewView, "zt.views.preview")

namespace {

// The engine draws the view into one surface as large as the view; past the graphics card's
// largest texture (8192 device pixels on the weakest we meet) it draws nothing, or the wrong part.
constexpr qreal kPreviewMaxSurfacePixels = 8192;

// The built-in item page's outer element has the id "main"; a template page may lack it.
const char measureScript[] = "document.getElementById(\"main\").scrollHeight;";

// Moves the open hover enlargement (the span around a thumbnail's hidden picture) down by
// the scroll offset, so that it opens inside the visible part of the page.
QString marginTopScript(int value)
{
    return QStringLiteral("qt.jQuery('img[data-need_top_margin_when_scroll_perview]').parent().css(\"top\", \"")
           + QString::number(value) + QStringLiteral("px\");");
}

// The answer of the measuring script: a number of pixels, or 0 for anything else (no element
// "main", a script error).
int pixelsOf(const QVariant &answer)
{
    switch (answer.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return qBound(0, answer.toInt(), QWIDGETSIZE_MAX);
    default:
        return 0;
    }
}

} // namespace

CPreviewView::CPreviewView(CDataFile *data_, QWidget *parent)
    : QWebEngineView(parent)
    , data(data_)
{
    setMouseTracking(true);
    previewMarker = previewViewMarker;
    setWebPage(new MyQWebEnginePage(this));
}

CPreviewView::~CPreviewView()
{
    // The page answers its pending scripts while it is destroyed; with m_page cleared first
    // those answers find no page of this view and change nothing.
    MyQWebEnginePage *page = m_page;
    m_page = nullptr;
    delete page;
}

QUrl CPreviewView::defaultBaseUrl()
{
    return QUrl::fromLocalFile(PlatformFolders::perUserDataFolder() + QLatin1Char('/'));
}

QStringList CPreviewView::localContentFolders() const
{
    QStringList folders = LocalContentPolicy::documentContentFolders(data);
    if (data && data->settings)
        folders << CItemPreview::templateFolder(data->settings);
    else
        folders << localDataFolder() + QStringLiteral("/OrvaneZT/templatePreview3.znt/");
    folders << PlatformFolders::programDataFolder();
    return folders;
}

void CPreviewView::setWebPage(MyQWebEnginePage *page)
{
    if (!page)
        return;
    MyQWebEnginePage *old = m_page;
    m_page = nullptr;
    page->setParent(this);
    setPage(page);
    // Installing the page this view already shows must not delete it.
    if (old != page)
        delete old;
    m_page = page;
    page->guardLocalContent();
    page->setLocalFolders(localContentFolders());
    page->setHtml(QString(), defaultBaseUrl());
    page->setPreviewView(this);
    page->setDocument(data);
    disconnect(page, &MyQWebEnginePage::imageClicked, this, &CPreviewView::emitImageClicked);
    connect(page, &MyQWebEnginePage::imageClicked, this, &CPreviewView::emitImageClicked);
    jQueryInjected = false;
}

void CPreviewView::setPreviewPage(const QString &html, const QUrl &baseUrl, int clickMode)
{
    if (!m_page)
        setWebPage(new MyQWebEnginePage(this));
    m_page->setImageClickMode(clickMode);
    // Another collection may have been opened into the same document since the last page.
    m_page->setLocalFolders(localContentFolders());
    m_page->loadHtml(html, baseUrl.isEmpty() ? defaultBaseUrl() : baseUrl);
    jQueryInjected = false;
}

void CPreviewView::setImageClickMode(int mode)
{
    if (m_page)
        m_page->setImageClickMode(mode);
}

void CPreviewView::setAbsoluteImageSources(bool on)
{
    if (m_page)
        m_page->absoluteImageSources = on;
}

void CPreviewView::setHandleLinks(bool on)
{
    if (m_page)
        m_page->handleLinks = on;
}

bool CPreviewView::isPreviewView() const
{
    return previewMarker == previewViewMarker;
}

void CPreviewView::requestSizeUpdate()
{
    emit pleaseUpdateMySize();
}

void CPreviewView::resizeToContent(int width, int minHeight)
{
    if (minHeight < 0)
        minHeight = 0;
    if (!m_page)
        return;
    MyQWebEnginePage *asked = m_page;
    m_page->runJavaScript(QString::fromLatin1(measureScript), m_page->ownScriptWorld(),
                          [this, asked, width, minHeight](const QVariant &answer) {
                              // An answer of a page replaced (or being destroyed) meanwhile measures nothing shown.
                              if (m_page != asked)
                                  return;
                              contentHeight = qMax(pixelsOf(answer), minHeight);
                              // A page taller than one surface (a description of thousands of lines) keeps the
                              // area's height and scrolls itself, with its own scroll bar.
                              const int drawable =
                                  int(kPreviewMaxSurfacePixels / qMax<qreal>(1.0, devicePixelRatioF()));
                              pageScrolls = contentHeight > drawable;
                              if (!pageScrolls) {
                                  resize(width, contentHeight);
                                  return;
                              }
                              // Fitted to what the scroll area shows, so that only the page's own bar scrolls.
                              const int shown = parentWidget() ? parentWidget()->height() : minHeight;
                              resize(width, shown > 0 ? qMin(shown, drawable) : drawable);
                          });
}

void CPreviewView::resizeMinHeigh(QSize size)
{
    resizeToContent(size.width(), size.height());
}

void CPreviewView::leaveEvent()
{
    // The render widget is the view's first child widget; a move outside every element ends
    // the page's hover effects (the enlargement closes).
    for (QObject *child : children()) {
        if (QWidget *w = qobject_cast<QWidget *>(child)) {
            QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseMove, QPointF(-10, -10), Qt::NoButton,
                                                            Qt::NoButton, Qt::NoModifier));
            return;
        }
    }
}

void CPreviewView::previewAbsoluteImagesUpdateMarginTop(int value)
{
    if (!m_page)
        return;
    if (jQueryScript.isEmpty())
        jQueryScript = MyQWebEnginePage::readInjectPrefix();
    if (!jQueryInjected) {
        jQueryInjected = true;
        m_page->runJavaScript(jQueryScript, m_page->ownScriptWorld());
    }
    m_page->runJavaScript(marginTopScript(value), m_page->ownScriptWorld());
}

void CPreviewView::emitImageClicked(QString hostName, QString src)
{
    qCDebug(lcPreviewView) << "CPreviewView::emitImageClicked(QString src)";
    emit imageClicked(hostName, src);
}

bool CPreviewView::event(QEvent *event)
{
    // The engine's render widget, a child of this view, receives the mouse.
    if (event->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child && child->isWidgetType())
            child->installEventFilter(this);
    }
    return QWebEngineView::event(event);
}

bool CPreviewView::eventFilter(QObject *watched, QEvent *event)
{
    // The page does not scroll itself (the view is as tall as its content), so the engine would
    // turn a wheel notch into a few pixels at best: the scroll area around the view scrolls
    // instead, by its own steps.
    if (event->type() == QEvent::Wheel && !pageScrolls) {
        QWidget *viewport = parentWidget();
        auto *area = viewport ? qobject_cast<QAbstractScrollArea *>(viewport->parentWidget()) : nullptr;
        if (area && area->viewport() == viewport) {
            QCoreApplication::sendEvent(area->verticalScrollBar(), event);
            return true;
        }
    }
    // A link opens on the release of the button (the page's "click").
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_page && (mouse->button() == Qt::LeftButton || mouse->button() == Qt::MiddleButton))
            m_page->noteUserClick();
    }
    return QWebEngineView::eventFilter(watched, event);
}

void CPreviewView::leaveEvent(QEvent *event)
{
    QWebEngineView::leaveEvent(event);
    leaveEvent();
}

void CPreviewView::mousePressEvent(QMouseEvent *event)
{
    qCDebug(lcPreviewView) << "mousePressEvent(QMouseEvent *event) {";
    QWebEngineView::mousePressEvent(event);
}

void CPreviewView::contextMenuEvent(QContextMenuEvent *event)
{
    // The engine's own menu (reload, view source, ...) has no place in the preview.
    Q_UNUSED(event)
}
