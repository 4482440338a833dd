/*
 * Builds the designer window, for reports when cardsMode is 0 and for cards otherwise. A splitter
 * holds the panes: page view and buttons in the centre, tool box and property table on the right
 * and, for reports only, the page and block lists on the left. The constructor makes the widgets,
 * wires them, styles them and then places the window, and later steps use earlier widgets without
 * null tests. No Qt layouts are used inside the panes: resizeEvent sizes the splitter, the panes
 * report their new sizes, and OnUpdateWidgetGeometry positions the contents by hand. User actions
 * go either straight to the page view or to slots of the window.
 */
#include "CReportCreator.h"

#include "AweasomeTableWidget.h"
#include "AweasomeTreeWidget.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CILItem.h"
#include "CIconList.h"
#include "CPropertiesWidget.h"
#include "CReportCreatorW1.h"
#include "CReportCreatorW2.h"
#include "CReportCreatorW3.h"
#include "CReportPE.h"
#include "CReportPEPages.h"
#include "DialogHooks.h"
#include "RegularFile.h"
#include "ScreenHelpers.h"
#include "ScrollBarStyle.h"
#include "Translation.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidgetItem>

namespace {
constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 640;
const QString kScrollBarName = QStringLiteral("CReportCreator");
// Appended to a sheet that may already have text, hence the leading space. The selector matches
// only labels whose labelsList_ property is true.
const QString kLabelSheetTail = QStringLiteral(" QLabel[labelsList_=true] { color: black; }");

// Style roles.
constexpr int kReportCreatorBodyRole = 0;
constexpr int kToolButtonRole = 1;
constexpr int kKeepSheetRole = 3;
constexpr int kViewRole = 4;
constexpr int kReportCreatorLabelRole = 9;
constexpr int kSplitterRole = 16;
constexpr int kPropertiesRole = 21;
constexpr int kSaveRole = 23;
constexpr int kCloseRole = 24;
constexpr int kToolBoxRole = 25;

// Whether a field of this type is offered in the tool box of the given mode.
bool listedField(int type, int cardsMode)
{
    // The named types are settled before the range test, so they follow their own rule wherever
    // their values lie. Image lists are offered for reports only and icons for cards only.
    switch (type) {
    case CDataFile::FT_IMAGELIST:
        return cardsMode == 0;
    case CDataFile::FT_ICON:
        return cardsMode == 1;
    case CDataFile::FT_AUTHORS:
    case CDataFile::FT_NONE5:
    case CDataFile::FT_12:
        return false;
    default:
        // Depends on the order of the enumerators: a type inserted between FT_NUMBER and FT_TIME
        // appears in both modes unless it gets its own case above.
        return type >= CDataFile::FT_NUMBER && type <= CDataFile::FT_TIME;
    }
}
} // namespace

