#include "CDropBoxManager.h"

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CDocHeadInfo.h"
#include "CDropBoxManagerDlg.h"
#include "CheckedFileWriter.h"
#include "CloudLogging.h"
#include "FileUtilities.h"
#include "HtmlText.h"
#include "InfoBoxes.h"
#include "QDropboxAccount.h"
#include "QDropboxFile.h"
#include "SyncStream.h"
#include "SyncStreamWriter.h"
#include "Translation.h"
#include "UrlOpener.h"
#include "WaitMs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegExp>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>
#include <utility>

namespace {

const char kCloudFolder[] = "ZentariVelloma";
const char kCloudRoot[] = "dropbox";
const char kStreamSuffix[] = ".zntsync";

} // namespace

CDropBoxManager::CDropBoxManager(QObject *parent)
    : QObject(parent), parentObject(parent)
{
    resetReader();
    guardTimer.setSingleShot(true);
    connect(&guardTimer, &QTimer::timeout, this, &CDropBoxManager::connectError);
    // A synchronisation that fails says why once: it looks whether anything said so already.
    connect(this, &CDropBoxManager::error, this, [this] { ++errorsEmitted; });
}

CDropBoxManager::~CDropBoxManager() = default;

QString CDropBoxManager::cloudPath(const QString &fileName, const QString &docName, const QString &cfuid)
{
    QString file = fileName;
    file.remove(QLatin1Char(' '));
    for (QChar &c : file) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    QString name = docName;
    // QRegExp's \w, which the names of copies already in the cloud were made with.
    name.replace(QRegExp(QStringLiteral("[^\\w]+")), QStringLiteral("_"));
    return QLatin1String(kCloudFolder) + QLatin1Char('/') + file + QLatin1Char('_') + name + QLatin1Char('_') + cfuid
        + QLatin1String(kStreamSuffix);
}

CDropBoxManager::SpaceBand CDropBoxManager::spaceBand(quint64 allocated, quint64 used, qint64 total)
{
    SpaceBand band;
    if (double(allocated) / 1048576.0 - double(used) / 1048576.0 > 0)
        band.free = allocated - used;
    band.needed = quint64(std::trunc(double(total) * 1.04)) + 1048576;
    band.ask = band.free > 0 && band.free <= band.needed;
    return band;
}

void CDropBoxManager::setGuardTimes(int listingMs, int transferMs)
{
    listingGuardMs = listingMs;
    transferGuardMs = transferMs;
}

void CDropBoxManager::resetReader()
{
    streamReader.reset();
    baseSize = 0;
}

void CDropBoxManager::wait(int ms)
{
    waitMs(ms);
}

CDropBoxManager::Failure CDropBoxManager::takeFailure()
{
    return std::exchange(lastFailure, Failure());
}

void CDropBoxManager::clientError(QDropbox::Error code)
{
    // Seen by the operation once the client's call has come back: an unreachable service, a
    // refusal or a cut answer ends the operation at once instead of after its guard.
    if (!dropbox)
        return;
    Failure failure;
    failure.status = dropbox->lastAnswerStatus();
    switch (code) {
    case QDropbox::ErrTransport:
        failure.cut = dropbox->lastAnswerCut();
        // Qt reports an error status as a transport error too: the service did answer.
        failure.kind = failure.cut != QDropbox::NotCut ? Failure::Cut
            : failure.status > 0                       ? Failure::Refused
                                                       : Failure::Transport;
        break;
    case QDropbox::ErrForbidden:
    case QDropbox::ErrMethodNotAllowed:
    case QDropbox::ErrServiceUnavailable:
    case QDropbox::ErrStorageFull:
        failure.kind = Failure::Refused;
        break;
    default:
        return;
    }
    lastFailure = failure;
}

bool CDropBoxManager::reportFailure(const Failure &failure)
{
    switch (failure.kind) {
    case Failure::None:
        return false;
    case Failure::Transport:
        connectError();
        return true;
    case Failure::Refused:
    case Failure::Cut:
        break;
    }
    emit progressDropBoxManager(100.0);
    cancelConnect();
    wait(100);
    if (failure.kind == Failure::Refused)
        emit error(tr_("The cloud service refused the request (HTTP status %1).").arg(failure.status));
    else if (failure.cut == QDropbox::CutTooLarge)
        emit error(tr_("The cloud service's answer was larger than the program takes, and was cut off."));
    else
        emit error(tr_("The cloud service's answer did not come in time, and was cut off."));
    guardTimer.stop();
    return true;
}

void CDropBoxManager::reportTransferFailure()
{
    Failure failure;
    if (dropboxFile) {
        failure.cut = dropboxFile->lastCut();
        failure.status = dropboxFile->lastStatus();
    }
    failure.kind = failure.cut != QDropbox::NotCut ? Failure::Cut
        : failure.status > 0                       ? Failure::Refused
                                                   : Failure::Transport;
    reportFailure(failure);
}

QString CDropBoxManager::missingRegistration(const CAppSettings *settings)
{
    const bool noKey = !settings || settings->address(QLatin1String(CAppSettings::kCloudAppKey)).isEmpty();
    const bool noSecret = !settings || settings->cloudAppSecret.isEmpty();
    if (!noKey && !noSecret)
        return QString();
    const QString missing = noKey && noSecret ? tr_("Its app key and app secret are not set.")
        : noKey                               ? tr_("Its app key is not set.")
                                              : tr_("Its app secret is not set.");
    return tr_("Cloud copies need this program's registration at Dropbox.") + QLatin1Char(' ') + missing
        + QStringLiteral("\n\n")
        + tr_("Register an app in the Dropbox App Console (see \"Cloud copies\" in docs/user-guide.md) and enter its "
              "key and secret here; the program keeps them in its settings, zntset.cfg.")
        + QStringLiteral("\n\n") + tr_("Enter the key and secret now?");
}

