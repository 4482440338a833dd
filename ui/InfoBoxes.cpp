/*
 * Builds the program's modal boxes and turns each answer into an int code. A builder gets a fresh
 * CInfoDlgWin from makeBox, arranges the label and buttons of its body, and then calls runModal,
 * which returns the code. Check boxes and typed text are read after that call but before the
 * builder returns, because the unique_ptr then deletes the box and its child widgets with it.
 * askQuestionRemembered puts a document's stored answer in front of askQuestion, and showInfoBox
 * also serves the data layer through ModalSeam.
 */
#include "InfoBoxes.h"

#include "BoxWidgets.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CInfoDlg.h"
#include "CInfoDlgWin.h"
#include "ModalSeam.h"
#include "RegularFile.h"
#include "ScreenHelpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <memory>

// Documents hold these texts as property keys and value, so changing one would leave answers
// already stored unrecognised and the question would be asked again.
const QString askDeleteItemsKey = QStringLiteral("askDeleteItemDB");
const QString askDeleteImagesKey = QStringLiteral("askDeleteImage");
const QString skipAskValue = QStringLiteral("skip_ask");

namespace {
// Box widths before scaling.
constexpr int narrowBox = 400;
constexpr int wideBox = 500;
// The own buttons of the copy-or-shortcut and update boxes.
constexpr int rowButtonWidth = 115;
// Width the rich message's and the choice's buttons gain, and how far the first moves left.
constexpr int wideCaptionExtra = 30;
constexpr int wideCaptionShift = 40;
// The print-scope box's result when it is closed without a choice.
constexpr int noScopeChosen = -2;
// Added to the copy-or-shortcut answer when "Do not ask me again" was ticked.
constexpr int rememberedOffset = 100;

using Box = std::unique_ptr<CInfoDlgWin>;

Box makeBox(CAppSettings *settings, QWidget *parent, int width)
{
    // The third argument is the scale, and 0 is what the input boxes call takeSettingsScale, so
    // the helpers below read the scale in use from the body.
    return Box(new CInfoDlgWin(settings, parent, 0, width));
}

void setPlainMessage(CInfoDlg *b, const QString &text)
{
    b->label->setTextFormat(Qt::PlainText);
    b->label->setText(text);
}

// x of the first of three row buttons centred in the box; the check box shares it.
int rowStart(const CInfoDlg *b)
{
    const double s = b->scale;
    // If scale 1 keeps the sizes as they are, a 500 wide box gives (500 - 345 - 30) / 2 = 62 and
    // the 400 wide question box gives 12; integer division drops the half.
    return (boxPixels(b->boxWidth, s) - 3 * boxPixels(rowButtonWidth, s) - 30) / 2;
}

QCheckBox *addDoNotAsk(CInfoDlg *b)
{
    QCheckBox *box = createDoNotAskCheckBox(b, b->scale);
    // A hidden widget keeps its geometry, so the Ok button still gives the height in a box that
    // hides it.
    box->move(rowStart(b), b->okButton->y() - boxPixels(30, b->scale));
    return box;
}

QPushButton *addRowButton(CInfoDlg *b, const char *english, int role, const char *slot)
{
    // The slot is a SLOT() string matched at run time: renaming a slot of CInfoDlg still compiles
    // here and leaves the button without effect. The caller places the button.
    QPushButton *button = createBoxButton(boxText(english), boxPixels(rowButtonWidth, b->scale),
                                          boxPixels(20, b->scale), role, b->settings, b, b, slot);
    button->show();
    return button;
}

// The first button widened and moved left, the second widened in place, so longer captions fit.
void widenCaptions(CInfoDlg *b, const QString &first, const QString &second)
{
    QPushButton *ok = b->okButton;
    // A button spanning 100 to 180 comes to span 60 to 170. The second one grows only to the
    // right, so the gap between them widens by 10. Both amounts are added without the box's scale.
    ok->setGeometry(ok->x() - wideCaptionShift, ok->y(), ok->width() + wideCaptionExtra, ok->height());
    ok->setText(first);
    QPushButton *cancel = b->cancelButton;
    cancel->resize(cancel->width() + wideCaptionExtra, cancel->height());
    cancel->setText(second);
}
} // namespace

// The parameters must match ModalSeam's InfoBoxBuilder type, because the static initialiser below
// registers this function and ModalSeam::infoBox then calls it instead of showing its own
// QMessageBox.
int showInfoBox(const QString &title, const QString &text, CAppSettings *settings, QWidget *parent)
{
    Box win = makeBox(settings, parent, narrowBox);
    win->setEscapeCloses(true);
    CInfoDlg *b = win->body;
    win->setWindowTitle(title);
    setPlainMessage(b, text);
    // A long list (what a restore kept, what a backup left out) is read whole in a box that grows.
    b->showAsLongText();
    b->cancelButton->hide();
    b->okButton->move(b->okButton->x() + boxPixels(50, b->scale), b->okButton->y());
    return win->runModal(QStringLiteral("info"));
}

