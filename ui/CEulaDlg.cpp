/*
 * Shows the licence agreement in a read-only view with two buttons and records the answer in
 * result. The constructor fetches the text through agreementText, which falls back to a notice
 * naming the path. Both buttons close the dialog, but only OnOk changes result, so callers can
 * read it once the dialog has ended.
 */
#include "CEulaDlg.h"

#include "AweasomePlainTextEdit.h"
#include "CAppSettings.h"
#include "PlatformFolders.h"
#include "RegularFile.h"

#include <QFile>
#include <QPushButton>

namespace {

const char kAgreementFile[] = "agreement.txt";
// The agreement is a few kilobytes; anything far larger is not ours.
constexpr qint64 kMaxAgreementBytes = 256 * 1024;
constexpr int kDialogSide = 400;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 20;

} // namespace

CEulaDlg::CEulaDlg(CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
    , settings(settings)
{
    setMinimumSize(kDialogSide, kDialogSide);
    setMaximumSize(kDialogSide, kDialogSide);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    // Not translated: the agreement binds in the words it is written in.
    acceptButton = new QPushButton(QStringLiteral("Accept"), this);
    acceptButton->resize(kButtonWidth, kButtonHeight);
    connect(acceptButton, &QPushButton::clicked, this, &CEulaDlg::OnOk);
    rejectButton = new QPushButton(QStringLiteral("Reject"), this);
    rejectButton->resize(kButtonWidth, kButtonHeight);
    connect(rejectButton, &QPushButton::clicked, this, &CEulaDlg::OnCancel);

    textView = new AweasomePlainTextEdit(settings, QStringLiteral("CEulaDlg"), this);
    // Without settings the platform's program data folder is used.
    const QString folder = settings ? settings->dataFolder : PlatformFolders::programDataFolder() + QLatin1Char('/');
    textView->setPlainText(agreementText(folder));
    textView->setReadOnly(true);

    const int w = kDialogSide;
    const int h = kDialogSide;
    resize(w, h);
    // With a side of 400 the text ends at y = 360 and the buttons start at 370, Accept at x = 110
    // and Reject at 210, leaving 20 pixels between them.
    textView->setGeometry(10, 10, w - 20, h - 50);
    acceptButton->move(w / 2 - 90, h - 30);
    rejectButton->move(w / 2 + 10, h - 30);
}

// An empty folder yields the bare file name, relative to the working directory. A file that is too
// large or holds just white space gets the same notice as an unreadable one.
QString CEulaDlg::agreementText(const QString &dataFolder)
{
    QString folder = dataFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString path = folder + QLatin1String(kAgreementFile);
    QFile file(path);
    if (openRegularFile(file) && file.size() <= kMaxAgreementBytes) {
        const QString text = QString::fromUtf8(file.read(kMaxAgreementBytes));
        if (!text.trimmed().isEmpty())
            return text;
    }
    return QStringLiteral("The licence agreement could not be read from \"%1\". "
                          "Please reinstall the program before accepting.")
        .arg(path);
}

void CEulaDlg::OnOk()
{
    // Set before accept, which ends the dialog.
    result = 0;
    accept();
}

void CEulaDlg::OnCancel()
{
    reject();
}