void CDropBoxManager::init(CDataFile *dat)
{
    datafile = dat;
    if (!dat)
        return;

    // A second init replaces the first client and file device: two live clients would both
    // answer the same signals.
    if (dropboxFile) {
        dropboxFile->disconnect(this);
        dropboxFile->abort();
        dropboxFile->deleteLater();
        dropboxFile = nullptr;
    }
    if (dropbox) {
        dropbox->disconnect(this);
        dropbox->cancelRequests();
        dropbox->deleteLater();
        dropbox = nullptr;
    }

    registrationRefused = false;
    CAppSettings *settings = dat->settings;
    const auto address = [settings](const char *name) {
        return settings ? settings->address(QLatin1String(name)) : CAppSettings::defaultAddress(QLatin1String(name));
    };
    dropbox = new QDropbox(address(CAppSettings::kCloudAppKey), settings ? settings->cloudAppSecret : QString(), 0,
                           address(CAppSettings::kCloudApiAddress), this);
    dropbox->setWebHost(address(CAppSettings::kCloudWebAddress));
    dropbox->setContentHost(address(CAppSettings::kCloudContentAddress));
    dropboxFile = new QDropboxFile(dropbox, this);
    if (settings) {
        dropbox->setAccessToken(settings->cloudToken);
        dropbox->setAccessTokenSecret(settings->cloudTokenSecret);
    }

    connect(dropbox, &QDropbox::tokenExpired, this, &CDropBoxManager::requestToken);
    connect(dropbox, &QDropbox::requestTokenFinished, this, &CDropBoxManager::tokenExpired);
    connect(dropbox, &QDropbox::metadataReceived, this, &CDropBoxManager::connectDropBox);
    connect(dropbox, &QDropbox::errorOccured, this, &CDropBoxManager::clientError);
    connect(dropboxFile, &QDropboxFile::getData, this, &CDropBoxManager::getData);
    connect(dropboxFile, &QDropboxFile::error, this, &CDropBoxManager::reportTransferFailure);
    connect(dropboxFile, &QDropboxFile::progressDropboxFile, this, &CDropBoxManager::progressDropBoxManager);
}

bool CDropBoxManager::getDataList()
{
    return getDataList(true);
}

bool CDropBoxManager::getDataList(bool showEmptyListErrorMsg)
{
    return getDataListCheckSuccess(showEmptyListErrorMsg, nullptr);
}

bool CDropBoxManager::getDataListCheckSuccess(bool showEmptyListErrorMsg, bool *success)
{
    tokenRequestAllowed = true;
    authorisationRequested = false;
    fileList.clear();
    emit clear();
    if (registrationRefused) {
        if (success)
            *success = false;
        return false;
    }
    if (!dropbox || dropbox->isCancelled())
        return true;

    const QString folder = QLatin1String(kCloudFolder);
    const int listing = ++listingsStarted;
    // A login given while a request waits (the cloud dialog's code field) lists on its own
    // before the request comes back, and the client's answer is then that listing's: this one
    // has nothing left to report, or it would report every copy a second time.
    const auto superseded = [this, listing, success] {
        if (listing == listingsStarted)
            return false;
        if (success)
            *success = dropbox && dropbox->lastListSucceeded();
        return true;
    };
    // A listing that failed reports only why: an empty list would read as "no copies".
    takeFailure();
    guardTimer.start(listingGuardMs);
    QList<QDropboxFileInfo> entries = dropbox->fetchFolderListAndWait(folder, true).contents();
    guardTimer.stop();
    if (reportFailure(takeFailure()))
        return false;
    if (superseded())
        return true;
    fileList = entries;
    // Cancelled by the user or given up by the guard: no listing came.
    if (!dropbox || dropbox->isCancelled())
        return false;

    if (fileList.isEmpty()) {
        // Once more without a login prompt: an empty answer may have been the login's.
        guardTimer.start(listingGuardMs);
        entries = dropbox->fetchFolderListAndWait(folder, false).contents();
        guardTimer.stop();
        if (reportFailure(takeFailure()))
            return false;
        if (superseded())
            return true;
        fileList = entries;
    }
    if (success)
        *success = dropbox->lastListSucceeded();

    if (!fileList.isEmpty()) {
        if (showEmptyListErrorMsg)
            emitDataList();
        return true;
    }
    if (!authorisationRequested)
        return true;
    // The user turned the login down: nothing to say about the empty list that follows.
    if (CDropBoxManagerDlg::wasLoginCanceled(true))
        return false;
    if (!showEmptyListErrorMsg)
        return false;
    emit error(tr_("List Empty"));
    return true;
}

void CDropBoxManager::emitDataList()
{
    if (fileList.isEmpty() || !datafile)
        return;
    const QString ending = QLatin1String(kStreamSuffix);
    const QString cfuid = datafile->doc.cfuid;
    for (const QDropboxFileInfo &entry : qAsConst(fileList)) {
        const QString path = entry.pathDisplay();
        if (!path.endsWith(ending))
            continue;
        const bool isCurDb = !cfuid.isEmpty() && path.endsWith(cfuid + ending);
        QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        name = name.left(name.lastIndexOf(QLatin1Char('.')));
        const int cut = name.lastIndexOf(QLatin1Char('_'));
        const QString id = name.mid(cut + 1);
        name = cut >= 0 ? name.left(cut) : QString();
        const QString otherData =
            copyDateText(entry.clientModified()) + QLatin1String(", ") + sizeToText(entry.size()) + QLatin1String(", ID:") + id;
        emit addData(unescapeUnicode(path), name, otherData, isCurDb);
    }
}

