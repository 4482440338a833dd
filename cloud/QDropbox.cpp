#include "QDropbox.h"

#include "CloudTls.h"
#include "JsonParse.h"

#include "CAppSettings.h"

#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QVariantMap>

namespace {

const char kAccountInfoPath[] = "/2/users/get_current_account";
const char kSpaceUsagePath[] = "/2/users/get_space_usage";
const char kMetadataPath[] = "/2/files/get_metadata";
const char kFolderListPath[] = "/2/files/list_folder";
const char kSharedLinkPath[] = "/2/sharing/create_shared_link_with_settings";
const char kPublicLinkPath[] = "/2/sharing/modify_shared_link_settings";
const char kRevisionsPath[] = "/2/files/list_revisions";

const char kJsonContentType[] = "application/json";
const char kFormContentType[] = "application/x-www-form-urlencoded";

const char kUnknownRequestText[] = "Received a response to an unknown request";
const char kAccountAnswerText[] = "Dropbox API did not send correct answer for account information.";
const char kSpaceAnswerText[] = "Dropbox API did not send correct answer for space usage.";
const char kMetadataAnswerText[] = "Dropbox API did not send correct answer for file/directory metadata.";
const char kSharedLinkAnswerText[] = "Dropbox API did not send correct answer for file/directory shared link.";
const char kTokenNotFound[] = "Access token not found.";

// A redirect chain longer than this is the service going round in circles, not an answer.
constexpr int kMaxRedirects = 10;

// A path as a JSON string's content: quotes, backslashes and control characters would end or
// break the body, and escaping everything beyond ASCII keeps the body the same bytes in any
// encoding.
QString jsonEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '"')
            out += QLatin1String("\\\"");
        else if (u == '\\')
            out += QLatin1String("\\\\");
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (u == '\t')
            out += QLatin1String("\\t");
        else if (u < 0x20 || u >= 0x7f)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// The path as a query value appears in a fully encoded URL.
QString encodedAsQueryValue(const QString &path)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("p"), path);
    QUrl url;
    url.setQuery(query);
    return url.query(QUrl::FullyEncoded).mid(2);
}

QString slashPrefixed(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

// Restores the request being dispatched when a nested dispatch (a blocking call made from a
// signal of a handler) returns.
class DispatchScope
{
public:
    DispatchScope(int &slot, int number)
        : m_slot(slot)
        , m_saved(slot)
    {
        m_slot = number;
    }
    ~DispatchScope() { m_slot = m_saved; }
    DispatchScope(const DispatchScope &) = delete;
    DispatchScope &operator=(const DispatchScope &) = delete;

private:
    int &m_slot;
    int m_saved;
};

} // namespace

QDropbox::QDropbox(const QString &appKey, const QString &appSecret, int signingMethod, const QString &apiHost,
                   QObject *parent)
    : QObject(parent)
    , network(this)
{
    resetError();
    setAppKey(appKey);
    setAppSecret(appSecret);
    this->signingMethod = signingMethod;
    protocolVersion = QStringLiteral("1.0");
    setApiHost(apiHost);
    webHost = CAppSettings::defaultAddress(QLatin1String(CAppSettings::kCloudWebAddress));
    contentHost = CAppSettings::defaultAddress(QLatin1String(CAppSettings::kCloudContentAddress));
    accessTokenValue.clear();
    accessTokenSecretValue.clear();
    lastRequestNumber = 0;
    connect(&network, &QNetworkAccessManager::finished, this, &QDropbox::networkReplyFinished);
}

QDropbox::~QDropbox()
{
    for (QEventLoop *loop : qAsConst(waitLoops))
        loop->exit(0);
}

void QDropbox::setApiHost(const QString &host)
{
    apiUrl = QUrl(QStringLiteral("//") + host);
    apiUrl.setScheme(QStringLiteral("https"));
}

const QDropbox::RequestRecord *QDropbox::requestRecord(int number) const
{
    const auto it = requests.constFind(number);
    return it == requests.constEnd() ? nullptr : &it.value();
}

void QDropbox::resetError()
{
    errorCode = ErrNone;
    errorText.clear();
}

void QDropbox::recordError(Error code, const QString &text, bool signal)
{
    errorCode = code;
    errorText = text;
    if (signal)
        emit errorOccured(code);
}

void QDropbox::cancelRequests()
{
    cancelled = true;
    if (lastReply)
        lastReply->abort();
    for (QEventLoop *loop : qAsConst(waitLoops))
        loop->exit(0);
    lastReply = nullptr;
}

// ---- Sending -----------------------------------------------------------------------------

