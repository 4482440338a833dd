/*
 * Builds the dialog body that edits the statistic settings held by a CStats view and keeps that
 * view in step with each edit. A selected tile becomes currentTile, updatePropertyPanel copies its
 * values into the controls, and the control slots write a changed value back into the tile.
 * slotPress then rebuilds the current setting's data sets from the "Field order" tiles and has the
 * view recompute. The edits live in stats->settingsList until OnOk saves them. Cancelling or
 * destroying the body reloads the stored settings, so saving has to come before closing. Signals
 * fired while the panel is being filled reach the same slots, which is why some are disconnected
 * for that time.
 */
#include "CStatsDlg.h"

#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "AweasomeSpinBox.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CSDLContainer.h"
#include "CSDLContainerWidget.h"
#include "CSDLItem.h"
#include "CScriptDlgWin.h"
#include "CStats.h"
#include "DialogHooks.h"
#include "FieldChipList.h"
#include "InfoBoxes.h"
#include "InputBoxes.h"
#include "ModalSeam.h"
#include "StatRecords.h"
#include "Translation.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

using D = CDataFile;

const QString kStatsDlgName = QStringLiteral("CStatsDlg");

// Style roles.
constexpr int kBodyRole = 0;
constexpr int kButtonRole = 1;
constexpr int kComboRole = 14;
constexpr int kSettingsListRole = 17;
constexpr int kOkRole = 23;
constexpr int kCancelRole = 24;
constexpr int kTileListRole = 29;

constexpr int kMaximumWidth = 3000;
constexpr int kPropertyX = 400;
constexpr int kPropertyWidth = 170;
constexpr int kPropertyHeight = 25;
constexpr int kRowStep = 46;
constexpr int kScriptLineWidth = 105;
// The read-only script line ends at 400 + 105 = 505 and the Edit button runs from 510 to 570, the
// same right edge as the full-width controls (400 + 170).
constexpr int kEditX = 510;
constexpr int kEditWidth = 60;

// "Field order", "Available fields", "Trash".
const QRect kListRects[3] = {QRect(15, 25, 180, 300), QRect(205, 25, 180, 300), QRect(205, 360, 180, 100)};
const QRect kSettingsRect(15, 360, 180, 100);

// The carried integers of the tiles made from a setting and of the templates.
constexpr int kCarriedA = 0;
constexpr int kSettingCarriedB = 0;
constexpr int kTemplateCarriedB = 1;

// Decides which document fields "Data Set" offers to group by.
bool isGroupingField(int type)
{
    return type == D::FT_FIXEDCATEGORY || type == D::FT_TAGS || type == D::FT_CATEGORY;
}

// Decides which document fields can be a source or quantity field. Formula and time fields count
// as numeric here.
bool isNumericField(int type)
{
    return type == D::FT_NUMBER || type == D::FT_INTEGER || type == D::FT_FORMULA || type == D::FT_TIME;
}

// A range test, so it depends on the order of the CStats kinds: a kind placed between
// KindSummation and KindScript is treated as a value kind and gets the output format instead of
// the sorting.
bool isValueKind(int kind)
{
    return kind >= CStats::KindSummation && kind <= CStats::KindScript;
}

// These kinds take their value from a script text, so the panel gives them the script line and
// Edit button in place of the source and quantity combos.
bool isTextKind(int kind)
{
    return kind == CStats::KindFormula || kind == CStats::KindScript;
}

} // namespace

bool isStatisticManager(QWidget *w)
{
    return qobject_cast<CStatsDlg *>(w) != nullptr;
}

// Row 0 starts at 24 and row 4 (FieldRow) at 24 + 46 * 4 = 208. paintEvent puts the caption of the
// same row 19 pixels higher, so both must use the same step.
int CStatsDlg::rowY(int row)
{
    return 24 + kRowStep * row;
}