QString CDropBoxManager::copyDateText(const QDateTime &date) const
{
    if (!date.isValid())
        return tr_("unknown");
    const QString format = datafile ? datafile->doc.dateFormat.dateFormat : QString();
    return date.toString((format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format) + QLatin1String(" hh:mm"));
}

QString CDropBoxManager::getLink()
{
    return dropbox ? dropbox->buildAuthorizeUrl().toString() : QString();
}

void CDropBoxManager::openBrowserLink()
{
    if (dropbox)
        UrlOpener::open(dropbox->buildAuthorizeUrl());
}

void CDropBoxManager::loginWithCode(const QString &code)
{
    tokenRequestAllowed = false;
    setAuthCode(code);
    requestAccessToken(code, true);
}

void CDropBoxManager::requestAccessToken(QString authCode, bool wait)
{
    if (!datafile || !dropbox)
        return;
    QTimer local;
    local.setSingleShot(true);
    connect(&local, &QTimer::timeout, this, &CDropBoxManager::connectError);
    local.start(listingGuardMs);
    takeFailure();
    // A refused code is answered here, with why, not by yet another login prompt.
    const bool prompt = dropbox->promptsLoginOnBadRequest();
    dropbox->setPromptLoginOnBadRequest(false);
    const bool exchanged = dropbox->exchangeAuthCodeAndWait(authCode, wait);
    local.stop();
    if (!dropbox)
        return;
    dropbox->setPromptLoginOnBadRequest(prompt);
    if (dropbox->registrationRefused()) {
        takeFailure();
        forgetRegistration();
        // The command that asked for the login ends here: the waits under this call return,
        // and neither a second login nor a request with the refused key follows.
        registrationRefused = true;
        dropbox->setAppKey(QString());
        dropbox->setAppSecret(QString());
        dropbox->cancelRequests();
        guardTimer.stop();
        emit error(tr_("Dropbox did not accept this program's registration: its app key or app secret is wrong.")
                   + QLatin1Char('\n') + tr_("The next cloud command asks for them again."));
        return;
    }
    if (reportFailure(takeFailure()) || dropbox->isCancelled())
        return;
    if (!exchanged) {
        emit error(tr_("The code was not accepted: it is wrong, or it has expired.") + QLatin1Char('\n')
                   + tr_("Open the link again to get a new code."));
        return;
    }
    if (CAppSettings *settings = datafile->settings) {
        settings->cloudToken = dropbox->accessToken();
        settings->cloudTokenSecret = dropbox->accessTokenSecret();
    }
    getDataList();
}

void CDropBoxManager::forgetRegistration()
{
    CAppSettings *settings = datafile ? datafile->settings : nullptr;
    if (!settings)
        return;
    // Kept, a wrong registration would end every later login on the service's error page, and
    // nothing else in the program changes it.
    settings->setAddress(QLatin1String(CAppSettings::kCloudAppKey), QString());
    settings->cloudAppSecret.clear();
    settings->saveSettings();
}

void CDropBoxManager::requestToken()
{
    if (!tokenRequestAllowed || !dropbox || registrationRefused)
        return;
    if (datafile && datafile->settings) {
        datafile->settings->cloudToken.clear();
        datafile->settings->cloudTokenSecret.clear();
    }
    dropbox->setAccessToken(QString());
    dropbox->setAccessTokenSecret(QString());
    tokenRequestAllowed = false;
    dropbox->fetchRequestToken(false);
}

void CDropBoxManager::tokenExpired(QString k, QString s)
{
    Q_UNUSED(k)
    Q_UNUSED(s)
    // No code can log in with a registration the service refused.
    if (registrationRefused)
        return;
    authorisationRequested = true;
    emit signalTokenExpired(getLink());
    tokenRequestAllowed = false;
    progressStart = 0;
}

void CDropBoxManager::removePath(QString path)
{
    if (!dropboxFile)
        return;
    dropboxFile->remove(path, QLatin1String(kCloudRoot));
    getDataList();
}

void CDropBoxManager::logOut()
{
    if (!dropbox)
        return;
    dropbox->clearCredentials();
    if (datafile && datafile->settings) {
        datafile->settings->cloudToken = dropbox->accessToken();
        datafile->settings->cloudTokenSecret = dropbox->accessTokenSecret();
    }
    dropbox->setPromptLoginOnBadRequest(true);
    getDataList();
}

void CDropBoxManager::cancelConnect()
{
    cancelRequested = true;
    guardTimer.stop();
    if (dropbox)
        dropbox->cancelRequests();
    if (dropboxFile)
        dropboxFile->abort();
}

void CDropBoxManager::connectDropBox(QString)
{
    emit enabled();
}

void CDropBoxManager::setBaseSize(qlonglong size)
{
    baseSize = size;
}

void CDropBoxManager::calcProgressCopy(double)
{
}

namespace {

// Progress is passed on only strictly between 0 and 100: the ends belong to the operation.
bool managerProgressInBand(double value)
{
    return value > 0.0 && value < 100.0;
}

} // namespace

void CDropBoxManager::calcProgressUpload(double val)
{
    if (std::isnan(val) || progressStart < 0 || progressBase < 0 || val == 0)
        return;
    const double value =
        progressEnd == 0 ? val + progressStart : progressStart + (progressEnd - progressBase) / 100.0 * val;
    if (managerProgressInBand(value))
        emit progressDropBoxManager(value);
}

