/*
 * Builds the layout manager's page at fixed pixel positions and connects its controls to the
 * dialog's slots. The constructor copies the document's layouts and properties, creates the
 * columns and the layout list, and then has the build methods add the frames, editors and area
 * buttons. Styling sets the final size, which the placing of Ok and Cancel depends on. The first
 * layout row is selected only after that, because the selection runs slotSelectSetting() at once.
 * The codes of the Area enum index the rectangles, the names and `areas` alike.
 */
#include "CLayoutManagerDlg.h"

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "AweasomePushButton.h"
#include "ButtonStripStyle.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CItemPreview.h"
#include "CLMContainer.h"
#include "CLMContainerWidget.h"
#include "CLMItem.h"
#include "DialogHooks.h"
#include "ScreenHelpers.h"
#include "StyleSheetText.h"
#include "Translation.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kLayoutManagerDlgWidth = 800;
constexpr int kLayoutManagerDlgHeight = 590;
// Style role of the area buttons' holder sheet and of the tiled areas.
constexpr int kCheckBoxRole = 18;
constexpr int kLayoutManagerDlgListRole = 17;
// The cog glyph of the area-settings buttons.
constexpr int kCogGlyph = 0xF013;
constexpr int kAreaButtonSize = 25;
// The combos' popup settings of the widget kit: the template list shows more rows.
constexpr int kComboRows = 3;
constexpr int kTemplateRows = 6;

// Where each area lies, by area code (Center, Right, Bottom, Left, Header, Header R).
const QRect kAreaRects[CLayoutManagerDlg::areaCount] = {
    {215, 165, 180, 190}, {415, 165, 180, 190}, {15, 380, 180, 160},
    {15, 165, 180, 190},  {15, 40, 180, 100},   {415, 40, 180, 100},
};
// Indexed by area code like kAreaRects, so a new area needs an entry at the same place in both.
// The compiler accepts a list that is too short and fills it with a null name or an empty
// rectangle.
const char *const kAreaNames[CLayoutManagerDlg::areaCount] = {"center", "right", "bottom", "left", "header", "headerr"};

struct Caption
{
    // Untranslated text; it goes through tr_() each time it is painted.
    const char *text;
    int x, y, w;
    bool centred;
};
// The area captions follow kAreaRects by hand: each starts 5 pixels right of its area's left edge
// and 20 above its top. "Bottom" is at 20, 360 for the area at 15, 380, so moving an area means
// moving its caption too.
const Caption kCaptions[] = {
    {"Header", 20, 20, 160, true},        {"Header R", 420, 20, 160, true},   {"Left", 20, 145, 160, true},
    {"Center", 220, 145, 160, true},      {"Right", 420, 145, 160, true},     {"Bottom", 20, 360, 160, true},
    {"Field Name", 610, 13, 150, false},  {"Field Value", 610, 73, 150, false}, {"Alignment", 610, 140, 150, false},
    {"Separator", 610, 251, 150, false},  {"Layout style", 610, 319, 150, false}, {"Settings", 610, 388, 150, false},
};

} // namespace

// A code outside the enum gives an empty string instead of reading past the table; areaHeader,
// which is 4, gives "header".
QString CLayoutManagerDlg::areaSettingName(int area)
{
    if (area < 0 || area >= areaCount)
        return QString();
    return QString::fromLatin1(kAreaNames[area]);
}

