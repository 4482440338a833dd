#include "CEntryDlg.h"

#include "AweasomeListWidget.h"
#include "AwesomeGlyphs.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCamWidget.h"
#include "CCategoryManager.h"
#include "CImageManager.h"
#include "CWebPage.h"
#include "DialogHooks.h"
#include "EntryLogging.h"
#include "MyQWebEnginePage.h"
#include "CStorage.h"
#include "CWView.h"
#include "ScreenHelpers.h"
#include "ScrollArea.h"
#include "ScrollBarStyle.h"
#include "Translation.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidgetItem>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QWebEngineSettings>

#include <cmath>
#include <memory>

namespace {

using D = CDataFile;

// Where a button the form must not show lies: off every screen.
const QPoint kOutOfSight(-999, -999);

// The glyph size of the navigation buttons suits the zoom the screen gets.
QString navigationGlyphRule(double zoomPercent)
{
    const int zoom = qRound(zoomPercent);
    if (zoom == 100)
        return QStringLiteral("font-size: 18pt;  padding-top: -3px;");
    if (zoom == 125)
        return QStringLiteral("font-size: 13pt; padding-top: -3px;");
    if (zoom <= 150)
        return QStringLiteral("font-size: 21pt;  padding-top: -1px;");
    if (zoom == 175)
        return QStringLiteral("font-size: 20pt;  padding-top: -1px;");
    if (zoom == 200 || zoom == 225)
        return QStringLiteral("font-size: 15pt;  padding-top: -1px;");
    return QStringLiteral("font-size: 18pt;  padding-top: -3px;");
}

void appendStyleSheet(QWidget *w, const QString &rule)
{
    w->setStyleSheet(w->styleSheet() + rule);
}

// A copy of the record's value of field `index` as the snapshot keeps it; null for a field
// without a value node (type 5) and for a value the record lacks.
D::sfielddata *copyValue(const D *document, const D::slinedata *record, int index, bool keepSearchCopy)
{
    const D::sheaderdata &h = document->doc.docHeader.at(index);
    const D::sfielddata *node = record->findField(index, h.type, h.key);
    if (!node)
        return nullptr;
    D::sfielddata *copy = D::cloneField(node);
    if (copy && (copy->type == D::FT_STRING || copy->type == D::FT_TEXT) && !keepSearchCopy) {
        auto *text = static_cast<D::sfieldString *>(copy);
        text->searchText = text->value;
    }
    return copy;
}

} // namespace

CEntryDlg::CEntryDlg(QWidget *parent, CStorage *storage_, CAppSettings *settings_, bool defaultValuesMode_)
    : QWidget(parent)
    , defaultValuesMode(defaultValuesMode_)
{
    zoomPercent = recommendedZoomPercent();

    // Read once per form: every web page of the form gets the same text injected.
    jQueryScript = MyQWebEnginePage::readInjectPrefix();

    storage = storage_;
    settings = settings_;
    formScale = fittedScale(settings);
    rowHeight = int(40 * formScale);

    scrollArea = new ScrollArea(settings, QStringLiteral("CEntryDlg"), this);
    scrollArea->setProperty("scrollArea_", true);
    scrollArea->appendStyleSheet(QStringLiteral(" ScrollArea[scrollArea_=true]::corner {  background: ")
                                 + styleColorString(settings) + QStringLiteral("; }"));
    // Keys pressed inside the pages end in the scroll area, used by no field; the shortcuts
    // must see them.
    scrollArea->setEmitAllKeys(true);
    connect(scrollArea, &ScrollArea::keyPressEventSignal, this, [this](QKeyEvent *ev) {
        if (!trackShortcutKeys(ev))
            emit keyNotUsed(ev);
    });

    applyButton = makeButton(translateText(QStringLiteral("Apply")), 80, "theUpperCase2");
    prevButton = makeButton(awesomeGlyph(0xF104), 30, "QPushButton_2q3443");
    connect(prevButton, &QPushButton::clicked, this, &CEntryDlg::moveLeft);
    nextButton = makeButton(awesomeGlyph(0xF105), 30, "QPushButton_2q3443");
    connect(nextButton, &QPushButton::clicked, this, &CEntryDlg::moveRight);
    okButton = makeButton(translateText(QStringLiteral("Ok")), 80, "theUpperCase2");
    cancelButton = makeButton(translateText(QStringLiteral("Cancel")), 80, "theUpperCase2");
    editTemplateButton = makeButton(translateText(QStringLiteral("Edit Template")), 100, "theUpperCase2");
    connect(applyButton, &QPushButton::clicked, this, &CEntryDlg::OnApply);
    connect(okButton, &QPushButton::clicked, this, qOverload<>(&CEntryDlg::OnOk));
    connect(cancelButton, &QPushButton::clicked, this, &CEntryDlg::OnCancel);
    connect(editTemplateButton, &QPushButton::clicked, this, &CEntryDlg::OnEditTemplate);
    if (defaultValuesMode)
        editTemplateButton->move(kOutOfSight);

    pageStack = new QStackedWidget(this);
    scrollArea->setWidget(pageStack);

    tabList = new AweasomeListWidget(settings, QStringLiteral("CEntryDlg"), this);
    tabList->resize(int(115 * formScale), 600);
    tabList->setIconSize(QSize(int(100 * formScale), int(48 * formScale)));
    tabList->setMovement(QListView::Static);
    tabList->setFlow(QListView::LeftToRight);
    tabList->setViewMode(QListView::IconMode);
    tabList->setSelectionMode(QAbstractItemView::SingleSelection);
    tabList->setSpacing(2);
    tabList->setAutoScroll(false);
    connect(tabList, &QListWidget::currentItemChanged, this, &CEntryDlg::OnChangeTab);

    styleFormParts();

    hiddenPage = new CWebPage(nullptr);
    QWebEngineSettings *web = hiddenPage->settings();
    web->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    web->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    web->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    web->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    // Result pages are only read for their addresses; their pictures would cost the time.
    web->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    requestTimer = new QTimer(this);
    requestTimer->setSingleShot(true);
    connect(requestTimer, &QTimer::timeout, this, &CEntryDlg::pageTimeout);

    resizeTimer = new QTimer(this);
    resizeTimer->setSingleShot(true);
    connect(resizeTimer, &QTimer::timeout, this, &CEntryDlg::timerResize);
}