void CDropBoxManager::calcProgressDownloadBase(double val)
{
    if (dropboxFile && dropboxFile->isAborted())
        return;
    const double value = baseSize <= 0 ? val : double(qint64(100.0 / double(baseSize) * val));
    if (managerProgressInBand(value))
        emit progressDropBoxManager(value);
}

void CDropBoxManager::calcProgressDownloadPacket(double val)
{
    if (dropboxFile && dropboxFile->isAborted())
        return;
    const double value = val * 0.99;
    if (managerProgressInBand(value))
        emit progressDropBoxManager(value);
}

void CDropBoxManager::connectError()
{
    emit progressDropBoxManager(100.0);
    cancelConnect();
    wait(100);
    emit error(datafile ? tr_("Connection ERROR") : QStringLiteral("Connection ERROR"));
    guardTimer.stop();
}

void CDropBoxManager::getData(QByteArray dat)
{
    guardTimer.stop();
    if (!dropboxFile)
        return;
    if (streamReader.waitingBytes() > SyncStream::kElementLimit) {
        emit error(QString::fromLatin1(SyncStream::kCorruptedText));
        dropboxFile->abort();
    }
    if (dropboxFile->isAborted()) {
        streamReader.discardBuffer();
        return;
    }
    // After the head, or after a failure, the rest of the download is not read.
    if (streamReader.hasEnded())
        return;
    const SyncStreamReader::Status status = streamReader.feed(dat);
    if (baseSize <= 0 && streamReader.databaseLength() >= 0)
        setBaseSize(streamReader.databaseLength());
    if (status == SyncStreamReader::HeaderRead) {
        if (takeBack == TakeBack::Reading) {
            takeHead();
            return;
        }
        // Stopped on purpose: the caller must not take the abort for a failure.
        dropboxFile->abort();
        dropboxFile->setAborted(false);
    } else if (status == SyncStreamReader::Failed) {
        dropboxFile->abort();
        if (!streamReader.failureText().isEmpty())
            emit error(streamReader.failureText());
    }
}

QString CDropBoxManager::uploadPath() const
{
    return cloudPath(datafile->doc.fileName, datafile->doc.docName, datafile->doc.cfuid);
}

void CDropBoxManager::uploadDB()
{
    progressStart = 0;
    progressBase = 0;
    progressEnd = 0;
    tokenRequestAllowed = true;
    if (!datafile || !dropbox || !dropboxFile)
        return;

    // Everything that would stop the upload half-way, or give a copy that does not read back,
    // is found before anything goes to the service.
    const QString imageFolder = datafile->currentFolder() + QLatin1Char('/') + datafile->doc.fileName;
    SyncStreamWriter writer(datafile->currentFolder() + QLatin1Char('/') + datafile->currentFileName(),
                            datafile->currentFileName(), imageFolder);
    const auto reportProblem = [this, &writer] {
        switch (writer.problem()) {
        case SyncStreamWriter::TooLarge:
            emit error(tr_("This file is too large for a cloud copy:") + QLatin1Char('\n') + writer.problemFile());
            break;
        case SyncStreamWriter::Backslash:
            emit error(tr_("A cloud copy cannot carry a name holding \"\\\":") + QLatin1Char('\n')
                       + writer.problemFile());
            break;
        default:
            emit error(tr_("Open DB ERROR"));
            break;
        }
    };
    if (!writer.prepare()) {
        reportProblem();
        return;
    }

    emit progressDropBoxManager(0.0);
    wait(150);
    QTimer local;
    local.setSingleShot(true);
    connect(&local, &QTimer::timeout, this, &CDropBoxManager::connectError);
    local.start(transferGuardMs);
    const auto transportFailure = [this, &local] {
        const Failure failure = takeFailure();
        if (failure.kind == Failure::None)
            return false;
        local.stop();
        reportFailure(failure);
        return true;
    };

    const QString folder = QLatin1String(kCloudFolder);
    takeFailure();
    const bool folderFound = dropbox->fetchMetadataAndWait(folder, true).isValid();
    // The login the service asked for meanwhile failed on the registration, which has been said.
    if (registrationRefused) {
        local.stop();
        return;
    }
    if (!folderFound) {
        if (transportFailure())
            return;
        local.stop();
        tokenRequestAllowed = false;
        return;
    }
    if (dropbox->accessToken().isEmpty())
        return;

    emit progressDropBoxManager(0.01);
    wait(150);
    if (!dropbox->fetchMetadataAndWait(folder, true).isValid()) {
        if (transportFailure())
            return;
        if (!dropboxFile->createFolder(folder, QLatin1String(kCloudRoot)))
            emit error(tr_("Can't create working directory..."));
    }
    local.stop();
    if (dropbox->isCancelled())
        return;

    const QString path = uploadPath();
    dropboxFile->setUploadSession(true);
    dropboxFile->setFilename(path);
    if (!dropboxFile->open(QIODevice::WriteOnly)) {
        emit error(tr_("Connection ERROR"));
        return;
    }

    const QDropboxAccount account = dropbox->fetchAccountAndWait();
    if (transportFailure())
        return;
    const SpaceBand band = spaceBand(account.allocated(), account.used(), writer.totalSize());
    const QString freeText = sizeToText(qint64(band.free));
    const QString neededText = sizeToText(qint64(band.needed));
    if (band.ask) {
        const QString text = tr_("Dropbox is full") + QLatin1Char('\n') + tr_("Free") + QLatin1String(": ") + freeText
            + QLatin1Char('\n') + tr_("DB size") + QLatin1String(": ") + neededText
            + QLatin1String("\nDo you want to continue?");
        CAppSettings *settings = datafile->settings;
        if (askQuestion(tr_("Dropbox is full"), text, settings, qobject_cast<QWidget *>(parentObject)) != 0)
            return;
    }
    emit setAdvString(tr_("Free") + QLatin1String(": ") + freeText + QLatin1String(" / ") + tr_("DB size")
                      + QLatin1String(": ") + neededText);

    disconnect(dropboxFile, &QDropboxFile::progressDropboxFile, this, &CDropBoxManager::calcProgressUpload);
    connect(dropboxFile, &QDropboxFile::progressDropboxFile, this, &CDropBoxManager::calcProgressUpload);
    struct ProgressConnection
    {
        CDropBoxManager *manager;
        ~ProgressConnection()
        {
            if (manager->dropboxFile)
                QObject::disconnect(manager->dropboxFile, &QDropboxFile::progressDropboxFile, manager,
                           &CDropBoxManager::calcProgressUpload);
        }
    } progressConnection{this};

    // The transfer itself is guarded too: a service that stops answering must not hold the
    // upload for ever.
    local.start(transferGuardMs);
    SyncStreamWriter::Sink sink;
    sink.sendChunk = [this](double from, double to) {
        progressStart = from;
        progressBase = from;
        progressEnd = to;
        // The first chunk that fails ends the upload: a copy with a hole is no copy.
        return dropboxFile->flush() && !dropboxFile->isAborted();
    };
    sink.progress = [this](double position) {
        progressStart = position;
        emit progressDropBoxManager(position);
        progressBase = position;
        progressEnd = 100;
    };
    const SyncStreamWriter::Result written = writer.write(*dropboxFile, sink);
    if (written == SyncStreamWriter::Failed) {
        local.stop();
        reportProblem();
        return;
    }
    if (written == SyncStreamWriter::Stopped) {
        local.stop();
        // Cancelled or timed out: that has been said already.
        if (dropboxFile->isAborted())
            return;
        emit progressDropBoxManager(100.0);
        emit error(tr_("Synchronization failed"));
        return;
    }
    dropboxFile->finish(QLatin1String(kCloudRoot), path);
    local.stop();
    if (dropboxFile->isAborted())
        return;
    emit progressDropBoxManager(100.0);
    // Only a commit the service confirmed, after every chunk went through, is a copy.
    if (dropboxFile->hasSpace() && dropboxFile->lastStatus() == 0)
        emit complite(tr_("Synchronization successful"));
    else
        emit error(tr_("Synchronization failed"));
    tokenRequestAllowed = false;
}

