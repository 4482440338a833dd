/*
 * Sets up the form on which a quick card is put together and keeps its chip selection, captions
 * and button positions. The constructor creates the lists, size boxes, background combo and
 * preview label, fills them from the document's header and defaultCardSettings(), and connects the
 * signals last, so that filling starts no preview. From then on a changed size or background, or a
 * signalPress from a list, leads to slotLoadPreview(). Chips refer to fields by their position in
 * docHeader, and the lists are reached by ListIndex, so buildLists() has to run before anything
 * that reads them.
 */
#include "CThumbnailSetting.h"

#include "AweasomeComboBox.h"
#include "AweasomeSpinBox.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CTSContainer.h"
#include "CTSContainerWidget.h"
#include "CTSItem.h"
#include "DialogHooks.h"
#include "PlatformFolders.h"
#include "ScrollBarStyle.h"
#include "Translation.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>

namespace {

constexpr int kThumbnailSettingWidth = 765;
constexpr int kThumbnailSettingHeight = 560;

// Style roles.
constexpr int kThumbnailSettingBodyRole = 0;
constexpr int kThumbnailSettingComboRole = 14;
constexpr int kOkRole = 23;
constexpr int kCancelRole = 24;
constexpr int kThumbnailSettingListRole = 29;

const QString kListName = QStringLiteral("CThumbnailSetting");
const QString kThumbnailSettingComboPrefix = QStringLiteral("CThumbnailSetting");
const QString kListFrameSheet = QStringLiteral(
    "QWidget, QLabel { background: transparent; border: 1px solid #AAAAAA; border-radius: 2px;}   ");
const QString kPreviewSheet = QStringLiteral("QLabel { background-color : white;}");

// "Field Bottom", "Field Right", "Available fields".
const QRect kListRects[3] = {QRect(15, 25, 180, 190), QRect(205, 25, 180, 190), QRect(395, 25, 180, 190)};

// The field types a card shows as text; Image List and Icon have places of their own.
bool offeredOnCards(int type)
{
    // Works as an allow list: a field type missing here falls to the default and is not offered,
    // so a new type stays off the cards until it is added.
    switch (type) {
    case CDataFile::FT_NUMBER:
    case CDataFile::FT_INTEGER:
    case CDataFile::FT_DATE:
    case CDataFile::FT_STRING:
    case CDataFile::FT_TEXT:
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

CThumbnailSetting::CThumbnailSetting(CDataFile *doc, CAppSettings *settings, QWidget *parent)
    : QWidget(parent), doc(doc), settings(settings)
{
    okButton = new QPushButton(translateText(QStringLiteral("Ok")), this);
    cancelButton = new QPushButton(translateText(QStringLiteral("Cancel")), this);
    for (QPushButton *button : {okButton, cancelButton}) {
        button->resize(80, 20);
        button->setProperty("theUpperCase", true);
        // A focused button would take Enter as a click; the dialog ends only by a real click.
        button->setAutoDefault(false);
    }

    // Has to come before fillLists() and the connections, which both read `lists` by position.
    buildLists();

    cardSizeSpin = new AweasomeSpinBox(kThumbnailSettingComboPrefix, settings, this);
    cardSizeSpin->setGeometry(585, 24, 170, 25);
    // Set before fillLists() puts the values in, because a plain QSpinBox runs from 0 to 99 and
    // would cut a larger card size down to 99.
    cardSizeSpin->setRange(20, 400);
    iconSizeSpin = new AweasomeSpinBox(kThumbnailSettingComboPrefix, settings, this);
    iconSizeSpin->setGeometry(585, 70, 170, 25);
    iconSizeSpin->setRange(20, 200);

    backgroundCombo = new AweasomeComboBox(false, kThumbnailSettingComboPrefix, settings, this);
    backgroundCombo->setGeometry(585, 116, 170, 25);
    // Always row 0, ahead of the files, so row n of the combo stands for entry n - 1 of
    // `backgrounds`.
    backgroundCombo->addItem(translateText(QStringLiteral("None")));
    loadBackgrounds();

    previewLabel = new QLabel(this);
    previewLabel->setGeometry(15, 245, 555, 266);
    previewLabel->setAlignment(Qt::AlignCenter);
    previewLabel->setStyleSheet(kPreviewSheet);

    // Needs the lists and both spin boxes to exist, and runs ahead of the connections so that its
    // setValue() calls do not each start a preview.
    fillLists();
    setupWindow();

    connect(okButton, &QPushButton::clicked, this, &CThumbnailSetting::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        // The body is a child widget, so closing it alone would only hide it and leave an empty
        // dialog open.
        if (QWidget *wrapper = parentWidget())
            wrapper->close();
        else
            close();
    });
    connect(backgroundCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CThumbnailSetting::slotLoadPreview);
    for (AweasomeSpinBox *spin : {cardSizeSpin, iconSizeSpin})
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &CThumbnailSetting::slotLoadPreview);
    // The source list is connected as well, whereas the selection below follows only the two
    // target lists.
    for (CTSContainer *list : qAsConst(lists))
        connect(list, &CTSContainer::signalPress, this, &CThumbnailSetting::slotLoadPreview);
    for (CTSContainer *list : {lists.at(BottomList), lists.at(RightList)})
        connect(list->content, &FieldChipList::itemSel, this, &CThumbnailSetting::OnItemSelected);

    // Nothing was connected while the widgets were being filled, so the first preview has to be
    // asked for here.
    slotLoadPreview();
}

// Appends one frame and one list per round, so position i means the same place in kListRects,
// `listFrames`, `lists` and ListIndex.
void CThumbnailSetting::buildLists()
{
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    for (int i = 0; i < 3; ++i) {
        // The frame first, so that the list lies above it.
        auto *frame = new QLabel(this);
        frame->setGeometry(kListRects[i]);
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        frame->setAlignment(Qt::AlignCenter);
        frame->setStyleSheet(kListFrameSheet);
        listFrames << frame;

        // The last argument is false only for "Available fields", which therefore serves as a
        // source, while the bottom and right lists accept drops.
        auto *list = new CTSContainer(settings, kListName, this, i != AvailableList);
        if (style)
            style->applyStyleSheet(list, kThumbnailSettingListRole);
        // One pixel in on each side keeps the frame's border visible: the first list covers 178 x
        // 188 pixels at (16, 26) inside a frame of 180 x 190 at (15, 25).
        list->setGeometry(kListRects[i].adjusted(1, 1, -1, -1));
        applyScrollBarStyle(list->verticalScrollBar(), settings, QString());
        lists << list;
    }
}

// Leaves the chip without a position, so the caller has to run layoutItems() once its chips are
// added. The list's content widget is the parent and deletes the chip with itself. An index
// outside the header, or a missing document, only leaves the caption unset.
CTSItem *CThumbnailSetting::addChip(CTSContainer *list, int fieldIndex, int fieldType, bool isTemplate)
{
    auto *chip = new CTSItem(settings, list->content);
    if (doc && fieldIndex >= 0 && fieldIndex < doc->doc.docHeader.size())
        chip->caption = doc->doc.docHeader.at(fieldIndex).caption;
    chip->fieldIndex = fieldIndex;
    chip->carriedA = 0;
    chip->carriedB = 1;
    chip->fieldType = fieldType;
    chip->isTemplate = isTemplate;
    chip->resize(FieldChip::chipWidth, FieldChip::chipHeight);
    // Qt keeps a child hidden when it is added to a parent already on screen, unless it is shown
    // explicitly.
    chip->show();
    list->content->items.append(chip);
    return chip;
}

void CThumbnailSetting::fillLists()
{
    if (doc) {
        const QList<CDataFile::sheaderdata> &header = doc->doc.docHeader;
        for (int i = 0; i < header.size(); ++i) {
            // The chip carries the header position, not its row in the list: with a text, an Image
            // List and a number field, the two chips carry 0 and 2.
            if (offeredOnCards(header.at(i).type))
                addChip(lists.at(AvailableList), i, header.at(i).type, true);
        }
    }
    cardSettings = defaultCardSettings(doc);
    // A field the document does not have (the defaults name field 0 of any document) gets no chip.
    const int fieldCount = doc ? doc->doc.docHeader.size() : 0;
    // Chips in the target lists follow the order of the settings and get type 0 and isTemplate
    // false, unlike the source chips above, which carry their header type.
    for (int field : qAsConst(cardSettings.bottomFields))
        if (field < fieldCount)
            addChip(lists.at(BottomList), field, 0, false);
    for (int field : qAsConst(cardSettings.rightFields))
        if (field < fieldCount)
            addChip(lists.at(RightList), field, 0, false);
    for (CTSContainer *list : qAsConst(lists))
        list->content->layoutItems();
    // The spin boxes clamp to their ranges, so a card size of 500 would show as 400 while
    // `cardSettings` still holds 500.
    cardSizeSpin->setValue(cardSettings.cardSize);
    iconSizeSpin->setValue(cardSettings.iconSize);
}

// Ends in a slash so that a file name can be appended directly. Without settings the program data
// folder takes the place of the configured one.
QString CThumbnailSetting::cardsFolder() const
{
    const QString data = settings ? settings->dataFolder : PlatformFolders::programDataFolder();
    return QDir(data).filePath(QStringLiteral("cards")) + QLatin1Char('/');
}

// A folder that is missing or has no pictures gives an empty list, which leaves "None" as the only
// choice.
void CThumbnailSetting::loadBackgrounds()
{
    backgrounds = QDir(cardsFolder())
                      .entryList({QStringLiteral("*.png")}, QDir::Files | QDir::Readable,
                                 QDir::Name | QDir::IgnoreCase);
    // Cuts the four characters of the extension for display only: "sky.png" is shown as "sky",
    // while `backgrounds` keeps the full name for opening the file.
    for (const QString &name : qAsConst(backgrounds))
        backgroundCombo->addItem(name.left(name.size() - 4));
}

void CThumbnailSetting::setupWindow()
{
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, kThumbnailSettingBodyRole);
        style->applyStyleSheet(okButton, kOkRole);
        style->applyStyleSheet(cancelButton, kCancelRole);
        style->applyStyleSheet(backgroundCombo, kThumbnailSettingComboRole);
    }
    backgroundCombo->updateStyleSheet();

    resize(kThumbnailSettingWidth, kThumbnailSettingHeight);
    // A hidden body gets no resize event until it is shown.
    okButton->move(kThumbnailSettingWidth / 2 - 90, kThumbnailSettingHeight - 30);
    cancelButton->move(kThumbnailSettingWidth / 2 + 10, kThumbnailSettingHeight - 30);
    if (QWidget *wrapper = parentWidget()) {
        wrapper->setWindowTitle(translateText(QStringLiteral("Quick cards creator")));
        wrapper->resize(kThumbnailSettingWidth, kThumbnailSettingHeight);
        wrapper->setFixedSize(kThumbnailSettingWidth, kThumbnailSettingHeight);
        // Changing the flags hides a window that is already visible, so this belongs in
        // construction, before the dialog is shown. CustomizeWindowHint drops the default
        // title-bar buttons and leaves those named here.
        wrapper->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                | Qt::CustomizeWindowHint);
    }
}

