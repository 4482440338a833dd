/*
 * Edits the width and colour stored for one area of a layout and template. The constructor reads
 * the stored text from the map once, splits it into its width and colour and loads the controls;
 * OnOk() puts the pieces together again and writes them back. In between, the colour member holds
 * the chosen colour and the swatch only displays it. The "Auto" boxes disable their controls
 * without discarding what was entered, and OnUpdateGuiState() must run after a change to either
 * box to keep the display in step.
 */
#include "CTemplatesSubSetting.h"

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeSpinBox.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CColorDialog.h"
#include "CDataFile.h"
#include "ModalSeam.h"
#include "PreviewLayouts.h"
#include "Translation.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kTemplatesSubSettingWidth = 300;
constexpr int kTemplatesSubSettingHeight = 160;
constexpr int kMaxWidth = 999999;
constexpr int kDefaultWidth = 100;
// The word that stands for "Auto" in the stored setting, for the width as well as the colour.
const char kDefault[] = "default";
// The units double as the unit list's item data and as the suffix of the stored width. The
// constructor strips them by length, 2 and 1 characters, so a changed unit needs a changed count
// there.
const char kPixels[] = "px";
const char kPercent[] = "%";
const char kBlack[] = "#000000";
// Popup settings of the kit's combo box for the unit list.
constexpr int kUnitRows = 7;

} // namespace

QString CTemplatesSubSetting::swatchSheet(const QColor &colour)
{
    return QStringLiteral("background:  ") + colour.name() + QStringLiteral("; border: 1px solid #000000;");
}

// Hue -1, which Qt gives for greys, is accepted by fromHsv(), so black turns into the mid grey
// #787878. Pure red has saturation 255, which becomes 51, and the result is #786060.
QColor CTemplatesSubSetting::paleColour(const QColor &colour)
{
    return QColor::fromHsv(colour.hsvHue(), colour.hsvSaturation() / 5, 120, 255);
}

