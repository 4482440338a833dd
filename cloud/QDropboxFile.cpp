#include "QDropboxFile.h"

#include "CloudTls.h"
#include "DownloadManager.h"
#include "JsonParse.h"
#include "QDropbox.h"
#include "QDropboxFileInfo.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QVariantMap>

#include <cstring>
#include <limits>
#include <memory>

namespace {

const char kDropboxFileDownloadPath[] = "/2/files/download";
const char kDropboxFileStartPath[] = "/2/files/upload_session/start";
const char kDropboxFileAppendPath[] = "/2/files/upload_session/append_v2";
const char kDropboxFileFinishPath[] = "/2/files/upload_session/finish";
const char kDropboxFileDeletePath[] = "/2/files/delete";
const char kDropboxFileCreateFolderPath[] = "/2/files/create_folder";
const char kDropboxFileOctetStream[] = "application/octet-stream";
const char kDropboxFileJsonType[] = "application/json";
const char kDropboxFileNoSpace[] = "path/insufficient_space/";

QString dropboxFileSlashPrefixed(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

bool dropboxFileIs2xx(int status)
{
    return status >= 200 && status < 300;
}

int dropboxFileHttpStatus(const QNetworkReply *reply)
{
    return reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

// Whether the reply's limits stopped it, and why.
QDropbox::AnswerCut dropboxFileCutOf(const QNetworkReply *reply)
{
    const ReplyLimits *limits = reply ? reply->findChild<ReplyLimits *>() : nullptr;
    if (!limits)
        return QDropbox::NotCut;
    return limits->tooLarge() ? QDropbox::CutTooLarge : limits->timedOut() ? QDropbox::CutTimedOut : QDropbox::NotCut;
}

} // namespace

QDropboxFile::QDropboxFile(QDropbox *api, QObject *parent)
    : QIODevice(parent)
    , network(this)
    , client(api)
{
    connect(&network, &NetworkOnDemand::finished, this, &QDropboxFile::networkRequestFinished);
}

QDropboxFile::~QDropboxFile()
{
    for (QEventLoop *loop : qAsConst(waitLoops))
        loop->exit(0);
}

// ---- Requests ----------------------------------------------------------------------------

QByteArray QDropboxFile::authorization() const
{
    QString credential;
    if (client) {
        credential = client->accessToken();
        if (credential.isEmpty())
            credential = client->accessTokenSecret();
    }
    return QByteArrayLiteral("Bearer ") + credential.toUtf8();
}

QNetworkRequest QDropboxFile::contentRequest(const QString &endpoint, const QString &arg) const
{
    QUrl url(QStringLiteral("https://") + (client ? client->getContentHost() : QString()) + endpoint);
    // The whole argument percent-encoded: "#", "&" or "+" in a name would otherwise end or
    // change the query.
    url.setQuery(QStringLiteral("arg=") + QString::fromLatin1(QUrl::toPercentEncoding(arg)), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setSslConfiguration(cloudSslConfiguration());
    request.setRawHeader("Authorization", authorization());
    return request;
}

QNetworkRequest QDropboxFile::apiRequest(const QString &endpoint) const
{
    QNetworkRequest request(QUrl(QStringLiteral("https://") + (client ? client->getApiHost() : QString()) + endpoint));
    request.setSslConfiguration(cloudSslConfiguration());
    request.setRawHeader("Authorization", authorization());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(kDropboxFileJsonType));
    return request;
}

QString QDropboxFile::postAndWait(QNetworkRequest &request, const QByteArray &body, bool sessionRequest)
{
    lastStatusCode = -1;
    answerStatus = 0;
    cut = QDropbox::NotCut;
    QNetworkReply *sent = network.post(request, body);
    // Sending a chunk may take long, so the answer is bounded in size only; the caller's
    // guard bounds the time.
    ReplyLimits::guard(sent, QDropbox::kAnswerBytes, 0);
    reply = sent;
    if (sessionRequest)
        connect(sent, &QNetworkReply::uploadProgress, this, &QDropboxFile::clacProgress);
    QEventLoop loop;
    waitLoops.insert(sent, &loop);
    if (!sent->isFinished())
        loop.exec();
    waitLoops.remove(sent);
    if (reply == sent)
        reply = nullptr;
    return answers.take(sent);
}

void QDropboxFile::networkRequestFinished(QNetworkReply *rply)
{
    rply->deleteLater();
    QEventLoop *loop = waitLoops.take(rply);
    if (loop)
        cut = dropboxFileCutOf(rply);
    // An aborted reply is closed: its request is over without an answer.
    if (rply->isOpen()) {
        const QString text = QString::fromUtf8(rply->readAll());
        answerStatus = dropboxFileHttpStatus(rply);
        if (text.contains(QLatin1String(kDropboxFileNoSpace)))
            spaceOk = false;
        if (dropboxFileIs2xx(answerStatus) && rply->error() == QNetworkReply::NoError) {
            lastStatusCode = 0;
            if (!text.isEmpty()) {
                bool ok = false;
                const QString id = jsonParse(text, ok).toMap().value(QStringLiteral("session_id")).toString();
                if (ok && !id.isEmpty())
                    sessionId = id;
            }
        } else {
            // A 2xx status with a transport error is a body cut short: no answer.
            lastStatusCode = answerStatus > 0 && !dropboxFileIs2xx(answerStatus) ? answerStatus : -1;
        }
        if (loop)
            answers.insert(rply, text);
    }
    if (loop)
        loop->exit(0);
}

// ---- Opening, reading, writing -----------------------------------------------------------

bool QDropboxFile::open(OpenMode mode)
{
    aborted = false;
    // Unbuffered: the base device must not read ahead of position.
    if (!QIODevice::open(mode | QIODevice::Unbuffered))
        return false;
    bool ok = true;
    if (mode & QIODevice::WriteOnly) {
        // A new upload: the chunks of an earlier one that never committed must not be
        // continued by this one's.
        endUpload();
    }
    if ((mode & QIODevice::WriteOnly) && ((mode & QIODevice::Truncate) || !(mode & QIODevice::Append))) {
        buffer.clear();
        position = 0;
    } else {
        ok = download(fileName);
        if (mode & QIODevice::WriteOnly)
            position = buffer.size();
        else if (mode & QIODevice::ReadOnly)
            position = 0;
    }
    delete metadata;
    metadata = nullptr;
    const QString text = client ? client->fetchMetadataAndWait(fileName, true).toText() : QString();
    metadata = new QDropboxFileInfo(text, this);
    if (!metadata->isValid())
        metadata->clear();
    return ok;
}

bool QDropboxFile::download(const QString &path)
{
    downloadFailed = false;
    cut = QDropbox::NotCut;
    lastStatusCode = -1;
    // One manager per download, gone with it.
    const std::unique_ptr<DownloadManager> manager(new DownloadManager);
    QPointer<QNetworkReply> current;
    connect(manager.get(), &DownloadManager::finished_, this, [this, &current](const QByteArray &bytes) {
        // A redirect or any other answer outside 2xx is not the file's content.
        if (!dropboxFileIs2xx(dropboxFileHttpStatus(current)) || downloadFailed) {
            downloadFailed = true;
            return;
        }
        emit getData(bytes);
    });
    connect(manager.get(), &DownloadManager::downloadProgress, this, &QDropboxFile::clacProgress);
    if (streaming)
        connect(manager.get(), &DownloadManager::readyRead, this, &QDropboxFile::slotReadyRead);

    QEventLoop loop;
    bool ended = false;
    connect(manager.get(), &DownloadManager::finished, &loop, [&](QNetworkReply *finished) {
        if (finished != current)
            return;
        ended = true;
        const int status = dropboxFileHttpStatus(finished);
        cut = dropboxFileCutOf(finished);
        // Stopped through abort: on purpose when the consumer had read enough, a cancel
        // otherwise; either way isAborted says so, not a failure of the service. Its limits
        // abort it too, and that is a failure.
        if (cut != QDropbox::NotCut
            || (finished->error() != QNetworkReply::OperationCanceledError
                && (finished->error() != QNetworkReply::NoError || !dropboxFileIs2xx(status))))
            downloadFailed = true;
        // A refusal keeps its status for the consumer to say so; anything else that failed
        // had no answer.
        const bool refused = cut == QDropbox::NotCut && status > 0 && !dropboxFileIs2xx(status);
        lastStatusCode = !downloadFailed ? 0 : refused ? status : -1;
        loop.exit(0);
    });
    const QString arg = QLatin1String("{\"path\": \"") + jsonEscaped(path) + QLatin1String("\"}");
    const QNetworkRequest request = contentRequest(QLatin1String(kDropboxFileDownloadPath), arg);
    manager->setLimits(streaming ? streamedLimit : wholeLimit, stallLimitMs);
    current = manager->doDownload(request.url(), QStringLiteral("Authorization"), QString::fromUtf8(authorization()));
    reply = current;
    if (!ended)
        loop.exec();
    // The reply may already be gone with its manager's clean-up: nothing may reach it later.
    reply = nullptr;
    return !downloadFailed;
}

void QDropboxFile::slotReadyRead()
{
    QNetworkReply *running = reply;
    // Qt reports an error status only when the reply ends: the body of a 401 or 409 arrives
    // here first and must not reach the consumer as the file's bytes.
    if (!running || running->error() != QNetworkReply::NoError || !running->isOpen()
        || !dropboxFileIs2xx(dropboxFileHttpStatus(running))) {
        downloadFailed = true;
        const int status = dropboxFileHttpStatus(running);
        abort();
        // The service's refusal, for the consumer to say so.
        lastStatusCode = status > 0 && !dropboxFileIs2xx(status) ? status : -1;
        emit error();
        return;
    }
    emit getData(running->readAll());
}

void QDropboxFile::clacProgress(qlonglong bytes, qlonglong bytesTotal)
{
    if (aborted)
        return;
    emit progressDropboxFile((100.0 / double(bytesTotal)) * double(bytes));
    emit progressByte(double(bytes));
}

qint64 QDropboxFile::readData(char *data, qint64 maxlen)
{
    if (buffer.isEmpty() || position >= buffer.size() || maxlen <= 0)
        return 0;
    const qint64 count = qMin<qint64>(maxlen, buffer.size() - position);
    std::memcpy(data, buffer.constData() + position, size_t(count));
    position += int(count);
    return count;
}

qint64 QDropboxFile::writeData(const char *data, qint64 len)
{
    if (len < 0 || len > qint64(std::numeric_limits<int>::max() - 64) - buffer.size())
        return -1;
    buffer.insert(position, data, int(len));
    position += int(len);
    return len;
}

bool QDropboxFile::seek(qint64 pos)
{
    if (pos < 0 || pos > buffer.size())
        return false;
    // The base device is sequential: its own seek only warns.
    position = int(pos);
    return true;
}

bool QDropboxFile::reset()
{
    QIODevice::reset();
    position = 0;
    return true;
}

// ---- Uploads -----------------------------------------------------------------------------

void QDropboxFile::endUpload()
{
    sessionOffset = 0;
    sessionId.clear();
}

bool QDropboxFile::flush(bool unused)
{
    Q_UNUSED(unused)
    if (aborted)
        return false;
    const bool start = sessionOffset == 0;
    QString endpoint;
    QString arg;
    if (start) {
        // The id of an earlier upload must not carry this one's appends.
        sessionId.clear();
        endpoint = QLatin1String(kDropboxFileStartPath);
        arg = QStringLiteral("{\"close\": false}");
    } else {
        endpoint = QLatin1String(kDropboxFileAppendPath);
        arg = QLatin1String("{\"cursor\":{\"offset\":") + QString::number(sessionOffset)
            + QLatin1String(",\"session_id\":\"") + jsonEscaped(sessionId)
            + QLatin1String("\"},\"close\": false}");
    }
    const int chunkSize = buffer.size();
    sessionOffset += quint64(chunkSize);
    QNetworkRequest request = contentRequest(endpoint, arg);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(kDropboxFileOctetStream));
    postAndWait(request, buffer, true);
    if (aborted) {
        endUpload();
        return false;
    }
    buffer.clear();
    position = 0;
    if (lastStatusCode == 0 && start && sessionId.isEmpty())
        lastStatusCode = answerStatus;
    if (lastStatusCode != 0) {
        // The service holds no chunk of this upload past the failed one: what follows could
        // only be committed with a hole in it.
        endUpload();
        return false;
    }
    emit bytesWritten(chunkSize);
    return true;
}

void QDropboxFile::finish(const QString &root, const QString &path)
{
    Q_UNUSED(root)
    reply = nullptr;
    if (aborted) {
        QIODevice::close();
        return;
    }
    // Every upload goes in a session: the program sets uploadSession before each transfer.
    if (openMode() & QIODevice::WriteOnly)
        commitSession(path);
}

void QDropboxFile::commitSession(const QString &rawPath)
{
    if (aborted)
        return;
    const QString path = dropboxFileSlashPrefixed(rawPath.trimmed());
    const quint64 total = sessionOffset + quint64(buffer.size());
    const QString arg = QLatin1String("{\"cursor\":{\"offset\":") + QString::number(sessionOffset)
        + QLatin1String(",\"session_id\":\"") + jsonEscaped(sessionId)
        + QLatin1String("\"},\"commit\":{\"path\":\"") + jsonEscaped(path)
        + QLatin1String("\",\"mode\":\"overwrite\",\"autorename\": true,\"mute\": false}}");
    QNetworkRequest request = contentRequest(QLatin1String(kDropboxFileFinishPath), arg);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(kDropboxFileOctetStream));
    const QString answer = postAndWait(request, buffer, true);
    const bool stopped = aborted;
    endUpload();
    if (stopped || lastStatusCode != 0)
        return;
    // Only the file the service says it stored, whole, is a done upload.
    bool ok = false;
    const QVariantMap map = jsonParse(answer, ok).toMap();
    bool sizeOk = false;
    const quint64 stored = map.value(QStringLiteral("size")).toULongLong(&sizeOk);
    if (!ok || !map.contains(QStringLiteral("path_display")) || !sizeOk || stored != total) {
        lastStatusCode = answerStatus;
        return;
    }
    emit bytesWritten(buffer.size());
}

