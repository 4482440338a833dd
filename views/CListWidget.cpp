#include "CListWidget.h"

#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CDataGrid.h"
#include "CGridDelegate.h"
#include "CListView.h"
#include "CMenu.h"
#include "CREPage.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CReportPE.h"
#include "CStorage.h"
#include "CThumbnailSetting.h"
#include "GridRoles.h"
#include "ModalSeam.h"
#include "PixLabel.h"
#include "RegularFile.h"
#include "RowSelection.h"
#include "ViewsLogging.h"
#include "iconDelegate.h"
#include "viewItemDelegate.h"
#include "viewListItemData.h"
#include "viewListModel.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QSlider>
#include <QUrl>

const QStringList CListWidget::imageSuffixes{QStringLiteral("bmp"), QStringLiteral("gif"),  QStringLiteral("png"),
                                             QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"),
                                             QStringLiteral("tiff")};
const QString CListWidget::createItemsQuestion = QStringLiteral("Create item(s) from images?");

namespace {

// The grid sits 6 px below the pane's top, the background 7 px; both leave the bottom free.
const int kGridTop = 6;
const int kBackgroundTop = 7;
const int kGridHeightCut = 6;
const int kBackgroundHeightCut = 8;
const QSize kContainerSize(150, 31);
const QRect kSliderRect(5, 5, 100, 22);
const QRect kRowLabelRect(110, 0, 45, 30);
const QRect kCardLabelRect(110, 0, 40, 31);
const int kRowHeightMin = 22;
const int kRowHeightMax = 176;
const int kCardScaleMin = 25;
const int kCardScaleMax = 400;
const int kCardSpacing = 2;
// Card templates are stored as streams of this version.
const QDataStream::Version kTemplateStreamVersion = QDataStream::Qt_4_6;
// Mode of the card creator that holds a card template instead of a report.
const int kCardsMode = 1;
// The card settings of a document: entry 0 the template index, entry 1 the scales joined by
// kScaleSeparator, the built-in card first.
const int kTemplateEntry = 0;
const int kScalesEntry = 1;
const QString kScaleSeparator = QStringLiteral("[,]");
const QString kDefaultCardIndex = QStringLiteral("-1");
// The index that stands for card settings not made yet.
const int kUnsetCardIndex = -2;
const int kDefaultScale = 100;
// Template page units per card pixel at scale 1.
const double kPageUnitsPerPixel = 1.334;
// The pop-up opens this far below the top of its ribbon button: 70 % of the button's height
// and 19 px.
const double kPopupDropFactor = 0.7;
const int kPopupDropPx = 19;
// Thumbnails arriving from the background are painted in batches at most this often.
const int kArrivalRepaintMs = 100;

} // namespace

