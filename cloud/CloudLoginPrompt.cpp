/*
 * Builds the login dialog: a rich-text label holding the link, the caller's code field lying over
 * it, and two buttons below. The widgets come back as plain pointers inside a struct returned by
 * value; the dialog owns them all, the code field included, so they live no longer than it does.
 * Nothing is shown or run here, and the buttons do nothing until the caller connects them.
 */
#include "CloudLoginPrompt.h"

#include "CAppStyle.h"
#include "Translation.h"
#include "UrlOpener.h"

#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace {

// The text fills all but the bottom 45 pixels, the code field lies on the text's last line,
// and the two buttons sit side by side about the middle.
constexpr int kLoginPromptWidth = 640;
constexpr int kLoginPromptHeight = 225;
constexpr int kLoginPromptTextBottomMargin = 45;
constexpr int kLoginPromptFontPoints = 14;
constexpr double kLoginPromptFieldWidthRatio = 0.6;
// The field spans 150 to 165, inside the label, which ends at 225 - 45 = 180; the buttons span 200
// to 220, clear of both.
constexpr int kLoginPromptFieldY = 150;
constexpr int kLoginPromptFieldHeight = 15;
constexpr int kLoginPromptButtonWidth = 80;
constexpr int kLoginPromptButtonHeight = 20;
constexpr int kLoginPromptButtonY = 200;
constexpr int kLoginPromptButtonGap = 3;

} // namespace

CloudLoginPrompt CloudLoginPrompt::build(QWidget *parent, Qt::WindowFlags flags, CAppStyle *style,
                                         const QString &link, QLineEdit *codeField)
{
    CloudLoginPrompt prompt;
    prompt.dialog = new QDialog(parent, flags);
    QDialog *dialog = prompt.dialog;
    dialog->setFixedSize(kLoginPromptWidth, kLoginPromptHeight);
    dialog->setWindowTitle(tr_("Dropbox"));

    auto *label = new QLabel(dialog);
    QFont font = label->font();
    font.setPointSize(kLoginPromptFontPoints);
    label->setFont(font);
    label->setGeometry(0, 0, kLoginPromptWidth, kLoginPromptHeight - kLoginPromptTextBottomMargin);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::RichText);
    // With the mouse flag alone the link can be clicked, but its text can be neither selected nor
    // reached by keyboard.
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Every address the program hands to the desktop goes through the one opener.
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, dialog,
                     [](const QString &address) { UrlOpener::open(QUrl(address, QUrl::TolerantMode)); });
    prompt.text = QStringLiteral("<font size=\"4\"><p>") + tr_("Allow access to your Dropbox")
        + QStringLiteral("<br>") + tr_("Click or open this link: ") + QStringLiteral("</p><a href=\"") + link
        + QStringLiteral("\">") + link + QStringLiteral("</a><br><p>PASTE DROPBOX CODE HERE:</p></font>");
    label->setText(prompt.text);

    // Made before the buttons, so that it comes first in the focus order.
    codeField->setParent(dialog);
    // 640 * 0.6 gives a width of 384, so the field starts at (640 - 384) / 2 = 128. Parented after
    // the label, it is stacked above it and receives the clicks there.
    const int fieldWidth = int(kLoginPromptWidth * kLoginPromptFieldWidthRatio);
    codeField->setGeometry((kLoginPromptWidth - fieldWidth) / 2, kLoginPromptFieldY, fieldWidth,
                           kLoginPromptFieldHeight);
    codeField->clear();

    prompt.done = new QPushButton(tr_("Done"), dialog);
    prompt.cancel = new QPushButton(tr_("Cancel"), dialog);
    // Without a style the buttons keep their default look.
    if (style) {
        style->applyStyleSheet(prompt.done, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(prompt.cancel, CAppStyle::rejectButtonRole);
    }
    for (QPushButton *button : {prompt.done, prompt.cancel})
        button->setFixedSize(kLoginPromptButtonWidth, kLoginPromptButtonHeight);
    // Done spans 237 to 317 and Cancel starts at 323: the gap counts once on each side of the
    // middle.
    prompt.done->move(kLoginPromptWidth / 2 - kLoginPromptButtonWidth - kLoginPromptButtonGap, kLoginPromptButtonY);
    prompt.cancel->move(kLoginPromptWidth / 2 + kLoginPromptButtonGap, kLoginPromptButtonY);
    return prompt;
}