// The order of the steps matters. The settings are loaded before the list is filled from them, the
// field combos are filled before any tile is made because makeTile and fillAvailableFields read
// from them, and applyStyles comes after the tiles because it lays them out. A null stats leaves
// the settings list and the tile lists empty.
CStatsDlg::CStatsDlg(CDataFile *document_, CAppSettings *settings_, CStats *stats_, QWidget *parent)
    : QWidget(parent), settings(settings_), document(document_), stats(stats_)
{
    // With tracking on, move events arrive without a pressed button too; mouseMoveEvent drops them
    // unless a drag has begun.
    setMouseTracking(true);
    // The dialog starts from what the document holds.
    if (stats)
        stats->loadSettings();

    okButton = new QPushButton(tr_("Ok"), this);
    cancelButton = new QPushButton(tr_("Cancel"), this);
    okButton->resize(80, 20);
    cancelButton->resize(80, 20);

    settingsListWidget = new AweasomeListWidget(settings, kStatsDlgName, this);
    settingsListWidget->setGeometry(kSettingsRect);
    const int current = stats ? stats->currentSetting : 0;
    if (stats) {
        for (const CStatSetting &setting : qAsConst(stats->settingsList))
            settingsListWidget->addItem(setting.name);
    }
    // Done before currentRowChanged is connected, so choosing the initial row does not run
    // slotSelectSetting on controls that do not exist yet.
    settingsListWidget->setCurrentRow(current);

    newButton = new QPushButton(tr_("New"), this);
    newButton->setGeometry(15, 470, 80, 20);
    deleteButton = new QPushButton(tr_("Delete"), this);
    deleteButton->setGeometry(115, 470, 80, 20);
    deleteButton->setEnabled(current != 0);
    for (QPushButton *button : {okButton, cancelButton, newButton, deleteButton}) {
        // A focused button would take Enter as a click; the dialog acts only on real clicks.
        button->setAutoDefault(false);
    }

    buildLists();
    buildPropertyControls();
    fillFieldChoices();

    connect(okButton, &QPushButton::clicked, this, &CStatsDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CStatsDlg::OnExit);
    connect(settingsListWidget, &QListWidget::currentRowChanged, this, &CStatsDlg::slotSelectSetting);
    connect(newButton, &QPushButton::clicked, this, &CStatsDlg::slotAddSetting);
    connect(deleteButton, &QPushButton::clicked, this, &CStatsDlg::slotDelSetting);
    // "Available fields" is left out here and in fillAvailableFields, so a press on a template
    // tile does not open it in the property panel.
    connect(lists.at(FieldOrderList)->content, &FieldChipList::itemSel, this, &CStatsDlg::OnItemSelected);
    connect(lists.at(TrashList)->content, &FieldChipList::itemSel, this, &CStatsDlg::OnItemSelected);
    for (CSDLContainer *list : qAsConst(lists))
        connect(list, &FieldChipArea::signalPress, this, &CStatsDlg::slotPress);
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(colorCombo, indexChanged, this, &CStatsDlg::OnCurrentIndex1Changed);
    connect(styleCombo, indexChanged, this, &CStatsDlg::slotChangedStyle);
    connect(outputCombo, indexChanged, this, &CStatsDlg::slotOnComboSet4);
    connect(sortCombo, indexChanged, this, &CStatsDlg::slotOnSort);
    connect(nameEdit, &QLineEdit::textEdited, this, &CStatsDlg::slotEnterTxt);
    connect(widthSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &CStatsDlg::slotSetSpinBox);
    connect(editButton, &QPushButton::clicked, this, &CStatsDlg::slotOnScriptEdit);

    fillFieldOrder();
    fillAvailableFields();

    // setWindowFlags hides a window that is already visible, so a wrapper has to be shown after
    // this body has been built.
    if (QWidget *wrapper = parentWidget())
        wrapper->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    applyStyles();
    okButton->move(bodyWidth / 2 - 90, bodyHeight - 30);
    cancelButton->move(bodyWidth / 2 + 10, bodyHeight - 30);
    // Also makes the first connection of the three field combos, which the connects above leave
    // out.
    updatePropertyPanel();
}

CStatsDlg::~CStatsDlg()
{
    // Whatever closed the dialog, the view shows what the document holds: after Ok that is
    // what was just saved, after anything else the edits are forgotten.
    if (stats) {
        // stats is used once more here, so the view must outlive this body.
        stats->loadSettings();
        stats->recalculate();
    }
}