int QDropbox::issueRequest(const QUrl &url, const QString &method, const QByteArray &body,
                           const QString &contentType, const QString &headerName, const QString &headerValue)
{
    QMap<QString, QString> headers;
    if (!headerName.isEmpty())
        headers.insert(headerName, headerValue);
    return issueRequestWithHeaders(url, method, body, contentType, headers);
}

int QDropbox::issueRequestWithHeaders(const QUrl &url, const QString &method, const QByteArray &body,
                                      const QString &contentType, const QMap<QString, QString> &headers)
{
    cancelled = false;
    QNetworkRequest request(url);
    request.setSslConfiguration(cloudSslConfiguration());
    // Redirects are the dispatcher's: it follows only those that stay on https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // UTF-8, not the local 8-bit encoding: a C locale would turn a token's or path's letters
    // beyond ASCII into "?".
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    QNetworkReply *reply = nullptr;
    if (method == QLatin1String("GET")) {
        reply = network.get(request);
    } else {
        if (!contentType.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        reply = network.post(request, body);
    }
    lastReply = reply;
    const int number = ++lastRequestNumber;
    replyNumbers.insert(reply, number);
    requests[number].method = method;
    return number;
}

QString QDropbox::bearerCredential() const
{
    if (!accessTokenValue.isEmpty())
        return accessTokenValue;
    return accessTokenSecretValue;
}

QUrl QDropbox::apiUrlWithPath(const QString &path) const
{
    QUrl url = apiUrl;
    url.setPath(path);
    return url;
}

int QDropbox::postApiCall(const QUrl &url, const QByteArray &body, const QString &contentType, bool wait,
                          RequestKind blockingKind, RequestKind asyncKind)
{
    const int number = issueRequest(url, QStringLiteral("POST"), body, contentType, QStringLiteral("Authorization"),
                                    QStringLiteral("Bearer ") + bearerCredential());
    requests[number].kind = wait ? blockingKind : asyncKind;
    if (wait)
        beginWait(number);
    return number;
}

// ---- Waiting -----------------------------------------------------------------------------

void QDropbox::beginWait(int number)
{
    QEventLoop loop;
    waitLoops.insert(number, &loop);
    loop.exec();
    waitLoops.remove(number);
    lastReply = nullptr;
}

void QDropbox::endWait()
{
    endWaitFor(dispatchNumber);
}

void QDropbox::endWaitFor(int number)
{
    if (QEventLoop *loop = waitLoops.value(number)) {
        loop->exit(0);
        lastReply = nullptr;
    }
}

// ---- The API calls -----------------------------------------------------------------------

void QDropbox::fetchAccountInfo(bool wait)
{
    resetError();
    timestamp = int(QDateTime::currentSecsSinceEpoch());
    postApiCall(QUrl(apiUrl.toString() + QLatin1String(kAccountInfoPath)), QByteArray(), QString(), wait,
                KindAccountInfoBlocking, KindAccountInfo);
}

void QDropbox::fetchSpaceUsage(bool wait)
{
    resetError();
    timestamp = int(QDateTime::currentSecsSinceEpoch());
    postApiCall(QUrl(apiUrl.toString() + QLatin1String(kSpaceUsagePath)), QByteArray(), QString(), wait,
                KindSpaceUsageBlocking, KindSpaceUsage);
}

void QDropbox::fetchMetadata(const QString &path, bool wait, bool promptLogin)
{
    resetError();
    timestamp = int(QDateTime::currentSecsSinceEpoch());
    const QString p = jsonEscaped(encodedAsQueryValue(slashPrefixed(path)));
    const QString body = QLatin1String("{\"path\":\"") + p
        + QLatin1String("\",\"include_media_info\":true,\"include_deleted\":false,"
                        "\"include_has_explicit_shared_members\":false}");
    if (!promptLogin)
        promptLoginOnBadRequest = false;
    postApiCall(apiUrlWithPath(QLatin1String(kMetadataPath)), body.toUtf8(), QLatin1String(kJsonContentType), wait,
                KindMetadataBlocking, KindMetadata);
}

void QDropbox::fetchFolderList(const QString &path, bool wait, bool promptLogin)
{
    resetError();
    timestamp = int(QDateTime::currentSecsSinceEpoch());
    const QString p = jsonEscaped(slashPrefixed(path));
    const QString body = QLatin1String(" { \"path\" : \"") + p
        + QLatin1String("\", \"include_media_info\" : false, \"recursive\": false,") + QString(47, QLatin1Char(' '))
        + QLatin1String("\"include_deleted\" : false, \"include_has_explicit_shared_members\" : false }");
    if (!promptLogin)
        promptLoginOnBadRequest = false;
    lastListOk = false;
    postApiCall(apiUrlWithPath(QLatin1String(kFolderListPath)), body.toUtf8(), QLatin1String(kJsonContentType),
                wait, KindMetadataBlocking, KindMetadata);
}

void QDropbox::createSharedLink(const QString &path, bool wait)
{
    resetError();
    lastSharedLinkPath = path;
    const QString body = QLatin1String("{\"path\":\"") + jsonEscaped(path)
        + QLatin1String("\",\"settings\":{\"requested_visibility\":\"public\"}, \"short_url\": false}");
    postApiCall(apiUrlWithPath(QLatin1String(kSharedLinkPath)), body.toUtf8(), QLatin1String(kJsonContentType),
                wait, KindSharedLinkBlocking, KindSharedLink);
}

void QDropbox::makeSharedLinkPublic(const QString &path, bool wait)
{
    resetError();
    const QString body = QLatin1String("{\"path\":\"") + jsonEscaped(path)
        + QLatin1String("\",\"settings\":{\"requested_visibility\":\"public\"}}");
    postApiCall(apiUrlWithPath(QLatin1String(kPublicLinkPath)), body.toUtf8(), QLatin1String(kJsonContentType),
                wait, KindPublicLinkBlocking, KindPublicLink);
}

void QDropbox::fetchRevisions(const QString &path, int count, bool wait)
{
    Q_UNUSED(count) // the service is always asked for its ten latest
    resetError();
    const QString body = QLatin1String("{\"path\":\"") + jsonEscaped(path) + QLatin1String("\",\"limit\":10}");
    postApiCall(apiUrlWithPath(QLatin1String(kRevisionsPath)), body.toUtf8(), QLatin1String(kJsonContentType),
                wait, KindRevisionsBlocking, KindRevisions);
}

// ---- Blocking composites -----------------------------------------------------------------

QDropboxAccount QDropbox::fetchAccountAndWait()
{
    fetchAccountInfo(true);
    QString accountText = lastJson.toText();
    // The closing brace becomes the comma before the allocated space.
    if (!accountText.isEmpty())
        accountText[accountText.size() - 1] = QLatin1Char(',');
    fetchSpaceUsage(true);
    QString usageText = lastJson.toText();
    bool ok = false;
    const QVariant usage = jsonParse(usageText, ok);
    if (!ok)
        qDebug() << "An error occurred during parsing";
    const QString allocated =
        usage.toMap().value(QStringLiteral("allocation")).toMap().value(QStringLiteral("allocated")).toString();
    // The opening brace goes: the usage keys continue the account's object.
    if (!usageText.isEmpty())
        usageText[0] = QLatin1Char(' ');
    const QString joined =
        accountText + QLatin1String("\"allocated2\": ") + allocated + QLatin1Char(',') + usageText;
    account = QDropboxAccount(joined);
    return account;
}

QDropboxFileInfo QDropbox::fetchMetadataAndWait(const QString &path, bool retryOnEmpty)
{
    fetchMetadata(path, true, true);
    if (cancelled)
        return QDropboxFileInfo();
    QString text = lastJson.toText();
    if (text.isEmpty() && retryOnEmpty) {
        fetchMetadata(path, true, false);
        if (cancelled)
            return QDropboxFileInfo();
        text = lastJson.toText();
    }
    return QDropboxFileInfo(text);
}

QDropboxFileInfo QDropbox::fetchFolderListAndWait(const QString &path, bool promptLogin)
{
    fetchFolderList(path, true, promptLogin);
    if (cancelled)
        return QDropboxFileInfo();
    return QDropboxFileInfo(lastJson.toText());
}

QList<QDropboxFileInfo> QDropbox::fetchRevisionsAndWait(const QString &path, int count)
{
    resetError();
    fetchRevisions(path, count, true);
    QList<QDropboxFileInfo> revisions;
    if (errorCode != ErrNone || !lastJson.isValid())
        return revisions;
    const QStringList texts = lastJson.readArray();
    for (const QString &text : texts)
        revisions.append(QDropboxFileInfo(text));
    return revisions;
}

// ---- Receiving and dispatching -----------------------------------------------------------

void QDropbox::networkReplyFinished(QNetworkReply *rply)
{
    const int number = replyNumbers.value(rply, 0);
    // The map holds only replies in flight: a released reply's address may come back.
    replyNumbers.remove(rply);
    rply->deleteLater();
    if (cancelled || !rply->isOpen()) {
        emit networkReplyFinishedProcessed(false);
        return;
    }
    requestFinished(number, rply);
    emit networkReplyFinishedProcessed(true);
}

QString QDropbox::transportErrorText(QNetworkReply *reply)
{
    // Qt's error string of an HTTP failure names the whole request URL; its query may hold
    // what must not reach a log, so only the status line's reason is kept then.
    const QVariant reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute);
    QString detail;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        detail = reason.toString();
    } else {
        detail = reply->errorString();
        const QUrl url = reply->url();
        if (url.hasQuery()) {
            const QString bare = url.toString(QUrl::RemoveQuery);
            for (const QString &form : {url.toString(), url.toString(QUrl::FullyEncoded),
                                        url.toString(QUrl::FullyDecoded), url.toDisplayString()})
                detail.replace(form, bare);
            // Whatever other form the URL took there, nothing of its query may stay.
            if (detail.contains(url.query(QUrl::FullyEncoded)) || detail.contains(url.query(QUrl::FullyDecoded)))
                detail.clear();
        }
    }
    return QStringLiteral("%1 - %2").arg(int(reply->error())).arg(detail);
}

