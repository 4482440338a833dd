// The document lifecycle: choosing and loading a collection, making a new one, offering to
// translate its field names, and leaving the program.
#include "CCollector.h"

#include "AppLogging.h"
#include "AweasomeAction.h"
#include "AweasomeDropDownComboBox.h"
#include "AweasomeFastSearch.h"
#include "AweasomeLineEdit.h"
#include "AweasomeListWidget.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCategoryList.h"
#include "CDataGrid.h"
#include "CDocHeadInfo.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CNewFileDlg.h"
#include "CNewFileDlgWin.h"
#include "COpenFileDlg.h"
#include "COpenFileDlgWin.h"
#include "CProgressDialog.h"
#include "CStats.h"
#include "CStatusWidget.h"
#include "CTab.h"
#include "CheckedFileWriter.h"
#include "FileUtilities.h"
#include "InfoBoxes.h"
#include "InputBoxes.h"
#include "LongJob.h"
#include "ModalSeam.h"
#include "PlatformMemory.h"
#include "RegularFile.h"
#include "ScreenHelpers.h"
#include "Translation.h"
#include "WaitMs.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSlider>
#include <QSplitter>
#include <QThread>

#include <cerrno>
#include <memory>
#include <sys/stat.h>

using D = CDataFile;

namespace {

const QString kExtension = QStringLiteral(".znt");
// A category value no category bears: after the manager closed without a choice, the next
// choice in the tree always counts as a change.
const QString kNoCategory = QStringLiteral("\x01no category\x01");
const int kNoCategoryIndex = -2;
// The thumbnail size a document may ask for; a smaller one is taken as unset.
const int kMinThumbSize = 16;
const int kMaxThumbSize = 176;
const int kUnsetThumbSize = 22;
const int kNewThumbSize = 64;
const int kCollectionPictureSide = 96;
const int kSortDropDownWidth = 60;
// The open's progress window, the usual size of one: its label, its bar, and room for the
// second line and the Cancel its formulas offer when they take long.
const int kLoadProgressWidth = 250;
const int kLoadProgressHeight = 80;

const int kManagerNew = 1;
const int kManagerChose = 2;
// Not one of the start page's own results: a collection was chosen, but the open one is kept.
const int kManagerKept = 3;

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A template's file name from the server is data: a bare name that stays inside `folder`.
bool isSafeTemplateFileName(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String("..")) || QDir::isAbsolutePath(name))
        return false;
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    const QFileInfo target(root + QLatin1Char('/') + name);
    // A name that exists already may be a link pointing out of the folder.
    const QString resolved = target.exists() ? target.canonicalFilePath() : target.absoluteFilePath();
    return QFileInfo(resolved).absolutePath() == root;
}

// Why the reader refused a file, in the user's words.
QString loadFailureText(int result)
{
    switch (result) {
    case D::LOAD_BAD_MAGIC:
        return translateText(QStringLiteral("This is not a collection file."));
    case D::LOAD_TOO_NEW:
        return translateText(QStringLiteral("The collection was written by a newer version of the program."));
    default:
        return translateText(QStringLiteral("The file is damaged or incomplete."));
    }
}

} // namespace

// ---- Opening -----------------------------------------------------------------------------

int CCollector::askAboutUnsavedWork(const QString &question, bool centre)
{
    // A timeout while the question is up would write the changes and so answer it for the user.
    stopAutoSave();
    const int answer =
        askQuestion(translateText(QStringLiteral("Warning")), translateText(question), settings, this, nullptr, centre);
    // No: the changes are not to be written, neither now nor by a save that fell due meanwhile.
    if (answer != 0 && answer != questionDismissed)
        datafile->saveDue = false;
    restartAutoSave();
    return answer;
}

bool CCollector::offerToSave(const QString &question, RefusedChanges refused)
{
    writePendingFastEdit();
    if (datafile->isEmpty() || !datafile->modified)
        return true;
    const int answer = askAboutUnsavedWork(question);
    // A box closed without an answer is "not now": the way out is cancelled, the changes kept.
    if (answer == questionDismissed)
        return false;
    if (answer != 0) {
        if (refused == RefusedChanges::drop)
            dropRefusedChanges();
        return true;
    }
    const QString text = translateText(QStringLiteral("Saving database..."));
    stat->addMessage(text);
    // A failed save has told the user; going on would drop the changes it could not keep.
    if (!saveDocument(false))
        return false;
    stat->showMessage(text + translateText(QStringLiteral("done")));
    return true;
}