CListWidget::CListWidget(CStorage *storage, CAppSettings *settings, CDataFile *document,
                         const CDataFile::sFormulaElement *searchParameters, QWidget *parent)
    : QWidget(parent),
      cardWidth(new int(0)),
      cardHeight(new int(0)),
      cardScale(new double(1.0)),
      m_document(document),
      m_settings(settings),
      m_searchParameters(searchParameters)
{
    setAcceptDrops(true);

    wvbkg = new QWidget(this);
    wvbkg->move(0, kBackgroundTop);
    wvbkg->show();

    dataGrid = new CDataGrid(settings, QStringLiteral("CListWidget"), this);
    dataGrid->move(0, kGridTop);
    dataGrid->setProperty("disableGradientBackground", true);
    dataGrid->setRowCount(0);
    dataGrid->verticalHeader()->hide();
    dataGrid->setAlternatingRowColors(true);
    dataGrid->setShowGrid(false);
    m_cellDelegate = new CGridDelegate(document, dataGrid, searchParameters, nullptr);
    dataGrid->setItemDelegate(m_cellDelegate);
    m_iconDelegate = new iconDelegate(document, dataGrid, storage, nullptr);
    dataGrid->setItemDelegateForColumn(1, m_iconDelegate);

    m_cardDelegate = new viewItemDelegate(storage, nullptr);
    thumbview = new CListView(this);
    thumbview->move(0, kBackgroundTop);
    thumbview->hide();
    thumbview->setMovement(QListView::Static);
    thumbview->setSelectionMode(QAbstractItemView::ExtendedSelection);
    thumbview->setViewMode(QListView::IconMode);
    thumbview->setResizeMode(QListView::Adjust);
    thumbview->setSpacing(kCardSpacing);
    thumbview->setContextMenuPolicy(Qt::CustomContextMenu);
    // All cards share one size, so the view lays out and paints only the cards on screen
    // instead of asking every card for its size.
    thumbview->setUniformItemSizes(true);
    thumbview->setItemDelegate(m_cardDelegate);

    QWidget *grandparent = parent ? parent->parentWidget() : nullptr;
    m_popup = new CMenu(grandparent);
    sliderContainer = new QLabel(m_popup);
    sliderContainer->resize(kContainerSize);
    sliderContainer->setObjectName(QStringLiteral("slinderContainer"));
    sliderContainer->setStyleSheet(QStringLiteral("QLabel { background-color: white;  }"));
    sliderContainer->setFrameShape(QFrame::NoFrame);

    cardScaleSlider = new QSlider(Qt::Horizontal, sliderContainer);
    cardScaleSlider->setRange(kCardScaleMin, kCardScaleMax);
    cardScaleSlider->setValue(kDefaultScale);
    cardScaleSlider->setGeometry(kSliderRect);
    cardScaleSlider->setStyleSheet(QStringLiteral("background: transparent;"));
    cardScaleLabel = new QLabel(sliderContainer);
    cardScaleLabel->setGeometry(kCardLabelRect);
    cardScaleLabel->setStyleSheet(QStringLiteral("font-size: 8pt;"));
    cardScaleLabel->setText(QString::number(cardScaleSlider->value()) + QLatin1Char('%'));

    rowHeightSlider = new QSlider(Qt::Horizontal, sliderContainer);
    rowHeightSlider->setRange(kRowHeightMin, kRowHeightMax);
    rowHeightSlider->setValue(kRowHeightMin);
    rowHeightSlider->setGeometry(kSliderRect);
    rowHeightSlider->setStyleSheet(QStringLiteral("background: transparent;"));
    rowHeightSlider->hide();
    rowHeightLabel = new PixLabel(sliderContainer);
    rowHeightLabel->setGeometry(kRowLabelRect);
    rowHeightLabel->setStyleSheet(QStringLiteral("font-size: 8pt;"));
    rowHeightLabel->tag = 1;
    rowHeightLabel->hide();

    // A downward arrow onto a base line, drawn where the card-scale slider's handle stands at
    // 100 %, so the unscaled card can be found again.
    m_arrow = QImage(sliderContainer->size(), QImage::Format_ARGB32);
    m_arrow.fill(Qt::transparent);
    {
        QPainter painter(&m_arrow);
        const int b = sliderContainer->height() - 5;
        painter.drawLine(28, 5, 28, b - 1);
        painter.drawLine(27, 5, 27, b - 1);
        painter.drawLine(26, b - 3, 26, b - 1);
        painter.drawLine(29, b - 3, 29, b - 1);
        painter.drawLine(25, b - 2, 25, b - 1);
        painter.drawLine(30, b - 2, 30, b - 1);
        painter.drawPoint(24, b - 1);
        painter.drawPoint(31, b - 1);
        painter.drawLine(23, b, 32, b);
    }

    const QString imagesFolder = settings ? settings->imagesFolder : QString();
    m_placeholder = new QIcon(readRegularIcon(imagesFolder + QStringLiteral("noimage.png")));

    m_model = new viewListModel(nullptr);
    thumbview->setModel(m_model);

    m_arrivalRepaint.setSingleShot(true);
    m_arrivalRepaint.setInterval(kArrivalRepaintMs);
    connect(&m_arrivalRepaint, &QTimer::timeout, this, &CListWidget::repaintArrivedThumbnails);
    if (storage) {
        connect(storage, &CStorage::recordThumbnailsChanged, this, &CListWidget::thumbnailsArrived);
        // Record indexes moved or everything is new: the next refill or card rebuild repaints.
        connect(storage, &CStorage::cachesCleared, this, [this] { m_arrivedThumbnails.clear(); });
    }
}

CListWidget::~CListWidget()
{
    // The card view goes first: it must not paint or ask for a card once the records, the
    // model, the delegate or the template they point to are gone.
    delete thumbview;
    thumbview = nullptr;
    delete m_model;
    delete m_cardDelegate;
    delete m_templateHolder;
    delete cardWidth;
    delete cardHeight;
    delete cardScale;
    delete m_placeholder;
    // The grid goes with the pane; its delegates are not its children.
    dataGrid->setItemDelegate(nullptr);
    dataGrid->setItemDelegateForColumn(1, nullptr);
    delete m_cellDelegate;
    delete m_iconDelegate;
    delete m_popup.data();
}