// Order matters here. The view comes before buildToolBar, which connects buttons to it, the pages
// panel before connectPanel, and the two labels before placeWindow, whose resizing can start a
// layout.
CReportCreator::CReportCreator(CDataFile *doc, CAppSettings *settings, QWidget *parent, int cardsMode)
    : QWidget(parent), cardsMode(cardsMode), doc(doc), settings(settings)
{
    // Replaces all window flags of the parent, which is treated as the dialog around this widget.
    // Qt hides a widget when its flags change, so the parent has to be shown after this.
    if (parent)
        parent->setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);

    splitter = new QSplitter(this);
    splitter->move(5, 10);
    if (cardsMode == 0) {
        leftPane = new CReportCreatorW1(splitter);
        splitter->addWidget(leftPane);
        connect(leftPane, &CReportCreatorPane::updateWidgetGeometry, this, &CReportCreator::OnUpdateWidgetGeometry);
    } else {
        // The panel exists in both modes; cards have a single page and no blocks to manage.
        leftPane = new CReportCreatorW1(this);
        // Being a child of the window and not of the splitter, it takes up no splitter slot, which
        // is why setSizes gets two values for cards and three for reports.
        leftPane->hide();
    }
    centrePane = new CReportCreatorW2(splitter);
    rightPane = new CReportCreatorW3(splitter);
    splitter->addWidget(centrePane);
    splitter->addWidget(rightPane);
    for (CReportCreatorPane *pane : {static_cast<CReportCreatorPane *>(centrePane),
                                     static_cast<CReportCreatorPane *>(rightPane)})
        connect(pane, &CReportCreatorPane::updateWidgetGeometry, this, &CReportCreator::OnUpdateWidgetGeometry);
    if (cardsMode == 0)
        splitter->setSizes({100, 700, 200});
    else
        splitter->setSizes({700, 200});
    // Equal minimum and maximum fix this pane at 100 pixels. The right pane stops at 300, so extra
    // width in a large window goes to the centre.
    leftPane->setMinimumWidth(100);
    leftPane->setMaximumWidth(100);
    centrePane->setMinimumWidth(300);
    rightPane->setMinimumWidth(100);
    rightPane->setMaximumWidth(300);

    saveButton = new QPushButton(translateText(QStringLiteral("Save")), centrePane);
    closeButton = new QPushButton(translateText(QStringLiteral("Close")), centrePane);
    for (QPushButton *b : {saveButton, closeButton}) {
        b->resize(80, 20);
        b->setProperty("theUpperCase", true);
        // Enter must not press a focused button: the window drops it on purpose.
        b->setAutoDefault(false);
    }
    connect(closeButton, &QPushButton::clicked, this, &CReportCreator::OnCancel);
    connect(saveButton, &QPushButton::clicked, this, &CReportCreator::OnOk);

    view = new CReportPE(doc, settings, centrePane);
    view->resize(550, 500);
    connect(view, &CReportPE::itemDropped, this, &CReportCreator::OnAddField);
    connect(view, &CReportPE::selectionChanged, this, &CReportCreator::OnPageSelectionChanged);

    propertiesWidget = new CPropertiesWidget(doc, settings, rightPane);
    connect(propertiesWidget, &CPropertiesWidget::dataChanged, this, &CReportCreator::OnPropertyChanged);

    buildToolBar();
    buildToolBox();

    // Made for cards too, inside the hidden pane, so connectPanel, the destructor and the layout
    // code can use it without asking for the mode.
    pagesPanel = new CReportPEPages(doc, settings, leftPane);
    connectPanel();

    // Made before any layout can run; styled in their turn below.
    fieldsLabel = new QLabel(translateText(QStringLiteral("Fields:")), rightPane);
    propertiesLabel = new QLabel(translateText(QStringLiteral("Properties")), rightPane);

    // Reaches into the tool bar, tool box, view and property table, so it runs after all of them
    // are built.
    applyStyles();
    if (parent)
        parent->setWindowTitle(translateText(cardsMode == 0 ? QStringLiteral("Report Creator")
                                                            : QStringLiteral("Cards Creator")));
    placeWindow();

    for (QLabel *label : {fieldsLabel, propertiesLabel}) {
        label->resize(150, 20);
        if (CAppStyle *style = settings ? settings->appstyle : nullptr)
            style->applyStyleSheet(label, kReportCreatorLabelRole);
        // Set before the sheet below is applied, so that the property selector already matches
        // when Qt evaluates it.
        label->setProperty("labelsList_", true);
        label->setStyleSheet(label->styleSheet() + kLabelSheetTail);
    }

    updateButtonStates();
}

// Disconnecting by receiver cuts all signals from a listed sender to this window and leaves its
// other connections alone. A new child that can signal a slot here while being destroyed belongs
// in this list.
CReportCreator::~CReportCreator()
{
    // The children outlive this part of the object: QWidget deletes them later, and a signal one
    // of them sends while going must not reach a slot of a window that is no longer whole.
    for (QObject *sender : std::initializer_list<QObject *>{view, propertiesWidget, pagesPanel->pagesList,
                                                            pagesPanel->blocksList, leftPane, centrePane, rightPane})
        sender->disconnect(this);
}

// Gives the button no position. A new tool button also needs an entry in the bar table of
// OnUpdateWidgetGeometry, or it stays in the pane's corner, and one in applyStyles. The icon name
// is joined to imagesFolder with no separator added.
QPushButton *CReportCreator::makeToolButton(const QString &icon, const QString &toolTip)
{
    auto *b = new QPushButton(centrePane);
    b->resize(35, 26);
    b->setAutoDefault(false);
    b->setIconSize(QSize(20, 20));
    if (settings)
        b->setIcon(readRegularIcon(settings->imagesFolder + icon));
    b->setToolTip(toolTip);
    return b;
}