void QDropbox::requestFinished(int nr, QNetworkReply *rply)
{
    if (!rply || !rply->isOpen() || cancelled)
        return;
    dispatch(nr, rply);
}

void QDropbox::dispatch(int number, QNetworkReply *reply)
{
    const QString answer = QString::fromUtf8(reply->readAll());
    QDropboxJson json;
    json.parse(answer);
    RequestRecord record = requests.value(number);
    // A blocking call waits under the number it was sent with, also while its redirect runs.
    const int waitNumber = record.kind == KindRedirected ? record.linkedNumber : number;
    DispatchScope scope(dispatchNumber, waitNumber);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    // JSON answers first: a JSON error body (a missing file, 409) is the listing's answer. A 401
    // is always the status rules', whatever its body says: it must end in a new login.
    if (json.isValid() && status != 401) {
        switch (record.kind) {
        case KindAccountInfo:
            handleAccountInfoAnswer(answer);
            return;
        case KindAccountInfoBlocking:
            handleAccountInfoAnswerBlocking(answer);
            return;
        case KindMetadata:
            handleMetadataAnswer(answer);
            lastListOk = true;
            return;
        case KindMetadataBlocking:
            handleMetadataAnswerBlocking(answer);
            lastListOk = true;
            return;
        case KindSharedLink:
        case KindSharedLinkBlocking:
            if (answer.contains(QLatin1String("error_summary"))) {
                if (answer.contains(QLatin1String("shared_link_already_exists"))) {
                    makeSharedLinkPublic(lastSharedLinkPath, true);
                    // The public-link answer is this call's answer too.
                    endWaitFor(waitNumber);
                    return;
                }
                break;
            }
            handleSharedLinkAnswerBlocking(answer);
            return;
        case KindPublicLinkBlocking:
        case KindPublicLink:
            if (answer.contains(QLatin1String("error_summary")))
                break;
            handleSharedLinkAnswerBlocking(answer);
            return;
        case KindSpaceUsage:
            handleSpaceUsageAnswer(answer);
            return;
        case KindSpaceUsageBlocking:
            handleSpaceUsageAnswerBlocking(answer);
            return;
        default:
            break;
        }
    }

    switch (status) {
    case 400:
        recordError(ErrBadRequest, QString());
        lastListOk = false;
        promptLoginOnBadRequest = true;
        endWaitFor(waitNumber);
        return;
    case 401:
        recordError(ErrAuthExpired, QString(), false);
        endWaitFor(waitNumber);
        return;
    case 403:
        recordError(ErrForbidden, QString());
        endWaitFor(waitNumber);
        return;
    case 405:
        recordError(ErrMethodNotAllowed, QString());
        endWaitFor(waitNumber);
        return;
    case 503:
        recordError(ErrServiceUnavailable, QString());
        endWaitFor(waitNumber);
        return;
    case 507:
        recordError(ErrStorageFull, QString());
        endWaitFor(waitNumber);
        return;
    case 404:
        emit fileNotFound();
        endWaitFor(waitNumber);
        return;
    default:
        break;
    }
    if (answer.contains(QLatin1String(kTokenNotFound))) {
        recordError(ErrAuthExpired, QString(), false);
        emit tokenExpired();
        endWaitFor(waitNumber);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        // An unreachable service is an answer too: the blocking call must not sit out the
        // caller's guard timer.
        recordError(ErrTransport, transportErrorText(reply));
        endWaitFor(waitNumber);
        return;
    }

    if (status == 302) {
        followRedirect(number, reply);
        return;
    }
    if (record.kind == KindRedirected) {
        requests.remove(number);
        number = record.linkedNumber;
        record = requests.value(number);
    }
    switch (record.kind) {
    case KindAccountInfo:
        handleAccountInfoAnswer(answer);
        break;
    case KindMetadata:
        handleMetadataAnswer(answer);
        break;
    case KindAccountInfoBlocking:
        handleAccountInfoAnswerBlocking(answer);
        break;
    case KindMetadataBlocking:
        handleMetadataAnswerBlocking(answer);
        break;
    case KindSharedLink:
        handleSharedLinkAnswer(answer);
        break;
    case KindSharedLinkBlocking:
        handleSharedLinkAnswerBlocking(answer);
        break;
    case KindRevisions:
        handleRevisionsAnswer(answer);
        break;
    case KindRevisionsBlocking:
        handleRevisionsAnswerBlocking(answer);
        break;
    default:
        recordError(ErrUnexpectedReply, QLatin1String(kUnknownRequestText));
        // Nothing else will answer this call: it must not wait on.
        endWaitFor(waitNumber);
        break;
    }
    requests.remove(number);
    emit operationFinished(number);
}