// ---- Taking a copy back ------------------------------------------------------------------
//
// One download per copy taken back: the reader stops at the copy's head, the head tells which
// collection it is, and the same download goes on into the working folder beside the one
// collection it replaces, or, when none or several match, into a staging folder from which
// syncNewDB moves it to the place the user chose.

namespace {

const char kSyncBackupFolder[] = "backUp";
constexpr int kSyncSuffixCount = 100;
// The name a copy waiting for its place has in its staging folder.
const char kStagedName[] = "copy";

bool syncEntryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A rename where it can be one, else a copy and the removal of the source.
bool moveStagedEntry(const QString &from, const QString &to)
{
    if (syncEntryExists(to))
        return false;
    if (QFileInfo(from).isDir()) {
        if (CheckedFileWriter::renameToFreeName(from, to))
            return true;
        if (!copyFolderTree(from, to, nullptr, nullptr, nullptr, nullptr, &copyFileWhole)) {
            removeFolderWithProgress(to, nullptr, nullptr);
            return false;
        }
        removeFolderWithProgress(from, nullptr, nullptr);
        return true;
    }
    if (CheckedFileWriter::renameToFreeName(from, to))
        return true;
    // Another disk: the copy is put under the name only once it is whole.
    if (!copyFileWhole(from, to))
        return false;
    QFile::remove(from);
    return true;
}

} // namespace

void CDropBoxManager::reportSyncFailure(int errorsBefore, const QString &detail)
{
    if (errorsEmitted != errorsBefore || cancelRequested)
        return;
    QString text = tr_("Synchronization failed");
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + QDir::toNativeSeparators(detail);
    emit error(text);
}

bool CDropBoxManager::streamDownload(const QString &path)
{
    dropboxFile->setUploadSession(true);
    dropboxFile->setFilename(path);
    dropboxFile->setStreaming(true);
    const bool opened = dropboxFile->open(QIODevice::ReadOnly);
    dropboxFile->setStreaming(false);
    return opened;
}

std::unique_ptr<QTemporaryDir> CDropBoxManager::makeStaging() const
{
    // Beside the collections, where a new one is placed unless the user says otherwise: moving
    // it there is then a rename.
    if (CAppSettings *settings = datafile ? datafile->settings : nullptr) {
        const QString docs = settings->documentsFolder();
        if (QDir().mkpath(docs)) {
            auto beside = std::make_unique<QTemporaryDir>(docs + QStringLiteral("/.cloud-copy-XXXXXX"));
            if (beside->isValid())
                return beside;
        }
    }
    auto temporary = std::make_unique<QTemporaryDir>();
    return temporary->isValid() ? std::move(temporary) : nullptr;
}

