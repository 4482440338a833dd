/*
 * Edits a collection's form pages and fields on working copies and applies them when the user
 * accepts. The combo and the list choose a page and a field, and showPage turns that page's fields
 * into pairs of tiles. Between rebuilds the tiles hold the newest places and sizes, so
 * saveTileGeometry must write them to header before tiles are deleted or header's geometry is
 * used. The add, edit and delete commands change header or pages, force a rebuild, refill the list
 * and match it to the selection. OnOk passes both copies to applyStructure.
 */
#include "CTmplEditor.h"

#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "AwesomeGlyphs.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CTEFieldDlg.h"
#include "CTEFieldDlgWin.h"
#include "CTEPage.h"
#include "CTEPageDlg.h"
#include "CTEPageDlgWin.h"
#include "CTEPageItem.h"
#include "DialogHooks.h"
#include "FieldStyle.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "ScrollArea.h"
#include "ScrollBarStyle.h"
#include "StructureChange.h"
#include "StructureLogging.h"
#include "TallFieldEditor.h"
#include "Translation.h"

#include <QAction>
#include <QDataStream>
#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <memory>

using D = CDataFile;

namespace {

constexpr int kTmplEditorWidth = 850;
constexpr int kTmplEditorHeight = 595;
constexpr int kCanvasSide = 2048;
// The canvas's side in cells: the 256 rows and columns that a position's 8 bits hold.
constexpr int kCanvasCells = kCanvasSide / CTEPage::kGridStep;
constexpr int kPageNameLength = 32;
constexpr int kMostPages = 10;
constexpr int kMostListRows = 1000;
// The free-place block: a title of 2 rows above an editor of 3, 16 cells wide.
constexpr int kBlockWidth = 16;
constexpr int kBlockHeight = 5;
// A new field whose editor is a list gets a box of this many rows (the title's 2 above it) and
// columns: the one-line box of 3 rows leaves no room for a row of the list above its buttons,
// and in one of 16 columns the form's smaller scale leaves the last button (the tag Manager)
// no room.
constexpr int kListEditorRows = 16;
constexpr int kListEditorColumns = 24;
constexpr int kTitleRows = 2;
// Last start cell of the first search in placeInFreeBlock; its fallbacks may go further down and
// to the right.
constexpr int kLastBlockRow = 61;
constexpr int kLastBlockColumn = 64;
// Pixels, like the other tile limits: two cells wide and one cell high, so a tile's stored size
// cannot fall to zero cells.
constexpr int kMinTileWidth = 16;
constexpr int kMinTileHeight = 8;
constexpr int kMaxTitleHeight = 64;
constexpr int kGlyphAdd = 0xF067;
constexpr int kGlyphRemove = 0xF068;
const QString kGlyphButtonRule = QStringLiteral("QPushButton[butDelPage_=true] { padding-top: -1px;  }");
const QString kStyleName = QStringLiteral("CTmplEditor");
// Fields that stay on their page when the user moves a selection to another one.
const QStringList kUnmovableKeys{QStringLiteral("images"), QStringLiteral("title"), QStringLiteral("authors")};

// A position or size in cells, as fields store them: the row (height) in bits 8 to 15, the
// column (width) in bits 0 to 7.
int cellValue(int x, int y) { return ((x / CTEPage::kGridStep) & 0xFF) | (((y / CTEPage::kGridStep) & 0xFF) << 8); }
// Undoes cellValue except for the part of a cell its division dropped. With 8 pixels to a cell
// (2048 / 256), the point (24, 40) packs to 0x0503 and comes back as 24 and 40, while an x of 30
// comes back as 24.
int cellX(int value) { return (value & 0xFF) * CTEPage::kGridStep; }
int cellY(int value) { return ((value >> 8) & 0xFF) * CTEPage::kGridStep; }

// White space is reduced before the cut, so the 32 characters are counted on the text that is
// kept.
QString pageTitle(const QString &text) { return text.simplified().left(kPageNameLength); }

// A field without a stored font shows the default one.
QFont fontOf(const QString &description)
{
    QFont font;
    if (!description.isEmpty())
        font.fromString(description);
    return font;
}

// The dialog offers no Authors type, except to a field that is one already.
QList<int> authorsType(int type) { return type == D::FT_AUTHORS ? QList<int>{D::FT_AUTHORS} : QList<int>(); }

QIcon iconOfRow(const QListWidgetItem *item) { return item ? item->icon() : QIcon(); }

} // namespace

// Rectangles that merely touch do not overlap: with 16 wide blocks at x 0 and x 16 in the same
// row, 0 + 16 > 16 is false. An empty rectangle overlaps nothing, so a field without a size blocks
// no place.
bool rectsOverlap(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh)
{
    if (aw <= 0 || ah <= 0 || bw <= 0 || bh <= 0)
        return false;
    // In 64 bits no sum of two ints overflows, so a sum past the int range lies beyond.
    return qint64(bx) + bw > ax && qint64(by) + bh > ay && qint64(ax) + aw > bx && qint64(ay) + ah > by;
}