bool QDropbox::followRedirect(int number, QNetworkReply *reply)
{
    const RequestRecord record = requests.value(number);
    const int first = record.kind == KindRedirected ? record.linkedNumber : number;
    const QString location = QString::fromUtf8(reply->rawHeader("Location"));
    const QUrl target = reply->url().resolved(QUrl(location));
    // Only on to https: the request carries nothing secret any more, but an answer read over
    // plain http could be anyone's.
    if (location.isEmpty() || !target.isValid() || target.scheme() != QLatin1String("https")
        || record.redirects >= kMaxRedirects) {
        recordError(ErrUnexpectedReply, QLatin1String(kUnknownRequestText));
        endWaitFor(first);
        return false;
    }
    const int next = issueRequest(target, record.method, QByteArray(), QLatin1String(kFormContentType));
    RequestRecord &redirect = requests[next];
    redirect.kind = KindRedirected;
    redirect.linkedNumber = first;
    redirect.redirects = record.redirects + 1;
    return true;
}

// ---- Answer handlers ---------------------------------------------------------------------

void QDropbox::handleAccountInfoAnswer(const QString &answer)
{
    QDropboxJson json(answer);
    lastJson.parse(answer);
    if (json.isValid())
        emit accountInfoReceived(answer);
    else
        recordError(ErrBadAnswer, QLatin1String(kAccountAnswerText));
}