CEntryDlg::~CEntryDlg()
{
    freeSnapshot();
    // The page answers a script still running with an empty value as it goes; that answer
    // belongs to no request.
    ++requestSerial;
    delete hiddenPage;
    // The view goes with the form; a page the controller handed in is not the view's child
    // and stays the controller's.
    releaseWebView();
    delete m_webView;
}

double CEntryDlg::fittedScale(const CAppSettings *settings)
{
    double s = settings ? settings->uiScale : CAppSettings::defaultUiScale;
    const int screenHeight = primaryScreenSize().height();
    if (screenHeight > 0 && baseHeight * s > screenHeight - 100)
        s = double(screenHeight - 100) / baseHeight;
    return s;
}

QPushButton *CEntryDlg::makeButton(const QString &text, int width, const char *property)
{
    auto *b = new QPushButton(text, this);
    // Return belongs to the form's own shortcuts; no button may take it.
    b->setDefault(false);
    b->setAutoDefault(false);
    b->resize(int(width * formScale), int(20 * formScale));
    b->setProperty(property, true);
    b->setProperty("redesign06062017", true);
    return b;
}

void CEntryDlg::styleFormParts()
{
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    if (style) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(applyButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(prevButton, CAppStyle::rejectButtonRole);
        style->applyStyleSheet(nextButton, CAppStyle::rejectButtonRole);
        style->applyStyleSheet(okButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
        style->applyStyleSheet(editTemplateButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(tabList, 4);
    }

    const QString glyphRule = navigationGlyphRule(zoomPercent);
    for (QPushButton *b : navButtons())
        appendStyleSheet(b, QStringLiteral("CEntryDlgWin CEntryDlg QPushButton[QPushButton_2q3443=true] { ")
                                + glyphRule + QStringLiteral("   }"));
    appendStyleSheet(nextButton,
                     QStringLiteral("CEntryDlgWin CEntryDlg QPushButton[QPushButton_2q3443=true] { padding-left: 2px;  }"));

    tabList->setProperty("tabsList_", true);
    tabList->appendStyleSheet(
        QStringLiteral(" CEntryDlg QListWidget[tabsList_=true] { border-width: 0; border-left-width: 2px;  } "
                       " QListWidget[tabsList_=true]::item { color: black; } "));
    pageStack->setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; } "));

    title = translateText(QStringLiteral("Edit Item"));
    QWidget *window = parentWidget();
    if (window) {
        window->setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
        window->setWindowTitle(title);
    }

    formScale = fittedScale(settings);
    rowHeight = int(40 * formScale);
    if (window)
        window->resize(int(baseWidth * formScale), int(baseHeight * formScale));
    pageStack->resize(2048, 2048);
}

QList<QPushButton *> CEntryDlg::navButtons() const
{
    return {prevButton, nextButton};
}

QWidget *CEntryDlg::formWindow() const
{
    QWidget *parent = parentWidget();
    return parent && parent->isWindow() ? parent : nullptr;
}

void CEntryDlg::closeWindow()
{
    closingFromForm = true;
    if (QWidget *window = formWindow())
        window->close();
    else if (!parentWidget())
        close();
    closingFromForm = false;
}

void CEntryDlg::ensureMinimumWindowSize()
{
    show();
    const double s = fittedScale(settings);
    rowHeight = int(40 * s);
    QWidget *window = formWindow();
    if (!window)
        return;
    const int w = int(baseWidth * s);
    const int h = int(baseHeight * s);
    if (window->width() < w)
        window->resize(w, qMax(window->height(), h));
    else if (window->height() < h)
        window->resize(window->width(), h);
}

// ---- Snapshot ---------------------------------------------------------------------------

void CEntryDlg::freeSnapshot()
{
    for (D::sfielddata *node : qAsConst(recordSnapshot)) {
        if (node)
            D::deleteFieldNode(node, node->type, QString());
    }
    recordSnapshot.clear();
    snapshotHeld = false;
    snapshotOf = nullptr;
}

void CEntryDlg::snapshotRecord()
{
    if (!document || !record)
        return;
    freeSnapshot();
    // What was written before this copy stays whatever a later Cancel does.
    changesKept = changesKept || changesSinceSnapshot;
    changesSinceSnapshot = false;
    const bool keepSearchCopy = !document->doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty();
    const int count = document->doc.docHeader.size();
    // One slot per field, even an empty one: the restore puts slot i back at field i.
    recordSnapshot.reserve(count);
    for (int i = 0; i < count; ++i)
        recordSnapshot.append(copyValue(document, record, i, keepSearchCopy));
    snapshotTime = record->dateTime;
    snapshotHeld = true;
    snapshotOf = record;
}

void CEntryDlg::restoreRecord()
{
    if (!record || !snapshotHeld || snapshotOf != record)
        return;
    // A structure changed since the snapshot would put every value under the wrong field.
    if (document && recordSnapshot.size() != document->doc.docHeader.size())
        return;
    for (D::sfielddata *node : qAsConst(record->fields)) {
        if (node)
            D::deleteFieldNode(node, node->type, QString());
    }
    record->setFieldList(recordSnapshot);
    record->dateTime = snapshotTime;
    changesSinceSnapshot = false;
    // The record owns the nodes now.
    recordSnapshot.clear();
    snapshotHeld = false;
    snapshotOf = nullptr;
}

void CEntryDlg::remapSnapshotTags(int fieldIndex, const QVector<int> &oldToNew)
{
    // An empty table: the dialog never showed the field, so nothing moved.
    if (!snapshotHeld || oldToNew.isEmpty() || fieldIndex < 0 || fieldIndex >= recordSnapshot.size())
        return;
    D::sfielddata *node = recordSnapshot.at(fieldIndex);
    if (!node || node->type != D::FT_TAGS)
        return;
    auto *tags = static_cast<D::sfieldTags *>(node);
    QList<int> remapped;
    for (int p : qAsConst(tags->value)) {
        // A position outside the table named no value before; it would name a new one now.
        const int now = (p >= 0 && p < oldToNew.size()) ? oldToNew.at(p) : -1;
        if (now >= 0)
            remapped.append(now);
    }
    tags->value = remapped;
}

void CEntryDlg::watchTagPositions(CCategoryManager *tagsEditor)
{
    if (tagsEditor)
        connect(tagsEditor, &CCategoryManager::positionsRemapped, this, &CEntryDlg::remapSnapshotTags,
                Qt::UniqueConnection);
}

void CEntryDlg::attachCamera(CCamWidget *camera)
{
    if (cameraWidget)
        disconnect(cameraWidget, &CCamWidget::imageCaptured, this, &CEntryDlg::OnImageCaptured);
    cameraWidget = camera;
    if (cameraWidget)
        connect(cameraWidget, &CCamWidget::imageCaptured, this, &CEntryDlg::OnImageCaptured);
}

void CEntryDlg::OnImageCaptured(QImage *img)
{
    // Released here whatever becomes of it: the camera hands each picture to one receiver.
    std::unique_ptr<QImage> picture(img);
    qCDebug(ztEntry) << "CEntryDlg::OnImageCaptured" << (picture ? picture->size() : QSize());
    // Pictures belong to the item's main images (field 2); without them there is nowhere to go.
    if (!picture || !mainImageManager || !storage)
        return;
    addPictureToItem(*picture);
}

// ---- Painting, layout and keys ------------------------------------------------------------

void CEntryDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (settings && settings->appstyle)
        settings->appstyle->paintBackground(&painter, this, 1, false);
    if (!massEdit)
        return;
    QFont font = painter.font();
    font.setBold(true);
    font.setWeight(87);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(10, height() - 22, translateText(QStringLiteral("USE CTRL/CMD+MOUSE CLICK")));
    painter.drawText(10, height() - 8, translateText(QStringLiteral("TO RESET FIELD CHANGES")));
    // A mass edit neither saves part way nor moves to another item.
    applyButton->hide();
    prevButton->hide();
    nextButton->hide();
}