bool CDropBoxManager::prepareWork(QString path, QString dbName, const QString &foolPath, int errorsBefore,
                                  WorkPlace *place)
{
    const QString foolFolder = QFileInfo(foolPath).path();
    const bool inPlace = !foolPath.isEmpty() && QFileInfo(foolPath).fileName() != QFileInfo(foolFolder).fileName();
    if (inPlace)
        path = foolFolder;

    const QString targetName = dbName;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path.replace(QStringLiteral("//"), QStringLiteral("/"));

    const QString suffix = QStringLiteral(".znt");
    QString work = path + dbName + suffix;
    if (syncEntryExists(work)) {
        bool found = false;
        for (int i = 0; i < kSyncSuffixCount && !found; ++i) {
            const QString number = QString::number(i);
            const QString name = inPlace ? targetName + number : dbName;
            const QString candidate =
                inPlace ? path + name + suffix : path + dbName + suffix + QLatin1Char('/') + dbName + suffix + number;
            if (!syncEntryExists(candidate)) {
                found = true;
                dbName = name;
                work = candidate;
            }
        }
        // Every name is taken: nothing that exists may be written into.
        if (!found) {
            emit progressDropBoxManager(100.0);
            reportSyncFailure(errorsBefore);
            return false;
        }
    }
    if (!QDir().mkpath(work) || dropboxFile->isAborted()) {
        removeFolderWithProgress(work, nullptr, nullptr);
        emit progressDropBoxManager(100.0);
        reportSyncFailure(errorsBefore);
        return false;
    }
    place->path = path;
    place->dbName = dbName;
    place->work = work;
    place->foolPath = foolPath;
    place->foolFolder = foolFolder;
    place->inPlace = inPlace;
    return true;
}

void CDropBoxManager::takeHead()
{
    const auto fail = [this] {
        takeBack = TakeBack::Failed;
        dropboxFile->abort();
    };
    CDocHeadInfo info;
    QByteArray bytes = streamReader.database();
    const QString noImage =
        datafile->settings ? datafile->settings->imagesFolder + QStringLiteral("noimage.png") : QString();
    // An unreadable head has no identifier, and an empty one would match every collection that
    // has none: such a copy replaces nothing.
    if (!readDocumentHeader(QString(), &info, noImage, &bytes) || info.cfuid.isEmpty()) {
        emit progressDropBoxManager(100.0);
        emit error(QString::fromLatin1(SyncStream::kCorruptedText));
        fail();
        return;
    }
    takeBackDocName = info.docName;
    cloudCfuid = info.cfuid;

    int matches = 0;
    QString match;
    const QStringList known = datafile->settings ? datafile->settings->recentDocuments : QStringList();
    for (const QString &candidate : known) {
        CDocHeadInfo other;
        if (readDocumentHeader(candidate, &other, QString()) && other.cfuid == cloudCfuid) {
            match = candidate;
            ++matches;
        }
    }

    WorkPlace place;
    if (matches == 1) {
        newDatabase = false;
        const QString parentFolder = QFileInfo(QFileInfo(match).path()).path();
        if (!prepareWork(parentFolder + QLatin1Char('/'), QFileInfo(match).baseName(), match, syncErrorsBefore,
                         &place)) {
            fail();
            return;
        }
        takeBack = TakeBack::Replace;
    } else {
        newDatabase = true;
        staged = makeStaging();
        if (!staged) {
            emit progressDropBoxManager(100.0);
            reportSyncFailure(syncErrorsBefore);
            fail();
            return;
        }
        place.work = staged->path();
        place.dbName = QLatin1String(kStagedName);
        takeBack = TakeBack::Ask;
    }
    takeBackPlace = place;

    disconnect(dropboxFile, &QDropboxFile::progressByte, this, &CDropBoxManager::calcProgressDownloadBase);
    connect(dropboxFile, &QDropboxFile::progressDropboxFile, this, &CDropBoxManager::calcProgressDownloadPacket);
    emit setProgresTitle(tr_("Downloading"));
    streamReader.setTarget(QFileInfo(place.work), place.dbName);
    if (streamReader.continueAfterHead() == SyncStreamReader::Failed) {
        if (!streamReader.failureText().isEmpty())
            emit error(streamReader.failureText());
        dropboxFile->abort();
    }
}

