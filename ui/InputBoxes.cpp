#include "InputBoxes.h"

#include "BoxWidgets.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CInfoDlg.h"
#include "CInfoDlgWin.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace {
constexpr int boxWidth = 400;
// The search and series boxes are laid out in plain pixels.
constexpr double unscaled = 1.0;
constexpr int takeSettingsScale = 0;
// askNewName's answer for a confirmed empty name.
constexpr int emptyNameResult = 101;

using Box = std::unique_ptr<CInfoDlgWin>;

Box makeBox(CAppSettings *settings, QWidget *parent, double scale, const char *title)
{
    Box win(new CInfoDlgWin(settings, parent, scale, boxWidth));
    win->setWindowTitle(boxText(title));
    win->body->label->setTextFormat(Qt::PlainText);
    return win;
}

void setPrompt(CInfoDlg *b, const QString &text, int y, int height)
{
    const double s = b->scale;
    b->label->setText(text);
    b->label->setGeometry(b->label->x(), boxPixels(y, s), boxPixels(380, s), boxPixels(height, s));
}

// A line at (x, y) of the given size, in box pixels scaled by the box.
QLineEdit *addLine(CInfoDlg *b, const char *name, int x, int y, int width, int height)
{
    const double s = b->scale;
    auto *line = new QLineEdit(b);
    line->setObjectName(QString::fromLatin1(name));
    line->setGeometry(boxPixels(x, s), boxPixels(y, s), boxPixels(width, s), boxPixels(height, s));
    return line;
}

QLabel *addCaption(CInfoDlg *b, const char *english, int x, int y, int width, int height)
{
    const double s = b->scale;
    auto *caption = new QLabel(boxText(english), b);
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(boxPixels(x, s), boxPixels(y, s), boxPixels(width, s), boxPixels(height, s));
    return caption;
}

// A caption in the boxes' 12 px font, scaled with the box.
void addScaledCaption(CInfoDlg *b, const char *english, int x, int y, int width, int height)
{
    addCaption(b, english, x, y, width, height)
        ->setStyleSheet(QStringLiteral("font-size: ") + scaledFontSize(b->scale) + QStringLiteral("px;"));
}

// The one-line boxes of the filter, category and layout names: the prompt at promptY, 40 high,
// and the line right below it.
int askName(CAppSettings *settings, QString *name, QWidget *parent, const char *title, const char *prompt,
            const char *kind, double scale = takeSettingsScale, int promptY = 30)
{
    Box win = makeBox(settings, parent, scale, title);
    CInfoDlg *b = win->body;
    setPrompt(b, boxText(prompt), promptY, 40);
    QLineEdit *line = addLine(b, "nameEdit", 10, promptY + 40, 380, 22);
    if (name)
        line->setText(*name);
    applyScaledEntryStyle(line, settings, b->scale);
    // The name is what the box asks for: typing goes into it as soon as it opens, and Return
    // there answers the box as its Ok does (as in the password request).
    line->setFocus();
    QObject::connect(line, &QLineEdit::returnPressed, b, &CInfoDlg::OnOk);
    win->takeKeyboardWhenShown();
    const int result = win->runModal(QString::fromLatin1(kind));
    if (result == 0 && name)
        *name = line->text();
    return result;
}
} // namespace

int askPassword(CAppSettings *settings, QString *text, QWidget *parent)
{
    Box win = makeBox(settings, parent, takeSettingsScale, "Password request");
    CInfoDlg *b = win->body;
    setPrompt(b, boxText("File is password protected") + QStringLiteral("\r\n") + boxText("Please enter your password:"), 30, 40);
    QLineEdit *line = addLine(b, "passwordEdit", 10, 70, 380, 22);
    line->setEchoMode(QLineEdit::Password);
    applyScaledEntryStyle(line, settings, b->scale);
    line->setFocus();
    // Return in the field answers the box as its Ok does. The box's keys stay dropped as in
    // every box (its wrapper ignores Return), so nothing else would take the key: the field
    // is what has the keyboard, and it reports the key whatever button would be the default.
    QObject::connect(line, &QLineEdit::returnPressed, b, &CInfoDlg::OnOk);
    win->takeKeyboardWhenShown();
    const int result = win->runModal(QStringLiteral("password"));
    if (result == 0 && text)
        *text = line->text();
    return result;
}

int askChangePassword(CAppSettings *settings, QString *oldPassword, QString *newPassword, QString *repeatedPassword,
                      QWidget *parent)
{
    Box win = makeBox(settings, parent, takeSettingsScale, "Change Password");
    win->keepButtonCase();
    CInfoDlg *b = win->body;
    const double s = b->scale;
    setPrompt(b, boxText("Your old password:"), 30, 25);

    struct Field
    {
        const char *name;
        int y;
        QString *value;
        QLineEdit *edit;
    } fields[] = {
        {"oldPasswordEdit", 55, oldPassword, nullptr},
        {"newPasswordEdit", 115, newPassword, nullptr},
        {"repeatPasswordEdit", 165, repeatedPassword, nullptr},
    };
    for (Field &f : fields) {
        f.edit = createPasswordEdit(settings, b);
        f.edit->setObjectName(QString::fromLatin1(f.name));
        f.edit->setGeometry(boxPixels(10, s), boxPixels(f.y, s), boxPixels(380, s), boxPixels(22, s));
        f.edit->setEchoMode(QLineEdit::Password);
        if (f.value)
            f.edit->setText(*f.value);
        applyScaledEntryStyle(f.edit, settings, s);
        // Return in a field answers the box as its Ok does, as in the password request.
        QObject::connect(f.edit, &QLineEdit::returnPressed, b, &CInfoDlg::OnOk);
    }
    addScaledCaption(b, "New password:", 10, 90, 380, 25);
    addScaledCaption(b, "Repeat password:", 10, 140, 380, 25);
    // Typing goes into the first field as soon as the box opens, as in the other boxes.
    fields[0].edit->setFocus();

    const int result = win->runModal(QStringLiteral("changePassword"));
    if (result == 0) {
        for (const Field &f : fields) {
            if (f.value)
                *f.value = f.edit->text();
        }
    }
    return result;
}