void CEntryDlg::resizeEvent(QResizeEvent *ev)
{
    dialogResizedHook(this, ev);
    qCDebug(ztEntry) << "CEntryDlg::resizeEvent  size = " << size();
    layoutForm();
}

void CEntryDlg::showEvent(QShowEvent *ev)
{
    layoutForm();
    QWidget::showEvent(ev);
}

void CEntryDlg::layoutForm()
{
    // A resize while the constructor is still making the parts has nothing to lay out yet.
    if (!resizeTimer)
        return;
    const int w = width();
    const int h = height();
    const double s = formScale;

    const int y = int(h - 10 - 20 * s);
    applyButton->move(15, y);
    prevButton->move(applyButton->x() + applyButton->width() + 10, y);
    nextButton->move(prevButton->x() + prevButton->width() + 10, y);

    int d;
    if (w < narrowWidth) {
        okButton->move(nextButton->x() + nextButton->width() + int(10 * s), y);
        d = okButton->x() + okButton->width();
    }
    else {
        okButton->move(w / 2 - int(90 * s), y);
        d = w / 2;
    }
    cancelButton->move(d + int(10 * s), y);

    scrollArea->move(10, 0);
    areaSize = QSize(w - 23 - int(115 * s), h - 40);
    areaKnown = true;
    if (!firstFormShown)
        pageStack->resize(areaSize);

    const bool tabsScroll = tabList->verticalScrollBar()->maximum() >= 1;
    const int k = tabsScroll ? 130 : 115;
    tabList->resize(int(k * s), h - rowHeight);
    tabList->move(w - 10 - int(k * s), 0);

    if (defaultValuesMode) {
        editTemplateButton->move(kOutOfSight);
    }
    else {
        const int parentWidth = parentWidget() ? parentWidget()->width() : w;
        editTemplateButton->move(parentWidth - editTemplateButton->width() - (tabsScroll ? 15 : 27), y);
    }

    scrollArea->resize(w - tabList->width() - 20, tabList->height());
    fitPageToRoom();

    if (mainImageManager && imageStripLent && imageStripPage(tabList->currentRow()))
        placeImageStrip();

    if (webContainer)
        webContainer->resize(pageStack->width() - 23, int(pageStack->height() - (128 * s + 112) - 1));

    resizeTimer->stop();
    timerResize();
    resizeTimer->start(resizeDelayMs);
    fitWebView();
}