int CCollector::runDatabaseManager(QString *chosenPath, bool *passwordChecked)
{
    // A first start lets the user set language, folders and looks before anything else.
    if (settings->firstStart)
        OnPreferences();
    if (dbManager) {
        dbManager->show();
    } else {
        dbManager = new COpenFileDlgWin(datafile, settings, this);
        connect(dbManager->body, &COpenFileDlg::statusMessage, stat, &CStatusWidget::addMessage);
        dbManager->body->runJob = [this](const std::function<void()> &copy) { runCopyJob(copy); };
        dbManager->hide();
        dbManager->body->showList(false);
        addWidgetRedesignContentLayput(dbManager);
        initDatabaseManagerTopBar();
    }
    if (preloadDbManager)
        dbManager->body->preloadDBPreviews();
    preloadDbManager = false;

    // Each made once, however often the manager is shown.
    COpenFileDlg *body = dbManager->body;
    if (dbBackupBtn) {
        disconnect(dbBackupBtn, &QAbstractButton::clicked, body, &COpenFileDlg::manualBackupNow);
        connect(dbBackupBtn, &QAbstractButton::clicked, body, &COpenFileDlg::manualBackupNow);
    }
    if (helpBtn) {
        disconnect(helpBtn, &QAbstractButton::clicked, body, &COpenFileDlg::onHelp);
        connect(helpBtn, &QAbstractButton::clicked, body, &COpenFileDlg::onHelp);
    }
    if (dbDeleteBtn && !deleteButtonConnected) {
        connect(dbDeleteBtn, &QAbstractButton::clicked, this, &CCollector::OnDeleteWrapper);
        deleteButtonConnected = true;
    }

    body->setResult(-1);
    body->takePasswordCheckedPath();
    // The start page comes up on the collection the user works with, not on the card last
    // highlighted: its Backup and Delete act on the highlighted card.
    body->selectOpenCollection();
    addWidgetRedesignContentLayput(dbManager);
    body->repaintColicon();
    initDatabaseManagerTopBar();
    showDatabaseManagerTopBar();
    startPageRunning = true;
    ModalSeam::exec(dbManager, QStringLiteral("databaseManager"), dbManager->windowTitle());
    startPageRunning = false;
    int result = body->result();
    // The collection still open with changes (No to the question before the start page kept
    // it with "*") is asked about again before the chosen one replaces it; "not now" keeps it.
    if (result == kManagerChose && !offerToSave(QStringLiteral("Would you like to save changes?")))
        result = kManagerKept;

    if (result == kManagerChose) {
        *chosenPath = body->chosenPath();
        *passwordChecked = body->takePasswordCheckedPath() == *chosenPath;
        // The statistics of the collection shown so far must not be drawn over the next one.
        if (itemPreview->statview)
            itemPreview->statview->busy = true;
        itemPreview->showWelcome();
        clearSearchBox();
        OnDetails();
        body->clearListBuilt();
        if (saveBtn && !saveBtn->isEnabled()) {
            saveBtn->setEnabled(true);
            addBtn->show();
            addWebBtn->show();
        }
        for (AweasomeDropDownComboBox *sort : {ribbon->sortDropDown(), ribbon->subSortDropDown()}) {
            sort->setTitle(QString());
            sort->setFixedWidth(kSortDropDownWidth);
        }
    }

    hideDatabaseManagerTopBar();
    addWidgetRedesignContentLayput(outerSplitter);
    settings->firstStart = false;
    return result;
}

void CCollector::dropRefusedChanges()
{
    // Read again from its file, as opening its own card on the start page does: a way out
    // given up afterwards (Home on the start page, Cancel in "Add DataBase") shows the
    // collection as last saved, and no save, an auto-save least of all, writes what was
    // refused. It is open, so its password has been given.
    passwordCheckedPath = datafile->currentFolder() + QLatin1Char('/') + datafile->currentFileName();
    const bool readAgain = openDocument(true);
    passwordCheckedPath.clear();
    if (readAgain)
        return;
    // The file cannot be read back (gone, damaged; the message said why). The changes must not
    // stay behind to be saved under its name.
    abandonDocument();
    refillViews(false, false, QString());
    itemPreview->showItem(nullptr, nullptr);
    updateControlStatus(false, false);
}

void CCollector::OnOpenDoc(bool isSkipDlg)
{
    openDocument(isSkipDlg);
}