void QDropbox::handleAccountInfoAnswerBlocking(const QString &answer)
{
    resetError();
    handleAccountInfoAnswer(answer);
    endWait();
}

void QDropbox::handleSpaceUsageAnswer(const QString &answer)
{
    QDropboxJson json(answer);
    lastJson.parse(answer);
    if (json.isValid())
        emit spaceUsageReceived(answer);
    else
        recordError(ErrBadAnswer, QLatin1String(kSpaceAnswerText));
}

void QDropbox::handleSpaceUsageAnswerBlocking(const QString &answer)
{
    resetError();
    handleSpaceUsageAnswer(answer);
    endWait();
}

void QDropbox::handleMetadataAnswer(const QString &answer)
{
    QDropboxJson json(answer);
    lastJson.parse(answer);
    if (json.isValid()) {
        emit metadataReceived(answer);
    } else {
        recordError(ErrBadAnswer, QLatin1String(kMetadataAnswerText));
        endWait();
    }
}

void QDropbox::handleMetadataAnswerBlocking(const QString &answer)
{
    resetError();
    handleMetadataAnswer(answer);
    endWait();
}

void QDropbox::handleSharedLinkAnswer(const QString &answer)
{
    lastJson.parse(answer);
    if (lastJson.isValid()) {
        emit sharedLinkReceived(answer);
    } else {
        recordError(ErrBadAnswer, QLatin1String(kSharedLinkAnswerText));
        endWait();
    }
}

void QDropbox::handleSharedLinkAnswerBlocking(const QString &answer)
{
    resetError();
    handleSharedLinkAnswer(answer);
    endWait();
}

void QDropbox::handleRevisionsAnswer(const QString &answer)
{
    lastJson.parse(answer);
    if (lastJson.isValid()) {
        emit revisionsReceived(answer);
    } else {
        recordError(ErrBadAnswer, QLatin1String(kMetadataAnswerText));
        endWait();
    }
}

void QDropbox::handleRevisionsAnswerBlocking(const QString &answer)
{
    resetError();
    handleRevisionsAnswer(answer);
    endWait();
}
