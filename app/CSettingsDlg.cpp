/*
 * Fills the Preferences form from the settings and the open collection, and writes the choices
 * back when Ok is pressed. The constructor builds the controls, turns stored values into list
 * positions through the index functions, then calls applyStyle, which also sizes the window. OnOk
 * makes the reverse trip from position to value, so a list's entries and its choice table must
 * keep the same order. The delete confirmations live in the collection's properties and the rest
 * in the settings; either object may be null.
 */
#include "CSettingsDlg.h"

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "DialogHooks.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

// The lists are filled from these tables and OnOk reads them back by position. The bounds in
// autosaveIndex and the ranges in backupIndex are written out separately and have to follow a
// changed entry by hand.
const int CSettingsDlg::autosaveChoices[7] = {1, 3, 5, 15, 30, 60, 120};
const int CSettingsDlg::backupChoices[7] = {10, 7, 5, 3, 2, 1, 0};
// 0 Everyday, 1 Don't check, 2 Once a month, 3 Once a week: the codes the settings file keeps.
const int CSettingsDlg::updateChoices[4] = {1, 2, 3, 0};

namespace {

// The language the program's texts are written in; it needs no language file.
const QString kBuiltInLanguage = QStringLiteral("English");

constexpr int kSettingsDlgWidth = 333;
constexpr int kSettingsDlgHeight = 560;
constexpr int kLeft = 16;
constexpr int kWide = 300;
constexpr int kNarrow = 200;
constexpr int kRowHeight = 22;
// Rows are 46 pixels apart; a caption sits 20 pixels above its control. The rows below the
// "Hide database path" box are pulled up by 13 pixels to make room for it.
constexpr int kPitch = 46;
constexpr int kLowerRowsLift = 13;
// Row 1 puts its caption at y 16 and its control at 36; the control is 22 high and ends at 58,
// before the next caption at 62.
constexpr int controlY(int row) { return -10 + kPitch * row; }
constexpr int captionY(int row) { return -30 + kPitch * row; }

const int kAutosaveCount = int(sizeof CSettingsDlg::autosaveChoices / sizeof(int));
const int kBackupCount = int(sizeof CSettingsDlg::backupChoices / sizeof(int));
const int kUpdateCount = int(sizeof CSettingsDlg::updateChoices / sizeof(int));

// What Ok stores for a list entry that does not exist (the list has no selection).
constexpr int kFallbackAutosave = 5;
constexpr int kFallbackBackups = 3;

// The style code the two settings check boxes take; CAppStyle gives it its panel sheet.
constexpr int kSettingsCheckRole = 18;

struct Caption
{
    const char *text;
    int y;
};

const Caption kCaptions[] = {
    {"Auto Save Timeout", captionY(1)},
    {"Backup's count", captionY(2)},
    {"Backup folder", captionY(3)},
    {"Check for Updates", captionY(4)},
    {"Save Window Geometry", captionY(5)},
    {"Language", captionY(6)},
    {"Scale Text", captionY(8) - kLowerRowsLift},
    {"Copy files inside DB", captionY(9) - kLowerRowsLift},
};

int indexOf(const int *choices, int count, int value)
{
    for (int i = 0; i < count; ++i) {
        if (choices[i] == value)
            return i;
    }
    return -1;
}

} // namespace

int CSettingsDlg::autosaveIndex(int minutes)
{
    // Zero means off and must be caught before the bounds, where 0 < 3 would select the 1 minute
    // entry.
    if (minutes == 0)
        return kAutosaveCount; // "AutoSave OFF"
    // Each entry takes the values from itself up to the next entry's; below the first
    // (negatives included) the first.
    const int bounds[] = {3, 5, 10, 20, 45, 90};
    // The first bound above the value decides: 9 gives index 2 (5 min), 10 gives index 3 (15 min),
    // 44 gives index 4 (30 min). From 90 on no bound is left and the last entry, 120 min, is
    // taken.
    for (int i = 0; i < int(sizeof bounds / sizeof(int)); ++i) {
        if (minutes < bounds[i])
            return i;
    }
    return kAutosaveCount - 1;
}