bool CCollector::openDocument(bool isSkipDlg)
{
    if (!datafile || !settings)
        return false;
    // The start page is already on screen, waiting for a choice: asked for again (its icon
    // clicked on it), there is nothing to ask or show. A second run of it inside the first
    // cannot start (Qt refuses a nested run of the same dialog) and its end closed the page
    // for both: after Yes to the save question the start page was gone, and its New, which
    // ends the first run, reached no one.
    if (!isSkipDlg && startPageRunning)
        return false;
    const bool saveOffered = startPageSaveOffered;
    startPageSaveOffered = false;
    stopAutoSave();
    if (!isSkipDlg && !saveOffered && !offerToSave(QStringLiteral("Would you like to save changes?"))) {
        restartAutoSave();
        return false;
    }

    int result = kManagerChose;
    QString chosen;
    bool passwordChecked = false;
    bool opened = false;
    if (isSkipDlg) {
        initDatabaseManagerTopBar();
        hideDatabaseManagerTopBar();
        addWidgetRedesignContentLayput(outerSplitter);
        // Opened without the start page (named at the start, handed over, taken back from the
        // cloud): the collection joins the known ones, and the start page, which may never
        // have read its list, reads it when it is shown next.
        preloadDbManager = true;
    } else {
        result = runDatabaseManager(&chosen, &passwordChecked);
    }

    while (result == kManagerChose) {
        if (!isSkipDlg) {
            const QFileInfo path(chosen);
            datafile->setCurrentFileName(path.fileName());
            datafile->setCurrentFolder(path.absolutePath());
        }
        if (passwordChecked)
            passwordCheckedPath = chosen;
        const QString loading = translateText(QStringLiteral("Loading database..."));
        stat->addMessage(loading);
        // The message and the panes that replace the manager are painted before the load
        // holds the event loop: what is pending is done, and nothing more is waited for.
        stat->update();
        waitMs(0);
        const bool loaded = loadDocument(true);
        passwordCheckedPath.clear();
        if (loaded) {
            restoreViewState();
            opened = true;
            break;
        }
        forgetFailedOpen();
        // A collection picked on the start page that cannot be opened leads back to the start
        // page (its message has said why), not to an empty window whose commands are all off.
        if (isSkipDlg || !datafile->isEmpty())
            break;
        passwordChecked = false;
        // Its cards were read before the refusal, which took the file off the list.
        if (dbManager && dbManager->body)
            dbManager->body->reloadList();
        result = runDatabaseManager(&chosen, &passwordChecked);
    }
    if (result == kManagerNew) {
        slotCreatDBDialog();
        slotSubSortingList();
        // Only a collection the chooser led to has layouts to read.
        if (!datafile->isEmpty())
            datafile->loadLayouts();
        itemPreview->updateLayoutMenu();
    } else if (result != kManagerChose) {
        categoryMemoValue = kNoCategory;
        categoryMemoIndex = kNoCategoryIndex;
    }

    update();
    restartAutoSave();
    itemPreview->showWelcome();
    currentItemMemo = -1;
    OnChectDBToUStaticID();
    setFocus();
    updateControlStatus(false, false);
    // What the open left pending (layouts, paints) is done before the first item is chosen;
    // there is nothing to wait for beyond it.
    waitMs(0);
    if (!selectFirsItem() && listWidget)
        listWidget->dataGrid->setCurrentCell(-1, -1);
    // What the collection held before (the one read again by a restore, or another) is free
    // now, spread between the blocks of the one read: its pages go back.
    PlatformMemory::releaseFreedMemory();
    return opened;
}

void CCollector::clearSearchBox()
{
    AweasomeFastSearch *search = ribbon ? ribbon->searchBox() : nullptr;
    if (!search)
        return;
    // No edit by the user: nothing searches, and the clear button, which follows the user's
    // edits, is put away with the text.
    search->textField()->clear();
    search->OnTextEdited(QString());
}

void CCollector::openNamedDocument()
{
    OnOpenDoc(true);
    // Nothing open after it (the message said why): the start page, as at a start without a
    // collection named.
    if (datafile && datafile->isEmpty())
        OnOpenDoc(false);
}

void CCollector::onCreateNew()
{
    if (dbManager && dbManager->body)
        dbManager->body->OnNew();
}