CLayoutManagerDlg::CLayoutManagerDlg(CDataFile *document_, CAppSettings *settings_, QWidget *parent)
    : QWidget(parent)
    , settings(settings_)
    , document(document_)
{
    setMouseTracking(true);
    // Taken before any control exists that could change the flag, so the destructor has the
    // document's own value to restore.
    savedHideEmpty = document->headerFlag;

    okButton = new QPushButton(tr_("Ok"), this);
    cancelButton = new QPushButton(tr_("Cancel"), this);
    for (QPushButton *b : {okButton, cancelButton}) {
        b->resize(80, 20);
        b->setProperty("theUpperCase", true);
    }
    connect(okButton, &QPushButton::clicked, this, &CLayoutManagerDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CLayoutManagerDlg::OnExit);

    // Appending in code order is what makes an area code a valid index into `areas`: areaLeft is 3
    // and finds the fourth column.
    for (int area = 0; area < areaCount; ++area) {
        auto *column = new CLMContainer(settings, QStringLiteral("CLayoutManagerDlg"), this);
        column->setGeometry(kAreaRects[area]);
        areas.append(column);
    }

    layoutList = new AweasomeListWidget(settings, QStringLiteral("CLayoutManagerDlg"), this);
    layoutList->setGeometry(611, 409, 170, 100);
    // List row n stands for workingLayouts[n], and currentLayout() relies on that. Code that adds
    // or removes a layout has to change both at the same position.
    workingLayouts = document->decodedLayouts;
    workingProps = document->doc.props;
    for (const CDataFile::layoutType &layout : workingLayouts)
        layoutList->addItem(layout.name);

    newButton = new QPushButton(tr_("New"), this);
    newButton->setGeometry(610, 520, 80, 20);
    deleteButton = new QPushButton(tr_("Delete"), this);
    deleteButton->setGeometry(702, 520, 80, 20);
    connect(newButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotAddSetting);
    connect(deleteButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotDelSetting);

    buildAreas();
    // Connected before setCurrentRow() below, so that the first selection also reaches
    // slotSelectSetting(). The editors must be built between the two, since the slot can run as
    // soon as a row is chosen.
    connect(layoutList, &QListWidget::currentRowChanged, this, &CLayoutManagerDlg::slotSelectSetting);
    buildFieldEditors();
    buildAreaButtons();
    styleWidgets();

    const int rows = layoutList->count();
    // A stored index beyond the list falls back to the first row: with three layouts, 2 stays 2
    // and 3 becomes 0. The comparison is unsigned, and with an empty list nothing is selected.
    const int current = document->doc.currentLayout < quint32(rows) ? int(document->doc.currentLayout) : 0;
    if (rows > 0)
        layoutList->setCurrentRow(current);

    // styleWidgets() has already set the size, so width() and height() are final here. At 800 by
    // 590 the buttons land at x 310 and 410, y 560, which leaves a gap of 20 between them.
    okButton->move(width() / 2 - 90, height() - 30);
    cancelButton->move(width() / 2 + 10, height() - 30);
    // An empty list signals no row change, so the state is brought up to date here and not left to
    // the selection alone.
    updateGuiState();
}

// The document has to outlive this widget, because the flag may be written back from here.
CLayoutManagerDlg::~CLayoutManagerDlg()
{
    // The preview reads the flag from the document while the dialog runs; anything but "Ok"
    // gives it back.
    if (result != 1)
        document->headerFlag = savedHideEmpty;
}

// Needs `areas` to be filled, as it looks up each column by its area code.
void CLayoutManagerDlg::buildAreas()
{
    // Without an app style the border falls back to the plain grey that would otherwise be tinted.
    const QString border = settings && settings->appstyle
        ? rgbString(settings->appstyle->tintedColor(QStringLiteral("aaaaaa"), 0))
        : rgbString(QColor(0xaa, 0xaa, 0xaa));
    const QString frameSheet = QStringLiteral("QWidget { background: transparent; border: none; } "
                                              "QLabel { background: transparent; border: none; } "
                                              "QLabel[werbkw_2=\"true\"] { border: 1px solid ")
        + border + QStringLiteral("; }");
    for (int area = 0; area < areaCount; ++area) {
        CLMContainer *column = areas.at(area);
        // Selections come from the inner column, finished drags from the container that repeats
        // them. Connecting the column's signalDroped() as well would run slotDroped() twice per
        // drag.
        connect(column->content, &CLMContainerWidget::itemSel, this, &CLayoutManagerDlg::OnItemSelected);
        connect(column, &CLMContainer::signalDroped, this, &CLayoutManagerDlg::slotDroped);
        auto *frame = new QLabel(this);
        // The frame takes the whole rectangle and the column is shrunk by one pixel on each side:
        // for the center area, 215, 165 with 180 by 190 becomes 216, 166 with 178 by 188.
        frame->setGeometry(kAreaRects[area]);
        // Set before the style sheet, whose border rule selects on this property; Qt does not
        // re-evaluate a sheet by itself when a dynamic property changes later.
        frame->setProperty("werbkw_2", true);
        frame->setAlignment(Qt::AlignCenter);
        frame->setStyleSheet(frameSheet);
        // The frame is created after the column and would otherwise lie on top of it, covering the
        // tiles and taking their mouse events.
        frame->stackUnder(column);
        // The frame's border stays visible around the column.
        column->setGeometry(kAreaRects[area].adjusted(1, 1, -1, -1));
    }
}