int CSettingsDlg::backupIndex(int count)
{
    // 0 to 3 are in the table and match exactly. Other values are grouped: 4, 5 and negatives show
    // 5, 6 to 8 show 7, and 9 or more shows 10.
    if (count >= 0 && count <= 3)
        return indexOf(backupChoices, kBackupCount, count);
    if (count < 6)
        return indexOf(backupChoices, kBackupCount, 5);
    if (count < 9)
        return indexOf(backupChoices, kBackupCount, 7);
    return indexOf(backupChoices, kBackupCount, 10);
}

int CSettingsDlg::updateIndex(int code)
{
    // A code the table does not hold falls back to 3, "Once a week" at index 2, and Ok then stores
    // 3 unless another entry is picked.
    const int i = indexOf(updateChoices, kUpdateCount, code);
    return i >= 0 ? i : indexOf(updateChoices, kUpdateCount, 3);
}

CSettingsDlg::CSettingsDlg(CAppSettings *settings_, CDataFile *document_, QWidget *parent)
    : QWidget(parent)
    , settings(settings_)
    , document(document_)
{
    okButton = new QPushButton(tr_("Ok"), this);
    okButton->resize(80, 20);
    connect(okButton, &QPushButton::clicked, this, &CSettingsDlg::OnOk);
    cancelButton = new QPushButton(tr_("Cancel"), this);
    cancelButton->resize(80, 20);
    connect(cancelButton, &QPushButton::clicked, this, &CSettingsDlg::OnCancel);

    const QString prefix = QStringLiteral("CSettingsDlg");
    const auto combo = [this, &prefix] { return new AweasomeComboBox(false, prefix, settings, this); };

    autosaveCombo = combo();
    for (int minutes : autosaveChoices)
        autosaveCombo->addItem(QString::number(minutes) + QLatin1Char(' ') + tr_("min"));
    autosaveCombo->addItem(tr_("AutoSave OFF"));
    backupsCombo = combo();
    for (int count : backupChoices)
        backupsCombo->addItem(count ? QString::number(count) : tr_("Backup OFF"));
    backupFolderEdit = new QLineEdit(this);
    savePositionCheck = new AweasomeCheckBox(tr_("Save Position"), this);
    updateCombo = combo();
    // Same order as updateChoices, since only the position links a text to its code: "Everyday" is
    // last and stands for 0.
    updateCombo->addItems({tr_("Don't check"), tr_("Once a month"), tr_("Once a week"), tr_("Everyday")});
    languageCombo = combo();
    browseButton = new QPushButton(QStringLiteral("..."), this);
    browseButton->resize(40, 20);
    connect(browseButton, &QPushButton::clicked, this, &CSettingsDlg::OnBrowse);

    autosaveCombo->setGeometry(kLeft, controlY(1), kWide, kRowHeight);
    backupsCombo->setGeometry(kLeft, controlY(2), kWide, kRowHeight);
    backupFolderEdit->setGeometry(kLeft, controlY(3), 250, kRowHeight);
    browseButton->move(276, controlY(3));
    updateCombo->setGeometry(kLeft, controlY(4), kWide, kRowHeight);
    savePositionCheck->setGeometry(kLeft, controlY(5), kWide, kRowHeight);
    languageCombo->setGeometry(kLeft, controlY(6), kWide, kRowHeight);

    hidePathCheck = new AweasomeCheckBox(tr_("Hide database path"), this);
    // Row 7 has no caption above it, so the box moves up from 312 to 297, between the language
    // list ending at 288 and the "Scale Text" caption at 325.
    hidePathCheck->setGeometry(kLeft, controlY(7) - 15, kNarrow, kRowHeight);
    scaleCombo = combo();
    scaleCombo->setGeometry(kLeft, controlY(8) - kLowerRowsLift, kWide, kRowHeight);
    scaleCombo->addItem(tr_("Normal"), 1);
    scaleCombo->addItem(tr_("Large"), 1.5);
    scaleCombo->addItem(tr_("Big"), 2);
    copyFilesCombo = combo();
    copyFilesCombo->setGeometry(kLeft, controlY(9) - kLowerRowsLift, kWide, kRowHeight);
    // The position itself is the stored mode (0 "Ask customer", 1 "Copy", 2 "Shortcut"), so
    // reordering these texts would change what saved settings mean.
    copyFilesCombo->addItems({tr_("Ask customer"), tr_("Copy"), tr_("Shortcut")});

    if (settings) {
        const CAppSettings &s = *settings;
        autosaveCombo->setCurrentIndex(autosaveIndex(s.autosaveMinutes));
        backupsCombo->setCurrentIndex(backupIndex(s.backupsKept));
        backupFolderEdit->setText(s.backupFolder);
        // A path longer than the box reads from its start, not scrolled to its end.
        backupFolderEdit->setCursorPosition(0);
        savePositionCheck->setChecked(s.savePosition);
        updateCombo->setCurrentIndex(updateIndex(s.updateInterval));
        // The program's own texts are a language too, offered first when no language file
        // names it: without any language file the box would be empty.
        QStringList languages = s.languageNames;
        if (!languages.contains(kBuiltInLanguage))
            languages.prepend(kBuiltInLanguage);
        languageCombo->addItems(languages);
        const int language = languages.indexOf(s.language.isEmpty() ? kBuiltInLanguage : s.language);
        if (language >= 0)
            languageCombo->setCurrentIndex(language);
        hidePathCheck->setChecked(s.hideDatabasePath);
        for (int i = 0; i < scaleCombo->count(); ++i) {
            // Exact comparison works for these factors, since 1, 1.5 and 2 have exact binary
            // forms. A scale equal to none of them, such as 1.25, leaves the list's selection as
            // it was.
            if (scaleCombo->itemData(i).toDouble() == s.uiScale) {
                scaleCombo->setCurrentIndex(i);
                break;
            }
        }
        // A mode the list does not hold would leave no selection, and Ok would store garbage.
        copyFilesCombo->setCurrentIndex(s.imageCopyMode < copyFilesCombo->count() ? s.imageCopyMode : 0);
    }

    // Builds a confirmation box that is ticked unless the collection holds skipAskValue under the
    // key; with no collection it is ticked as well.
    const auto askCheck = [this](const char *text, const QString &key, int y) {
        auto *check = new AweasomeCheckBox(tr_(text), this);
        check->setGeometry(kLeft, y, kNarrow, kRowHeight);
        check->setChecked(!document || document->doc.props.value(key) != skipAskValue);
        return check;
    };
    askDeleteItemsCheck = askCheck("Ask before deleting items", askDeleteItemsKey, controlY(9) + 20);
    askDeleteImagesCheck = askCheck("Ask before deleting image", askDeleteImagesKey, controlY(10));

    // Has to run before the buttons are placed: it resizes the form to 333 by 560, and width() and
    // height() below read that size, giving Ok x 76 and Cancel x 176 at y 530.
    applyStyle();

    okButton->move(width() / 2 - 90, height() - 30);
    cancelButton->move(width() / 2 + 10, height() - 30);
}