CMenu *CListWidget::scalePopup() const
{
    return m_popup;
}

void CListWidget::setScaleAnchors(AweasomePushButton *rowHeightButton, AweasomePushButton *cardButton)
{
    m_rowHeightButton = rowHeightButton;
    m_cardButton = cardButton;
}

void CListWidget::popUpBelow(QWidget *anchor)
{
    QPoint at = QCursor::pos();
    if (anchor) {
        at = anchor->mapToGlobal(QPoint(0, 0));
        at.ry() += int(anchor->height() * kPopupDropFactor) + kPopupDropPx;
    }
    m_popup->popup(at);
    m_popup->resize(sliderContainer->size());
}

void CListWidget::slotPopupScaleGrid()
{
    {
        // The controller acts on the slider's changes; setting it to the current height is none.
        const QSignalBlocker quiet(rowHeightSlider);
        rowHeightSlider->setValue(m_rowHeight);
    }
    const double scale = m_settings ? m_settings->uiScale : 1.0;
    setPixelLabelText(rowHeightLabel, int(rowHeightSlider->value() * scale));
    cardScaleSlider->hide();
    cardScaleLabel->hide();
    rowHeightSlider->show();
    rowHeightLabel->show();

    popUpBelow(m_rowHeightButton);
    sliderContainer->setPixmap(QPixmap());
    if (m_rowHeightButton)
        connect(m_popup, &CMenu::mousePressSignal, m_rowHeightButton.data(),
                QOverload<>::of(&AweasomePushButton::leaveEvent), Qt::UniqueConnection);
}

void CListWidget::slotPopupScaleThumbs()
{
    cardScaleSlider->show();
    cardScaleLabel->show();
    rowHeightSlider->hide();
    rowHeightLabel->hide();

    popUpBelow(m_cardButton);
    sliderContainer->setPixmap(QPixmap::fromImage(m_arrow));
    if (m_cardButton)
        connect(m_popup, &CMenu::mousePressSignal, m_cardButton.data(),
                QOverload<>::of(&AweasomePushButton::leaveEvent), Qt::UniqueConnection);
}

// ---- Cards -------------------------------------------------------------------------------------

int CListWidget::storedCardIndex(const CDataFile *document)
{
    if (!document || document->doc.cardSettings.isEmpty())
        return kUnsetCardIndex;
    bool isNumber = false;
    const int index = document->doc.cardSettings.at(kTemplateEntry).toInt(&isNumber);
    // A damaged entry names no template rather than the first one.
    return isNumber ? index : kDefaultCardIndex.toInt();
}

int CListWidget::cardScaleFor(int templateIndex, const CDataFile *document)
{
    if (!document)
        return kDefaultScale;
    const QStringList &stored = document->doc.cardSettings;
    if (stored.size() <= kScalesEntry)
        return kDefaultScale;
    const QStringList scales = stored.at(kScalesEntry).split(kScaleSeparator);
    const int slot = templateIndex + 1;
    if (slot < 0 || slot >= scales.size())
        return kDefaultScale;
    bool isNumber = false;
    const int percent = scales.at(slot).toInt(&isNumber);
    return isNumber ? percent : kDefaultScale;
}

void CListWidget::storeCardScale(int templateIndex, int percent, CDataFile *document)
{
    if (!document)
        return;
    QStringList &stored = document->doc.cardSettings;
    if (stored.isEmpty())
        stored.append(kDefaultCardIndex);
    QStringList scales;
    if (stored.size() > kScalesEntry)
        scales = stored.at(kScalesEntry).split(kScaleSeparator);
    while (scales.size() < document->doc.cardTemplates.size() + 1)
        scales.append(QString::number(kDefaultScale));
    const int slot = templateIndex + 1;
    if (slot >= 0 && slot < scales.size())
        scales[slot] = QString::number(percent);
    if (stored.size() > kScalesEntry)
        stored[kScalesEntry] = scales.join(kScaleSeparator);
    else
        stored.append(scales.join(kScaleSeparator));
}