void CCollector::restoreViewState()
{
    QMap<QString, QString> &props = datafile->doc.props;
    props.insert(QStringLiteral("searchedString"), QString());
    // The collection opens unsearched, whichever way it came (the start page, a hand-over, a
    // new one): the box must not show the last collection's term, nor its timer apply it.
    clearSearchBox();
    if (searchTimerId != -1) {
        killTimer(searchTimerId);
        searchTimerId = -1;
    }
    itemPreview->showItem(nullptr, nullptr);
    datafile->loadLayouts();
    restoreTagFilter();
    currentItemMemo = -1;
    itemPreview->showItem(datafile, nullptr);
    // The scheme once, and the entry form once, in the scheme's colours.
    applyScheme(props.value(QStringLiteral("StyleID")).toInt(), true, false);
    rebuildEmbeddedEntryForm();
    showLoadedMessage();

    const QString filterId = props.value(QStringLiteral("filterId"));
    const QString lastFilterId = props.value(QStringLiteral("lastFilterId"));
    if (!filterId.isEmpty() && !lastFilterId.isEmpty()) {
        datafile->lastFilterId = lastFilterId.toInt();
        datafile->filterId = filterId.toInt();
    }

    // The menu of category fields, on the field the collection keeps: its own choice given
    // back is no change (a message of the open, shown below, shows the title meanwhile).
    const bool modifiedBefore = datafile->modified;
    catList->buildCategoryMenu(datafile);
    const QList<AweasomeAction *> &fields = catList->fieldActions();
    if (!fields.isEmpty()) {
        datafile->doc.viewAction = qBound(0, datafile->doc.viewAction, fields.size() - 1);
        fields.at(datafile->doc.viewAction)->setCheckedAndTrigger(true, true);
    }
    datafile->modified = modifiedBefore;

    // The backup copies the collection as it was opened, before anything is shown of it. A
    // collection whose picture folder is gone (a disk not mounted) or whose name a file takes is
    // said so, once, and gets no automatic backup: one without the pictures would push out those
    // that hold them.
    if (const int missing = datafile->itemsMissingPictures()) {
        QString text = CDataFile::missingPicturesText(datafile->picturesFolder(), missing);
        if (datafile->isAutoBackupDue())
            text += QLatin1Char('\n')
                + translateText(QStringLiteral(
                    "No automatic backup is made while it is missing: the backups that hold the pictures are kept."));
        showInfoBox(translateText(QStringLiteral("Warning")), text, settings, this);
    } else if (datafile->picturesFolderTaken()) {
        // No item names a picture, but none can be added while a file holds the folder's name,
        // and a backup, which copies the folder, cannot be made.
        QString text = CDataFile::missingPicturesText(datafile->picturesFolder(), 0);
        if (datafile->isAutoBackupDue())
            text += QLatin1Char('\n') + translateText(QStringLiteral("No automatic backup is made until then."));
        showInfoBox(translateText(QStringLiteral("Warning")), text, settings, this);
    } else {
        runDailyBackup();
    }
    m_holdCards = true;
    warnOfSharedImages();
    // The open runs in one piece: an event let through here (an auto-save, a hand-over, a
    // command's timer) would see the collection half shown and its changes unsettled, as the
    // open's own steps mark it changed until the end below.
    refillViews(false, false, QString());
    // After the refill: the cards are built from the grid's rows, which are this collection's
    // only from now on.
    // Read first: OnList records the list view under the same key.
    const bool cardsShown = props.value(QStringLiteral("dataViewer")) == QLatin1String("Thumb");
    OnList();
    if (cardsShown)
        OnThumb();
    restoreFastSearchParam();
    restoreGeometry();
    if (CStats *view = itemPreview->statview) {
        view->loadSettings();
        view->busy = false;
        view->clearCache(false);
        view->recalculate();
    }
    const QString pane = props.value(QStringLiteral("details"));
    if (pane.isEmpty() || pane == QLatin1String("Details"))
        OnDetails();
    else if (pane == QLatin1String("Stat"))
        OnStat();

    copyImageOptions();
    // A file of an older format has its image settings applied as a new one's would be.
    if (datafile->isOldVersion())
        OnChangeStructure(true);
    slotSubSortingList();
    restoreSort();
    m_holdCards = false;
    if (m_cardsHeld) {
        m_cardsHeld = false;
        listWidget->updateThumbs(datafile);
        slotUpdateThumbsSelect();
    }
    datafile->modified = false;
}

void CCollector::warnOfSharedImages()
{
    const QString shared = CDataFile::sharedImagesText(datafile->openDocumentPath());
    if (shared.isEmpty())
        return;
    showInfoBox(translateText(QStringLiteral("Warning")),
                shared + QLatin1Char('\n')
                    + translateText(QStringLiteral("Deleting spare pictures, shrinking pictures and restoring "
                                                   "backups are turned off for it.")),
                settings, this);
}