CTmplEditor::CTmplEditor(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : QWidget(parent), datafile(document), settings(settings)
{
    fieldTypes = {D::FT_NUMBER,   D::FT_INTEGER, D::FT_DATE,     D::FT_STRING, D::FT_TEXT,
                  D::FT_CATEGORY, D::FT_FIXEDCATEGORY, D::FT_TAGS, D::FT_RATING, D::FT_LOCATION,
                  D::FT_TIME,     D::FT_FORMULA, D::FT_IMAGELIST};
    // Copies of the document's fields and pages. The commands below work on these, which is why
    // Cancel has nothing to take back.
    if (datafile) {
        header = datafile->doc.docHeader;
        pages = datafile->doc.forms;
    }

    okButton = new QPushButton(translateText(QStringLiteral("Ok")), this);
    cancelButton = new QPushButton(translateText(QStringLiteral("Cancel")), this);
    for (QPushButton *b : {okButton, cancelButton}) {
        b->resize(80, 20);
        b->setProperty("theUpperCase2", true);
    }

    // Made without a parent; sideArea takes it over through setWidget further down.
    sidePanel = new QWidget(nullptr);
    const auto glyphButton = [this](int glyph, const char *tip) {
        auto *b = new QPushButton(awesomeGlyph(glyph), sidePanel);
        b->resize(30, 22);
        b->setToolTip(translateText(QString::fromLatin1(tip)));
        // kGlyphButtonRule selects buttons by this property, so a button without it would not get
        // the rule's padding.
        b->setProperty("butDelPage_", true);
        b->setFont(awesomeFont());
        return b;
    };
    pageAddButton = glyphButton(kGlyphAdd, "Add");
    pageDelButton = glyphButton(kGlyphRemove, "Delete");
    pageEditButton = new QPushButton(translateText(QStringLiteral("Edit")), sidePanel);
    pageEditButton->resize(60, 22);
    fieldAddButton = glyphButton(kGlyphAdd, "Add");
    fieldDelButton = glyphButton(kGlyphRemove, "Delete");
    fieldEditButton = new QPushButton(translateText(QStringLiteral("Edit")), sidePanel);
    fieldEditButton->resize(60, 22);

    pagesCombo = new AweasomeComboBox(false, kStyleName, settings, sidePanel);
    pagesCombo->setObjectName(kStyleName);
    pagesCombo->resize(150, 25);
    pagesCombo->setEditable(false);
    canvas = new CTEPage(this);
    canvas->resize(657, 530);
    fieldList = new AweasomeListWidget(settings, kStyleName, sidePanel);
    fieldList->resize(150, 410);
    fieldList->setMovement(QListView::Static);
    fieldList->setFlow(QListView::TopToBottom);
    fieldList->setViewMode(QListView::ListMode);
    fieldList->setSelectionMode(QAbstractItemView::SingleSelection);

    setMouseTracking(true);
    setAcceptDrops(true);

    pagesLabel = new QLabel(translateText(QStringLiteral("Pages:")), sidePanel);
    fieldsLabel = new QLabel(translateText(QStringLiteral("Fields:")), sidePanel);
    pagesLabel->resize(150, 20);
    fieldsLabel->resize(150, 20);

    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(okButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
        style->applyStyleSheet(pagesCombo, CAppStyle::choiceListRole);
        style->applyStyleSheet(fieldList, 17);
        for (QPushButton *b :
             {pageAddButton, pageDelButton, pageEditButton, fieldAddButton, fieldDelButton, fieldEditButton})
            style->applyStyleSheet(b, CAppStyle::plainButtonRole);
        style->applyStyleSheet(pagesLabel, CAppStyle::transparentRole);
        style->applyStyleSheet(fieldsLabel, CAppStyle::transparentRole);
    }
    pagesCombo->updateStyleSheet();
    // Appended to whatever sheet the button has after styling; setting the rule alone would throw
    // the role's sheet away.
    for (QPushButton *b : {pageAddButton, pageDelButton, fieldAddButton, fieldDelButton})
        b->setStyleSheet(b->styleSheet() + kGlyphButtonRule);

    resize(kTmplEditorWidth, kTmplEditorHeight);

    contextMenu = new QMenu(this);
    deleteAction = contextMenu->addAction(translateText(QStringLiteral("Delete")));
    editAction = contextMenu->addAction(translateText(QStringLiteral("Edit")));
    copyAction = contextMenu->addAction(translateText(QStringLiteral("Copy")));
    contextMenu->addSeparator();
    moveMenu = contextMenu->addMenu(translateText(QStringLiteral("Move to page")));
    moveGroup = new QActionGroup(this);
    moveGroup->setExclusive(true);

    sideArea = new ScrollArea(settings, kStyleName, this);
    // Reads the canvas height while it is still 530, which makes the panel 150 + 10 = 160 wide and
    // 530 + 30 = 560 high. Moved below the canvas's final resize, this line would give a panel
    // more than 2000 pixels high.
    sidePanel->resize(fieldList->width() + 10, canvas->height() + 30);
    sideArea->setWidget(sidePanel);
    sideArea->resize(sidePanel->size());
    canvasArea = new ScrollArea(settings, kStyleName, this);
    canvasArea->setWidget(canvas);
    canvasArea->move(10, 0);
    applyScrollAreaStyle(canvasArea, settings, QStringLiteral("CTmplEditor QScrollArea"));
    // The full size has to be set before a page is shown, since showPage derives the tiles'
    // maximum sizes from the canvas.
    canvas->resize(kCanvasSide, kCanvasSide);

    pagesLabel->move(5, 5);
    pagesCombo->move(5, 25);
    pageEditButton->move(5, 60);
    pageAddButton->move(70, 60);
    pageDelButton->move(120, 60);
    fieldsLabel->move(5, 95);
    fieldList->move(5, 115);
    fieldEditButton->move(5, 535);
    fieldAddButton->move(70, 535);
    fieldDelButton->move(120, 535);
    placeControls();

    connect(okButton, &QPushButton::clicked, this, &CTmplEditor::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CTmplEditor::OnCancel);
    connect(pageAddButton, &QPushButton::clicked, this, &CTmplEditor::OnAddPage);
    connect(pageDelButton, &QPushButton::clicked, this, &CTmplEditor::OnDelPage);
    connect(pageEditButton, &QPushButton::clicked, this, &CTmplEditor::OnEditPage);
    connect(fieldAddButton, &QPushButton::clicked, this, &CTmplEditor::OnAddField);
    connect(fieldDelButton, &QPushButton::clicked, this, &CTmplEditor::OnDelField);
    connect(fieldEditButton, &QPushButton::clicked, this, &CTmplEditor::OnEditField);
    connect(pagesCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CTmplEditor::OnPageChanged);
    connectFieldList(true);
    connect(fieldList, &QListWidget::itemDoubleClicked, this, &CTmplEditor::OnFieldDoubleClicked);
    connect(deleteAction, &QAction::triggered, this, &CTmplEditor::OnDelField);
    connect(editAction, &QAction::triggered, this, &CTmplEditor::OnEditField);
    connect(copyAction, &QAction::triggered, this, &CTmplEditor::OnCopyField);
}

// The tiles go while the canvas they lie on still exists; the base class destructor would destroy
// the canvas with its children and leave dangling pointers in the list.
CTmplEditor::~CTmplEditor()
{
    qDeleteAll(tiles);
    tiles.clear();
}

// A unique connection keeps a repeated call with true from running OnFieldChanged twice for one
// change of selection.
void CTmplEditor::connectFieldList(bool on)
{
    if (on)
        connect(fieldList, &QListWidget::itemSelectionChanged, this, &CTmplEditor::OnFieldChanged,
                Qt::UniqueConnection);
    else
        disconnect(fieldList, &QListWidget::itemSelectionChanged, this, &CTmplEditor::OnFieldChanged);
}

void CTmplEditor::closeWrapper()
{
    if (QWidget *wrapper = parentWidget())
        wrapper->close();
}

// ---- Layout ------------------------------------------------------------------------------

void CTmplEditor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (settings && settings->appstyle)
        settings->appstyle->paintBackground(&p, this, 1, false);
}