// Creates the lists in ListIndex order, which lists.at(FieldOrderList) and the like rely on. Frame
// and list are siblings, both children of the dialog.
void CStatsDlg::buildLists()
{
    const QString frameSheet = FieldChipList::frameSheet(settings);
    for (int i = 0; i < 3; ++i) {
        auto *frame = new QLabel(this);
        frame->setGeometry(kListRects[i]);
        frame->setProperty("werbkw_2", true);
        frame->setAlignment(Qt::AlignCenter);
        frame->setStyleSheet(frameSheet);
        listFrames << frame;

        auto *list = new CSDLContainer(settings, kStatsDlgName, this, i != AvailableList);
        frame->stackUnder(list);
        // The frame's border stays visible around the list.
        list->setGeometry(kListRects[i].adjusted(1, 1, -1, -1));
        // A rectangle of 180 x 300 leaves the list 178 x 298, one pixel free on each side.
        lists << list;
    }
}

// Creates each property control once, at its usual row. Controls that share a row, such as the
// output format and the sorting, lie on top of each other, and updatePropertyPanel has to show at
// most one of them.
void CStatsDlg::buildPropertyControls()
{
    const auto combo = [this](int row) {
        auto *c = new AweasomeComboBox(false, kStatsDlgName, settings, this);
        c->setGeometry(kPropertyX, rowY(row), kPropertyWidth, kPropertyHeight);
        return c;
    };

    nameEdit = new QLineEdit(this);
    nameEdit->setGeometry(kPropertyX, rowY(NameRow), kPropertyWidth, kPropertyHeight);

    widthSpin = new AweasomeSpinBox(kStatsDlgName, settings, this);
    widthSpin->setGeometry(kPropertyX, rowY(WidthRow), kPropertyWidth, kPropertyHeight);
    // setValue clamps to this range: a tile width of 3500 shows as 3000, and the value change this
    // causes stores 3000 in the tile.
    widthSpin->setRange(0, kMaximumWidth);

    styleCombo = combo(StyleRow);
    styleCombo->addItems({QStringLiteral("2D"), QStringLiteral("3D")});

    // A tile stores its colour as an index into this combo: 0 to 9 are the single colours and 10
    // to 17 the pairs, so 10 is "Green -> Red". Inserting or reordering entries would change the
    // colour of stored settings.
    colorCombo = combo(ColorRow);
    const QStringList single{"Blue", "Green", "Red", "Gray", "Pink", "Brown", "Orange", "Yellow", "Cyan", "Violet"};
    for (const QString &colour : single)
        colorCombo->addItem(translateText(colour));
    const char *const pairs[][2] = {{"Green", "Red"},  {"Blue", "Red"},  {"Green", "Yellow"}, {"Blue", "Yellow"},
                                    {"Red", "Green"},  {"Red", "Blue"},  {"Yellow", "Green"}, {"Yellow", "Blue"}};
    for (const auto &pair : pairs)
        colorCombo->addItem(tr_(pair[0]) + QStringLiteral(" -> ") + tr_(pair[1]));

    dataSetCombo = combo(FieldRow);
    sourceCombo = combo(FieldRow);
    quantityCombo = combo(QuantityRow);

    // The index is what a tile stores as its output format, so the order of the entries is part of
    // the data. The same holds for the sorting below.
    outputCombo = combo(FormatRow);
    outputCombo->addItems({tr_("Number"), tr_("Currency"), tr_("Time (HHHH:MM:SS)"), tr_("Time (HHHH:MM)")});

    sortCombo = combo(FormatRow);
    sortCombo->addItems({tr_("A-Z"), tr_("Z-A"), QStringLiteral("123"), QStringLiteral("321")});

    scriptEdit = new QLineEdit(this);
    scriptEdit->setGeometry(kPropertyX, rowY(FieldRow), kScriptLineWidth, kPropertyHeight);
    scriptEdit->setReadOnly(true);

    editButton = new QPushButton(tr_("Edit"), this);
    editButton->setGeometry(kEditX, rowY(FieldRow), kEditWidth, kPropertyHeight);
    editButton->setAutoDefault(false);
}

