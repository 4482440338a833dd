#include "CCollector.h"

#include "AppLogging.h"
#include "AutoSaveHold.h"
#include "BackupWithoutPictures.h"
#include "CAppSettings.h"
#include "CBackupManagerDlg.h"
#include "CBackupManagerDlgWin.h"
#include "CCategoryList.h"
#include "CCurSettingsDlg.h"
#include "CCurSettingsDlgWin.h"
#include "CDataGrid.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "COpenFileDlg.h"
#include "COpenFileDlgWin.h"
#include "CSettingsDlg.h"
#include "CSettingsDlgWin.h"
#include "CStats.h"
#include "CStatusWidget.h"
#include "FileUtilities.h"
#include "InfoBoxes.h"
#include "InputBoxes.h"
#include "LongJob.h"
#include "ModalSeam.h"
#include "PlatformMemory.h"
#include "Translation.h"
#include "UrlOpener.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace {

const char kProductName[] = "Orvane Zentari";
const char kPlatformSuffix[] = " for Win";
// Length of ".znt", which the folder of a collection's own files leaves off the file name.
constexpr int kExtensionLength = 4;
const char kUserFilesFolder[] = "custom-files/";

QString productTitle()
{
    return QLatin1String(kProductName) + QLatin1String(kPlatformSuffix);
}

// major.minor.patch, each from one byte of the packed version.
QString versionText(quint32 v)
{
    return QStringLiteral("%1.%2.%3").arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

} // namespace

void CCollector::OnPreferences()
{
    // The form is built again afterwards: what fast edit holds goes into its item first.
    writePendingFastEdit();
    stopAutoSave();
    auto *win = new CSettingsDlgWin(settings, datafile, this);
    ModalSeam::exec(win, QStringLiteral("preferences"), win->windowTitle());
    const bool cancelled = win->body->isCancelled();
    delete win;
    if (cancelled) {
        restartAutoSave();
        return;
    }

    const bool fastEditWasShown = fastEditShown();
    // The settings and values are as they were; the interface scale and language may not be.
    if (itemPreview && itemPreview->statview) {
        itemPreview->statview->recalculate();
        itemPreview->statview->viewport()->update();
    }
    rebuildEmbeddedEntryForm();
    // The interface scale may have changed.
    applyStyle();
    if (itemPreview) {
        itemPreview->updateLayoutMenu();
        itemPreview->updateSize();
    }
    if (catList)
        catList->sizeUpdate();
    update();
    // The restart takes up the autosave period the dialog may have changed.
    restartAutoSave();
    // The fast-edit panel lost its form with the rebuild.
    runFastEditCheck(fastEditWasShown);
}

void CCollector::OnShowUserFiles()
{
    const QString folder = datafile->currentFolder();
    // Without a collection there is no folder of its own; never one at the file system's root.
    if (folder.isEmpty())
        return;
    const QString name = datafile->currentFileName();
    QString path = folder + QLatin1Char('/');
    if (name.size() > kExtensionLength)
        path += name.left(name.size() - kExtensionLength) + QLatin1Char('/');
    path += QLatin1String(kUserFilesFolder);
    QDir().mkpath(path);
    UrlOpener::openForUser(QUrl::fromLocalFile(path), settings, this);
}

void CCollector::OnDataDefValues()
{
    CDataFile::slinedata *defaults = datafile->doc.templateRecord;
    if (datafile->isEmpty() || !defaults)
        return;
    stopAutoSave();
    auto *win = new CEntryDlgWin(this, m_pStorage, settings, true);
    win->body->buildPages(datafile, true);
    // The form shows the "Current date" choice of Date fields only for the default values.
    defaults->editingDefaults = true;
    win->body->updateLayout(datafile, defaults, false, win->body->itemId, false, true, true);
    win->setWindowTitle(QStringLiteral("Default Fields Values"));
    win->fitToScreen();
    defaults->editingDefaults = false;

    // Closed without a change, the default values are as the file holds them.
    if (win->body->changedInRun())
        datafile->modified = true;
    stat->addMessage(tr_("Default values set"));
    delete win;
    restartAutoSave();
}

void CCollector::OnManual()
{
    UrlOpener::openForUser(QUrl(settings->userGuideUrl()), settings, this);
}