CCollector::LeftoverCopy CCollector::offerLeftoverCopy(const QString &path)
{
    // Saves write through a link, and leave their copies beside the file it points to.
    const QString file = CheckedFileWriter::linkedFile(path);
    // Only when the name stands empty: a file under it is what the user saved last.
    const QFileInfo named(file);
    if (named.exists() || named.isSymLink())
        return LeftoverCopy::None;
    // The newest whole copy by the save that wrote it: where the file system has no hard
    // links, the previous version is a copy written after the new file.
    QString whole;
    qint64 newest = -1;
    for (const QString &copy : CheckedFileWriter::leftoverCopies(file)) {
        qint64 number = 0;
        if (CDataFile::fileLoadsWhole(copy, settings, &number) && number > newest) {
            whole = copy;
            newest = number;
        }
    }
    if (whole.isEmpty())
        return LeftoverCopy::None;
    // What the copy is: the previous version every save keeps, or the new file of a save cut
    // off before it took the name.
    const QString what = whole.endsWith(CheckedFileWriter::kPreviousSuffix)
                             ? QStringLiteral("The version before the last save is kept beside it:")
                             : QStringLiteral("A save that did not finish left a whole copy of it:");
    const QString text = translateText(QStringLiteral("No collection file was found under this name:")) + QLatin1Char('\n')
        + QDir::toNativeSeparators(path) + QLatin1Char('\n') + translateText(what) + QLatin1Char('\n')
        + QDir::toNativeSeparators(whole) + QLatin1Char('\n')
        + translateText(QStringLiteral("Would you like to put the copy back?"));
    if (askQuestion(translateText(QStringLiteral("Warning")), text, settings, this) != 0)
        return LeftoverCopy::None;
    // Copied, not moved: the leftover stays until a save replaces it. The copy is made beside
    // the name and put there whole, in the collection's mode, and only while the name is still
    // empty: a copy cut off leaves the name empty, and this question comes again; a file that
    // came under the name meanwhile (a sync tool putting the collection back) stays, and is the
    // one opened.
    QString reason;
    if (CheckedFileWriter::copyToNewFile(whole, file, &reason))
        return LeftoverCopy::Back;
    const QFileInfo arrived(file);
    if (arrived.exists() || arrived.isSymLink()) {
        showInfoBox(translateText(QStringLiteral("Warning")),
                    translateText(QStringLiteral("A file came under this name while the copy was put back. It was "
                                                 "kept, and it is the one opened:"))
                        + QLatin1Char('\n') + QDir::toNativeSeparators(path) + QLatin1Char('\n')
                        + translateText(QStringLiteral("The copy was not put back; it stays where it was:"))
                        + QLatin1Char('\n') + QDir::toNativeSeparators(whole),
                    settings, this);
        return LeftoverCopy::Back;
    }
    showInfoBox(translateText(QStringLiteral("Error")),
                translateText(QStringLiteral("Can't open file!")) + QLatin1Char('\n') + QDir::toNativeSeparators(path)
                    + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason),
                settings, this);
    return LeftoverCopy::Said;
}

void CCollector::copyImageOptions(bool chosenCount)
{
    // The image-size choice, the preview quality and the title field, as the store reads them.
    // A collection read from its file shows every picture of an item, as its reading has set.
    const int perRecord = chosenCount ? qMax(1, int(datafile->doc.thumbSize)) : CStorage::kEveryPicture;
    for (CStorage::sImageSettings *images : {imageSettings, &m_pStorage->imageSettings}) {
        images->thumbsPerRecord = perRecord;
        images->thumbSizeClass = qBound(1, int(datafile->doc.previewQuality), 3);
        images->docValue = datafile->doc.titleField;
    }
}

void CCollector::runDailyBackup()
{
    if (!datafile->isAutoBackupDue())
        return;
    // A close of the program's window while the copy runs asks, and stops it as its Cancel does.
    LongJob job(this, LongJob::ShownProgress);
    // autoBackup has told the user what failed; the folder may be changed and tried again. The
    // same folder would fail the same way: the failure is said once, and the collection opens.
    while (!datafile->autoBackup(this)) {
        const QString folder = settings->backupFolder;
        if (askBackupFolder(translateText(QStringLiteral("Backup folder")), settings, this) != 0
            || QDir::cleanPath(settings->backupFolder) == QDir::cleanPath(folder))
            break;
    }
}

void CCollector::rebuildEmbeddedEntryForm()
{
    if (itemPreview)
        itemPreview->fastEditWidget = nullptr;
    rebuildEntryWindow();
}

bool CCollector::askDocumentPassword(const QString &path)
{
    CDocHeadInfo head;
    // A head that cannot be read is the load's to refuse, with its own message.
    if (!readDocumentHeader(path, &head, QString()) || head.accessMode == 0)
        return true;
    QString entered;
    if (askPassword(settings, &entered, this) != 0)
        return false;
    if (!head.password.isEmpty() && !datafile->checkPassword(entered, head.password)) {
        showInfoBox(translateText(QStringLiteral("Error")), translateText(QStringLiteral("Wrong password!")), settings,
                    this);
        return false;
    }
    return true;
}

void CCollector::showLoadedMessage()
{
    stat->showMessage(translateText(QStringLiteral("Loading database...")) + translateText(QStringLiteral("done")));
    // After the line it would replace otherwise.
    if (datafile->formulasLeftAtLoad > 0)
        noteFormulasLeft();
}