bool CDropBoxManager::sync(QString path)
{
    if (!dropboxFile || registrationRefused)
        return false;
    disconnect(dropboxFile, &QDropboxFile::progressByte, this, &CDropBoxManager::calcProgressDownloadBase);
    disconnect(dropboxFile, &QDropboxFile::progressDropboxFile, this, &CDropBoxManager::calcProgressDownloadPacket);
    disconnect(dropboxFile, &QDropboxFile::progressDropboxFile, this, &CDropBoxManager::calcProgressCopy);
    if (!datafile)
        return false;
    const int errorsBefore = errorsEmitted;
    syncErrorsBefore = errorsBefore;
    cancelRequested = false;
    cloudCfuid.clear();
    takeBackDocName.clear();
    cloudCopyDate = QDateTime();
    takeBackCloudPath = path;
    takeBackPlace = WorkPlace();
    // A copy an earlier take-back left waiting for its place is not this one.
    staged.reset();

    streamReader.setHeaderOnly(true);
    resetReader();
    emit progressDropBoxManager(0.0);
    emit setProgresTitle(tr_("Get info"));
    connect(dropboxFile, &QDropboxFile::progressByte, this, &CDropBoxManager::calcProgressDownloadBase);

    // The guard bounds the wait for the first piece: the reader stops it. Once pieces come, the
    // download's own stall time bounds it.
    takeBack = TakeBack::Reading;
    guardTimer.start(transferGuardMs);
    const bool opened = streamDownload(path);
    guardTimer.stop();
    const TakeBack outcome = std::exchange(takeBack, TakeBack::Idle);
    const WorkPlace place = takeBackPlace;
    disconnect(dropboxFile, &QDropboxFile::progressByte, this, &CDropBoxManager::calcProgressDownloadBase);
    disconnect(dropboxFile, &QDropboxFile::progressDropboxFile, this, &CDropBoxManager::calcProgressDownloadPacket);
    dropboxFile->finish(QString(), QString());
    if (dropboxFile->isOpen())
        dropboxFile->close();

    const auto failWork = [&] {
        streamReader.discardBuffer();
        if (outcome == TakeBack::Replace)
            removeFolderWithProgress(place.work, nullptr, nullptr);
        staged.reset();
        emit progressDropBoxManager(100.0);
        return false;
    };
    if (!opened) {
        failWork();
        if (outcome != TakeBack::Failed && !cancelRequested && errorsEmitted == errorsBefore)
            reportTransferFailure();
        return false;
    }
    // Cancelled, stopped by a failure already reported, or a stream that ended before its head.
    if (dropboxFile->isAborted() || outcome == TakeBack::Failed || outcome == TakeBack::Reading) {
        failWork();
        reportSyncFailure(errorsBefore);
        return false;
    }
    // Only a stream that arrived whole is a copy.
    if (!streamReader.isComplete()) {
        failWork();
        if (errorsEmitted == errorsBefore && !cancelRequested)
            emit error(QString::fromLatin1(SyncStream::kCorruptedText));
        return false;
    }
    emit progressDropBoxManager(100.0);
    // The date the listing showed the user; else the one the download's own answer gave.
    for (const QDropboxFileInfo &entry : qAsConst(fileList)) {
        if (unescapeUnicode(entry.pathDisplay()) == path)
            cloudCopyDate = entry.clientModified();
    }
    if (!cloudCopyDate.isValid() && dropboxFile->fileInfo())
        cloudCopyDate = dropboxFile->fileInfo()->clientModified();

    if (outcome == TakeBack::Ask) {
        emit requestPath(takeBackDocName, QFileInfo(streamReader.databaseName()).baseName());
        return true;
    }
    openPath.clear();
    if (!placeWork(place, errorsBefore)) {
        emit progressDropBoxManager(100.0);
        return false;
    }
    emit openDoc(openPath.isEmpty() ? place.foolPath : openPath);
    emit complite(tr_("Synchronization successful"));
    return true;
}

bool CDropBoxManager::syncNewDB(QString path, QString dbName, QString foolPath)
{
    if (!dropboxFile || !datafile)
        return false;
    const int errorsBefore = errorsEmitted;
    cancelRequested = false;
    // Only the copy sync downloaded can be placed: its identifier is what it is checked against.
    const std::unique_ptr<QTemporaryDir> copy = std::move(staged);
    if (!copy || cloudCfuid.isEmpty() || dbName.isEmpty()) {
        reportSyncFailure(errorsBefore);
        return false;
    }
    emit progressDropBoxManager(0.0);
    WorkPlace place;
    if (!prepareWork(path, dbName, foolPath, errorsBefore, &place))
        return false;
    const QString from = copy->path() + QLatin1Char('/') + QLatin1String(kStagedName);
    const QString to = place.work + QLatin1Char('/') + place.dbName;
    if (!moveStagedEntry(from + QStringLiteral(".znt"), to + QStringLiteral(".znt")) || !moveStagedEntry(from, to)) {
        removeFolderWithProgress(place.work, nullptr, nullptr);
        emit progressDropBoxManager(100.0);
        reportSyncFailure(errorsBefore);
        return false;
    }
    return placeWork(place, errorsBefore);
}

CDropBoxManager::Keeping CDropBoxManager::keepReplacedCollection(const QString &file, CDataFile::CopySwap *swap)
{
    CAppSettings *settings = datafile->settings;
    const QString folder = settings ? settings->preparedBackupFolder() : QString();
    CDocHeadInfo head;
    const QFileInfo info(file);
    const QString name = readDocumentHeader(file, &head, QString()) && !head.docName.isEmpty() ? head.docName
                                                                                                : info.completeBaseName();
    // Through a link the file it points to is replaced.
    const QString linked = CheckedFileWriter::linkedFile(file);
    const QString through = linked == info.absoluteFilePath() ? QString()
                                                              : tr_("This name is a link to:") + QLatin1Char('\n')
            + QDir::toNativeSeparators(linked) + QLatin1Char('\n');
    const QString text = tr_("The cloud copy will replace this collection:") + QLatin1Char('\n') + name
        + QLatin1Char('\n') + QDir::toNativeSeparators(file) + QLatin1Char('\n') + through + tr_("Date of the cloud copy:")
        + QLatin1Char(' ') + copyDateText(cloudCopyDate) + QLatin1Char('\n')
        + tr_("The replaced collection is kept as a backup in:") + QLatin1Char('\n')
        + QDir::toNativeSeparators(folder) + QLatin1Char('\n') + tr_("Would you like to replace it?");
    if (askQuestion(tr_("Warning"), text, settings, qobject_cast<QWidget *>(parentObject)) != 0)
        return Keeping::Declined;
    // A collection whose pictures were never stored has no image folder, and a backup needs one.
    const QString images = info.absolutePath() + QLatin1Char('/') + info.baseName();
    if (!syncEntryExists(images))
        QDir().mkpath(images);
    QString made;
    QString madeImages;
    qint64 begun = 0;
    if (folder.isEmpty() || !datafile->backupToFolder(file, folder, nullptr, &made, &madeImages, &begun))
        return Keeping::Failed;
    if (swap)
        swap->keepReplacedIn(made, madeImages, begun);
    return Keeping::Kept;
}