void CTmplEditor::resizeEvent(QResizeEvent *event)
{
    qCDebug(ztStructure) << "CTmplEditor::resizeEvent(QResizeEvent *event)   " << event->size();
    dialogResizedHook(this, event);
    placeControls();
}

// At 850 by 595 the canvas area gets x 10, a width of 850 - 150 - 30 = 670 and a height of 595 -
// 20 - 15 = 560. The side area starts at 850 - 160 = 690, ten pixels to the right of it, and is
// 560 + 35 = 595 high.
void CTmplEditor::placeControls()
{
    const int w = width();
    const int h = height();
    okButton->move(w / 2 - 90, h - 30);
    cancelButton->move(w / 2 + 10, h - 30);
    canvasArea->setGeometry(10, 0, w - fieldList->width() - 30, h - cancelButton->height() - 15);
    sideArea->setGeometry(w - sideArea->width(), 0, sideArea->width(), canvasArea->height() + 35);
}

// ---- Pages and the field list -------------------------------------------------------------

void CTmplEditor::reloadPagesAndFields()
{
    loadPages();
    loadFieldList();
    // The add button's limit counts list rows, which loadPages has not seen yet.
    updateButtons();
}

// Leaves the first page showing, whichever was shown before, and the field list on its empty row.
// A caller that wants another page sets the combo's index again afterwards, as OnAddPage and
// OnEditPage do, and one that needs the chosen field must read it beforehand.
void CTmplEditor::loadPages()
{
    // Clearing and filling the combo runs OnPageChanged, which brings the first page up.
    pagesCombo->clear();
    for (const D::sForm &page : qAsConst(pages))
        pagesCombo->addItem(page.name);
    pagesCombo->setCurrentIndex(0);
    updateButtons();
    OnLoadPagesMenuList();
}

// A row carries its field's index in header, because Icon fields are skipped and the row number
// alone would not tell. With the fields Title, Icon, Date, row 1 holds 0 and row 2 holds 2.
// Removing a field from header makes the stored indices stale until this runs again.
void CTmplEditor::loadFieldList()
{
    fieldList->clear();
    auto *empty = new QListWidgetItem(QString(), fieldList);
    empty->setData(Qt::UserRole, -1);
    // Row 0 stands for "no field chosen": it may be current, but it is no field to list.
    empty->setHidden(true);
    for (int i = 0; i < header.size(); ++i) {
        if (header.at(i).type == D::FT_ICON)
            continue;
        auto *row = new QListWidgetItem(header.at(i).caption, fieldList);
        row->setData(Qt::UserRole, i);
    }
}

void CTmplEditor::OnLoadPagesMenuList()
{
    // The actions belong to moveGroup, not to the menu, so clearing the menu would merely take
    // them out of it. They are deleted here before the list that points to them is emptied.
    qDeleteAll(moveActions);
    moveActions.clear();
    moveMenu->clear();
    for (int i = 0; i < pages.size(); ++i) {
        // An action created with the group as its parent joins it. Its position in moveActions
        // equals its page's index, which OnMoveSelectedTopage relies on.
        auto *a = new QAction(pages.at(i).name, moveGroup);
        a->setData(i);
        a->setCheckable(true);
        moveMenu->addAction(a);
        moveActions.append(a);
        connect(a, &QAction::triggered, this, &CTmplEditor::OnMoveSelectedTopage);
    }
}