// Each entry shows the caption and carries the field key as item data; tiles store the key. "None"
// is added before the document check, so the quantity combo has an entry even without a document.
void CStatsDlg::fillFieldChoices()
{
    quantityCombo->addItem(tr_("None"), QStringLiteral(""));
    if (!document)
        return;
    for (const D::sheaderdata &field : qAsConst(document->doc.docHeader)) {
        if (isGroupingField(field.type))
            dataSetCombo->addItem(field.caption, field.key);
    }
    for (const D::sheaderdata &field : qAsConst(document->doc.docHeader)) {
        if (!isNumericField(field.type))
            continue;
        sourceCombo->addItem(field.caption, field.key);
        quantityCombo->addItem(field.caption, field.key);
        // The caption is compared without regard to case. If several numeric fields match, the
        // last one wins, since the loop goes on.
        if (field.caption.toLower() == QLatin1String("quantity"))
            defaultQuantityKey = field.key;
    }
}

// The tile is a child of the list's content widget, but the caller must still append it to
// content->items and have the list laid out. A source field filled in here goes back into the
// setting with the next slotPress; settledSettings applies the same rule.
CSDLItem *CStatsDlg::makeTile(int list, const CStatDataSet &dataSet)
{
    FieldChipList *content = lists.at(list)->content;
    auto *tile = new CSDLItem(settings, content);
    tile->setDataSet(dataSet);
    if (tile->sourceKey.isEmpty() && sourceCombo->count() > 0)
        tile->sourceKey = sourceCombo->itemData(0).toString();
    tile->resize(CSDLItem::tileWidth, CSDLItem::tileHeight);
    tile->show();
    return tile;
}

// Adds to what the list already holds, so a caller that switches settings must empty it first. The
// tiles get their positions later, from layoutItems in applyStyles.
void CStatsDlg::fillFieldOrder()
{
    if (!stats || stats->currentSetting < 0 || stats->currentSetting >= stats->settingsList.size())
        return;
    FieldChipList *content = lists.at(FieldOrderList)->content;
    for (const CStatDataSet &dataSet : qAsConst(stats->settingsList.at(stats->currentSetting).dataSets)) {
        CSDLItem *tile = makeTile(FieldOrderList, dataSet);
        tile->carriedA = kCarriedA;
        tile->carriedB = kSettingCarriedB;
        connect(tile, &FieldChip::itemSel, this, &CStatsDlg::OnItemSelected);
        content->items.append(tile);
    }
}

void CStatsDlg::fillAvailableFields()
{
    if (!stats)
        return;
    FieldChipList *content = lists.at(AvailableList)->content;
    // The loop variable is a copy, so the changes below do not reach stats->templates.
    for (CStatDataSet dataSet : qAsConst(stats->templates)) {
        // A new data set starts as a number, whatever the template says.
        dataSet.outputFormat = 0;
        if (!defaultQuantityKey.isEmpty())
            dataSet.quantityKey = defaultQuantityKey;
        CSDLItem *tile = makeTile(AvailableList, dataSet);
        tile->isTemplate = true;
        tile->carriedA = kCarriedA;
        tile->carriedB = kTemplateCarriedB;
        content->items.append(tile);
    }
    content->layoutItems();
}

// Runs at construction and again after each change of setting, because it also positions the new
// tiles. The layout and size part does not depend on a style being there.
void CStatsDlg::applyStyles()
{
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, kBodyRole);
        style->applyStyleSheet(okButton, kOkRole);
        style->applyStyleSheet(cancelButton, kCancelRole);
        for (QPushButton *button : {editButton, newButton, deleteButton})
            style->applyStyleSheet(button, kButtonRole);
        style->applyStyleSheet(settingsListWidget, kSettingsListRole);
        for (AweasomeComboBox *c : {colorCombo, styleCombo, dataSetCombo, sourceCombo, quantityCombo, outputCombo,
                                    sortCombo}) {
            style->applyStyleSheet(c, kComboRole);
            c->updateStyleSheet();
        }
        for (CSDLContainer *list : qAsConst(lists))
            style->applyStyleSheet(list, kTileListRole);
    }
    for (CSDLContainer *list : qAsConst(lists))
        list->content->layoutItems();
    title = tr_("Statistic Manager");
    resize(bodyWidth, bodyHeight);
    if (QWidget *wrapper = parentWidget()) {
        wrapper->setWindowTitle(title);
        wrapper->resize(bodyWidth, bodyHeight);
        // Fixes minimum and maximum size, so the user cannot resize the wrapper around the fixed
        // layout.
        wrapper->setFixedSize(bodyWidth, bodyHeight);
    }
}