void CReportCreator::buildToolBar()
{
    zoomNormalButton = makeToolButton(QStringLiteral("bzoomn.png"), QStringLiteral("100%"));
    zoomInButton = makeToolButton(QStringLiteral("bzoomi.png"), translateText(QStringLiteral("Zoom In")));
    zoomOutButton = makeToolButton(QStringLiteral("bzoomo.png"), translateText(QStringLiteral("Zoom Out")));
    gridButton = makeToolButton(QStringLiteral("bgrid.png"), translateText(QStringLiteral("Show Grid")));
    snapButton = makeToolButton(QStringLiteral("bsnap.png"), translateText(QStringLiteral("Snap to Grid")));
    boundariesButton = makeToolButton(QStringLiteral("bbound.png"), translateText(QStringLiteral("Boundaries")));
    propertiesButton = makeToolButton(QStringLiteral("bprops.png"),
                                      translateText(cardsMode == 0 ? QStringLiteral("Report Properties")
                                                                   : QStringLiteral("Card Properties")));
    deleteButton = makeToolButton(QStringLiteral("bdelete.png"), translateText(QStringLiteral("Delete")));
    frontButton = makeToolButton(QStringLiteral("bbringfront.png"), translateText(QStringLiteral("Bring to Front")));
    backButton = makeToolButton(QStringLiteral("bbringback.png"), translateText(QStringLiteral("Send to Back")));

    // Zoom, grid, snapping, boundaries and stacking order concern the view alone and go straight
    // to it. Properties and Delete pass through slots of the window.
    connect(zoomNormalButton, &QPushButton::clicked, view, &CReportPE::OnZoomNormal);
    connect(zoomInButton, &QPushButton::clicked, view, &CReportPE::OnZoomIn);
    connect(zoomOutButton, &QPushButton::clicked, view, &CReportPE::OnZoomOut);
    connect(gridButton, &QPushButton::clicked, view, &CReportPE::OnGrid);
    connect(snapButton, &QPushButton::clicked, view, &CReportPE::OnSnap);
    connect(boundariesButton, &QPushButton::clicked, view, &CReportPE::OnBoundaries);
    connect(propertiesButton, &QPushButton::clicked, this, &CReportCreator::OnProperties);
    connect(deleteButton, &QPushButton::clicked, this, &CReportCreator::OnDelete);
    connect(frontButton, &QPushButton::clicked, view, &CReportPE::moveToFrontSelItems);
    connect(backButton, &QPushButton::clicked, view, &CReportPE::moveToBackSelItems);
}