CTemplatesSubSetting::CTemplatesSubSetting(CDataFile *document_, QMap<QString, QString> *settingsMap_,
                                           QString areaName_, QString layoutName_, QString templateFile_,
                                           QWidget *parent)
    : QDialog(parent)
    , areaName(areaName_)
    , layoutName(layoutName_)
    , templateFile(templateFile_)
    , document(document_)
    , settingsMap(settingsMap_)
{
    CAppSettings *settings = document ? document->settings : nullptr;
    setFixedSize(kTemplatesSubSettingWidth, kTemplatesSubSettingHeight);
    setWindowTitle(tr_("Settings"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    // A change of modality has no effect on a visible window, so it is set before the dialog is
    // shown.
    setWindowModality(Qt::WindowModal);

    widthLabel = new QLabel(tr_("Width"), this);
    widthLabel->setGeometry(10, 10, 160, 25);
    widthLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    widthLabel->setStyleSheet(QStringLiteral("font-size: 12px;"));

    widthBox = new AweasomeSpinBox(QStringLiteral("CTemplatesSubSetting"), settings, this);
    widthBox->setGeometry(10, 35, 100, 25);
    // A stock QSpinBox ends at 99 and clamps what it is given, so the limit is raised before the
    // stored width is loaded; even the default of 100 would not fit otherwise.
    widthBox->setMaximum(kMaxWidth);

    unitBox = new AweasomeComboBox(false, QStringLiteral("CTemplatesSubSetting"), settings, this);
    unitBox->setGeometry(120, 35, 60, 25);
    // The order matters: the loading code below selects pixels as index 0 and percent as index 1.
    // The caption is translated, the data never is, as it goes into the document.
    unitBox->addItem(tr_("Pix"), QString::fromLatin1(kPixels));
    unitBox->addItem(QString::fromLatin1(kPercent), QString::fromLatin1(kPercent));
    unitBox->setAuxFlag(true);
    unitBox->setAuxValue(kUnitRows);

    widthAuto = new AweasomeCheckBox(tr_("Auto"), this);
    widthAuto->setGeometry(190, 35, 250, 25);

    colourButton = new QPushButton(tr_("Color"), this);
    colourButton->setGeometry(10, 70, 100, 25);
    colourSwatch = new QLabel(this);
    colourSwatch->setGeometry(120, 70, 60, 25);
    colourAuto = new AweasomeCheckBox(tr_("Auto"), this);
    colourAuto->setGeometry(190, 70, 250, 25);

    doneButton = new QPushButton(tr_("Done"), this);
    // With a width of 300, "Done" spans 60 to 140 and "Cancel" 160 to 240, leaving 10 pixels on
    // either side of the centre.
    doneButton->setGeometry(kTemplatesSubSettingWidth / 2 - 90, kTemplatesSubSettingHeight - 30, 80, 20);
    cancelButton = new QPushButton(tr_("Cancel"), this);
    cancelButton->setGeometry(kTemplatesSubSettingWidth / 2 + 10, kTemplatesSubSettingHeight - 30, 80, 20);
    for (QPushButton *b : {doneButton, cancelButton})
        b->setProperty("theUpperCase", true);

    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(unitBox, CAppStyle::choiceListRole);
        style->applyStyleSheet(colourButton, CAppStyle::plainButtonRole);
        style->applyStyleSheet(doneButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
    }
    unitBox->updateStyleSheet();

    connect(doneButton, &QPushButton::clicked, this, &CTemplatesSubSetting::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CTemplatesSubSetting::OnCancel);
    connect(colourButton, &QPushButton::clicked, this, &CTemplatesSubSetting::OnColorDialog);
    // The kit's own clicked: a mouse press on the box emits that one, never the base's.
    connect(colourAuto, &AweasomeCheckBox::clicked, this, &CTemplatesSubSetting::OnUpdateGuiState);
    connect(widthAuto, &AweasomeCheckBox::clicked, this, &CTemplatesSubSetting::OnUpdateGuiState);

    if (settingsMap)
        storedValue = itemPreviewSettingString(*settingsMap, layoutName, templateFile, areaName);

    // The setting is asked twice: with true for the width to show in the box, and with false
    // further down for whether "Auto" is ticked.
    const QString width = itemPreviewSettingFirst(storedValue, true);
    int number = kDefaultWidth;
    if (width != QLatin1String(kDefault)) {
        // "150px" selects index 0 and loses two characters to give 150; "50%" selects index 1 and
        // loses one to give 50.
        const bool pixels = width.endsWith(QLatin1String(kPixels));
        unitBox->setCurrentIndex(pixels ? 0 : 1);
        bool ok = false;
        number = width.left(width.size() - (pixels ? 2 : 1)).toInt(&ok);
        // A width that does not read as a number opens as the default rather than as 0.
        if (!ok)
            number = kDefaultWidth;
    }
    widthBox->setValue(number);
    widthAuto->setChecked(itemPreviewSettingFirst(storedValue, false) == QLatin1String(kDefault));

    colour = itemPreviewSettingSecond(storedValue, true);
    // The text ends up in a style sheet and back in the document: only a real colour name is kept.
    if (colour == QLatin1String(kDefault) || !QColor::isValidColor(colour))
        colour = QString::fromLatin1(kBlack);
    colourSwatch->setStyleSheet(swatchSheet(QColor(colour)));
    colourAuto->setChecked(itemPreviewSettingSecond(storedValue, false) == QLatin1String(kDefault));

    // Qt's setChecked() emits no clicked(), so the connections above cannot be relied on to bring
    // the controls in step with the loaded values.
    OnUpdateGuiState();
}

void CTemplatesSubSetting::OnOk()
{
    // The same form the constructor takes apart, such as "150px". It is passed on even while
    // "Auto" is ticked, next to the flag that says so.
    const QString width = QString::number(widthBox->value()) + unitBox->currentData().toString();
    if (settingsMap)
        storeItemPreviewSetting(*settingsMap, layoutName, templateFile, areaName, widthAuto->isChecked(),
                                colourAuto->isChecked(), colour, width);
    accept();
}

void CTemplatesSubSetting::OnCancel()
{
    reject();
}

void CTemplatesSubSetting::OnColorDialog()
{
    // The dialog has no parent to delete it, so it is deleted by hand below, after its result has
    // been read.
    auto *dlg = new CColorDialog(document ? document->settings : nullptr, true, nullptr);
    dlg->slotSetColor(QColor(colour));
    dlg->slotUpdate();
    ModalSeam::exec(dlg, QStringLiteral("color"), dlg->windowTitle());
    // A mode of -1 leaves the colour as it was. The full colour can go straight to the swatch,
    // since the button that leads here is disabled while "Auto" is ticked.
    if (dlg->ground.mode != -1) {
        colour = dlg->ground.color.name();
        colourSwatch->setStyleSheet(swatchSheet(QColor(colour)));
    }
    delete dlg;
}

void CTemplatesSubSetting::OnUpdateGuiState()
{
    const bool autoColour = colourAuto->isChecked();
    colourSwatch->setEnabled(!autoColour);
    colourButton->setEnabled(!autoColour);
    // Only the display turns pale; the colour member is untouched, so unticking "Auto" brings the
    // chosen colour back.
    colourSwatch->setStyleSheet(swatchSheet(autoColour ? paleColour(QColor(colour)) : QColor(colour)));
    const bool autoWidth = widthAuto->isChecked();
    widthBox->setEnabled(!autoWidth);
    unitBox->setEnabled(!autoWidth);
}

void CTemplatesSubSetting::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
}