int CEntryDlg::pageRoom() const
{
    const QScrollBar *bar = scrollArea->verticalScrollBar();
    return qMax(0, scrollArea->maximumViewportSize().width() - (bar ? bar->sizeHint().width() : 0));
}

QSize CEntryDlg::fittedPageSize() const
{
    return QSize(int(pageSize.width() * widthFactor), pageSize.height());
}

void CEntryDlg::placeAtHome(QWidget *widget, const QRect &home) const
{
    // Both edges scaled, so that neighbours keep the gap between them.
    const int left = int(std::lround(home.left() * widthFactor));
    const int right = int(std::lround((home.right() + 1) * widthFactor));
    widget->setGeometry(left, home.y(), right - left, home.height());
}

void CEntryDlg::fitPageToRoom()
{
    double factor = 1.0;
    const bool embedded = parentWidget() && !formWindow();
    if (embedded && pagesBuilt && pageSize.width() > 0) {
        const int room = pageRoom();
        if (room < pageSize.width())
            factor = qMax(narrowestWidthFit, double(room) / pageSize.width());
    }
    if (factor == widthFactor)
        return;
    widthFactor = factor;
    for (const auto &home : qAsConst(fieldHomes)) {
        QWidget *w = home.first;
        // The strip lent to another page is placed there; it comes home at this width.
        if (!w || (w == mainImageManager && imageStripLent))
            continue;
        placeAtHome(w, home.second);
    }
    if (firstFormShown)
        pageStack->resize(fittedPageSize());
}

