#include "CDropBoxManager.h"

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CloudRegistration.h"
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
#include <QRegExp>
#include <QWidget>

#include <cmath>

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

bool CDropBoxManager::takeTransportFailure()
{
    const bool failed = transportFailed;
    transportFailed = false;
    return failed;
}

void CDropBoxManager::clientError(QDropbox::Error code)
{
    // Seen by the operation once the client's call has come back: an unreachable service ends
    // the operation at once instead of after its guard.
    if (code == QDropbox::ErrTransport)
        transportFailed = true;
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

    CAppSettings *settings = dat->settings;
    const auto address = [settings](const char *name) {
        return settings ? settings->address(QLatin1String(name)) : CAppSettings::defaultAddress(QLatin1String(name));
    };
    dropbox = new QDropbox(QLatin1String(kCloudAppKey), QLatin1String(kCloudAppSecret), 0,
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
    connect(dropboxFile, &QDropboxFile::error, this, &CDropBoxManager::connectError);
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
    if (!dropbox || dropbox->isCancelled())
        return true;

    const QString folder = QLatin1String(kCloudFolder);
    takeTransportFailure();
    guardTimer.start(listingGuardMs);
    fileList = dropbox->fetchFolderListAndWait(folder, true).contents();
    guardTimer.stop();
    if (takeTransportFailure()) {
        connectError();
        return true;
    }
    if (!dropbox || dropbox->isCancelled())
        return true;

    if (fileList.isEmpty()) {
        // Once more without a login prompt: an empty answer may have been the login's.
        guardTimer.start(listingGuardMs);
        fileList = dropbox->fetchFolderListAndWait(folder, false).contents();
        guardTimer.stop();
        if (takeTransportFailure()) {
            connectError();
            return true;
        }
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
    const QString format = datafile->doc.dateFormat.dateFormat + QLatin1String(" hh:mm");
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
        const QString otherData = entry.clientModified().toString(format) + QLatin1String(", ")
            + sizeToText(entry.size()) + QLatin1String(", ID:") + id;
        emit addData(unescapeUnicode(path), name, otherData, isCurDb);
    }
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

void CDropBoxManager::requestAccessToken(QString authCode, bool wait)
{
    if (!datafile || !dropbox)
        return;
    QTimer local;
    local.setSingleShot(true);
    connect(&local, &QTimer::timeout, this, &CDropBoxManager::connectError);
    local.start(listingGuardMs);
    takeTransportFailure();
    const bool exchanged = dropbox->exchangeAuthCodeAndWait(authCode, wait);
    local.stop();
    if (takeTransportFailure()) {
        connectError();
        return;
    }
    if (exchanged && dropbox) {
        if (CAppSettings *settings = datafile->settings) {
            settings->cloudToken = dropbox->accessToken();
            settings->cloudTokenSecret = dropbox->accessTokenSecret();
        }
        getDataList();
    }
}

void CDropBoxManager::requestToken()
{
    if (!tokenRequestAllowed || !dropbox)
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
        if (!takeTransportFailure())
            return false;
        local.stop();
        connectError();
        return true;
    };

    const QString folder = QLatin1String(kCloudFolder);
    takeTransportFailure();
    if (!dropbox->fetchMetadataAndWait(folder, true).isValid()) {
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
