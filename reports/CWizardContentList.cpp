/*
 * Builds the wizard's form in the constructor and then reacts to it: the title choice switches two
 * check boxes, the paper dialog replaces `title` and `pageSize`, and a selected chip is marked. No
 * template is written here; OnOk reads the order list's chips and the controls when it runs, so
 * the widgets themselves hold the user's choices. The body sizes, titles and closes the dialog
 * around it through parentWidget(). `mode` decides which controls show, which fields are offered
 * and how tall the window is.
 */
#include "CWizardContentList.h"

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeSpinBox.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CPaperSizeDlg.h"
#include "CPaperSizeDlgWin.h"
#include "CStorage.h"
#include "CWCLContainer.h"
#include "CWCLContainerWidget.h"
#include "CWCLItem.h"
#include "DialogHooks.h"
#include "FieldChipList.h"
#include "ModalSeam.h"
#include "ScrollBarStyle.h"
#include "Translation.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kWizardContentListWidth = 580;
// The checklist's last control ends at y 233 and its buttons start at 285 - 30 = 255. Cards add
// two more rows of controls down to y 325, hence the extra 100 pixels.
constexpr int kChecklistHeight = 285;
constexpr int kCardsHeight = 385;

// Style roles.
constexpr int kWizardContentListBodyRole = 0;
constexpr int kPageSettingsRole = 1;
constexpr int kWizardContentListComboRole = 14;
constexpr int kWizardContentListOkRole = 23;
constexpr int kWizardContentListCancelRole = 24;

// The paper dialog's report form.
constexpr int kReportPaperMode = -5;
// Template pages are measured in quarter millimetres.
constexpr double kWizardContentListUnitsPerInch = 4 * 25.4;

const QString kName = QStringLiteral("CWizardContentList");

// "Field order", "Available fields".
const QRect kWizardContentListListRects[2] = {QRect(15, 25, 180, 190), QRect(205, 25, 180, 190)};

// The field types a checklist line or a card can show.
bool offeredByWizard(int type)
{
    // A type not named here falls to the default and is left out, FT_ICON among them, so a new
    // field type stays hidden until it is listed.
    switch (type) {
    case CDataFile::FT_NUMBER:
    case CDataFile::FT_INTEGER:
    case CDataFile::FT_DATE:
    case CDataFile::FT_STRING:
    case CDataFile::FT_TEXT:
    case CDataFile::FT_IMAGELIST:
    case CDataFile::FT_CATEGORY:
    case CDataFile::FT_FIXEDCATEGORY:
    case CDataFile::FT_TAGS:
    case CDataFile::FT_RATING:
    case CDataFile::FT_FORMULA:
    case CDataFile::FT_LOCATION:
    case CDataFile::FT_TIME:
        return true;
    default:
        return false;
    }
}

} // namespace

CWizardContentList::CWizardContentList(CDataFile *doc_, CAppSettings *settings_, int mode_, QWidget *parent)
    : QWidget(parent), mode(mode_), doc(doc_), settings(settings_), title(tr_("Untitled"))
{
    // The order matters: fillAvailableList() needs the lists, and setupWindow() styles and places
    // the buttons and combos made by buildControls().
    buildLists();
    buildControls();
    fillAvailableList();
    setupWindow();

    connect(okButton, &QPushButton::clicked, this, &CWizardContentList::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CWizardContentList::OnExit);
    connect(titleCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CWizardContentList::slotOnTitle);
    connect(pageSettingsButton, &QPushButton::clicked, this, &CWizardContentList::slotOnListSetting);
    // Selections are taken from the order list only, though the slot clears the marks in both
    // lists.
    connect(lists.at(OrderList)->content, &FieldChipList::itemSel, this, &CWizardContentList::OnItemSelected);

    // The combo got its first index before the connection existed, so the check boxes are brought
    // into line by hand. "Hide" comes first, which leaves both disabled at the start.
    slotOnTitle(titleCombo->currentIndex());
}

void CWizardContentList::buildLists()
{
    const QString frameSheet = FieldChipList::frameSheet(settings);
    for (int i = 0; i < 2; ++i) {
        auto *frame = new QLabel(this);
        frame->setGeometry(kWizardContentListListRects[i]);
        frame->setProperty("werbkw_2", true);
        frame->setStyleSheet(frameSheet);
        listFrames << frame;

        // The loop index doubles as ListIndex, so the rectangles and `lists` must keep that order.
        // Only the first list, the field order, accepts drops.
        auto *list = new CWCLContainer(settings, kName, this, i == OrderList);
        applyScrollBarStyle(list->verticalScrollBar(), settings, QString());
        frame->stackUnder(list);
        // The frame's border stays visible around the list.
        list->setGeometry(kWizardContentListListRects[i].adjusted(1, 1, -1, -1));
        lists << list;
    }
}