namespace {
// The data layer, which lies below the boxes, shows its messages through the seam; with this
// library linked in they appear as the program's own box.
[[maybe_unused]] const bool infoBoxRegistered = (ModalSeam::setInfoBoxBuilder(&showInfoBox), true);
} // namespace

int askQuestion(const QString &title, const QString &text, CAppSettings *settings, QWidget *parent,
                bool *doNotAskAgain, bool centre)
{
    Box win = makeBox(settings, parent, narrowBox);
    CInfoDlg *b = win->body;
    QCheckBox *check = addDoNotAsk(b);
    win->setWindowTitle(title);
    setPlainMessage(b, text);
    b->okButton->setText(boxText("Yes"));
    b->cancelButton->setText(boxText("No"));

    // Centred on the parent's window, as every box is placed: the middle of the caller's own
    // pane (the start page, the main window's content) stood off the window's centre.
    if (centre && parent)
        centreDialog(win.get(), parent, win->width(), win->height());
    if (!doNotAskAgain)
        check->hide();

    // The buttons set their own codes; a box closed any other way keeps this one.
    b->result = questionDismissed;
    const int result = win->runModal(QStringLiteral("question"));
    if (doNotAskAgain)
        *doNotAskAgain = check->isChecked();
    // A parent already visible is left as it is, but a hidden one appears here whatever the answer
    // was.
    if (parent)
        parent->show();
    return result;
}

int askBackupFolder(const QString &title, CAppSettings *settings, QWidget *parent)
{
    Box win = makeBox(settings, parent, narrowBox);
    CInfoDlg *b = win->body;
    const double s = b->scale;
    win->setWindowTitle(title);
    setPlainMessage(b, boxText("Backup folder"));
    b->label->setGeometry(b->label->x(), boxPixels(30, s), boxPixels(380, s), boxPixels(40, s));

    auto *line = new QLineEdit(b);
    line->setObjectName(QStringLiteral("pathEdit"));
    line->setGeometry(boxPixels(10, s), boxPixels(70, s), boxPixels(290, s), boxPixels(22, s));
    if (settings)
        line->setText(settings->backupFolder);
    applyScaledEntryStyle(line, settings, s);

    QPushButton *browse = createBoxButton(QStringLiteral("..."), b->okButton->width(), b->okButton->height(),
                                          CAppStyle::plainButtonRole, settings, b, b, SLOT(OnBrowseBackUp()));
    browse->setObjectName(QStringLiteral("browseButton"));
    browse->move(boxPixels(310, s), boxPixels(70, s));
    // The browse slot belongs to the body and cannot see this function's local variable, so the
    // body is given the line before the box runs.
    b->pathEdit = line;

    b->okButton->setText(boxText("Yes"));
    b->cancelButton->setText(boxText("No"));
    const int result = win->runModal(QStringLiteral("backupFolder"));
    // Without settings a Yes still returns 0, but the typed folder is stored nowhere.
    if (result == 0 && settings)
        settings->backupFolder = line->text();
    return result;
}

int askPrintItemsScope(CAppSettings *settings, QWidget *parent)
{
    Box win = makeBox(settings, parent, narrowBox);
    CInfoDlg *b = win->body;
    win->setWindowTitle(boxText("Question"));
    setPlainMessage(b, boxText("Print Items:"));
    b->okButton->setText(boxText("Selected"));
    b->cancelButton->setText(boxText("Visible"));
    // Visible already answers -1, so a close needs a code of its own, set before the box runs and
    // overwritten by either button.
    b->result = noScopeChosen;
    return win->runModal(QStringLiteral("printScope"));
}

int askCopyOrShortcut(const QString &title, const QString &text, CAppSettings *settings, QWidget *parent)
{
    Box win = makeBox(settings, parent, wideBox);
    CInfoDlg *b = win->body;
    win->setWindowTitle(title);
    setPlainMessage(b, text);
    b->okButton->hide();
    b->cancelButton->hide();
    QCheckBox *check = addDoNotAsk(b);

    QPushButton *shortcut = addRowButton(b, "Shortcut", CAppStyle::acceptButtonRole, SLOT(OnOk()));
    QPushButton *copy = addRowButton(b, "Copy", CAppStyle::acceptButtonRole, SLOT(OnMidle()));
    QPushButton *close = addRowButton(b, "Close", CAppStyle::rejectButtonRole, SLOT(OnCancel()));
    const int x0 = rowStart(b);
    const int y = b->okButton->y();
    const int w = shortcut->width();
    shortcut->move(x0, y);
    copy->move(x0 + w + 10, y);
    close->move(x0 + 2 * w + 20, y);

    int result = win->runModal(QStringLiteral("copyOrShortcut"));
    // A ticked Shortcut returns 100 and a ticked Copy 101; Close stays -1 even when ticked, so it
    // cannot be remembered.
    if (result >= 0 && check->isChecked())
        result += rememberedOffset;
    return result;
}