// Switches the slots that write field keys into the tile. They must be off while
// updatePropertyPanel positions the combos: its setCurrentIndex(0) would otherwise store the first
// grouping field in the tile before the real one is looked up. Qt::UniqueConnection keeps repeated
// calls from stacking connections, which would run a slot several times per change.
void CStatsDlg::connectFieldChoices(bool on)
{
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    if (on) {
        connect(dataSetCombo, indexChanged, this, &CStatsDlg::slotOnComboSet1, Qt::UniqueConnection);
        connect(sourceCombo, indexChanged, this, &CStatsDlg::slotOnComboSet2, Qt::UniqueConnection);
        connect(quantityCombo, indexChanged, this, &CStatsDlg::slotOnComboSet3, Qt::UniqueConnection);
    } else {
        disconnect(dataSetCombo, indexChanged, this, &CStatsDlg::slotOnComboSet1);
        disconnect(sourceCombo, indexChanged, this, &CStatsDlg::slotOnComboSet2);
        disconnect(quantityCombo, indexChanged, this, &CStatsDlg::slotOnComboSet3);
    }
}

// Shows currentTile in the controls, or disables and hides them when there is none. Some controls
// stay connected and their slots write to currentTile, so it must already point at the new tile
// when this is called.
void CStatsDlg::updatePropertyPanel()
{
    connectFieldChoices(false);
    CSDLItem *tile = currentTile;
    if (!tile) {
        nameEdit->setEnabled(false);
        widthSpin->setEnabled(false);
        for (QWidget *w : std::initializer_list<QWidget *>{dataSetCombo, colorCombo, sourceCombo, quantityCombo,
                                                           outputCombo, sortCombo, styleCombo, scriptEdit, editButton})
            w->hide();
    } else {
        const int kind = tile->kind;
        styleCombo->show();
        const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
        // clear() and addItems() move the current index. Connected, they would overwrite
        // tile->style before it is read below.
        disconnect(styleCombo, indexChanged, this, &CStatsDlg::slotChangedStyle);
        styleCombo->clear();
        styleCombo->addItems({QStringLiteral("2D"), QStringLiteral("3D")});
        // The stored style is an index into this varying list. A pie with chartFlag 1 has "Toroid"
        // at index 2, while a tile with chartFlag 0 has "2D-lines" there, so the order in which
        // entries are added must not change.
        if (tile->chartFlag == 0)
            styleCombo->addItems({QStringLiteral("2D-lines"), QStringLiteral("3D-lines")});
        if (kind == CStats::KindPie)
            styleCombo->addItem(QStringLiteral("Toroid"));
        if (kind == CStats::KindLine)
            styleCombo->addItem(QStringLiteral("2D Filled"));
        styleCombo->setCurrentIndex(tile->style);
        // Color, Sorting, Output format and Width stay connected while they are set: a value
        // they cannot show comes back as the one they do show.
        sortCombo->setCurrentIndex(tile->sorting);
        connect(styleCombo, indexChanged, this, &CStatsDlg::slotChangedStyle, Qt::UniqueConnection);

        // A pie has no colour choice, so its data set moves up into the colour row and its
        // quantity into the row thus freed. Other kinds must move both back, since the combos are
        // shared by all tiles. propertyCaptions repeats this choice of rows.
        if (kind == CStats::KindPie) {
            colorCombo->hide();
            dataSetCombo->move(kPropertyX, rowY(ColorRow));
            quantityCombo->move(kPropertyX, rowY(FieldRow));
        } else {
            dataSetCombo->move(kPropertyX, rowY(FieldRow));
            colorCombo->show();
            colorCombo->setCurrentIndex(tile->colorIndex);
            quantityCombo->move(kPropertyX, rowY(QuantityRow));
        }

        nameEdit->setEnabled(true);
        widthSpin->setEnabled(true);
        widthSpin->setValue(tile->width);
        widthSpin->show();
        // A grouping key that is not among the entries leaves the first one shown, while the tile
        // keeps its own key because the slot is disconnected.
        dataSetCombo->setCurrentIndex(0);
        const int group = dataSetCombo->findData(tile->groupKey);
        if (group >= 0)
            dataSetCombo->setCurrentIndex(group);
        const int source = sourceCombo->findData(tile->sourceKey);
        if (source >= 0)
            sourceCombo->setCurrentIndex(source);
        const int quantity = quantityCombo->findData(tile->quantityKey);
        if (quantity >= 0)
            quantityCombo->setCurrentIndex(quantity);
        outputCombo->setCurrentIndex(tile->outputFormat);
        // setText does not emit textEdited, so filling in the name does not come back through
        // slotEnterTxt.
        nameEdit->setText(tile->name);

        // Value kinds show an output format with either the script line or the source and quantity
        // combos. The others show data set and quantity if they are charts, and the sorting only
        // for line and bar charts.
        if (isValueKind(kind)) {
            sortCombo->hide();
            dataSetCombo->hide();
            outputCombo->show();
            const bool text = isTextKind(kind);
            if (text)
                scriptEdit->setText(tile->script);
            scriptEdit->setVisible(text);
            editButton->setVisible(text);
            editButton->setEnabled(text);
            sourceCombo->setVisible(!text);
            quantityCombo->setVisible(!text);
        } else {
            sourceCombo->hide();
            outputCombo->hide();
            scriptEdit->hide();
            editButton->hide();
            const bool chart = tile->chartFlag == 1;
            quantityCombo->setVisible(chart);
            dataSetCombo->setVisible(chart);
            sortCombo->setVisible(chart && (kind == CStats::KindLine || kind == CStats::KindBar));
        }
    }
    // The row captions follow what is shown.
    update();
    connectFieldChoices(true);
}