std::unique_ptr<CProgressDialog> CCollector::makeLoadingProgress()
{
    const QString loading = translateText(QStringLiteral("Loading database..."));
    auto progress = std::make_unique<CProgressDialog>(loading, translateText(QStringLiteral("Cancel")), 0, 100, this,
                                                      Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                          | Qt::WindowCloseButtonHint);
    progress->hideCancelButton();
    progress->setWindowModality(Qt::WindowModal);
    if (settings->appstyle) {
        progress->setStyleSheet(settings->appstyle->progressBarSheet);
        settings->appstyle->applyStyleSheet(progress->cancelButton, CAppStyle::rejectButtonRole);
    }
    centreDialog(progress.get(), this, kLoadProgressWidth, kLoadProgressHeight);
    return progress;
}

bool CCollector::loadDocument(bool showProgress)
{
    const std::unique_ptr<CProgressDialog> progress = makeLoadingProgress();
    return readDocumentFile(progress.get(), showProgress, false);
}

bool CCollector::readBackDocument(CProgressDialog *progress)
{
    return readDocumentFile(progress, false, true);
}

bool CCollector::readDocumentFile(CProgressDialog *progress, bool showProgress, bool itemsFirst)
{
    const QString path = datafile->currentFolder() + QLatin1Char('/') + datafile->currentFileName();
    // The file by its path, and why it could not be opened; no progress window stands over the box.
    const auto cantOpen = [this, &path, progress](const QString &reason) {
        progress->hide();
        const QString text = translateText(QStringLiteral("Can't open file!")) + QLatin1Char('\n')
            + QDir::toNativeSeparators(path) + QLatin1Char('\n') + reason;
        showInfoBox(translateText(QStringLiteral("Error")), text, settings, this);
        return false;
    };
    // A restore killed part way is finished (or undone) before anything is read: the file and
    // the image folder may not belong together until then.
    const QString linked = CheckedFileWriter::linkedFile(path);
    CDataFile::finishInterruptedRestores(QFileInfo(linked).path(), settings, linked);
    QFile file(path);
    if (!file.exists()) {
        // A copy that could not be put back has said why, once.
        switch (offerLeftoverCopy(path)) {
        case LeftoverCopy::None:
            return cantOpen(qt_error_string(ENOENT));
        case LeftoverCopy::Said:
            return false;
        case LeftoverCopy::Back:
            break;
        }
    }
    // The name may be a pipe, which the open would wait on for good.
    QString reason;
    if (!openRegularFile(file, &reason))
        return cantOpen(reason);
    // Every road to a protected collection asks for its password once.
    if (QFileInfo(passwordCheckedPath) != QFileInfo(path) && !askDocumentPassword(path))
        return false;

    catList->OnItemChanged(nullptr, 0);
    // A window the caller shows stays as it is; this one's own goes once the file is read.
    const bool shown = progress->isVisible();
    if (showProgress)
        progress->show();
    const bool reports = shown || showProgress;

    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_6);
    const QFileInfo info(path);
    settings->addRecentDocument(info.absoluteFilePath(), true);
    if (reports)
        progress->setValueWait(0, 1);
    CDocHeadInfo head;
    if (itemsFirst && readDocumentHeader(path, &head, QString()) && head.recordCount == doc->records.size()) {
        // The file has just been written from the collection and its head counts every item:
        // they go before it is read, and the items read take the memory they leave. Read while
        // they were still there, the new items took memory beside them and between them, and
        // what they left once freed was scattered among the new ones, where the heap cannot
        // give it back: a third of a gigabyte kept at a hundred thousand items.
        QList<int> every;
        every.reserve(doc->records.size());
        for (int i = 0; i < doc->records.size(); ++i)
            every.append(i);
        datafile->removeRecords(every, reports ? progress : nullptr);
    }
    const int result = datafile->load(stream, info.absolutePath() + QLatin1Char('/'), info.absoluteFilePath(),
                                      reports ? progress : nullptr);
    if (reports)
        progress->setValueWait(100, 1);
    if (!shown)
        progress->hide();
    if (result != D::LOAD_OK) {
        qCWarning(ztApp) << "the collection" << path << "was refused:" << result;
        // A refused file is no collection: the start page must not offer it, nor take it for
        // the collection its head names (a take-back would match its id). Every spelling of
        // it goes, the list being the one the next start reads.
        const QString refused = QDir::cleanPath(info.absoluteFilePath());
        QStringList &listed = settings->recentDocuments;
        for (int i = listed.size() - 1; i >= 0; --i) {
            if (QDir::cleanPath(listed.at(i)) == refused)
                listed.removeAt(i);
        }
        settings->saveSettings();
        return cantOpen(loadFailureText(result));
    }

    QMap<QString, QString> &props = datafile->doc.props;
    props.insert(QStringLiteral("Ignore diaeresis init"), props.value(QStringLiteral("Ignore diaeresis")));

    datafile->modified = false;
    thumbSize = datafile->doc.thumbSize & 0xFF;
    if (thumbSize < kMinThumbSize)
        thumbSize = kUnsetThumbSize;
    else if (thumbSize > kMaxThumbSize)
        thumbSize = kMaxThumbSize;
    if (listWidget && listWidget->rowHeightSlider)
        listWidget->rowHeightSlider->setValue(thumbSize);

    updateControlStatus(false, false);
    catList->clearExpandStates();
    if (addBtn && addWebBtn && saveBtn) {
        addBtn->show();
        addWebBtn->show();
        saveBtn->setEnabled(true);
    }
    lastGoodIdentity = currentIdentity();
    hasLastGoodIdentity = true;
    fileReadFrom = CheckedFileWriter::linkedFile(path);
    struct stat read {};
    fileModeAtRead = ::stat(QFile::encodeName(fileReadFrom).constData(), &read) == 0 ? int(read.st_mode & 07777) : -1;
    return true;
}