// Gives -1 for no current row, for the empty row 0 and for a stored index that header no longer
// reaches, so a result of 0 or more can be used on header directly.
int CTmplEditor::currentFieldIndex() const
{
    const QListWidgetItem *item = fieldList->currentItem();
    if (!item)
        return -1;
    const int d = item->data(Qt::UserRole).toInt();
    return d >= 0 && d < header.size() ? d : -1;
}

void CTmplEditor::updateButtons()
{
    const int r = fieldList->currentRow();
    const int d = currentFieldIndex();
    // The tests run from left to right: header is asked for the key after d is known to be valid.
    fieldDelButton->setEnabled(!(r < 1 || d < 0 || protectedKeys.contains(header.at(d).key)));
    fieldEditButton->setEnabled(r >= 1);
    // The count includes the hidden row, so 999 listed fields still allow one more and 1000 do
    // not.
    fieldAddButton->setEnabled(fieldList->count() <= kMostListRows);
    // The first page has to stay, because OnDelPage moves protected fields there.
    pageDelButton->setEnabled(!(pagesCombo->count() < 2 || pagesCombo->currentIndex() == 0));
    pageAddButton->setEnabled(pagesCombo->count() < kMostPages);
    pageEditButton->setEnabled(true);
}

// ---- The canvas ----------------------------------------------------------------------------

void CTmplEditor::showPage(int index)
{
    if (index < 0)
        index = pagesCombo->currentIndex();
    // Showing the page already shown does nothing, so a change to its fields would not appear.
    // OnPageChanged(-1) resets shownPage first to get past this test.
    if (index == shownPage)
        return;
    shownPage = index;
    // The old tiles still hold moves and resizes that header does not know. Fields are matched by
    // key, so this also works for a field that has meanwhile changed its page.
    saveTileGeometry();
    qDeleteAll(tiles);
    tiles.clear();

    for (const D::sheaderdata &field : qAsConst(header)) {
        // Fields count pages from 1 and the combo from 0: index 0 shows the fields whose page is
        // 1.
        if (field.page != index + 1 || field.type == D::FT_ICON)
            continue;
        const QMap<QString, QString> &props = field.props;

        const QFont titleFont = fontOf(props.value(QStringLiteral("Title/Font")));
        QColor titleColor;
        titleColor.setNamedColor(props.value(QStringLiteral("Title/Color")));
        auto *title = new CTEPageItem(canvas, settings, datafile, true);
        title->alignment = fieldAlignment(props, true);
        title->setStyleSheet(fontStyleSheet(titleFont, titleColor, 1.0));
        title->caption = field.caption;
        title->key = field.key;
        title->move(cellX(field.titlePos), cellY(field.titlePos));
        title->resize(cellX(field.titleSize), cellY(field.titleSize));
        title->setMinimumSize(kMinTileWidth, kMinTileHeight);
        // The width is limited to 2048 - 8 = 2040 pixels, or 255 cells, the largest number that
        // the 8 bits of a stored width can hold; 256 cells would be stored as 0.
        title->setMaximumSize(canvas->width() - 8, kMaxTitleHeight);
        title->show();
        tiles.append(title);

        const QFont editFont = fontOf(props.value(QStringLiteral("Edit/Font")));
        const QString editColorName = props.value(QStringLiteral("Edit/Color"));
        QColor editColor;
        // An empty name leaves the colour invalid, and noEditColor below tells the Rating editor
        // the same.
        if (!editColorName.isEmpty())
            editColor.setNamedColor(editColorName);
        auto *edit = new CTEPageItem(canvas, settings, datafile, false);
        edit->alignment = fieldAlignment(props, false);
        edit->styleText = fontStyleSheet(editFont, editColor, 1.0);
        edit->noEditColor = editColorName.isEmpty();
        edit->editColor = editColor;
        edit->caption = field.caption;
        edit->key = field.key;
        // Comes after the alignment, style, colours and caption, because the editor and its first
        // picture are built from them here.
        edit->setType(field.type);
        edit->move(cellX(field.editPos), cellY(field.editPos));
        edit->resize(cellX(field.editSize), cellY(field.editSize));
        edit->setMinimumSize(kMinTileWidth, kMinTileHeight);
        edit->setMaximumSize(canvas->width() - 8, canvas->height() - 16);
        edit->show();
        // A field's title tile comes directly before its edit tile, and pairs follow header's
        // order. addThroughDialog relies on this to find the field it has just appended.
        tiles.append(edit);
    }
}

// Writes the shown page's tiles back to header; other pages have no tiles and keep what header
// holds. Both tiles of a field share its key, and isTitle decides which pair of values is written.
// A tile whose field has been removed finds no match and is ignored.
void CTmplEditor::saveTileGeometry()
{
    for (const CTEPageItem *tile : qAsConst(tiles)) {
        for (D::sheaderdata &field : header) {
            if (field.key != tile->key)
                continue;
            const int pos = cellValue(tile->x(), tile->y());
            const int size = cellValue(tile->width(), tile->height());
            if (tile->isTitle()) {
                field.titlePos = pos;
                field.titleSize = size;
            } else {
                field.editPos = pos;
                field.editSize = size;
            }
        }
    }
}