void CEntryDlg::timerResize()
{
    if (!graphicsView)
        return;
    graphicsView->resize(areaSize.width() - 22, int(areaSize.height() - (128 * formScale + 112)));
    if (webNoticeLabel)
        webNoticeLabel->setGeometry(graphicsView->geometry());
    // The scene is the web view's size: scaled, it fills the graphics view exactly.
    if (scene && m_webView)
        scene->setSceneRect(0, 0, m_webView->width(), m_webView->height());
}

bool CEntryDlg::trackShortcutKeys(const QKeyEvent *ev)
{
    // The release of Control often goes to an editor that keeps it (Control+C in a line
    // edit); a later key without Control shows that the flag is stale.
    const bool controlHeld = ev->modifiers() & Qt::ControlModifier;
    if (!controlHeld && ev->key() != Qt::Key_Control)
        ctrlDown = false;
    switch (ev->key()) {
    case Qt::Key_Control:
        ctrlDown = true;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enterDown = true;
        break;
    case Qt::Key_Escape:
        OnExit();
        return true;
    default:
        break;
    }
    if (ctrlDown && enterDown) {
        OnOk(false);
        return true;
    }
    return false;
}

void CEntryDlg::keyPressEvent(QKeyEvent *ev)
{
    if (trackShortcutKeys(ev)) {
        // Handled here: the window must not take Escape as a second close.
        ev->accept();
        return;
    }
    ev->ignore();
    emit keyNotUsed(ev);
    if (!ev->isAccepted())
        QWidget::keyPressEvent(ev);
}

void CEntryDlg::keyReleaseEvent(QKeyEvent *ev)
{
    // Any release ends the combination: Control, then a release, then Return is no shortcut.
    ctrlDown = false;
    enterDown = false;
    QWidget::keyReleaseEvent(ev);
}

// ---- Pages --------------------------------------------------------------------------------

void CEntryDlg::OnChangeTab(QListWidgetItem *current, QListWidgetItem *)
{
    const int r = tabList->currentRow();
    if (current) {
        if (current->data(firstFormPageRole).toInt() == firstFormPageRole) {
            firstFormShown = true;
            if (pagesBuilt)
                pageStack->resize(fittedPageSize());
            scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
        else {
            firstFormShown = false;
            if (areaKnown)
                pageStack->resize(areaSize);
            scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        // One pixel narrower and back: the layout runs again for the page's size.
        resize(width() - 1, height());
        resize(width() + 1, height());
    }
    if (mainImageManager && ((r == 0 && pageStack->count() > 0) || imageStripPage(r))) {
        QWidget *page = pageStack->widget(r);
        if (r != 0) {
            if (!imageStripLent)
                imageStripHome = mainImageManager->geometry();
            imageStripLent = true;
            mainImageManager->setParent(page);
            placeImageStrip();
        }
        else if (imageStripLent) {
            imageStripLent = false;
            mainImageManager->setParent(page);
            mainImageManager->setGeometry(imageStripHome);
            // The width factor may have changed while the strip was away.
            for (const auto &home : qAsConst(fieldHomes)) {
                if (home.first == mainImageManager)
                    placeAtHome(mainImageManager, home.second);
            }
        }
        mainImageManager->show();
    }
    if (r >= 0 && r < pageStack->count())
        pageStack->setCurrentIndex(r);
    update();
}

bool CEntryDlg::imageStripPage(int row) const
{
    // The last two pages are "Web search" and "Manage images"; the first page is never one.
    return row > 0 && row < pageStack->count() && row >= pageStack->count() - 2;
}

void CEntryDlg::placeImageStrip()
{
    const double s = formScale;
    mainImageManager->setGeometry(8, int(pageStack->height() - 128 * s - 2), pageStack->width() - 22, int(128 * s));
    if (pickHintLabel)
        pickHintLabel->move(12, mainImageManager->y() - pickHintLabel->height() + 2);
}