void CCollector::abandonDocument()
{
    // The form (fast edit's too) lets go of the item it shows: it goes with the collection.
    if (edlg && edlg->body)
        edlg->body->record = nullptr;
    datafile->clear();
    m_pStorage->imageSettings.setImagesPath(QString());
    m_pStorage->imageSettings.setCachePath(QString());
    hasLastGoodIdentity = false;
    // The flag may have been clear already, which tells the title nothing.
    refreshWindowTitle();
}

void CCollector::forgetFailedOpen()
{
    if (hasLastGoodIdentity) {
        restoreIdentity(lastGoodIdentity);
        return;
    }
    // Nothing was open: the names set for the failed file go with the rest.
    abandonDocument();
}

// ---- Creating ----------------------------------------------------------------------------

void CCollector::OnNewDoc(bool isTemlate)
{
    if (!isTemlate && !offerToSave(QStringLiteral("Would you like to save changes?")))
        return;
    stopAutoSave();
    if (!createDatabase(isTemlate)) {
        restartAutoSave();
        return;
    }
    if (!datafile->isEmpty())
        stat->addMessage(QStringLiteral("New document created"));
    itemPreview->showItem(datafile, nullptr);
    itemPreview->updateLayoutMenu();
    listWidget->dataGrid->setCurrentCell(-1, -1);
    itemPreview->slotStatsRefresh();
    update();
    restartAutoSave();
    if (saveBtn && !saveBtn->isEnabled()) {
        saveBtn->setEnabled(true);
        addBtn->show();
        addWebBtn->show();
    }
}

void CCollector::writeTemplateFiles(const QString &folder)
{
    QDir().mkpath(folder);
    for (const QPair<QString, QByteArray> &entry : qAsConst(templateFiles)) {
        if (!isSafeTemplateFileName(folder, entry.first)) {
            qCWarning(ztApp) << "a template file name that leaves its folder is skipped:" << entry.first;
            continue;
        }
        QString reason;
        if (!CheckedFileWriter::writeFile(withSlash(folder) + entry.first, entry.second, &reason))
            qCWarning(ztApp) << "a template file could not be written:" << entry.first << reason;
    }
}