// Creates the editors, fills them and connects them last. The order matters: a combo box selects
// its first item as soon as one is added, and that signal must not reach the slots while other
// editors are still missing.
void CLayoutManagerDlg::buildFieldEditors()
{
    auto button = [this](const char *text, int x, int y) {
        auto *b = new QPushButton(tr_(text), this);
        b->setGeometry(x, y, 80, 25);
        return b;
    };
    auto check = [this](const char *text, int x, int y, int w) {
        auto *c = new AweasomeCheckBox(tr_(text), this);
        c->setGeometry(x, y, w, 25);
        return c;
    };
    auto combo = [this](int x, int y, int rows) {
        auto *c = new AweasomeComboBox(false, QStringLiteral("CLayoutManagerDlg"), settings, this);
        c->setGeometry(x, y, 170, 25);
        c->setAuxFlag(true);
        c->setAuxValue(rows);
        return c;
    };

    titleFontButton = button("Font", 610, 39);
    titleHiddenBox = check("Hidden", 720, 10, 80);
    valueFontButton = button("Font", 610, 100);
    valueHiddenBox = check("Hidden", 720, 70, 80);
    hideEmptyBox = check("Hide Empty Fields", 15, 550, 280);
    // Shows the document's flag before toggled() is connected, so that setting the box does not
    // count as an edit.
    hideEmptyBox->setChecked(document->headerFlag);
    titleColorButton = button("Color", 700, 39);
    valueColorButton = button("Color", 700, 100);

    sampleLabel = new QLabel(this);
    sampleLabel->setGeometry(260, 400, 300, 120);
    sampleLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    // Set outright, so that Qt does not guess the format from the text.
    sampleLabel->setTextFormat(Qt::RichText);

    // The visible text is translated while the item data keeps the lower-case English word, so
    // "Center" carries "center" in any language. Code that stores the choice should take the data,
    // not the text.
    alignBox = combo(610, 160, kComboRows);
    for (const char *a : {"None", "Left", "Right", "Center"})
        alignBox->addItem(tr_(a), QString::fromLatin1(a).toLower());
    imageNameBox = combo(610, 196, kComboRows);
    for (const char *p : {"Hide", "Top", "Bottom"})
        imageNameBox->addItem(tr_(p), QString::fromLatin1(p).toLower());
    // These items carry no data, unlike those of the neighbouring combos, so a choice can be told
    // only by its index: 0 for None, 1 for Above, 2 for Below.
    separatorBox = combo(610, 271, kComboRows);
    for (const char *s : {"None", "Above", "Below"})
        separatorBox->addItem(tr_(s));
    templateBox = combo(610, 339, kTemplateRows);
    // Added first, so the built-in template is index 0 and is what the box shows until a layout
    // selects another.
    templateBox->addItem(tr_("Default"), QString::fromLatin1(CItemPreview::builtInTemplate));
    // Only the names a layout line can keep and that lie inside the template folder.
    const int suffix = int(qstrlen(CItemPreview::templateSuffix));
    // The list shows the name without its suffix, while the data keeps the full file name.
    for (const QString &file : CItemPreview::templateFiles(settings))
        templateBox->addItem(file.left(file.size() - suffix), file);

    connect(separatorBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CLayoutManagerDlg::OnCurrentIndex5Changed);
    connect(alignBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CLayoutManagerDlg::OnCurrentAlignChanged);
    connect(imageNameBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CLayoutManagerDlg::OnCurrentAlignNameImage);
    // A new template takes the same path as a finished tile drag; the index is dropped, so the
    // slot has to read the choice from the box itself.
    connect(templateBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &CLayoutManagerDlg::slotDroped);
    connect(titleFontButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotFontTitle);
    connect(valueFontButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotFontValue);
    connect(titleColorButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotColor);
    connect(valueColorButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotColorVal);
    connect(titleHiddenBox, &QCheckBox::toggled, this, &CLayoutManagerDlg::slotHiddenTitle);
    connect(valueHiddenBox, &QCheckBox::toggled, this, &CLayoutManagerDlg::slotHiddenValue);
    connect(hideEmptyBox, &QCheckBox::toggled, this, &CLayoutManagerDlg::slotHiddenEF);
}