// Puts the field on the first spot of its page where a block of this size, in cells, overlaps
// nothing, with the editor two rows below the title. It writes positions and leaves sizes alone.
// On false the field is unchanged. The field's own box counts as taken if it is already in header,
// so the callers pass one that is not listed yet.
bool CTmplEditor::placeInFreeBlock(D::sheaderdata &field, int blockHeight, int blockWidth)
{
    // The shown page's tiles may have been moved since the last rebuild.
    saveTileGeometry();
    // Every field of the page takes room on the entry form, an Icon field too, though the
    // canvas does not show one.
    QVector<QRect> taken;
    int bottom = 0;
    for (const D::sheaderdata &h : qAsConst(header)) {
        if (h.page != field.page)
            continue;
        for (const QRect &r : {QRect(h.titlePos & 0xFF, (h.titlePos >> 8) & 0xFF, h.titleSize & 0xFF,
                                     (h.titleSize >> 8) & 0xFF),
                               QRect(h.editPos & 0xFF, (h.editPos >> 8) & 0xFF, h.editSize & 0xFF,
                                     (h.editSize >> 8) & 0xFF)}) {
            if (r.width() <= 0 || r.height() <= 0)
                continue;
            taken.append(r);
            // The first row below the boxes seen so far: one at row 2 with 3 rows gives 5.
            bottom = std::max(bottom, r.y() + r.height());
        }
    }
    const auto isFree = [&taken, blockHeight, blockWidth](int column, int row) {
        for (const QRect &r : qAsConst(taken)) {
            if (rectsOverlap(column, row, blockWidth, blockHeight, r.x(), r.y(), r.width(), r.height()))
                return false;
        }
        return true;
    };
    // Row and column are packed as in cellValue, though they are cells already: row 5, column 16
    // gives a title at 0x0510 and an editor at 0x0710.
    const auto place = [&field](int column, int row) {
        field.titlePos = row << 8 | column;
        field.editPos = (row + 2) << 8 | column;
    };
    // Tries a whole row from left to right before the next one, so the topmost free spot wins and,
    // within its row, the leftmost.
    const auto firstFree = [&](int lastRow, int lastColumn) {
        for (int i = 0; i <= lastRow; ++i) {
            for (int j = 0; j <= lastColumn; ++j) {
                if (isFree(j, i)) {
                    place(j, i);
                    return true;
                }
            }
        }
        return false;
    };
    if (firstFree(kLastBlockRow, kLastBlockColumn))
        return true;
    // The search area is full, so the block goes to the left border under the lowest box, provided
    // it still ends on the canvas. With 256 rows, a block of 5 fits if bottom is at most 251.
    if (bottom + blockHeight <= kCanvasCells) {
        place(0, bottom);
        return true;
    }
    // The last resort covers the whole canvas. The limits are start cells, so a block of 5 rows
    // may begin at row 256 - 5 = 251 at the latest.
    return firstFree(kCanvasCells - blockHeight, kCanvasCells - blockWidth);
}

// ---- Selection -----------------------------------------------------------------------------

QList<int> CTmplEditor::selectedTiles() const
{
    QList<int> out;
    for (int i = 0; i < tiles.size(); ++i) {
        if (tiles.at(i)->isSelected())
            out.append(i);
    }
    return out;
}

// A field with both its title and its editor selected is listed once, so that commands handle it
// once.
QStringList CTmplEditor::selectedKeys() const
{
    QStringList keys;
    for (const CTEPageItem *t : tiles) {
        if (t->isSelected() && !keys.contains(t->key))
            keys.append(t->key);
    }
    return keys;
}

// Makes the given tile the one selected tile. A negative index just clears the selection, and so
// does an index past the end, which returns without touching the list. A tile whose field has left
// header is not selected. With sync the list follows.
void CTmplEditor::selectTile(int index, bool sync)
{
    for (CTEPageItem *t : qAsConst(tiles))
        t->setSelected(false);
    if (index >= tiles.size()) {
        updateButtons();
        return;
    }
    if (index >= 0 && headerIndexByKeyInList(header, tiles.at(index)->key) >= 0)
        tiles.at(index)->setSelected(true);
    if (sync)
        syncListToTiles();
}

// Makes the list show the field of the first selected tile, or the empty row 0 if no tile is
// selected or its field is not listed.
void CTmplEditor::syncListToTiles()
{
    int row = 0;
    for (const CTEPageItem *t : qAsConst(tiles)) {
        if (!t->isSelected())
            continue;
        for (int r = 1; r < fieldList->count(); ++r) {
            const int d = fieldList->item(r)->data(Qt::UserRole).toInt();
            if (d >= 0 && d < header.size() && header.at(d).key == t->key) {
                row = r;
                break;
            }
        }
        break;
    }
    // Setting the row runs OnFieldChanged, which may select a tile and come back here. The second
    // time the row already matches, and that ends the circle.
    if (row < fieldList->count() && fieldList->currentRow() != row)
        fieldList->setCurrentRow(row);
    updateButtons();
}