void CSettingsDlg::applyStyle()
{
    const QList<AweasomeComboBox *> combos{autosaveCombo, backupsCombo,  updateCombo,
                                           languageCombo, scaleCombo, copyFilesCombo};
    // Missing settings or a missing style skip only the style sheets; the combos' own refresh, the
    // size, the title and the centring still happen.
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(okButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
        style->applyStyleSheet(browseButton, CAppStyle::plainButtonRole);
        for (AweasomeComboBox *c : combos)
            style->applyStyleSheet(c, CAppStyle::choiceListRole);
        style->applyStyleSheet(backupFolderEdit, CAppStyle::entryRole);
        style->applyStyleSheet(savePositionCheck, kSettingsCheckRole);
        style->applyStyleSheet(hidePathCheck, kSettingsCheckRole);
    }
    for (AweasomeComboBox *c : combos)
        c->updateStyleSheet();

    resize(kSettingsDlgWidth, kSettingsDlgHeight);
    if (QWidget *win = parentWidget()) {
        win->setWindowTitle(tr_("Preferences"));
        win->resize(kSettingsDlgWidth, kSettingsDlgHeight);
        win->setFixedSize(kSettingsDlgWidth, kSettingsDlgHeight);
        // In Qt, setWindowFlags hides a window that is already visible, so this belongs to
        // construction, before the dialog is shown.
        win->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
        // Centred over the main window (the wrapper's parent is the controller inside it).
        centreDialog(win, win->parentWidget(), kSettingsDlgWidth, kSettingsDlgHeight);
    }
}