void CCollector::openSupportMail(const QString &subject, const QString &body)
{
    const QString address = settings->address(QLatin1String(CAppSettings::kSupportMailAddress));
    if (address.isEmpty()) {
        UrlOpener::openForUser(QUrl(), settings, this);
        return;
    }
    // Built by QUrl, so that spaces and the body's line break reach the mail program encoded.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("Subject"), subject);
    if (!body.isEmpty())
        query.addQueryItem(QStringLiteral("body"), body);
    url.setQuery(query);
    UrlOpener::openForUser(url, settings, this);
}

void CCollector::OnSupport()
{
    openSupportMail(tr_("Support request for") + QLatin1Char(' ') + productTitle(), QString());
}

void CCollector::OnRequest(bool isContact)
{
    const QString body = isContact ? QString() : tr_("Hello,\nI would like to request new features:");
    openSupportMail(tr_("New feature request for") + QLatin1Char(' ') + productTitle(), body);
}

void CCollector::OnRequest()
{
    OnRequest(false);
}

void CCollector::OnContact()
{
    OnRequest(true);
}

void CCollector::OnAbout()
{
    const QString text = productTitle() + QStringLiteral("\r\n") + tr_("Version") + QLatin1Char(' ')
        + versionText(appVersion());
    const int answer = showRichMessage(tr_("About"), text, tr_("Visit") + QStringLiteral(" Orvane"), settings,
                                       settings->imagesFolder + QStringLiteral("logo.png"), this, tr_("Ok"));
    if (answer == 0)
        UrlOpener::openForUser(QUrl(settings->address(QLatin1String(CAppSettings::kHomePageAddress))), settings,
                               this);
}

void CCollector::OnImagesTrash()
{
    // The other collection's pictures would count as spare here.
    if (CDataFile::refuseSharedImages(datafile->openDocumentPath(), settings, this))
        return;
    const QStringList files = datafile->unusedImageFiles();
    const QString text = tr_("You have") + QLatin1Char(' ') + QString::number(files.size()) + QLatin1Char(' ')
        + tr_("images in Trash") + QStringLiteral("\r\n") + tr_("Would you like to delete them?");
    if (askQuestion(tr_("Question"), text, settings, this) == 0)
        CDataFile::removeFiles(files);
}

void CCollector::manualBackupNow()
{
    if (!confirmBackupWithoutPictures(datafile->itemsMissingPictures(), datafile->picturesFolder(), settings, this))
        return;
    const QString folder = ModalSeam::existingDirectory(this, tr_("Backup"), settings->preparedBackupFolder());
    if (folder.isEmpty())
        return;
    const QString text = tr_("Backing up database...");
    stat->addMessage(text);
    // A close of the program's window while the copy runs asks, and stops it as its Cancel does.
    LongJob job(this, LongJob::ShownProgress);
    // A failed backup has told the user why; "done" would say the opposite.
    if (datafile->backupNow(folder, this))
        stat->showMessage(text + tr_("done"));
}

void CCollector::runCopyJob(const std::function<void()> &copy)
{
    // A close of the program's window while the copy runs asks, and stops it as its Cancel does.
    LongJob job(this, LongJob::ShownProgress);
    copy();
}

void CCollector::OnBackupManager()
{
    // No autosave may write the open collection over a restored file while the dialog runs.
    AutoSaveHold hold(this);
    const QString question =
        tr_("All unsaved data will be lost!") + QStringLiteral("\r\n") + tr_("Would you like to save changes?");
    // A save that failed has said so; a restore now would drop the edits it could not keep.
    if (!offerToSave(question))
        return;

    auto win = std::make_unique<CBackupManagerDlgWin>(datafile, settings, this);
    win->dlg->runJob = [this](const std::function<void()> &copy) { runCopyJob(copy); };
    win->dlg->fillBackupList(QString());
    ModalSeam::exec(win.get(), QStringLiteral("backupManager"), win->windowTitle());
    const bool restored = win->dlg->restored == 1;
    win.reset();
    // The copies' buffers of a backup or of a restore, done or cancelled, are free now.
    PlatformMemory::releaseFreedMemory();
    if (!restored)
        return;
    // The collection in memory may be the one just replaced; its old state must not be saved
    // back over the restored file. Without an open collection there is nothing to read again.
    if (!datafile->isEmpty())
        OnOpenDoc(true);
    stat->addMessage(tr_("Backup database restored!"));
}