bool CCollector::createDatabase(bool fromTemplate)
{
    if (!datafile)
        return false;
    QString folder = ModalSeam::existingDirectory(this, translateText(QStringLiteral("Add DataBase")),
                                                  settings->documentsFolder(), QFileDialog::ShowDirsOnly);
    if (folder.size() < 2)
        return false;
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');

    auto wizard = std::make_unique<CNewFileDlgWin>(datafile, settings, this, fromTemplate ? 1 : 0, &templateBytes);
    CNewFileDlg *form = wizard->body;
    form->folderEdit->setText(folder);
    form->fileNameEdit->clear();
    form->makeUniqueFileName();
    ModalSeam::exec(wizard.get(), QStringLiteral("newCollection"), wizard->windowTitle());
    if (form->result == -1)
        return false;

    QString path = form->documentPath;
    if (!path.endsWith(kExtension))
        path += kExtension;
    const QFileInfo target(path);
    const auto takeImageOptions = [this, form]() {
        datafile->doc.thumbSize = quint8(form->previewCount());
        datafile->doc.previewQuality = quint8(form->previewQuality());
        copyImageOptions(true);
    };

    // The wizard has built the new structure into the document: from here on it holds no
    // other collection, and a failure must not leave it under another collection's name.
    const auto giveUp = [this]() {
        abandonDocument();
        templateBytes.clear();
        templateFiles.clear();
        return false;
    };
    const auto opened = [this, &target]() {
        return QFileInfo(datafile->currentFolder() + QLatin1Char('/') + datafile->currentFileName()) == target;
    };

    if (!fromTemplate) {
        settings->addRecentDocument(path, true);
        datafile->setCurrentFileName(target.fileName());
        datafile->setCurrentFolder(target.absolutePath());
        takeImageOptions();
        thumbSize = kNewThumbSize;
        if (!saveDocument(false))
            return giveUp();
        OnOpenDoc(true);
        if (!opened())
            return giveUp();
    } else {
        QDir().mkpath(target.absolutePath());
        QString reason;
        if (templateBytes.isEmpty() || !CheckedFileWriter::writeFile(path, templateBytes, &reason)) {
            QString text = translateText(QStringLiteral("Can't create file!"));
            if (!templateBytes.isEmpty())
                text += QLatin1Char('\n') + CheckedFileWriter::describe(path, reason);
            showInfoBox(translateText(QStringLiteral("Error")), text, settings, this);
            return giveUp();
        }
        writeTemplateFiles(form->folderEdit->text() + form->fileNameEdit->text());
        settings->addRecentDocument(path, true);
        datafile->setCurrentFileName(target.fileName());
        datafile->setCurrentFolder(target.absolutePath());
        OnOpenDoc(true);
        if (!opened())
            return giveUp();
        if (QListWidgetItem *icon = form->pictureList->currentItem()) {
            const QSize side(kCollectionPictureSide, kCollectionPictureSide);
            datafile->doc.picture = icon->icon().pixmap(side).toImage();
        }
        datafile->doc.docName = form->collectionNameEdit->text();
        datafile->doc.cfuid = D::newCollectionId();
        takeImageOptions();
    }

    const auto refill = [this]() {
        refillViews(true, false, QString());
        catList->buildCategoryMenu(datafile);
        if (cardViewShown())
            OnThumb();
        updateControlStatus(false, false);
    };
    if (!fromTemplate) {
        datafile->updateDocumentState();
        // The open above left the collection unmodified, as its file holds it. Its waits let the
        // window take commands (an item added at once): what they changed stays marked, or
        // closing would not offer to save it.
        localizeFieldNames();
        refill();
        rebuildEmbeddedEntryForm();
    } else {
        localizeFieldNames();
        refill();
        // The template brought its image files along: their thumbnails are built for the
        // new collection.
        if (!templateFiles.isEmpty())
            OnChangeStructure(true);
        templateFiles.clear();
        templateBytes.clear();
        saveDocument(false);
    }
    return true;
}

bool CCollector::localizeFieldNames()
{
    if (datafile->isEmpty() || settings->language.isEmpty() || settings->language == QLatin1String("English"))
        return false;
    if (askQuestion(translateText(QStringLiteral("Localize")),
                    translateText(QStringLiteral("Localize to Current Language ?")), settings, this)
        != 0)
        return false;
    QList<D::sheaderdata> &fields = datafile->doc.docHeader;
    for (int i = 0; i < fields.size(); ++i) {
        D::sheaderdata &field = fields[i];
        field.caption = translateText(field.caption);
        for (QString &value : field.values)
            value = translateText(value);
        if (field.type != D::FT_CATEGORY && field.type != D::FT_FIXEDCATEGORY)
            continue;
        for (D::slinedata *record : qAsConst(datafile->doc.records)) {
            const QString text = record->stringValue(i, field.type);
            if (!text.isEmpty())
                record->setStringValue(i, translateText(text), field.type);
        }
    }
    datafile->updateDocumentState();
    slotSubSortingList();
    datafile->doc.props.insert(QStringLiteral("localized"), QStringLiteral("true"));
    return true;
}

// ---- Leaving -----------------------------------------------------------------------------

bool CCollector::OnExit()
{
    if (runningJob && runningJob->isRunning()) {
        // The job runs inside this window's event handling: the program cannot end under it.
        if (!exitAfterJobEnds
            && askQuestion(translateText(QStringLiteral("Question")),
                           translateText(QStringLiteral("A job is still running. Stop it and close the program?")),
                           settings, this)
                   == 0
            && runningJob && runningJob->isRunning()) {
            exitAfterJobEnds = true;
            runningJob->stop();
        }
        emit exitRefused();
        return false;
    }
    // A job that has ended (at its end message) is no reason to wait; this is the close a
    // stopped job was waited for.
    exitAfterJobEnds = false;
    // No lets the program end: nothing is left to write the changes later.
    if (datafile && !offerToSave(QStringLiteral("Save changes?"), RefusedChanges::keep)) {
        emit exitRefused();
        return false;
    }
    // Left unsaved: what an import stored for it goes with it.
    if (datafile && datafile->modified && m_pStorage)
        m_pStorage->dropUnsavedImages();
    // Only a running loop can be ended; ending none would make every later local loop (a
    // modal dialog, a short wait) return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
    return true;
}