void CWizardContentList::buildControls()
{
    titleCombo = new AweasomeComboBox(false, kName, settings, this);
    titleCombo->setGeometry(400, 24, 170, 25);
    titleCombo->addItems({tr_("Hide"), tr_("Top"), tr_("Bottom")});

    // At least one column and row: the layout divides by them.
    columnsSpin = new AweasomeSpinBox(kName, settings, this);
    columnsSpin->setGeometry(400, 70, mode == 0 ? 170 : 80, 25);
    columnsSpin->setRange(1, 10);
    columnsSpin->setValue(2);
    rowsSpin = new AweasomeSpinBox(kName, settings, this);
    rowsSpin->setGeometry(490, 70, 80, 25);
    rowsSpin->setRange(1, 20);
    rowsSpin->setValue(5);
    // Hidden controls keep their values: OnOk still reads the rows in a checklist, but
    // buildChecklist() takes no row count.
    rowsSpin->setVisible(mode == 1);

    dateCheck = new AweasomeCheckBox(tr_("Date"), this);
    dateCheck->setGeometry(400, 103, 170, 25);
    pageNumbersCheck = new AweasomeCheckBox(tr_("Page Numbers"), this);
    pageNumbersCheck->setGeometry(400, 129, 170, 25);

    pageSettingsButton = new QPushButton(tr_("Page settings"), this);
    pageSettingsButton->setGeometry(400, 162, 170, 25);

    lineHeightSpin = new AweasomeSpinBox(kName, settings, this);
    lineHeightSpin->setGeometry(400, 208, 170, 25);
    lineHeightSpin->setRange(3, 10);
    // Counted in grid steps, not page units. A checklist line is one step taller than the value: 3
    // gives int(4 * 7.5) = 30 page units, or 7.5 mm.
    lineHeightSpin->setValue(mode == 0 ? 3 : 4);

    layoutCombo = new AweasomeComboBox(false, kName, settings, this);
    layoutCombo->setGeometry(400, 254, 170, 25);
    layoutCombo->addItems({tr_("Vertical"), tr_("Horizontal")});
    layoutCombo->setVisible(mode == 1);

    imagesSpin = new AweasomeSpinBox(kName, settings, this);
    imagesSpin->setGeometry(400, 300, 170, 25);
    imagesSpin->setRange(1, 10);
    imagesSpin->setValue(1);
    imagesSpin->setVisible(mode == 1);

    okButton = new QPushButton(tr_("Ok"), this);
    cancelButton = new QPushButton(tr_("Cancel"), this);
    for (QPushButton *button : {okButton, cancelButton, pageSettingsButton}) {
        // A focused button would take Enter as a click; the wizard ends only by a real click.
        button->setAutoDefault(false);
    }
    okButton->resize(80, 20);
    cancelButton->resize(80, 20);
}

void CWizardContentList::fillAvailableList()
{
    if (!doc)
        return;
    CWCLContainer *available = lists.at(AvailableList);
    const QList<CDataFile::sheaderdata> &header = doc->doc.docHeader;
    for (int i = 0; i < header.size(); ++i) {
        const int type = header.at(i).type;
        if (!offeredByWizard(type))
            continue;
        // Cards get their pictures from image slots of the last Image List field.
        if (mode == 1 && type == CDataFile::FT_IMAGELIST) {
            imageListField = i;
            continue;
        }
        auto *chip = new CWCLItem(settings, available->content);
        chip->caption = header.at(i).caption;
        // This is the index in docHeader, not the place in the list, because skipped fields leave
        // gaps: a header of string, icon and date fields gives chips 0 and 2. OnOk copies it into
        // its Slot, and addFieldItem() looks the field up by it.
        chip->fieldIndex = i;
        chip->carriedA = 0;
        chip->carriedB = 1;
        chip->fieldType = type;
        chip->isTemplate = true;
        chip->resize(FieldChip::chipWidth, FieldChip::chipHeight);
        chip->show();
        available->content->items.append(chip);
    }
    for (CWCLContainer *list : qAsConst(lists))
        list->content->layoutItems();
}