void CReportCreator::buildToolBox()
{
    toolBox = new AweasomeTreeWidget(settings, QStringLiteral("CReportCreator"), rightPane);
    toolBox->setHeaderHidden(true);
    toolBox->resize(150, 500);
    toolBox->setSelectionMode(QAbstractItemView::SingleSelection);
    toolBox->setColumnCount(1);
    toolBox->setDragEnabled(true);
    toolBox->setDropIndicatorShown(true);

    const QString images = settings ? settings->imagesFolder : QString();
    auto group = [&](const QString &text, const QString &icon) {
        auto *item = new QTreeWidgetItem(toolBox, QStringList(translateText(text)));
        item->setIcon(0, readRegularIcon(images + icon));
        return item;
    };
    // Expects text ready for display, unlike group, which translates its own. Field captions come
    // from the document and are shown as they are, so callers translate only the fixed texts.
    auto entry = [&](QTreeWidgetItem *parent, const QString &text, int code) {
        auto *item = new QTreeWidgetItem(parent, QStringList(text));
        item->setData(0, Qt::UserRole, code);
        toolItems.append(item);
    };

    dataGroup = group(QStringLiteral("Data"), QStringLiteral("datafield-i.png"));
    // A named empty list gives the reference something that lives as long as it does when there is
    // no document. The Data group then stays empty.
    const QList<CDataFile::sheaderdata> noFields;
    const QList<CDataFile::sheaderdata> &fields = doc ? doc->doc.docHeader : noFields;
    for (int i = 0; i < fields.size(); ++i) {
        const CDataFile::sheaderdata &f = fields.at(i);
        if (!listedField(f.type, cardsMode))
            continue;
        // The code is the position in docHeader plus one, not the position in the tree. If the
        // second of three fields is skipped, the entries get 1 and 3. Zero stays free, which is
        // what a group heading without a code yields as an integer. The tool constants share this
        // role, so they must not fall among the field codes.
        entry(dataGroup, f.caption, i + 1);
        // A listed rating field goes into fieldKeys only, an image list or icon into neither list,
        // and other listed types into both.
        if (f.type != CDataFile::FT_RATING && f.type != CDataFile::FT_IMAGELIST && f.type != CDataFile::FT_ICON)
            barcodeFieldKeys.append(f.key);
        if (f.type != CDataFile::FT_IMAGELIST && f.type != CDataFile::FT_ICON)
            fieldKeys.append(f.key);
    }

    variablesGroup = group(QStringLiteral("Variables"), QStringLiteral("datafieldtitle-i.png"));
    if (cardsMode == 0)
        entry(variablesGroup, translateText(QStringLiteral("Page number")), PageNumberTool);
    entry(variablesGroup, translateText(QStringLiteral("Date")), DateTool);
    entry(variablesGroup, translateText(QStringLiteral("DB Name")), DbNameTool);

    objectsGroup = group(QStringLiteral("Objects"), QStringLiteral("thumb.png"));
    entry(objectsGroup, translateText(QStringLiteral("Text")), TextTool);
    entry(objectsGroup, translateText(QStringLiteral("Image")), ImageTool);
    if (cardsMode == 0)
        entry(objectsGroup, translateText(QStringLiteral("Bar Code")), BarcodeTool);
}

void CReportCreator::connectPanel()
{
    connect(pagesPanel->blocksList, &CIconList::itemDropped, this, &CReportCreator::OnBlockItemDropped);
    connect(pagesPanel->addBlockButton, &QPushButton::clicked, this, &CReportCreator::OnAddBlock);
    connect(pagesPanel->deleteBlockButton, &QPushButton::clicked, this, &CReportCreator::OnDelBlock);
    connect(pagesPanel->blockPropertiesButton, &QPushButton::clicked, this, &CReportCreator::OnBlockProp);
    connect(pagesPanel->addPagesButton, &QPushButton::clicked, this, &CReportCreator::OnAddPage);
    connect(pagesPanel->deletePagesButton, &QPushButton::clicked, this, &CReportCreator::OnDelPage);
    connect(pagesPanel->pagesPropertiesButton, &QPushButton::clicked, this, &CReportCreator::OnPageProp);
    connect(pagesPanel->pagesList, &CIconList::signalItemDrop, this, &CReportCreator::OnListDrop);
    connect(pagesPanel->blocksList, &CIconList::signalItemDrop, this, &CReportCreator::OnBlockDrop);
    // Selection in either list arrives at the same slot, whereas drops have a separate slot for
    // pages and for blocks.
    connect(pagesPanel->pagesList, &CIconList::itemSelected, this, &CReportCreator::OnPageSelected);
    connect(pagesPanel->blocksList, &CIconList::itemSelected, this, &CReportCreator::OnPageSelected);
}

void CReportCreator::applyStyles()
{
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, kReportCreatorBodyRole);
        style->applyStyleSheet(saveButton, kSaveRole);
        style->applyStyleSheet(closeButton, kCloseRole);
        style->applyStyleSheet(splitter, kSplitterRole);
        style->applyStyleSheet(toolBox, kToolBoxRole);
        style->applyStyleSheet(view, kViewRole);
        style->applyStyleSheet(propertiesWidget, kPropertiesRole);
        style->applyStyleSheet(propertiesWidget->table, kKeepSheetRole);
        for (QPushButton *b : {zoomInButton, zoomOutButton, zoomNormalButton, propertiesButton, deleteButton,
                               gridButton, snapButton, boundariesButton, frontButton, backButton})
            style->applyStyleSheet(b, kToolButtonRole);
    }
    // Outside the branch above, so it runs without a style as well, and settings may be null here.
    applyScrollBarStyle(view->verticalScrollBar(), settings, kScrollBarName);
    applyScrollBarStyle(view->horizontalScrollBar(), settings, kScrollBarName);
}