int showUpdateAvailable(const QString &title, const QString &text, CAppSettings *settings, QWidget *parent)
{
    Box win = makeBox(settings, parent, wideBox);
    CInfoDlg *b = win->body;
    win->setWindowTitle(title);
    b->label->setText(text);
    b->okButton->hide();
    b->cancelButton->hide();

    const QList<QPushButton *> row = {
        addRowButton(b, "Update Now", CAppStyle::acceptButtonRole, SLOT(OnDownload())),
        addRowButton(b, "Manual Download", CAppStyle::acceptButtonRole, SLOT(OnOk())),
        addRowButton(b, "What's New?", CAppStyle::acceptButtonRole, SLOT(OnWhatNes())),
        addRowButton(b, "Close", CAppStyle::rejectButtonRole, SLOT(OnCancel())),
    };
    const int w = row.first()->width();
    // The 4 and the 15 (three gaps of 5) belong to a row of four and must change with the list.
    // With unscaled sizes (500 - 460 - 15) / 2 = 12, so the buttons start at 12, 132, 252 and 372.
    // A fifth would need 595 pixels, more than the box has.
    const int x0 = (boxPixels(b->boxWidth, b->scale) - 4 * w - 15) / 2;
    for (int i = 0; i < row.size(); ++i)
        row[i]->move(x0 + i * (w + 5), b->okButton->y());

    return win->runModal(QStringLiteral("updateAvailable"));
}

int showRichMessage(const QString &title, const QString &text, const QString &firstCaption, CAppSettings *settings,
                    const QString &picturePath, QWidget *parent, const QString &secondCaption)
{
    Box win = makeBox(settings, parent, narrowBox);
    win->setEscapeCloses(true);
    CInfoDlg *b = win->body;
    const double s = b->scale;
    win->setWindowTitle(title);
    b->label->setText(text);
    widenCaptions(b, firstCaption, secondCaption.isEmpty() ? boxText("Ok") : secondCaption);

    if (!picturePath.isEmpty()) {
        auto *picture = new QLabel(b);
        picture->setObjectName(QStringLiteral("pictureLabel"));
        // A null image only leaves the picture label blank; the text below moves down all the
        // same.
        picture->setPixmap(QPixmap::fromImage(readRegularImage(picturePath)));
        picture->setAlignment(Qt::AlignCenter);
        picture->setGeometry(boxPixels(10, s), boxPixels(25, s), boxPixels(380, s), boxPixels(102, s));
        picture->setStyleSheet(QStringLiteral("QWidget, QLabel { background:transparent; border: none; }"));
        b->label->setGeometry(b->label->x(), boxPixels(125, s), boxPixels(380, s), boxPixels(60, s));
    }
    return win->runModal(QStringLiteral("richMessage"));
}

int askChoice(const QString &title, const QString &text, const QString &firstCaption, CAppSettings *settings,
              QWidget *parent, const QString &secondCaption)
{
    Box win = makeBox(settings, parent, narrowBox);
    CInfoDlg *b = win->body;
    win->setWindowTitle(title);
    setPlainMessage(b, text);
    // No starting result is set here as askQuestion does, so a close cannot be told from the
    // second button and callers must be able to treat the two alike.
    widenCaptions(b, firstCaption, secondCaption.isEmpty() ? boxText("Cancel") : secondCaption);
    return win->runModal(QStringLiteral("choice"));
}

int askQuestionRemembered(CDataFile *document, const QString &key, const QString &title, const QString &text,
                          CAppSettings *settings, QWidget *parent)
{
    if (document && document->doc.props.value(key) == skipAskValue)
        return 0;
    bool doNotAskAgain = false;
    const int result = askQuestion(title, text, settings, parent, &doNotAskAgain, false);
    // A ticked No or a dismissal is not stored, since the skip value stands for Yes alone.
    if (result == 0 && document) {
        const QString value = doNotAskAgain ? skipAskValue : QString();
        // A missing key and an empty text compare equal, so a first Yes without the tick inserts
        // the key but does not mark the document modified.
        if (document->doc.props.value(key) != value)
            document->modified = true;
        document->doc.props.insert(key, value);
    }
    return result;
}