void CWizardContentList::setupWindow()
{
    // Without settings or a style the widgets keep their default look; the sizes below are set
    // either way.
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, kWizardContentListBodyRole);
        style->applyStyleSheet(okButton, kWizardContentListOkRole);
        style->applyStyleSheet(cancelButton, kWizardContentListCancelRole);
        style->applyStyleSheet(pageSettingsButton, kPageSettingsRole);
        style->applyStyleSheet(titleCombo, kWizardContentListComboRole);
        style->applyStyleSheet(layoutCombo, kWizardContentListComboRole);
    }
    titleCombo->updateStyleSheet();
    layoutCombo->updateStyleSheet();

    const int height = mode == 0 ? kChecklistHeight : kCardsHeight;
    resize(kWizardContentListWidth, height);
    // A hidden body gets no resize event until it is shown.
    okButton->move(kWizardContentListWidth / 2 - 90, height - 30);
    // With the width 580 the centre is 290: Ok covers 200 to 280 and Cancel 300 to 380, a gap of
    // 20 around the middle.
    cancelButton->move(kWizardContentListWidth / 2 + 10, height - 30);
    if (QWidget *wrapper = parentWidget()) {
        wrapper->setWindowTitle(mode == 0 ? tr_("Checklist Wizard") : tr_("Cards Wizard"));
        wrapper->resize(kWizardContentListWidth, height);
        wrapper->setFixedSize(kWizardContentListWidth, height);
        // In Qt, setWindowFlags() hides a window that is already showing, so this belongs in
        // construction, before the dialog is shown.
        wrapper->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    }
}

void CWizardContentList::closeWrapper()
{
    if (QWidget *wrapper = parentWidget())
        wrapper->close();
    else
        close();
}

void CWizardContentList::OnExit()
{
    // The window's own close button does not pass through here, but it leaves the initial -1, so
    // the caller sees the same result.
    result = -1;
    closeWrapper();
}

// Disabling a box keeps its tick, so it returns with the title row. A kept tick has no effect
// meanwhile, since addLabels() returns at once for index 0.
void CWizardContentList::slotOnTitle(int val)
{
    // Without a title row there is no place for the date or the page number.
    dateCheck->setEnabled(val != 0);
    pageNumbersCheck->setEnabled(val != 0);
}

void CWizardContentList::slotOnListSetting()
{
    CPaperSizeDlgWin paper(settings, this, false, kReportPaperMode);
    CPaperSizeDlg *body = paper.body;
    body->titleEdit->setText(title);
    // One inch is 101.6 page units, so the initial Letter page shows as 863.6 / 101.6 = 8.50 by
    // 11.00.
    body->widthEdit->setText(QString::number(pageSize.width() / kWizardContentListUnitsPerInch, 'f', 2));
    body->heightEdit->setText(QString::number(pageSize.height() / kWizardContentListUnitsPerInch, 'f', 2));
    body->matchPaperSize();
    ModalSeam::exec(&paper, QStringLiteral("paperSize"), paper.windowTitle());
    // Leaving before the assignments keeps the former title and page size when the paper dialog
    // was not accepted.
    if (body->result != 0)
        return;
    title = body->titleEdit->text();
    pageSize = QSizeF(body->width * kWizardContentListUnitsPerInch, body->height * kWizardContentListUnitsPerInch);
}

// `v` is compared as a bare address and never dereferenced, so a pointer matching no chip, or
// null, just clears the selection. Walking both lists leaves at most one chip marked.
void CWizardContentList::OnItemSelected(void *v)
{
    selectedItem = nullptr;
    for (CWCLContainer *list : qAsConst(lists)) {
        for (FieldChip *chip : qAsConst(list->content->items)) {
            if (!chip)
                continue;
            chip->selected = false;
            if (v && static_cast<void *>(chip) == v) {
                // A chip of another class makes the cast null, and then it is not marked either,
                // so `selected` and selectedItem agree.
                selectedItem = qobject_cast<CWCLItem *>(chip);
                chip->selected = selectedItem != nullptr;
            }
            chip->update();
        }
    }
}

void CWizardContentList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->paintBackground(&p, this, 0, false);
        style->setCaptionFont(&p);
    }
    // The captions are painted, not label widgets, so they do not follow their controls: "Rows" at
    // x 490 has to be moved together with rowsSpin.
    const auto caption = [&p](const QRect &r, Qt::Alignment align, const char *text) {
        p.drawText(r, align, tr_(text));
    };
    caption(QRect(20, 5, 160, 20), Qt::AlignCenter, "Field order");
    caption(QRect(205, 5, 160, 20), Qt::AlignCenter, "Available fields");
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    caption(QRect(400, 5, 150, 20), left, "Title");
    caption(QRect(400, 51, 150, 20), left, "Columns");
    // These mode checks mirror the setVisible() calls in buildControls(); a mismatch would leave a
    // caption without its control.
    if (mode == 1)
        caption(QRect(490, 51, 150, 20), left, "Rows");
    caption(QRect(400, 189, 150, 20), left, "Line Height");
    if (mode == 1) {
        caption(QRect(400, 235, 150, 20), left, "Layout");
        caption(QRect(400, 281, 150, 20), left, "Images");
    }
}

void CWizardContentList::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    // The offsets repeat those in setupWindow() and must change with them. The buttons are used
    // without a null check, so they have to exist before the first resize event arrives.
    okButton->move(width() / 2 - 90, height() - 30);
    cancelButton->move(width() / 2 + 10, height() - 30);
}
