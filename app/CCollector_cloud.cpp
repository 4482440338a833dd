#include "CCollector.h"

#include "AutoSaveHold.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDropBoxManager.h"
#include "CDropBoxManagerDlg.h"
#include "CDropBoxManagerDlgWin.h"
#include "CProgressDialog.h"
#include "CloudLoginPrompt.h"
#include "InfoBoxes.h"
#include "InputBoxes.h"
#include "ModalSeam.h"
#include "Translation.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

// The upload's progress window and its own Cancel button.
const QSize kCloudUploadDialogSize(250, 80);
const QRect kCloudUploadCancelRect(160, 55, 80, 20);

} // namespace

bool CCollector::cloudRegistered()
{
    // Without the program's registration every login ends on the service's error page: the
    // user hears why here and may enter it; otherwise nothing is sent.
    const QString missing = CDropBoxManager::missingRegistration(settings);
    if (missing.isEmpty())
        return true;
    if (askQuestion(tr_("Dropbox"), missing, settings, this) != 0)
        return false;
    const QString keyName = QLatin1String(CAppSettings::kCloudAppKey);
    QString key = settings->address(keyName);
    QString secret;
    if (askCloudRegistration(settings, &key, &secret, this) != 0)
        return false;
    // Pasted from the console's page, they may bring a space or a line end along.
    key = key.trimmed();
    secret = secret.trimmed();
    if (key.isEmpty() || secret.isEmpty()) {
        showInfoBox(tr_("Dropbox"),
                    tr_("Nothing was stored: cloud copies need both the app key and the app secret."), settings,
                    this);
        return false;
    }
    settings->setAddress(keyName, key);
    settings->cloudAppSecret = secret;
    // At once, not only at exit: a program that ends abnormally would ask again.
    settings->saveSettings();
    return true;
}

void CCollector::OnSendDropBox()
{
    if (!cloudRegistered())
        return;
    // Held from the start: an autosave while the save question is open would send the edits
    // the user is about to decline.
    AutoSaveHold hold(this);
    // A save that failed has said so; the file on disk is then not what the user asked to
    // send, and "successful" afterwards would be a lie.
    // No sends the file as last saved; the changes stay in the window, to be saved later.
    if (!offerToSave(QStringLiteral("Would you like to save changes before sending?"), RefusedChanges::keep))
        return;

    if (!dropBoxManager) {
        dropBoxManager = new CDropBoxManager(this);
        connect(dropBoxManager, &CDropBoxManager::complite, this, &CCollector::outMessageBox);
        connect(dropBoxManager, &CDropBoxManager::error, this, &CCollector::outMessageBox);
        connect(dropBoxManager, &CDropBoxManager::signalTokenExpired, this, &CCollector::dropBoxTokenExpired);
    }
    // The token or the service's addresses may have changed since the last upload.
    dropBoxManager->init(datafile);

    const QString label = tr_("Uploading") + QStringLiteral("...");
    CProgressDialog dialog(label, tr_("Cancel"), 0, 100, this);
    dialog.setWindowTitle(label);
    dialog.setModal(true);
    dialog.setStyleSheet(settings->appstyle->progressBarSheet);
    dialog.hideCancelButton();
    auto *cancel = new QPushButton(tr_("Cancel"), &dialog);
    settings->appstyle->applyStyleSheet(cancel, CAppStyle::rejectButtonRole);
    cancel->setFixedSize(kCloudUploadCancelRect.size());
    cancel->move(kCloudUploadCancelRect.topLeft());
    dialog.setFixedSize(kCloudUploadDialogSize);
    dialog.setValue(0);
    dialog.show();

    connect(cancel, &QPushButton::clicked, &dialog, &CProgressDialog::cancel);
    connect(cancel, &QPushButton::clicked, dropBoxManager, &CDropBoxManager::cancelConnect);
    connect(&dialog, &CProgressDialog::canceled, dropBoxManager, &CDropBoxManager::cancelConnect);
    connect(dropBoxManager, &CDropBoxManager::progressDropBoxManager, &dialog,
            qOverload<double>(&CProgressDialog::setValue));
    connect(dropBoxManager, &CDropBoxManager::setAdvString, &dialog, &CProgressDialog::setAdvStr);

    dropBoxManager->uploadDB();
}

bool CCollector::onSyncDropBox()
{
    if (!cloudRegistered())
        return false;
    // Held from the start: an autosave during the questions would write what the user may
    // still decline to keep.
    AutoSaveHold hold(this);
    if (!datafile->isEmpty()) {
        // A cloud copy is taken back here, not a backup restored: the question says what
        // happens to the open collection.
        const QString question = tr_("The cloud copy you take back replaces the open collection.")
            + QStringLiteral("\r\n") + tr_("Would you like to choose a cloud copy?");
        if (askQuestion(tr_("Warning"), question, settings, this) != 0)
            return false;
        // A copy taken back opens in place of this collection without asking again: its
        // changes are offered now, and a save that failed (and said so) ends the command.
        const QString save =
            tr_("All unsaved data will be lost!") + QStringLiteral("\r\n") + tr_("Would you like to save changes?");
        if (!offerToSave(save))
            return false;
    }

    // Building the dialog already lists the copies, logging in first where the service asks.
    auto win = std::make_unique<CDropBoxManagerDlgWin>(datafile, settings, this);
    if (win->form->isConnected())
        ModalSeam::exec(win.get(), QStringLiteral("dropboxManager"), win->windowTitle());
    return win->form->imported;
}

void CCollector::onSyncDropBoxWraper()
{
    if (!onSyncDropBox())
        return;
    // As after a new collection: the collection taken back is open.
    if (saveBtn && !saveBtn->isEnabled()) {
        saveBtn->setEnabled(true);
        addBtn->show();
        addWebBtn->show();
    }
    hideDatabaseManagerTopBar();
}

void CCollector::outMessageBox(QString mes)
{
    // The manager's texts are translated already.
    showInfoBox(tr_("Message"), mes, settings, this);
}

void CCollector::dropBoxTokenExpired(QString url)
{
    // Autosave is left as it is: the prompt may come in the middle of a command that holds it,
    // or on its own.
    dropBoxCodeEdit = new QLineEdit();
    const CloudLoginPrompt prompt = CloudLoginPrompt::build(this, Qt::WindowFlags(), settings->appstyle, url,
                                                            dropBoxCodeEdit);
    dropBoxCodeDialog = prompt.dialog;
    dropBoxCodeEdit->setStyleSheet(QStringLiteral("qproperty-alignment: AlignCenter; "));

    connect(prompt.done, &QPushButton::clicked, prompt.dialog, &QDialog::accept);
    connect(prompt.done, &QPushButton::clicked, this, &CCollector::regDropBox);
    connect(prompt.cancel, &QPushButton::clicked, prompt.dialog, &QDialog::close);
    connect(prompt.cancel, &QPushButton::clicked, this, &CCollector::cancelConnectWrapper);
    connect(prompt.dialog, &QDialog::rejected, this, &CCollector::cancelConnectWrapper);

    ModalSeam::exec(prompt.dialog, QStringLiteral("cloudLogin"), prompt.dialog->windowTitle(), prompt.text);
}

void CCollector::regDropBox()
{
    if (!dropBoxManager)
        return;
    dropBoxManager->loginWithCode(dropBoxCodeEdit ? dropBoxCodeEdit->text() : QString());
}

void CCollector::cancelConnectWrapper()
{
    if (dropBoxManager)
        dropBoxManager->cancelConnect();
}