void CLayoutManagerDlg::buildAreaButtons()
{
    // Button order Header, Header R, Left, Center, Right, Bottom, each with its slot.
    struct AreaButton
    {
        int area;
        // Address of the dialog's own pointer for this button, through which the loop fills in
        // headerButton and the others.
        AweasomePushButton **member;
        void (CLayoutManagerDlg::*slot)();
    };
    const AreaButton buttons[] = {
        {areaHeader, &headerButton, &CLayoutManagerDlg::OnHeaderSettings},
        {areaHeaderR, &headerRButton, &CLayoutManagerDlg::OnHeaderRSettings},
        {areaLeft, &leftButton, &CLayoutManagerDlg::OnLeftSettings},
        {areaCenter, &centerButton, &CLayoutManagerDlg::OnCenterSettings},
        {areaRight, &rightButton, &CLayoutManagerDlg::OnRightSettings},
        {areaBottom, &bottomButton, &CLayoutManagerDlg::OnBottomSettings},
    };
    QList<AweasomePushButton *> styled;
    for (const AreaButton &entry : buttons) {
        auto *b = new AweasomePushButton(this, kCogGlyph, QColor(QStringLiteral("#B6B6B6")), 0.5, false, true);
        b->setButtonSize(kAreaButtonSize, kAreaButtonSize);
        const QRect &r = kAreaRects[entry.area];
        // The button stands on the area's top edge and reaches 8 pixels past its right side.
        // QRect::right() is the last pixel inside, hence the 1: for the header area, 194 + 1 + 8 -
        // 25 gives x 178, and 40 - 25 gives y 15.
        b->move(r.right() + 1 + 8 - kAreaButtonSize, r.top() - kAreaButtonSize);
        if (entry.area != areaHeader)
            b->setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; }"));
        connect(b, &QAbstractButton::clicked, this, entry.slot);
        *entry.member = b;
        areaButtons.append(b);
        styled.append(b);
    }
    styleIconButtons(styled, 1.0);
}

// Runs after the build methods, since it styles the widgets they create. Without settings or an
// app style the role sheets are skipped, but the page and its window still get their size.
void CLayoutManagerDlg::styleWidgets()
{
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(okButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
        for (QPushButton *b : {titleFontButton, valueFontButton, titleColorButton, valueColorButton, newButton,
                               deleteButton})
            style->applyStyleSheet(b, CAppStyle::plainButtonRole);
        style->applyStyleSheet(titleHiddenBox, kCheckBoxRole);
        style->applyStyleSheet(valueHiddenBox, kCheckBoxRole);
        for (AweasomeComboBox *c : {separatorBox, templateBox, alignBox, imageNameBox})
            style->applyStyleSheet(c, CAppStyle::choiceListRole);
        style->applyStyleSheet(layoutList, kLayoutManagerDlgListRole);
    }
    // Done after the role sheets are applied, and also when there is no app style.
    for (AweasomeComboBox *c : {separatorBox, templateBox, alignBox, imageNameBox})
        c->updateStyleSheet();

    resize(kLayoutManagerDlgWidth, kLayoutManagerDlgHeight);
    // The parent is taken to be the window around this page: it gets the title and the same fixed
    // size, and is then centred with regard to its own parent.
    if (QWidget *dialog = parentWidget()) {
        dialog->setWindowTitle(tr_("Layout Manager"));
        dialog->resize(kLayoutManagerDlgWidth, kLayoutManagerDlgHeight);
        dialog->setFixedSize(kLayoutManagerDlgWidth, kLayoutManagerDlgHeight);
        centreDialog(dialog, dialog->parentWidget(), kLayoutManagerDlgWidth, kLayoutManagerDlgHeight);
    }
}

// The captions are painted and are not labels, so they disappear together with the background when
// there is no app style.
void CLayoutManagerDlg::paintEvent(QPaintEvent *)
{
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    if (!style)
        return;
    QPainter painter(this);
    // The background comes first because the captions are drawn over it, and the font must be set
    // before the loop because drawText() uses the painter's current one.
    style->paintBackground(&painter, this, 1, false);
    style->setCaptionFont(&painter);
    for (const Caption &c : kCaptions) {
        const int flags = c.centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
        painter.drawText(QRect(c.x, c.y, c.w, 20), flags, tr_(c.text));
    }
}

void CLayoutManagerDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
}

// This widget is only the body, so the close request goes to the surrounding window; without a
// parent nothing happens.
void CLayoutManagerDlg::closeWrapper()
{
    if (QWidget *w = parentWidget())
        w->close();
}

// With no selection the row is -1 and the result is null, which callers must check.
CDataFile::layoutType *CLayoutManagerDlg::currentLayout()
{
    const int row = layoutList->currentRow();
    if (row < 0 || row >= workingLayouts.size())
        return nullptr;
    // The pointer leads into the list's own storage, so it must not be kept across adding or
    // removing a layout. The non-const access detaches the list first, which keeps edits out of
    // any copy that shares its data.
    return &workingLayouts[row];
}