void CTmplEditor::OnFieldChanged()
{
    // Taken once at the start: changing the page below runs OnPageChanged, which puts the list
    // back on row 0. This call goes on with its own index, and selectTile then returns the list to
    // the field's row.
    const int d = currentFieldIndex();
    bool found = false;
    if (d >= 0) {
        const int p = header.at(d).page;
        if (pagesCombo->currentIndex() + 1 != p) {
            // A field on no page leaves the canvas as it is and the combo without a page.
            if (p >= 1 && p <= pagesCombo->count())
                showPage(p - 1);
            pagesCombo->setCurrentIndex(p - 1 < pagesCombo->count() ? p - 1 : -1);
        }
        const QString k = d < header.size() ? header.at(d).key : QString();
        bool kept = false;
        for (const CTEPageItem *t : qAsConst(tiles)) {
            if (t->isSelected() && t->key == k) {
                kept = found = true;
                break;
            }
        }
        // A field that already has a selected tile keeps the selection as it is, including other
        // selected tiles. Otherwise its edit tile becomes the one selected tile.
        if (!kept) {
            for (int i = 0; i < tiles.size(); ++i) {
                if (!tiles.at(i)->isTitle() && tiles.at(i)->key == k) {
                    selectTile(i, true);
                    found = true;
                    break;
                }
            }
        }
    }
    if (!found) {
        for (CTEPageItem *t : qAsConst(tiles))
            t->setSelected(false);
    }
    updateButtons();
    update();
}

// Serves as the combo's signal handler and, called with -1, as a forced rebuild of the page the
// combo stands on. In both uses the selection is cleared first and the list goes to row 0.
void CTmplEditor::OnPageChanged(int index)
{
    selectTile(-1, true);
    // With no page remembered, showPage builds the tiles again even for the same index. When the
    // combo is empty the old tiles stay until the next page is shown.
    if (index < 0)
        shownPage = -1;
    const int c = pagesCombo->currentIndex();
    if (c >= 0 && c < pages.size())
        showPage(c);
    updateButtons();
    update();
}

void CTmplEditor::OnFieldDoubleClicked(QListWidgetItem *)
{
    if (!selectedTiles().isEmpty())
        OnEditField();
}

// ---- Page commands -------------------------------------------------------------------------

void CTmplEditor::OnAddPage()
{
    if (pagesCombo->count() > kMostPages - 1)
        return;
    auto dialog = std::make_unique<CTEPageDlgWin>(datafile, settings, this);
    CTEPageDlg *b = dialog->body;
    b->titleEdit->setText(translateText(QStringLiteral("Add On")));
    for (int i = 0; i < pageIcons.size(); ++i)
        new QListWidgetItem(pageIcons.at(i).icon, QStringLiteral("Icon %1").arg(i + 1), b->iconList);
    if (b->iconList->count() > 0)
        b->iconList->setCurrentRow(b->iconList->count() - 1);
    ModalSeam::exec(dialog.get(), QStringLiteral("formPage"), dialog->windowTitle());
    if (b->result != 0)
        return;
    D::sForm page;
    page.name = pageTitle(b->titleEdit->text());
    // Name and icon are copied before the dialog is released, because b points into it. Without a
    // current row the first icon offered is used, and with no icons at all the page has none.
    if (QListWidgetItem *current = b->iconList->currentItem())
        page.icon = iconOfRow(current);
    else if (b->iconList->count() > 0)
        page.icon = iconOfRow(b->iconList->item(0));
    pages.append(page);
    dialog.reset();

    loadPages();
    // loadPages has gone back to the first page; the new one is last.
    pagesCombo->setCurrentIndex(pagesCombo->count() - 1);
    OnPageChanged(-1);
    loadFieldList();
    syncListToTiles();
}

void CTmplEditor::OnEditPage()
{
    const int i = pagesCombo->currentIndex();
    if (i < 0 || i >= pages.size())
        return;
    auto dialog = std::make_unique<CTEPageDlgWin>(datafile, settings, this);
    CTEPageDlg *b = dialog->body;
    b->titleEdit->setText(pages.at(i).name);
    // The page's present icon is offered as row 0 and made current below, so an Ok without another
    // choice keeps it.
    new QListWidgetItem(pages.at(i).icon, translateText(QStringLiteral("Current")), b->iconList);
    for (int n = 0; n < pageIcons.size(); ++n)
        new QListWidgetItem(pageIcons.at(n).icon, QStringLiteral("Icon %1").arg(n + 1), b->iconList);
    b->iconList->setCurrentRow(0);
    ModalSeam::exec(dialog.get(), QStringLiteral("formPage"), dialog->windowTitle());
    if (b->result != 0)
        return;
    pages[i].name = pageTitle(b->titleEdit->text());
    if (QListWidgetItem *current = b->iconList->currentItem())
        pages[i].icon = iconOfRow(current);
    dialog.reset();

    loadPages();
    pagesCombo->setCurrentIndex(i);
    OnPageChanged(i);
    loadFieldList();
    syncListToTiles();
}