// Uses `v` only as an address to compare and never dereferences it, so null or an unknown pointer
// simply clears the selection. The sender has to pass the address of the FieldChip itself. All
// three lists are walked, so a mark left in another list goes too.
void CThumbnailSetting::OnItemSelected(void *v)
{
    selectedItem = nullptr;
    for (CTSContainer *list : qAsConst(lists)) {
        for (FieldChip *chip : qAsConst(list->content->items)) {
            if (!chip)
                continue;
            chip->selected = false;
            if (static_cast<void *>(chip) == v) {
                // A chip of another class gives null here and is not marked either, which keeps
                // `selectedItem` and the chips' flags in agreement.
                selectedItem = qobject_cast<CTSItem *>(chip);
                chip->selected = selectedItem != nullptr;
            }
            chip->update();
        }
    }
}

void CThumbnailSetting::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    if (style) {
        style->paintBackground(&p, this, 0, false);
        style->setCaptionFont(&p);
    }
    const auto caption = [&p](const QRect &r, Qt::Alignment align, const char *text) {
        p.drawText(r, align, translateText(QString::fromLatin1(text)));
    };
    // The captions are painted, not labels, so these rectangles have to be moved by hand together
    // with kListRects and the geometries set in the constructor.
    caption(QRect(20, 5, 160, 20), Qt::AlignCenter, "Field Bottom");
    caption(QRect(205, 5, 160, 20), Qt::AlignCenter, "Field Right");
    caption(QRect(395, 5, 160, 20), Qt::AlignCenter, "Available fields");
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    caption(QRect(585, 5, 150, 20), left, "Card Size");
    caption(QRect(585, 51, 150, 20), left, "Icon Size");
    caption(QRect(585, 97, 150, 20), left, "Background");
    caption(QRect(20, 225, 150, 20), left, "Preview");
}

void CThumbnailSetting::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    // Repeats the placement in setupWindow(), so change both together. At a width of 765 the
    // middle is 382: Ok, 80 wide, starts at 292 and Cancel at 392, leaving a gap of 20.
    okButton->move(width() / 2 - 90, height() - 30);
    cancelButton->move(width() / 2 + 10, height() - 30);
}