// ---- Stopping, deleting, folders ---------------------------------------------------------

void QDropboxFile::abort()
{
    aborted = true;
    if (QNetworkReply *running = reply) {
        reply = nullptr;
        running->abort();
    }
    // Whatever else still waits ends too.
    const QList<QNetworkReply *> waiting = waitLoops.keys();
    for (QNetworkReply *r : waiting)
        r->abort();
    for (QEventLoop *loop : qAsConst(waitLoops))
        loop->exit(0);
    finish(QString(), QString());
}

bool QDropboxFile::remove(const QString &path, const QString &root)
{
    Q_UNUSED(root)
    QNetworkRequest request = apiRequest(QLatin1String(kDropboxFileDeletePath));
    const QString body = QLatin1String("{\"path\": \"") + jsonEscaped(path) + QLatin1String("\" }");
    postAndWait(request, body.toUtf8(), false);
    if (lastStatusCode != 0)
        return false;
    emit bytesWritten(buffer.size());
    return true;
}

bool QDropboxFile::createFolder(const QString &path, const QString &root)
{
    Q_UNUSED(root)
    QNetworkRequest request = apiRequest(QLatin1String(kDropboxFileCreateFolderPath));
    const QString body = QLatin1String("{\"path\": \"") + jsonEscaped(dropboxFileSlashPrefixed(path))
        + QLatin1String("\", \"autorename\": false}");
    postAndWait(request, body.toUtf8(), false);
    if (lastStatusCode != 0)
        return false;
    emit bytesWritten(buffer.size());
    return true;
}
