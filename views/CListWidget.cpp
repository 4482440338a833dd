#include "CListWidget.h"

#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CDataGrid.h"
#include "CGridDelegate.h"
#include "CMenu.h"
#include "ModalSeam.h"
#include "PixLabel.h"
#include "iconDelegate.h"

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
const int kRowHeightMin = 22;
const int kRowHeightMax = 176;
// The pop-up opens this far below the top of its ribbon button: 70 % of the button's height
// and 19 px.
const double kPopupDropFactor = 0.7;
const int kPopupDropPx = 19;

} // namespace

CListWidget::CListWidget(CStorage *storage, CAppSettings *settings, CDataFile *document,
                         const CDataFile::sFormulaElement *searchParameters, QWidget *parent)
    : QWidget(parent), m_document(document), m_settings(settings)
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

    QWidget *grandparent = parent ? parent->parentWidget() : nullptr;
    m_popup = new CMenu(grandparent);
    sliderContainer = new QLabel(m_popup);
    sliderContainer->resize(kContainerSize);
    sliderContainer->setObjectName(QStringLiteral("slinderContainer"));
    sliderContainer->setStyleSheet(QStringLiteral("QLabel { background-color: white;  }"));
    sliderContainer->setFrameShape(QFrame::NoFrame);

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

    const QString imagesFolder = settings ? settings->imagesFolder : QString();
    m_placeholder = new QIcon(imagesFolder + QStringLiteral("noimage.png"));
}

CListWidget::~CListWidget()
{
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
    rowHeightSlider->show();
    rowHeightLabel->show();

    popUpBelow(m_rowHeightButton);
    sliderContainer->setPixmap(QPixmap());
    if (m_rowHeightButton)
        connect(m_popup, &CMenu::mousePressSignal, m_rowHeightButton.data(),
                QOverload<>::of(&AweasomePushButton::leaveEvent), Qt::UniqueConnection);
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
        const QList<QTableWidgetItem *> selected = dataGrid->selectedItems();
        if (!selected.isEmpty())
            emit dataGrid->itemDoubleClicked(selected.constLast());
        return;
    }
    if (dataGrid->isVisible())
        dataGrid->handleKeyPress(event);
}

void CListWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    wvbkg->resize(width(), height() - kBackgroundHeightCut);
    dataGrid->resize(width(), height() - kGridHeightCut);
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