void CListWidget::updateThumbs(CDataFile *document)
{
    if (!document) {
        qCDebug(ztViews) << " ERR 234776443 cdata == NULL";
        return;
    }
    if (!m_model) {
        qCDebug(ztViews) << " ERR 2347764543 model == NULL";
        return;
    }
    if (!thumbview) {
        qCDebug(ztViews) << " ERR 23477647543 thumbview == NULL";
        return;
    }
    m_document = document;
    if (document->isEmpty())
        return;

    const QList<QByteArray> &templates = document->doc.cardTemplates;
    const int scaleIndex = storedCardIndex(document);
    const int templateIndex = scaleIndex >= 0 && scaleIndex < templates.size() ? scaleIndex : -1;

    // The controller follows the slider; the shared scale is set here as well, so the cards
    // are right even before anyone is connected.
    cardScaleSlider->setValue(cardScaleFor(scaleIndex, document));
    cardScaleLabel->setText(QString::number(cardScaleSlider->value()) + QLatin1Char('%'));
    *cardScale = cardScaleSlider->value() / 100.0;

    m_cardSettings = defaultCardSettings(document);

    // The view lets go of the old cards before they and their template go.
    setCards({});
    thumbview->update();

    delete m_templateHolder;
    CAppSettings *settings = document->settings ? document->settings : m_settings;
    m_templateHolder = new CReportCreatorWin(document, settings, nullptr, kCardsMode);
    CReportPE *editor = m_templateHolder->body->view;

    bool loaded = false;
    if (templateIndex >= 0) {
        QDataStream in(templates.at(templateIndex));
        in.setVersion(kTemplateStreamVersion);
        const int result = editor->load(in);
        // A stream the editor cannot read in full would leave a half-read or blank page: the
        // collection gets the built-in card instead.
        loaded = result == 0 && in.status() == QDataStream::Ok && editor->currentPage();
        if (!loaded)
            qCDebug(ztViews) << "CListWidget::updateThumbs: card template" << templateIndex
                             << "cannot be read; the built-in card stands in";
    }
    if (!loaded)
        buildDefaultCard();

    const QSizeF page = editor->currentPage()->pageSize();
    *cardWidth = int(page.width() / kPageUnitsPerPixel);
    *cardHeight = int(page.height() / kPageUnitsPerPixel);

    const int rows = dataGrid->rowCount();
    const int recordCount = document->doc.records.size();
    std::vector<viewListItemData> cards;
    cards.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        const QTableWidgetItem *first = dataGrid->item(row, 0);
        if (!first) {
            qCDebug(ztViews) << "ERR 4350983452 theItem == NULL ";
            break;
        }
        bool isNumber = false;
        const int itemId = first->data(GridRoles::ItemId).toInt(&isNumber);
        if (!isNumber)
            break;
        const int recordIndex = document->recordIndexById(itemId);
        if (recordIndex < 0 || recordIndex >= recordCount)
            break;
        CDataFile::slinedata *record = document->doc.records.at(recordIndex);

        viewListItemData card;
        for (int field : qAsConst(m_cardSettings.bottomFields))
            card.firstFieldTexts << document->fieldText(record, field, true, false);
        for (int field : qAsConst(m_cardSettings.rightFields))
            card.secondFieldTexts << document->fieldText(record, field, true, false);
        card.iconSize = m_cardSettings.iconSize;
        card.cardHeight = cardHeight;
        card.cardWidth = cardWidth;
        card.cardScale = cardScale;
        card.recordIndex = recordIndex;
        card.itemId = itemId;
        card.doc = document;
        card.loader = editor;
        card.fastSearch = m_searchParameters;
        cards.push_back(std::move(card));
    }
    // Also after an early stop: the view gets exactly the cards built so far.
    setCards(std::move(cards));
}

void CListWidget::buildDefaultCard()
{
    CThumbnailSetting::buildDefaultCard(m_templateHolder->body->view, m_document);
}

void CListWidget::thumbnailsArrived(int recordIndex)
{
    m_arrivedThumbnails.insert(recordIndex);
    if (!m_arrivalRepaint.isActive())
        m_arrivalRepaint.start();
}