// Leaves the property panel as it is; a caller must run updatePropertyPanel afterwards, or the
// panel goes on showing the old tile.
void CStatsDlg::clearSelection()
{
    for (CSDLContainer *list : qAsConst(lists)) {
        for (FieldChip *chip : qAsConst(list->content->items)) {
            if (chip && chip->selected) {
                chip->selected = false;
                chip->update();
            }
        }
    }
    currentTile = nullptr;
}

// v is compared only as an address against the chips in the lists and is not dereferenced, so a
// null or unknown pointer simply ends with no selection. The sender must pass the address of the
// FieldChip itself for the comparison to match.
void CStatsDlg::OnItemSelected(void *v)
{
    clearSelection();
    if (v) {
        for (CSDLContainer *list : qAsConst(lists)) {
            for (FieldChip *chip : qAsConst(list->content->items)) {
                if (chip && static_cast<void *>(chip) == v) {
                    currentTile = qobject_cast<CSDLItem *>(chip);
                    chip->selected = currentTile != nullptr;
                    chip->update();
                }
            }
        }
    }
    updatePropertyPanel();
}

// The one way from tiles to the view. The data sets are rebuilt in full, in tile order, so
// reordering, adding and removing tiles need no handling of their own. Tiles in "Trash" and the
// templates are not read, which is how dragging a tile out removes its data set.
void CStatsDlg::slotPress()
{
    if (!stats || stats->currentSetting < 0 || stats->currentSetting >= stats->settingsList.size())
        return;
    QList<CStatDataSet> &sets = stats->settingsList[stats->currentSetting].dataSets;
    sets.clear();
    for (FieldChip *chip : qAsConst(lists.at(FieldOrderList)->content->items)) {
        if (auto *tile = qobject_cast<CSDLItem *>(chip))
            sets.append(tile->dataSet());
    }
    stats->clearScene();
    stats->recalculate();
    stats->viewport()->update();
}

// A combo that is emptied or cannot show a value reports -1; that is no choice of the user's.

void CStatsDlg::OnCurrentIndex1Changed(int val)
{
    if (!currentTile || val < 0)
        return;
    currentTile->colorIndex = val;
    slotPress();
}

void CStatsDlg::slotEnterTxt(QString val)
{
    if (!currentTile)
        return;
    currentTile->name = val;
    slotPress();
    // slotPress refreshes the statistics view but not the tile, so the tile is repainted here.
    currentTile->update();
}

void CStatsDlg::slotOnComboSet1(int val)
{
    if (!currentTile || val < 0)
        return;
    // The entry's item data is the field key; storing the caption would break the findData lookup
    // in updatePropertyPanel.
    currentTile->groupKey = dataSetCombo->itemData(val).toString();
    slotPress();
}

void CStatsDlg::slotOnComboSet2(int val)
{
    if (!currentTile || val < 0)
        return;
    currentTile->sourceKey = sourceCombo->itemData(val).toString();
    slotPress();
}