void CTmplEditor::OnDelPage()
{
    const int i = pagesCombo->currentIndex();
    // Refuses the first page, a combo without a page, and an index that pages does not reach.
    if (i < 1 || i >= pages.size())
        return;
    const QString question = translateText(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
                             + translateText(QStringLiteral("Do You want to delete selected item?"))
                             + QStringLiteral("\r\n") + pages.at(i).name;
    if (askQuestion(translateText(QStringLiteral("Question")), question, settings, this) != 0)
        return;
    // The tiles still on the canvas write their places first, so that a field moved off the
    // deleted page below keeps the place it had.
    saveTileGeometry();
    const int p = i + 1;
    // Runs from the end, so that removing a field does not shift those still to be looked at.
    // Deleting the combo's index 1 means page 2: its fields go, fields of page 3 become page 2,
    // and those of page 1 stay as they are.
    for (int n = header.size() - 1; n >= 0; --n) {
        D::sheaderdata &field = header[n];
        if (field.page == p) {
            // A protected field (the item's title, its images) holds values every item needs:
            // it goes to the first page instead of away with its values.
            if (protectedKeys.contains(field.key))
                field.page = 1;
            else
                header.removeAt(n);
        } else if (field.page > p) {
            --field.page;
        }
    }
    pages.removeAt(i);
    // Runs after header and pages agree again, since it brings the first page up from both.
    loadPages();
    OnPageChanged(-1);
    loadFieldList();
    syncListToTiles();
}

// ---- Field commands ------------------------------------------------------------------------

bool CTmplEditor::runFieldDialog(D::sheaderdata &field, bool newField, const QList<int> &extraTypes)
{
    auto dialog = std::make_unique<CTEFieldDlgWin>(datafile, settings, this);
    CTEFieldDlg *b = dialog->body;
    b->fieldTypes = fieldTypes;
    b->field = field;
    // The dialog gets a pointer to the working list itself, while the field above is a copy that
    // comes back just after an accepted Ok.
    b->header = &header;
    if (newField) {
        for (const D::sheaderdata &h : qAsConst(header))
            b->usedKeys.append(h.key);
        // The collection's own fields count as well: one removed in this run would, with its
        // key, come back as the same field with the old values.
        if (datafile) {
            b->removedKeys = removedFieldKeys(*datafile);
            for (const D::sheaderdata &h : qAsConst(datafile->doc.docHeader))
                b->removedKeys.append(h.key);
        }
    }
    for (int t : extraTypes) {
        if (!b->fieldTypes.contains(t))
            b->fieldTypes.append(t);
    }
    b->loadField();
    if (newField) {
        b->idEdit->setEnabled(true);
        b->applyPreset();
    }
    ModalSeam::exec(dialog.get(), QStringLiteral("formField"), dialog->windowTitle());
    if (b->result != 0)
        return false;
    // A cancelled dialog never gets here, so the caller's field keeps its old values.
    field = b->field;
    return true;
}

// Takes the field by value because OnCopyField passes an element of header, and appending to
// header may move its elements. The place is looked for before the dialog opens, so that the user
// fills in nothing that has no room.
void CTmplEditor::addThroughDialog(D::sheaderdata field, const QList<int> &extraTypes)
{
    if (!placeInFreeBlock(field)) {
        showInfoBox(translateText(QStringLiteral("Error")),
                    translateText(QStringLiteral("There is no free place for a new field on this page.")), settings,
                    this);
        return;
    }
    if (runFieldDialog(field, true, extraTypes)) {
        field.label.clear();
        if (hasTallEditor(field.type) && ((field.editSize >> 8) & 0xFF) < kListEditorRows) {
            // Placed anew for its size; where no such room is left it keeps the small box.
            D::sheaderdata tall = field;
            // From the usual new field's size of 3 rows by 16 columns this gives 16 rows by 24
            // columns, or 0x1018. With the title's 2 rows the block to place is 18 high and 24
            // wide; a wider editor keeps its width.
            tall.editSize = kListEditorRows << 8 | std::max(kListEditorColumns, field.editSize & 0xFF);
            if (placeInFreeBlock(tall, kTitleRows + kListEditorRows, tall.editSize & 0xFF))
                field = tall;
        }
        header.append(field);
    }
    // Also runs after a cancel, so the selection made below is the same kind of step either way.
    OnPageChanged(-1);
    loadFieldList();
    syncListToTiles();
    // Selects the last two tiles, the title and the editor of the last field shown. selectTile
    // clears the selection, so the title has to be added after it.
    if (tiles.size() > 1) {
        selectTile(tiles.size() - 1, true);
        tiles.at(tiles.size() - 2)->setSelected(true);
    }
}

void CTmplEditor::OnAddField()
{
    const int i = pagesCombo->currentIndex();
    if (i < 0)
        return;
    D::sheaderdata field;
    field.caption.clear();
    field.key = QStringLiteral("custom");
    field.label.clear();
    field.type = D::FT_STRING;
    field.page = i + 1;
    field.gridPosition = 0;
    field.auxCode = 1;
    // These positions are starting values that placeInFreeBlock replaces; the sizes are kept.
    // 0x210 is a title of 2 rows by 16 columns, and 0x310 an editor of 3 rows by 16 columns.
    field.titlePos = 0;
    field.editPos = 0x200;
    field.titleSize = 0x210;
    field.editSize = 0x310;
    field.gridWidth = 80;
    field.listKind = 1;
    field.previewOrder = 100;
    field.previewArea = 1000000;
    addThroughDialog(field, authorsType(field.type));
}

void CTmplEditor::OnEditField()
{
    const int d = currentFieldIndex();
    if (d < 0)
        return;
    D::sheaderdata field = header.at(d);
    // The rebuild below writes the tiles' geometry over this copy's, so a tile moved since the
    // last save does not jump back.
    if (runFieldDialog(field, false, authorsType(field.type)))
        header[d] = field;
    OnPageChanged(-1);
    loadFieldList();
    syncListToTiles();
}

void CTmplEditor::OnCopyField()
{
    const int d = currentFieldIndex();
    if (d < 0)
        return;
    // The field's index was read before this, because loadPages sets the list back to its empty
    // row. The order of header does not change here, so the index still fits.
    loadPages();
    const D::sheaderdata &copy = header.at(d);
    QList<int> extra;
    if (copy.type == D::FT_IMAGELIST || copy.type == D::FT_AUTHORS)
        extra = {D::FT_IMAGELIST, D::FT_AUTHORS};
    addThroughDialog(copy, extra);
}

void CTmplEditor::OnDelField()
{
    const QStringList keys = selectedKeys();
    // The question names the fields it would delete (protected ones stay and are not named), so
    // that a selection the user no longer sees is not deleted unawares.
    QStringList names;
    for (const QString &key : keys) {
        // A key that header no longer has gives -1 and is left out of the question.
        const int n = headerIndexByKeyInList(header, key);
        if (n >= 0 && !protectedKeys.contains(key))
            names << header.at(n).caption;
    }
    if (names.isEmpty())
        return;
    // Ten chosen fields are asked about as eight names followed by "and 2 more".
    constexpr int kNamesShown = 8;
    QString list = QStringList(names.mid(0, kNamesShown)).join(QStringLiteral(", "));
    if (names.size() > kNamesShown)
        list += QStringLiteral(" ") + translateText(QStringLiteral("and")) + QStringLiteral(" ")
            + QString::number(names.size() - kNamesShown) + QStringLiteral(" ") + translateText(QStringLiteral("more"));
    const QString question = translateText(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
                             + translateText(names.size() == 1 ? QStringLiteral("Do You want to delete selected item?")
                                                               : QStringLiteral("Do You want to delete selected items?"))
                             + QStringLiteral("\r\n") + list;
    if (askQuestion(translateText(QStringLiteral("Question")), question, settings, this) != 0)
        return;
    for (const QString &key : keys) {
        if (protectedKeys.contains(key))
            continue;
        // Looked up anew for each key, because a removal shifts the fields behind it.
        const int n = headerIndexByKeyInList(header, key);
        if (n >= 0)
            header.removeAt(n);
    }
    OnPageChanged(-1);
    loadFieldList();
    syncListToTiles();
}

void CTmplEditor::OnApplyField() {}

void CTmplEditor::OnMoveSelectedTopage()
{
    int target = -1;
    for (int i = 0; i < moveActions.size(); ++i) {
        // The page chosen in the menu is found by its check mark, which is cleared at once so that
        // the menu shows no page as marked next time.
        if (moveActions.at(i)->isChecked()) {
            moveActions.at(i)->setChecked(false);
            target = i;
            break;
        }
    }
    if (target < 0)
        return;
    const int p = target + 1;
    QStringList moved;
    // The keys have to be collected before the combo changes, since that rebuilds the tiles and
    // loses the selection. A moved field keeps its row and column on the new page.
    for (const QString &key : selectedKeys()) {
        const int n = headerIndexByKeyInList(header, key);
        if (n < 0 || kUnmovableKeys.contains(key))
            continue;
        header[n].page = p;
        moved.append(key);
    }
    pagesCombo->setCurrentIndex(p - 1);
    // Marks both tiles of the moved fields, found again by key because the old tiles are gone if
    // the page changed.
    for (CTEPageItem *t : qAsConst(tiles)) {
        if (moved.contains(t->key))
            t->setSelected(true);
    }
}

// ---- Ok and Cancel -------------------------------------------------------------------------

void CTmplEditor::OnOk()
{
    // Ok or Cancel was chosen already (the apply lets events through while it runs).
    if (leaving)
        return;
    saveTileGeometry();
    if (!datafile)
        return;
    // The question comes up just for a collection that is not empty; otherwise the changes are
    // applied straight away.
    if (!datafile->isEmpty()) {
        const QString question = translateText(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
                                 + translateText(QStringLiteral("Do You want to APPLY template changes?"));
        if (askQuestion(translateText(QStringLiteral("Question")), question, settings, this) != 0)
            return;
    }
    // Set before the apply, so that a click handled while it runs finds the decision made and
    // returns above.
    leaving = true;
    applyStructure(*datafile, header, pages, applyStarts ? applyStarts() : nullptr);
    result = 0;
    // Last, so that result and leaving hold their final values when the window closes.
    closeWrapper();
}

void CTmplEditor::OnCancel()
{
    if (leaving)
        return;
    // Both are set before the window closes. The document is left as it is, since nothing has been
    // passed to applyStructure.
    result = -1;
    leaving = true;
    closeWrapper();
}

namespace {
// Everything of the working fields and pages that Ok would apply.
QByteArray structureBytes(const QList<D::sheaderdata> &fields, const QList<D::sForm> &pages)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    for (const D::sheaderdata &f : fields) {
        s << f.type << f.caption << f.label << f.key << f.values;
        // Goes through the integer slots by number, so a value within that range takes part in the
        // comparison without being named here.
        for (int slot = D::sheaderdata::FIRST_INT_SLOT; slot <= D::sheaderdata::LAST_INT_SLOT; ++slot)
            s << *f.intSlot(slot);
        s << f.extraText << f.align << f.props;
    }
    for (const D::sForm &page : pages)
        s << page.name << page.icon.cacheKey();
    return bytes;
}
} // namespace

// The geometry is saved before the snapshot because tiles may differ from what header stored: a
// width of 1 cell grows to the 16 pixel minimum and is written back as 2. Without this step
// hasChanges, which saves too, would report a change the user did not make.
void CTmplEditor::takeBaseline()
{
    saveTileGeometry();
    baseline = structureBytes(header, pages);
}

// Compares the whole content, so an edit that was undone by hand no longer counts. Calling it
// writes the tiles' current geometry to header, but not to the document.
bool CTmplEditor::hasChanges()
{
    saveTileGeometry();
    return structureBytes(header, pages) != baseline;
}