void CSettingsDlg::OnOk()
{
    // Set before OnExit closes the window, so a caller that looks at isCancelled after the close
    // sees the result.
    cancelled = false;
    if (settings) {
        CAppSettings &s = *settings;
        const int autosave = autosaveCombo->currentIndex();
        // Position 7 is "AutoSave OFF" and stores 0, positions 0 to 6 read the table, and -1 (no
        // selection) stores the fallback of 5 minutes.
        s.autosaveMinutes = autosave == kAutosaveCount ? 0
            : autosave >= 0 && autosave < kAutosaveCount ? autosaveChoices[autosave]
                                                          : kFallbackAutosave;
        const int backups = backupsCombo->currentIndex();
        s.backupsKept = backups >= 0 && backups < kBackupCount ? backupChoices[backups] : kFallbackBackups;
        const int update = updateCombo->currentIndex();
        // With no selection the stored interval stays, unlike the two lists above, which take a
        // fallback.
        if (update >= 0 && update < kUpdateCount)
            s.updateInterval = updateChoices[update];
        s.savePosition = savePositionCheck->isChecked();
        s.hideDatabasePath = hidePathCheck->isChecked();
        s.backupFolder = backupFolderEdit->text();

        // Done before the comparison, so that an empty name with English still chosen does not
        // count as a change and brings up no restart message.
        if (s.language.isEmpty())
            s.language = kBuiltInLanguage;
        // Without a language list there is nothing chosen, and the language stays.
        if (languageCombo->count() > 0 && s.language != languageCombo->currentText()) {
            showInfoBox(tr_("Information"), tr_("Please RESTART to change Language"), settings, this);
            s.language = languageCombo->currentText();
        }

        const int scale = scaleCombo->currentIndex();
        s.uiScale = scale >= 0 ? scaleCombo->itemData(scale).toDouble() : CAppSettings::defaultUiScale;
        // As a quint8, -1 would become 255, so no selection is stored as 0, the first entry.
        s.imageCopyMode = quint8(qMax(0, copyFilesCombo->currentIndex()));
        // The old file stays when the new one cannot be written whole: the user hears of it
        // now, not at the next start.
        if (!s.saveSettings())
            showInfoBox(tr_("Error"), tr_("Can't save settings!") + QLatin1Char('\n') + s.saveFailure(), settings, this);
    }
    storeAskProperty(askDeleteItemsKey, askDeleteItemsCheck->isChecked());
    storeAskProperty(askDeleteImagesKey, askDeleteImagesCheck->isChecked());
    OnExit();
}

void CSettingsDlg::storeAskProperty(const QString &key, bool ask)
{
    if (!document)
        return;
    // Ticked becomes the empty text, unticked skipAskValue. A value equal to the stored one
    // returns below without touching the modified mark, and a missing key compares equal to the
    // empty text, so it is not added.
    const QString value = ask ? QString() : skipAskValue;
    // A missing key and the empty text both ask.
    if (document->doc.props.value(key) == value)
        return;
    document->doc.props.insert(key, value);
    document->modified = true;
}

void CSettingsDlg::OnCancel()
{
    cancelled = true;
    OnExit();
}

void CSettingsDlg::OnExit()
{
    if (QWidget *win = parentWidget())
        win->close();
}

void CSettingsDlg::OnBrowse()
{
    QString folder = ModalSeam::existingDirectory(this, tr_("Backup folder"), backupFolderEdit->text(),
                                                  QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty())
        return;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Together with the check below this leaves one slash at the end: "D:/Backup" gains one and
    // "D:/Backup//" loses one. Doubled slashes inside the path are not touched.
    while (folder.endsWith(QLatin1String("//")))
        folder.chop(1);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    backupFolderEdit->setText(folder);
    backupFolderEdit->setCursorPosition(0);
}

void CSettingsDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    // Without a style neither the background nor the captions are drawn.
    if (!style)
        return;
    style->paintBackground(&p, this, 1, false);
    style->setCaptionFont(&p);
    for (const Caption &c : kCaptions)
        p.drawText(QRect(kLeft, c.y, kWide, 20), Qt::AlignLeft | Qt::AlignVCenter, tr_(c.text));
}

void CSettingsDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
}