void CStatsDlg::slotOnComboSet3(int val)
{
    if (!currentTile || val < 0)
        return;
    currentTile->quantityKey = quantityCombo->itemData(val).toString();
    slotPress();
}

void CStatsDlg::slotOnComboSet4(int val)
{
    if (!currentTile || val < 0)
        return;
    currentTile->outputFormat = val;
    slotPress();
}

void CStatsDlg::slotSetSpinBox(int val)
{
    if (!currentTile)
        return;
    currentTile->width = val;
    slotPress();
}

void CStatsDlg::slotChangedStyle(int val)
{
    if (!currentTile || val < 0)
        return;
    currentTile->style = val;
    slotPress();
}

void CStatsDlg::slotOnSort(int val)
{
    if (!currentTile || val < 0)
        return;
    currentTile->sorting = val;
    slotPress();
}

// The editor works on the tile itself. Its result is not checked: slotPress copies the tiles back
// either way, and an unchanged tile yields the same data set.
void CStatsDlg::slotOnScriptEdit()
{
    if (!currentTile)
        return;
    {
        // The inner scope destroys the editor before the view recomputes.
        CScriptDlgWin editor(document, settings, currentTile, this);
        ModalSeam::exec(&editor, QStringLiteral("script"), editor.windowTitle());
    }
    slotPress();
}

// A nonzero answer from the name prompt ends the slot without a change, while an accepted but
// empty name is reported.
void CStatsDlg::slotAddSetting()
{
    if (!stats)
        return;
    QString name;
    if (askNewStatSettingName(settings, &name, this) != 0)
        return;
    if (name.isEmpty()) {
        showInfoBox(tr_("New setting"), tr_("Wrong name!"), settings, this);
        return;
    }
    const int count = stats->settingsList.size();
    settingsListWidget->addItem(name);
    stats->addSetting(name, count);
    // Must come after addSetting: it triggers slotSelectSetting, which limits the row to the
    // settings present. With three settings the new row is 3, and without the added setting it
    // would be cut back to 2.
    settingsListWidget->setCurrentRow(settingsListWidget->count() - 1);
}

void CStatsDlg::slotDelSetting()
{
    if (!stats)
        return;
    if (askQuestion(tr_("Question"), tr_("Do you want to delete selected Setting?"), settings, this) != 0)
        return;
    const int row = settingsListWidget->currentRow();
    // The first setting stays; Delete is off while it is selected.
    if (row <= 0 || row >= stats->settingsList.size())
        return;
    // Removed before the list row, because takeItem changes the current row and so runs
    // slotSelectSetting, which must already see the shortened list.
    stats->settingsList.removeAt(row);
    // Taking the current row out makes the row above current, which selects its setting.
    delete settingsListWidget->takeItem(row);
}

// Switches the view and "Field order" to another setting. Edits to the previous one are not lost,
// as slotPress has already put them into stats->settingsList. currentSetting is set before
// fillFieldOrder, which reads it; "Trash" is left alone.
void CStatsDlg::slotSelectSetting(int val)
{
    // The list reports -1 while its rows change; that selects nothing.
    if (!stats || val < 0 || stats->settingsList.isEmpty())
        return;
    clearSelection();
    deleteButton->setEnabled(val != 0);
    stats->currentSetting = qMin(val, stats->settingsList.size() - 1);

    FieldChipList *content = lists.at(FieldOrderList)->content;
    const QList<FieldChip *> old = content->items;
    // The list is emptied before its tiles are deleted, so it does not hold pointers to deleted
    // chips in between.
    content->items.clear();
    qDeleteAll(old);
    fillFieldOrder();
    applyStyles();

    stats->clearCache(true);
    currentTile = nullptr;
    updatePropertyPanel();
    stats->recalculate();
    stats->viewport()->update();
}

// Closes the surrounding window when there is one, since closing just the body would leave an
// empty frame.
void CStatsDlg::closeWrapper()
{
    if (QWidget *wrapper = parentWidget())
        wrapper->close();
    else
        close();
}