void CCollector::onStartPageBackupManager()
{
    COpenFileDlg *body = dbManager ? dbManager->body : nullptr;
    if (datafile->isEmpty() && body) {
        body->OnBckManager();
        return;
    }
    if (!startPageRunning || !body) {
        OnBackupManager();
        return;
    }
    // The start page is up over the open collection, which its opening has offered to save.
    // The collection is read again by ending the start page with it chosen: a load under the
    // start page's own run would leave that run to close over the loaded collection.
    AutoSaveHold hold(this);
    auto win = std::make_unique<CBackupManagerDlgWin>(datafile, settings, this);
    win->dlg->runJob = [this](const std::function<void()> &copy) { runCopyJob(copy); };
    win->dlg->fillBackupList(QString());
    ModalSeam::exec(win.get(), QStringLiteral("backupManager"), win->windowTitle());
    const bool restored = win->dlg->restored == 1;
    win.reset();
    body->reloadList();
    if (!restored)
        return;
    stat->addMessage(tr_("Backup database restored!"));
    body->openPath(QDir(datafile->currentFolder()).filePath(datafile->currentFileName()));
}

void CCollector::OnSetPassword()
{
    // Without a collection there is nothing to protect, and nothing would be stored.
    if (datafile->isEmpty())
        return;
    QString oldPassword;
    QString newPassword;
    QString repeated;
    if (askChangePassword(settings, &oldPassword, &newPassword, &repeated, this) != 0)
        return;
    const QString error = tr_("Error");
    if (newPassword != repeated) {
        showInfoBox(error, tr_("Your new password didn't match confirmation!"), settings, this);
        return;
    }
    if (!datafile->checkPassword(oldPassword)) {
        showInfoBox(error, tr_("Wrong old password!"), settings, this);
        return;
    }
    datafile->setPassword(newPassword);
    OnSaveDoc();
}

void CCollector::OnCurSettings()
{
    qCDebug(ztApp) << "CCollector::OnCurSettings()";
    const struct
    {
        const void *part;
        const char *name;
    } required[] = {{datafile, "datafile"},
                    {settings, "settings"},
                    {stat, "stat"},
                    {itemPreview, "itemPreview"},
                    {itemPreview ? itemPreview->statview : nullptr, "itemPreview->statview"}};
    for (const auto &r : required) {
        if (!r.part) {
            qCDebug(ztApp) << "ERR 13241231532453" << r.name << "== NULL";
            return;
        }
    }

    // The form is built again in the new formats: what fast edit holds is read in the ones it
    // was typed in, into its item, first.
    writePendingFastEdit();
    stopAutoSave();
    const CDataFile::sDateFormat before = datafile->doc.dateFormat;
    auto *win = new CCurSettingsDlgWin(datafile, settings, this);
    ModalSeam::exec(win, QStringLiteral("currencySettings"), win->windowTitle());
    const int accepted = win->body->result;
    delete win;
    const CDataFile::sDateFormat &after = datafile->doc.dateFormat;
    // OK on the settings as they were changes nothing the collection keeps.
    const bool changed = after.currencyPosition != before.currencyPosition
        || after.currencySymbol != before.currencySymbol || after.numberMode != before.numberMode
        || after.dateFormat != before.dateFormat;

    // The refill below empties the grid's selection, which puts fast edit away.
    const bool fastEditWasShown = fastEditShown();
    if (accepted > 0) {
        rebuildEmbeddedEntryForm();
        stat->addMessage(tr_("Currency, Date Settings updated..."));
        // The shown item is rendered again in the new formats.
        CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
        if (QTableWidgetItem *item = grid ? grid->currentItem() : nullptr) {
            currentItemMemo = -1;
            OnGridItemChanged(item);
        }
        if (changed)
            datafile->modified = true;
        refillViews(true, false, QString());
        // New currency and date forms change texts, not values.
        itemPreview->statview->recalculate();
        itemPreview->statview->viewport()->update();
    }
    restartAutoSave();
    // Only an accepted dialog rebuilt the form the fast-edit panel shows; after a cancel the
    // panel keeps it, and reloading it would mark the collection modified for nothing.
    if (accepted > 0)
        runFastEditCheck(fastEditWasShown);
}