int askNewFilterName(CAppSettings *settings, QString *name, QWidget *parent)
{
    return askName(settings, name, parent, "New Filter", "Enter new filter name", "newFilterName");
}

int askNewName(CAppSettings *settings, QString *name, QWidget *parent)
{
    const int result = askName(settings, name, parent, "Edit name", "Enter new name", "newName");
    if (result != -1 && name && name->isEmpty())
        return emptyNameResult;
    return result;
}

int askNewSettingName(CAppSettings *settings, QString *name, QWidget *parent)
{
    return askName(settings, name, parent, "New setting", "Enter new setting name", "newSettingName", unscaled, 50);
}

int askNewStatSettingName(CAppSettings *settings, QString *name, QWidget *parent)
{
    return askName(settings, name, parent, "New setting", "Enter new setting name", "newStatSettingName",
                   takeSettingsScale, 50);
}

int askSearchText(CAppSettings *settings, QString *text, const QStringList &choices, int *index, QWidget *parent)
{
    Box win = makeBox(settings, parent, unscaled, "Search");
    CInfoDlg *b = win->body;
    setPrompt(b, boxText("Enter search text and category"), 30, 40);
    QLineEdit *line = addLine(b, "searchEdit", 10, 70, 380, 22);
    applyRole(line, settings, CAppStyle::entryRole);

    QComboBox *combo = createChoiceComboBox(settings, b);
    combo->setObjectName(QStringLiteral("searchCombo"));
    combo->setGeometry(125, 102, 150, 22);
    combo->addItems(choices);
    if (index)
        combo->setCurrentIndex(*index);
    line->setFocus();

    const int result = win->runModal(QStringLiteral("searchText"));
    if (result == 0) {
        if (index)
            *index = combo->currentIndex();
        if (text)
            *text = line->text();
    }
    return result;
}

int askSeriesParameters(CAppSettings *settings, QStringList *parameters, QWidget *parent)
{
    if (parameters)
        parameters->clear();
    Box win = makeBox(settings, parent, unscaled, "Generate Series");
    CInfoDlg *b = win->body;

    QLineEdit *title = addLine(b, "titleEdit", 10, 30, 380, 22);
    QLineEdit *prefix = addLine(b, "prefixEdit", 10, 80, 180, 22);
    QLineEdit *suffix = addLine(b, "suffixEdit", 210, 80, 180, 22);
    QLineEdit *start = addLine(b, "startEdit", 10, 130, 180, 22);
    QLineEdit *end = addLine(b, "endEdit", 210, 130, 180, 22);
    for (QLineEdit *line : {title, prefix, suffix, start, end})
        applyRole(line, settings, CAppStyle::entryRole);

    setPrompt(b, boxText("Title"), 5, 25);
    for (QLabel *caption : {addCaption(b, "Prefix", 10, 55, 180, 25), addCaption(b, "Suffix", 210, 55, 180, 25),
                            addCaption(b, "Start Number", 10, 105, 180, 25),
                            addCaption(b, "End Number", 210, 105, 180, 25)})
        applyRole(caption, settings, CAppStyle::transparentRole);
    title->setFocus();

    const int result = win->runModal(QStringLiteral("seriesParameters"));
    if (result == 0 && parameters)
        *parameters << title->text() << prefix->text() << start->text() << end->text() << suffix->text();
    return result;
}

int askCloudRegistration(CAppSettings *settings, QString *key, QString *secret, QWidget *parent)
{
    Box win = makeBox(settings, parent, takeSettingsScale, "Dropbox");
    CInfoDlg *b = win->body;
    setPrompt(b, boxText("Enter the app key and app secret of this program's registration at Dropbox:"), 20, 40);
    QLineEdit *keyLine = addLine(b, "appKeyEdit", 10, 85, 380, 22);
    QLineEdit *secretLine = addLine(b, "appSecretEdit", 10, 140, 380, 22);
    secretLine->setEchoMode(QLineEdit::Password);
    if (key)
        keyLine->setText(*key);
    for (QLineEdit *line : {keyLine, secretLine})
        applyScaledEntryStyle(line, settings, b->scale);
    addScaledCaption(b, "App key:", 10, 60, 380, 25);
    addScaledCaption(b, "App secret:", 10, 115, 380, 25);
    keyLine->setFocus();

    const int result = win->runModal(QStringLiteral("cloudRegistration"));
    if (result == 0) {
        if (key)
            *key = keyLine->text();
        if (secret)
            *secret = secretLine->text();
    }
    return result;
}