void CListWidget::repaintArrivedThumbnails()
{
    const QSet<int> arrived = std::move(m_arrivedThumbnails);
    m_arrivedThumbnails.clear();
    if (!m_document)
        return;
    if (thumbview && thumbview->isVisible()) {
        const QRect shown = thumbview->viewport()->rect();
        for (int record : arrived) {
            const auto card = m_cardOfRecord.constFind(record);
            if (card == m_cardOfRecord.constEnd())
                continue;
            const QRect cell = thumbview->visualRect(m_model->index(card.value(), 0));
            if (cell.intersects(shown))
                thumbview->viewport()->update(cell);
        }
    }
    if (dataGrid->isVisible() && dataGrid->rowCount() > 0 && dataGrid->columnCount() > 1) {
        // The items the thumbnails arrived for, by id: rows name their items by id, and while
        // a command appends items (a copy, whose every item's thumbnails arrive) the document's
        // index from ids to records would be made anew at every repaint.
        const QList<CDataFile::slinedata *> &records = m_document->doc.records;
        QSet<int> arrivedIds;
        arrivedIds.reserve(arrived.size());
        for (int record : arrived) {
            if (record >= 0 && record < records.size() && records.at(record))
                arrivedIds.insert(records.at(record)->id);
        }
        // Only the rows on screen are looked at: a collection's every row would cost more than
        // the thumbnails themselves.
        const int top = qMax(0, dataGrid->rowAt(0));
        const int height = dataGrid->viewport()->height();
        int bottom = dataGrid->rowAt(height - 1);
        // No row below the viewport's edge (the rows end above it, or are not laid out yet):
        // no more rows than the smallest row height lets the viewport hold.
        if (bottom < 0)
            bottom = qMin(dataGrid->rowCount() - 1,
                          top + height / qMax(1, dataGrid->verticalHeader()->minimumSectionSize()));
        for (int row = top; row <= bottom && !arrivedIds.isEmpty(); ++row) {
            const QTableWidgetItem *first = dataGrid->item(row, 0);
            bool isNumber = false;
            const int itemId = first ? first->data(GridRoles::ItemId).toInt(&isNumber) : 0;
            if (isNumber && arrivedIds.contains(itemId))
                dataGrid->viewport()->update(dataGrid->visualRect(dataGrid->model()->index(row, 1)));
        }
    }
}

void CListWidget::setCards(std::vector<viewListItemData> cards)
{
    // The model lets go of the old records before they are replaced, and takes the new ones
    // from the vector that keeps them.
    if (!m_model->items.isEmpty())
        m_model->setItems({});
    m_cards = std::move(cards);
    m_cardOfRecord.clear();
    if (m_cards.empty())
        return;
    QList<viewListItemData *> list;
    list.reserve(int(m_cards.size()));
    m_cardOfRecord.reserve(int(m_cards.size()));
    for (viewListItemData &card : m_cards) {
        m_cardOfRecord.insert(card.recordIndex, list.size());
        list.append(&card);
    }
    m_model->setItems(list);
}

void CListWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (dataGrid->isVisible())
        dataGrid->handleMousePress(event);
}

void CListWidget::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
        if (QTableWidgetItem *last = lastSelectedItem(dataGrid))
            emit dataGrid->itemDoubleClicked(last);
        return;
    }
    if (dataGrid->isVisible())
        dataGrid->handleKeyPress(event);
}

void CListWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sizePanes();
}

void CListWidget::sizePanes()
{
    wvbkg->resize(width(), height() - kBackgroundHeightCut);
    dataGrid->resize(width(), height() - kGridHeightCut - m_statusStrip);
    if (thumbview)
        thumbview->resize(width(), height() - kGridHeightCut - m_statusStrip);
}

void CListWidget::setStatusStripHeight(int pixels)
{
    pixels = qMax(0, pixels);
    if (pixels == m_statusStrip)
        return;
    m_statusStrip = pixels;
    sizePanes();
}

void CListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
}

void CListWidget::dropEvent(QDropEvent *event)
{
    if (!m_document || m_document->doc.docHeader.isEmpty())
        return;
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        if (path.isEmpty())
            continue;
        if (imageSuffixes.contains(QFileInfo(path).suffix().toLower()))
            paths << path;
    }
    if (paths.isEmpty())
        return;
    QMessageBox box(QMessageBox::Question, QString(), createItemsQuestion, QMessageBox::Yes | QMessageBox::No,
                    window());
    box.setFocus();
    if (ModalSeam::exec(&box, QStringLiteral("question"), QString(), createItemsQuestion) == QMessageBox::Yes)
        emit pleaseCrateItemsFromImages(paths);
}