void CReportCreator::placeWindow()
{
    QWidget *dialog = parentWidget();
    // With no parent this widget is the top-level window itself and only needs a size.
    if (!dialog) {
        resize(kWindowWidth, kWindowHeight);
        return;
    }
    dialog->setMinimumSize(800, 500);
    dialog->resize(kWindowWidth, kWindowHeight);
    resize(kWindowWidth, kWindowHeight);
    // Over the window of the dialog's opener when it sits inside one, else over the desktop.
    const QWidget *opener = dialog->parentWidget();
    centreDialogOver(dialog, opener && opener->parentWidget() ? opener->window() : nullptr, kWindowWidth,
                     kWindowHeight);
    // Comes last because it has to correct the position that the centring chose.
    keepWidgetOnScreen(dialog);
}

void CReportCreator::OnUpdateWidgetGeometry()
{
    // The label stands for a finished build: the widgets placed below are created before it,
    // except propertiesLabel, which follows in the next statement. A widget added to this layout
    // must also be created before fieldsLabel.
    if (!fieldsLabel)
        return; // a pane resized while the window is still being built
    pagesPanel->setGeometry(0, 0, leftPane->width(), leftPane->height());

    const int cw = centrePane->width();
    const int ch = centrePane->height();
    // Leaves 30 pixels above for the tool buttons and 45 below for Save and Close. With ch at 630
    // the view spans 30 to 585 and the two buttons start at 600.
    view->setGeometry(0, 30, cw, ch - 75);
    // Horizontal offsets for buttons 35 wide: steps of about 40 within a group and 80 between
    // groups.
    const QList<QPair<QPushButton *, int>> bar = {
        {zoomNormalButton, 0},  {zoomInButton, 45},       {zoomOutButton, 85}, {gridButton, 165},
        {snapButton, 205},      {boundariesButton, 245},  {propertiesButton, 325},
        {deleteButton, 365},    {frontButton, 445},       {backButton, 485}};
    for (const auto &b : bar)
        b.first->move(b.second, 0);
    // The pair sits around a middle line with a 20 pixel gap. With cw at 590 the middle is 290, so
    // Save covers 200 to 280 and Close 300 to 380.
    saveButton->move((cw - 10) / 2 - 90, ch - 30);
    closeButton->move((cw - 10) / 2 + 10, ch - 30);

    const int rw = rightPane->width();
    const int rh = rightPane->height();
    // Divides the right pane between tool box and properties. With rh at 630, rh / 8 is 78 and a
    // is 467: the tool box runs from 20 to 432, the label starts at 432, and the properties run
    // from 452 to 615, leaving 15 pixels below.
    const int a = rh - rh / 8 - 85;
    fieldsLabel->move(0, 0);
    toolBox->setGeometry(0, 20, rw, a - 55);
    propertiesLabel->move(0, a - 35);
    propertiesWidget->setGeometry(0, a - 15, rw, rh / 8 + 85);
}

void CReportCreator::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Alt)
        altHeld = true;
    else if (event->key() == Qt::Key_Shift)
        toolBox->setDragEnabled(false);
    // Accepts whatever key arrives and skips the base class, so Enter and Escape do not travel on
    // to the parent, where a QDialog would act on them.
    event->accept();
}

// Mirrors keyPressEvent: Alt clears the flag, and Shift turns dragging from the tool box back on.
void CReportCreator::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Alt)
        altHeld = false;
    else if (event->key() == Qt::Key_Shift)
        toolBox->setDragEnabled(true);
    event->accept();
}

void CReportCreator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (CAppStyle *style = settings ? settings->appstyle : nullptr)
        style->paintBackground(&p, this, 1, true);
}

void CReportCreator::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    // The splitter sits at (5, 10), so this leaves 5 pixels at either side and 10 above: a 1000 by
    // 640 window gives it 990 by 630. Resizing it resizes the panes, which brings on the manual
    // layout.
    splitter->resize(width() - 10, height() - 10);
}