bool CDropBoxManager::placeWork(const WorkPlace &where, int errorsBefore)
{
    const QString suffix = QStringLiteral(".znt");
    const QString path = where.path;
    const QString dbName = where.dbName;
    const QString work = where.work;
    const QString foolPath = where.foolPath;
    const QString foolFolder = where.foolFolder;
    const bool inPlace = where.inPlace;
    // From here a failure takes the working folder away again, and, once the old copy was
    // moved aside, puts it back.
    const auto failWork = [&](const QString &detail = QString()) {
        removeFolderWithProgress(work, nullptr, nullptr);
        emit progressDropBoxManager(100.0);
        reportSyncFailure(errorsBefore, detail);
        return false;
    };
    const QString copy = work + QLatin1Char('/') + dbName + suffix;
    const QString copyImages = work + QLatin1Char('/') + dbName;
    // Only a copy that reads whole as the collection whose head was looked at may take a
    // local collection's place.
    CDocHeadInfo head;
    if (!readDocumentHeader(copy, &head, QString()) || head.cfuid != cloudCfuid
        || !CDataFile::fileLoadsWhole(copy, datafile->settings) || !QFileInfo(copyImages).isDir()) {
        if (errorsEmitted == errorsBefore && !cancelRequested)
            emit error(QString::fromLatin1(SyncStream::kCorruptedText));
        return failWork();
    }
    const QString place = path + dbName + suffix;
    const QString placedFile = place + QLatin1Char('/') + dbName + suffix;
    // The copy written straight to its place is new: nothing is replaced then.
    const bool intoWork =
        QDir::cleanPath(QFileInfo(work).absoluteFilePath()) != QDir::cleanPath(QFileInfo(place).absoluteFilePath());
    const QString backup = place + QLatin1Char('/') + QLatin1String(kSyncBackupFolder);
    // Left by an earlier replacement that could not be undone: it may hold the only good
    // copy, so nothing is touched until the user has looked at it.
    if (!inPlace && intoWork && syncEntryExists(backup)) {
        removeFolderWithProgress(work, nullptr, nullptr);
        emit progressDropBoxManager(100.0);
        emit error(tr_("Synchronization failed") + QLatin1Char('\n') + QDir::toNativeSeparators(backup));
        return false;
    }
    const QString replaced = inPlace ? foolPath : intoWork && syncEntryExists(placedFile) ? placedFile : QString();
    emit progressDropBoxManager(100.0);
    // The copy goes in beside the collection it replaces under a journal, so that the next open
    // of the collection finishes or undoes a swap that was cut off. Begun before the backup of
    // what it replaces: beginning ends what an earlier swap of the collection left.
    std::unique_ptr<CDataFile::CopySwap> swap;
    if (!inPlace && intoWork) {
        swap = std::make_unique<CDataFile::CopySwap>(CDataFile::CopySwap::CloudCopy, placedFile, takeBackCloudPath,
                                                     datafile->settings);
        QString reason;
        if (!swap->begin(&reason))
            return failWork(place + QLatin1Char('\n') + reason);
    }
    const Keeping keeping = replaced.isEmpty() ? Keeping::Kept : keepReplacedCollection(replaced, swap.get());
    if (keeping != Keeping::Kept) {
        removeFolderWithProgress(work, nullptr, nullptr);
        // A No is the user's own answer; a backup that failed has said why, and this says
        // that nothing was taken back.
        if (keeping == Keeping::Failed)
            reportSyncFailure(errorsBefore);
        return false;
    }
    emit lock();
    wait(100);

    if (inPlace) {
        // The new folder holds the copy; the plain files it replaces go.
        if (CAppSettings *settings = datafile->settings) {
            const int at = settings->recentDocuments.indexOf(foolPath);
            if (at >= 0) {
                settings->recentDocuments[at] = placedFile;
                openPath = placedFile;
            }
        }
        QFile::remove(foolPath);
        QFile::remove(foolPath + CheckedFileWriter::kPreviousSuffix);
        // Another collection file beside it reads its pictures from the same folder.
        const QString oldImages = foolFolder + QLatin1Char('/') + QFileInfo(foolPath).baseName();
        if (CDataFile::collectionsSharingImages(foolPath).isEmpty())
            removeFolderWithProgress(oldImages, nullptr, nullptr);
        else
            qCDebug(ztCloud).noquote() << "sync: picture folder kept, other collections use it:" << oldImages;
    } else if (intoWork) {
        // The file is written as a save writes it: with the mode and owner of the file it
        // replaces (through a link, the file the link points to). The pictures are moved in
        // beside it; the swap keeps the replaced file as the previous version, and what the
        // backup does not hold of the replaced pictures in the new folder.
        const QString liveFile = CheckedFileWriter::linkedFile(placedFile);
        CheckedFileWriter::Failure failure;
        if (!CheckedFileWriter::writeCopy(copy, liveFile, swap->stagedFile(), &failure))
            return failWork(failure.path + QLatin1Char('\n') + failure.reason);
        errno = 0;
        if (!CheckedFileWriter::renameToFreeName(copyImages, swap->stagedImages()))
            return failWork(copyImages + QLatin1Char('\n') + qt_error_string(errno));
        // The copy is whole in the swap's folder: the download's goes before the swap, which a
        // kill may cut off.
        removeFolderWithProgress(work, nullptr, nullptr);
        QString reason;
        switch (swap->swap(&reason)) {
        case CDataFile::CopySwap::Swapped:
            break;
        case CDataFile::CopySwap::Stopped:
            // As a killed program leaves it.
            return false;
        case CDataFile::CopySwap::Undone:
            return failWork(reason);
        case CDataFile::CopySwap::Kept:
            // The message named the folder that keeps what was replaced.
            return failWork();
        }
    }

    emit addDB(placedFile);
    if (newDatabase) {
        emit openDoc(placedFile);
        // sync says so itself after it opened the replaced collection.
        emit complite(tr_("Synchronization successful"));
    }
    return true;
}