QStringList CStatsDlg::settledSettings() const
{
    if (!stats)
        return QStringList();
    // Works on a copy, so asking for the settled text changes neither the view nor the tiles.
    QList<CStatSetting> settled = stats->settingsList;
    for (CStatSetting &setting : settled) {
        for (CStatDataSet &dataSet : setting.dataSets) {
            // As makeTile gives a tile its source field, and the view its grouping field.
            if (dataSet.sourceKey.isEmpty() && sourceCombo->count() > 0)
                dataSet.sourceKey = sourceCombo->itemData(0).toString();
            stats->settleGroupKey(dataSet);
        }
    }
    return CStats::settingsText(settled, stats->currentSetting);
}

void CStatsDlg::OnExit()
{
    // Set before closeWrapper, because close() delivers the close event at once and the flag must
    // be readable by then.
    leaving = true;
    if (stats) {
        stats->loadSettings();
        stats->recalculate();
    }
    closeWrapper();
}

void CStatsDlg::OnHide()
{
    window()->showMinimized();
}

void CStatsDlg::OnOk()
{
    leaving = true;
    // Saving comes before closing: the destructor reloads the settings from the document, so
    // unsaved edits would be dropped there.
    if (stats)
        stats->saveSettings();
    // The settings are in the document now; the next save must write them.
    if (document)
        document->modified = true;
    closeWrapper();
}

// Captions are painted rather than being labels, so a change in the visible controls needs the
// update() call in updatePropertyPanel to show up. For row 2 the caption starts at 5 + 92 = 97 and
// its control at 116.
void CStatsDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->paintBackground(&p, this, 1, false);
        style->setCaptionFont(&p);
    }
    const auto list = [&p](int x, int y, const char *text) {
        p.drawText(QRect(x, y, 160, 20), Qt::AlignCenter, tr_(text));
    };
    list(20, 5, "Field order");
    list(210, 5, "Available fields");
    list(210, 335, "Trash");
    list(20, 335, "Settings");

    const QList<QPair<int, QString>> captions = propertyCaptions();
    for (const auto &caption : captions) {
        p.drawText(QRect(kPropertyX, 5 + kRowStep * caption.first, 150, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   translateText(caption.second));
    }
}

// Tests isHidden() instead of isVisible(), because a control that has been shown still counts as
// not visible while the dialog itself is not on screen.
QList<QPair<int, QString>> CStatsDlg::propertyCaptions() const
{
    QList<QPair<int, QString>> out{{NameRow, QStringLiteral("Name")}, {WidthRow, QStringLiteral("Width")}};
    const auto add = [&out](bool shown, int row, const char *text) {
        if (shown)
            out.append({row, QString::fromLatin1(text)});
    };
    add(!styleCombo->isHidden(), StyleRow, "Style");
    add(!colorCombo->isHidden(), ColorRow, "Color");
    add(!sourceCombo->isHidden(), FieldRow, "Source field");
    add(!scriptEdit->isHidden(), FieldRow, "Script");
    add(!outputCombo->isHidden(), FormatRow, "Output format");
    add(!sortCombo->isHidden(), FormatRow, "Sorting");
    // Follows the combo moves in updatePropertyPanel: a hidden colour combo stands for a pie,
    // whose data set sits in the colour row. A change of rows there must be made here as well.
    add(!dataSetCombo->isHidden(), colorCombo->isHidden() ? ColorRow : FieldRow, "Data Set");
    add(!quantityCombo->isHidden() && currentTile,
        currentTile && currentTile->kind == CStats::KindPie ? FieldRow : QuantityRow, "Quantity field");
    return out;
}

void CStatsDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
}

void CStatsDlg::mousePressEvent(QMouseEvent *event)
{
    pressX = event->pos().x();
    pressY = event->pos().y();
    // Grabbed for a press anywhere in the body, so the release arrives here even if the mouse has
    // left it; mouseReleaseEvent must therefore always let go.
    grabMouse();
    // With a strip of 28, a press at y 27 starts a drag and one at y 28 does not.
    dragging = pressY < dragStrip;
}

void CStatsDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    // Pressed at (100, 10) and now at (105, 12), the window moves by (5, 2). The position is
    // relative to the body, so the pressed point is not updated; doing so would make the window
    // lag behind the mouse.
    const QPoint delta = event->pos() - QPoint(pressX, pressY);
    if (delta.isNull())
        return;
    // The body moves with its wrapper, so the pressed point stays under the mouse.
    QWidget *wrapper = window();
    wrapper->move(wrapper->pos() + delta);
}

void CStatsDlg::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
    releaseMouse();
}
