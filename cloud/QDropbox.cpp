/*
 * Sends Dropbox API calls over HTTPS and turns their replies into signals and stored results. A
 * call is issued under a new number, and its record in requests says by its kind which handler
 * gets the answer. Finished replies come in through networkReplyFinished(), which finds the number
 * again and passes the reply on to dispatch(). A blocking call runs a nested event loop filed
 * under its number until the dispatch of its answer ends it, so dispatches can nest. Results stay
 * in shared members such as lastJson, errorCode and the token values, so a caller must read them
 * before the next call replaces them.
 */
#include "QDropbox.h"

#include "CloudLogging.h"
#include "CloudRegistration.h"
#include "CloudTls.h"
#include "JsonParse.h"

#include "CAppSettings.h"

#include <QDateTime>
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
// Unlike the texts above, this one is not reported but searched for in the answer, so it must keep
// the service's own wording.
const char kTokenNotFound[] = "Access token not found.";

// This path goes with webHost, where the user logs in with a browser; the other paths here are
// used with the API host.
const char kAuthorizePath[] = "/oauth2/authorize";
const char kTokenPath[] = "/oauth2/token";
// "%1" takes the first character of protocolVersion: "1.0" gives "/1/oauth/request_token".
const char kRequestTokenPath[] = "/%1/oauth/request_token";
const char kPlainTextMethod[] = "PLAINTEXT";
// The request-token call's nonce length, in pieces.
constexpr int kNoncePieces = 128;

// A redirect chain longer than this is the service going round in circles, not an answer.
constexpr int kMaxRedirects = 10;

// The path as a query value appears in a fully encoded URL.
QString encodedAsQueryValue(const QString &path)
{
    // The path becomes the value of a one-item query under the key "p", and mid(2) cuts the
    // leading "p=" off again: "/a b" gives "p=/a%20b" and then "/a%20b".
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("p"), path);
    QUrl url;
    url.setQuery(query);
    return url.query(QUrl::FullyEncoded).mid(2);
}

// An empty path becomes "/", and a path that starts with a slash stays as it is, so no slash is
// doubled.
QString slashPrefixed(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

// Restores the request being dispatched when a nested dispatch (a blocking call made from a
// signal of a handler) returns.
class DispatchScope
{
public:
    // The old values are saved by the initialisers, which run before the body overwrites them
    // through the references. Scopes therefore nest like the dispatches do, the innermost
    // restoring first.
    DispatchScope(int &number, int &status, int newNumber, int newStatus)
        : m_number(number)
        , m_status(status)
        , m_savedNumber(number)
        , m_savedStatus(status)
    {
        m_number = newNumber;
        m_status = newStatus;
    }
    ~DispatchScope()
    {
        m_number = m_savedNumber;
        m_status = m_savedStatus;
    }
    // A copy would write the saved values back a second time, possibly while another dispatch is
    // running.
    DispatchScope(const DispatchScope &) = delete;
    DispatchScope &operator=(const DispatchScope &) = delete;

private:
    // References to the owner's own fields, so that the destructor can write to them; the scope
    // must not outlive that owner.
    int &m_number;
    int &m_status;
    int m_savedNumber;
    int m_savedStatus;
};

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") as %XX.
QString percentEncoded(const QString &text)
{
    // Percent-encoded output is plain ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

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
    // Numbers are incremented before use, so the first request gets 1 and 0 stays free to mean "no
    // request".
    lastRequestNumber = 0;
    placeholderCredential = QLatin1String(kCloudPlaceholderCredential);
    // All replies of network come in through this one slot, which tells them apart by the reply's
    // pointer.
    connect(&network, &NetworkOnDemand::finished, this, &QDropbox::networkReplyFinished);
    random.seed(quint32(QDateTime::currentMSecsSinceEpoch() & 0xffffffffu));
}

QDropbox::~QDropbox()
{
    for (QEventLoop *loop : qAsConst(waitLoops))
        loop->exit(0);
}

void QDropbox::setApiHost(const QString &host)
{
    // The leading "//" makes QUrl read the text as an authority, so that "host:8443" splits into
    // host and port instead of passing for a scheme and a path.
    apiUrl = QUrl(QStringLiteral("//") + host);
    apiUrl.setScheme(QStringLiteral("https"));
}

// Gives null for a number that was not issued or whose record is gone. The pointer leads into
// requests, so it must not be kept across anything that changes that container, such as sending a
// request.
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
    // Both fields are set before the signal, so a slot can already read them. With signal false
    // the error is only stored: dispatch() does this where a login, tokenExpired or
    // refusedRegistration tells the rest.
    errorCode = code;
    errorText = text;
    if (signal)
        emit errorOccured(code);
}

void QDropbox::cancelRequests()
{
    // Set before abort(), which makes the reply emit finished: networkReplyFinished() must already
    // see the flag to drop that reply undispatched. The flag holds until the next request is sent.
    cancelled = true;
    if (lastReply)
        lastReply->abort();
    // Aborting reaches just the latest reply, so the loops are ended one by one to release the
    // callers that wait for other ones too.
    for (QEventLoop *loop : qAsConst(waitLoops))
        loop->exit(0);
    lastReply = nullptr;
}

// ---- Sending -----------------------------------------------------------------------------

int QDropbox::issueRequest(const QUrl &url, const QString &method, const QByteArray &body,
                           const QString &contentType, const QString &headerName, const QString &headerValue)
{
    // An empty header name means no extra header. followRedirect() relies on this to send its
    // request without the bearer token.
    QMap<QString, QString> headers;
    if (!headerName.isEmpty())
        headers.insert(headerName, headerValue);
    return issueRequestWithHeaders(url, method, body, contentType, headers);
}

int QDropbox::issueRequestWithHeaders(const QUrl &url, const QString &method, const QByteArray &body,
                                      const QString &contentType, const QMap<QString, QString> &headers)
{
    // Sending anything ends an earlier cancel; otherwise the reply to this request would be
    // dropped on arrival.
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
    // Anything but "GET" is sent as a POST. A GET ignores both body and contentType, so the type
    // fetchRequestToken() passes has no effect.
    if (method == QLatin1String("GET")) {
        reply = network.get(request);
    } else {
        if (!contentType.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        reply = network.post(request, body);
    }
    // Nothing the service sends is taken without bound, neither in size nor in time.
    ReplyLimits::guard(reply, answerBytes, answerMs);
    // This is the one reply cancelRequests() can abort; a newer request takes its place.
    lastReply = reply;
    const int number = ++lastRequestNumber;
    replyNumbers.insert(reply, number);
    // The new record holds only the method. The caller must set its kind before control gets back
    // to the event loop, or dispatch() would not know which handler the answer belongs to.
    requests[number].method = method;
    return number;
}

QString QDropbox::bearerCredential() const
{
    // A login stores the same token in both fields, so the second serves as a fallback when only
    // it is filled. With both empty the result is empty.
    if (!accessTokenValue.isEmpty())
        return accessTokenValue;
    return accessTokenSecretValue;
}

QUrl QDropbox::apiUrlWithPath(const QString &path) const
{
    // Works on a copy, so apiUrl keeps its scheme, host and port for the next call.
    QUrl url = apiUrl;
    url.setPath(path);
    return url;
}

int QDropbox::postApiCall(const QUrl &url, const QByteArray &body, const QString &contentType, bool wait,
                          RequestKind blockingKind, RequestKind asyncKind)
{
    const int number = issueRequest(url, QStringLiteral("POST"), body, contentType, QStringLiteral("Authorization"),
                                    QStringLiteral("Bearer ") + bearerCredential());
    // The kind is set before the wait starts, because beginWait() runs the event loop and the
    // answer may be dispatched inside it. When a blocking call returns, its wait has ended by an
    // answer, a failure or a cancel; otherwise the number names a request still in flight.
    requests[number].kind = wait ? blockingKind : asyncKind;
    if (wait)
        beginWait(number);
    return number;
}

// ---- Waiting -----------------------------------------------------------------------------

void QDropbox::beginWait(int number)
{
    // The loop lives on this stack frame, so its pointer must leave the map before the function
    // returns. Waits nest: a blocking call made from a slot runs inside the outer one, whose
    // exec() returns only after the inner one has, even if its own answer came first. Filing the
    // loops by number lets each answer end its own wait.
    QEventLoop loop;
    waitLoops.insert(number, &loop);
    loop.exec();
    waitLoops.remove(number);
    lastReply = nullptr;
}

void QDropbox::endWait()
{
    // DispatchScope has put the number of the call being answered here, and for a redirected
    // request that of the original call, so handlers need not know whom they release.
    endWaitFor(dispatchNumber);
}

void QDropbox::endWaitFor(int number)
{
    // For a request nobody waits on value() gives null and nothing happens. That is why handlers
    // and dispatch() may call this for asynchronous requests too, and more than once for the same
    // one.
    if (QEventLoop *loop = waitLoops.value(number)) {
        loop->exit(0);
        lastReply = nullptr;
    }
}

// ---- The API calls -----------------------------------------------------------------------

void QDropbox::fetchAccountInfo(bool wait)
{
    // Cleared before sending, so that an error found after the wait does not stem from an earlier
    // call.
    resetError();
    timestamp = int(QDateTime::currentSecsSinceEpoch());
    // The call takes no arguments: with body and content type empty, issueRequestWithHeaders()
    // sets no Content-Type header.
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
    // Here promptLogin is the parameter, not the method of that name. False keeps a 400 from
    // opening the login; dispatch() turns the prompt on again once it has handled a 400.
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
    // The run of 47 spaces lies between two members of the object, where JSON gives whitespace no
    // meaning.
    const QString body = QLatin1String(" { \"path\" : \"") + p
        + QLatin1String("\", \"include_media_info\" : false, \"recursive\": false,") + QString(47, QLatin1Char(' '))
        + QLatin1String("\"include_deleted\" : false, \"include_has_explicit_shared_members\" : false }");
    if (!promptLogin)
        promptLoginOnBadRequest = false;
    // Cleared before sending, so it turns true only when dispatch() has accepted an answer as a
    // listing: valid JSON with a 2xx status or 409.
    lastListOk = false;
    // A listing travels under the metadata kinds, so it shares their handlers and also reaches
    // listeners through metadataReceived.
    postApiCall(apiUrlWithPath(QLatin1String(kFolderListPath)), body.toUtf8(), QLatin1String(kJsonContentType),
                wait, KindMetadataBlocking, KindMetadata);
}

void QDropbox::createSharedLink(const QString &path, bool wait)
{
    resetError();
    // Kept for dispatch(): when the service says the link exists already, it calls
    // makeSharedLinkPublic() with this path. There is room for one path, the latest.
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
    // A kind of its own keeps this from going round: an error answer to a create call may lead
    // here, but an error answer to this call goes on to the status rules.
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
    // Merges two answers as text into one JSON object. With the texts {"a":1} and
    // {"used":5,"allocation":{"allocated":9}} the result is {"a":1,"allocated2": 9,
    // "used":5,"allocation":{"allocated":9}}.
    fetchAccountInfo(true);
    // Taken out now, because the space usage call below overwrites lastJson.
    QString accountText = lastJson.toText();
    // The closing brace becomes the comma before the allocated space.
    if (!accountText.isEmpty())
        accountText[accountText.size() - 1] = QLatin1Char(',');
    fetchSpaceUsage(true);
    QString usageText = lastJson.toText();
    bool ok = false;
    const QVariant usage = jsonParse(usageText, ok);
    if (!ok)
        qCDebug(ztCloud) << "An error occurred during parsing";
    // The nested value is lifted to the top level of the joined object, under the key
    // "allocated2".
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
    // A cancelled wait ends without a handler having run, so lastJson still holds the answer of
    // some earlier call, which must not pass for this one's.
    if (cancelled)
        return QDropboxFileInfo();
    QString text = lastJson.toText();
    if (text.isEmpty() && retryOnEmpty) {
        // The second attempt passes false for promptLogin, so a 400 on it does not ask the user to
        // log in once more.
        fetchMetadata(path, true, false);
        if (cancelled)
            return QDropboxFileInfo();
        text = lastJson.toText();
    }
    return QDropboxFileInfo(text);
}

QDropboxFileInfo QDropbox::fetchFolderListAndWait(const QString &path, bool promptLogin)
{
    // This call clears lastListOk before sending, so the flag tells afterwards whether the
    // returned text really is a listing's answer.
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
    // The error is looked at as well, because a call that failed before its handler ran leaves an
    // older answer in lastJson, and that one may be valid.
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
    // A reply that is not in the map gives 0, a number no request has.
    const int number = replyNumbers.value(rply, 0);
    // The map holds only replies in flight: a released reply's address may come back.
    replyNumbers.remove(rply);
    // After a cancel the limits no longer matter: the callers have been released, so the reply
    // takes the quiet way out below.
    const ReplyLimits *limits = cancelled ? nullptr : rply->findChild<ReplyLimits *>();
    if (limits && (limits->tooLarge() || limits->timedOut())) {
        // Aborted, so closed: without this the call would wait on for an answer that was
        // thrown away.
        dispatchCut(number, rply, limits->tooLarge() ? CutTooLarge : CutTimedOut);
        rply->deleteLater();
        emit networkReplyFinishedProcessed(true);
        return;
    }
    // false tells listeners that this reply was dropped without being dispatched.
    if (cancelled || !rply->isOpen()) {
        rply->deleteLater();
        emit networkReplyFinishedProcessed(false);
        return;
    }
    requestFinished(number, rply);
    // Released only now: handling the answer may run a dialog's event loop (the login an
    // expired token asks for), which would delete a reply released earlier while Qt, once
    // this slot returns, still reads it.
    rply->deleteLater();
    emit networkReplyFinishedProcessed(true);
}

QString QDropbox::transportErrorText(QNetworkReply *reply)
{
    // Qt's error string of an HTTP failure names the whole request URL; its query may hold
    // what must not reach a log, so only the status line's reason is kept then.
    const QVariant reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute);
    QString detail;
    // A valid status code means that an HTTP answer arrived; without one the failure lies in the
    // connection and only Qt's own text describes it.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        detail = reason.toString();
    } else {
        detail = reply->errorString();
        const QUrl url = reply->url();
        if (url.hasQuery()) {
            const QString bare = url.toString(QUrl::RemoveQuery);
            for (const QString &form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()})
                detail.replace(form, bare);
            // Whatever other form the URL took there, nothing of its query may stay.
            if (detail.contains(url.query(QUrl::FullyEncoded)) || detail.contains(url.query(QUrl::FullyDecoded)))
                detail.clear();
        }
    }
    // Qt's numeric error code comes first: an unknown host h gives "3 - Host h not found".
    return QStringLiteral("%1 - %2").arg(int(reply->error())).arg(detail);
}

void QDropbox::requestFinished(int nr, QNetworkReply *rply)
{
    if (!rply || !rply->isOpen() || cancelled)
        return;
    dispatch(nr, rply);
}

void QDropbox::dispatchCut(int number, QNetworkReply *reply, AnswerCut cut)
{
    // No handler runs for a cut answer and nothing of it is parsed, so lastJson stays as it was.
    // The error is recorded before the wait ends, and a caller released here finds it in
    // errorCode.
    const RequestRecord record = requests.value(number);
    const int waitNumber = record.kind == KindRedirected ? record.linkedNumber : number;
    answerStatus = 0;
    answerCut = cut;
    const QString detail = cut == CutTooLarge
        ? QStringLiteral("the answer was larger than %1 bytes").arg(answerBytes)
        : QStringLiteral("no whole answer within %1 ms").arg(answerMs);
    recordError(ErrTransport, QStringLiteral("%1 - %2").arg(int(reply->error())).arg(detail));
    endWaitFor(waitNumber);
}

void QDropbox::dispatch(int number, QNetworkReply *reply)
{
    // Reading empties the reply, so from here on the handlers get this text and not the reply.
    const QString answer = QString::fromUtf8(reply->readAll());
    QDropboxJson json;
    json.parse(answer);
    // A copy, because handlers can send further requests and so change the container while this
    // dispatch is still running.
    RequestRecord record = requests.value(number);
    // A blocking call waits under the number it was sent with, also while its redirect runs.
    const int waitNumber = record.kind == KindRedirected ? record.linkedNumber : number;
    const RequestKind firstKind = record.kind == KindRedirected ? requests.value(waitNumber).kind : record.kind;
    // Without an HTTP answer, for instance from an unreachable host, the attribute is invalid and
    // this gives 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answerStatus = status;
    answerCut = NotCut;
    DispatchScope scope(dispatchNumber, dispatchStatus, waitNumber, status);
    // Lets endRequestToken tell whether the login was announced during this dispatch. Say the
    // count is 4: on a 400 promptLogin() raises it to 5, so nothing more is emitted; on a 403 it
    // is still 4, and finishRequestToken() emits the signal.
    const int tokenSignalsBefore = requestTokenSignals;
    const auto endRequestToken = [&] {
        // The request-token call ends in a new login whatever the service answered, once.
        if (requestTokenSignals == tokenSignalsBefore)
            finishRequestToken(firstKind, status);
    };

    // OAuth 2 names a key or secret the service does not take "invalid_client" (400 or 401). A
    // new login would only meet the same refusal: the exchange ends here, with the reason kept.
    if ((firstKind == KindAccessToken || firstKind == KindAccessTokenBlocking) && json.isValid()
        && (status == 400 || status == 401)) {
        const QString oauthError = json.readString(QStringLiteral("error"));
        if (oauthError == QLatin1String("invalid_client") || oauthError == QLatin1String("unauthorized_client")) {
            refusedRegistration = true;
            // Stored without errorOccured: the caller learns of it from errorCode and
            // refusedRegistration.
            recordError(ErrBadRequest, QString(), false);
            endWaitFor(waitNumber);
            return;
        }
    }
    // JSON answers first: a JSON error body (a missing file, 409) is the listing's answer. A 401
    // is always the status rules', whatever its body says: it must end in a new login.
    if (json.isValid() && status != 401) {
        // This looks at the request's own kind, so a redirected answer matches no case and goes on
        // to the lower switch, which first swaps in the original call's record. Request-token and
        // revisions answers go there too.
        switch (record.kind) {
        case KindAccessToken:
        case KindAccessTokenBlocking:
            // The blocking handler serves both kinds, since ending a wait does nothing when nobody
            // waits.
            responseBlockingAccessToken(answer);
            return;
        case KindAccountInfo:
            handleAccountInfoAnswer(answer);
            return;
        case KindAccountInfoBlocking:
            handleAccountInfoAnswerBlocking(answer);
            return;
        case KindMetadata:
        case KindMetadataBlocking:
            // The API's own error about the path (409: not found) is a listing's answer; the
            // error body of a service that refused the request (5xx, 429, 403) is not, or an
            // empty list would stand for "no copies".
            if ((status < 200 || status > 299) && status != 409)
                break;
            if (record.kind == KindMetadata)
                handleMetadataAnswer(answer);
            else
                handleMetadataAnswerBlocking(answer);
            // Set after the handler has ended the wait, yet still in time for the waiting caller:
            // exit() only marks the loop, and exec() returns once this dispatch is over.
            lastListOk = true;
            return;
        case KindSharedLink:
        case KindSharedLinkBlocking:
            if (answer.contains(QLatin1String("error_summary"))) {
                if (answer.contains(QLatin1String("shared_link_already_exists"))) {
                    // This waits even when the first call was asynchronous. The nested dispatch
                    // has its own DispatchScope, and on return lastJson holds the answer to the
                    // second call if that one succeeded.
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

    // Reached by answers that are not JSON, by every 401 except a refused registration, and by
    // JSON that no case above took. The order counts: these statuses are settled before the
    // reply's general error is looked at, so they get their own error code instead of
    // ErrTransport.
    switch (status) {
    case 400:
        recordError(ErrBadRequest, QString());
        lastListOk = false;
        if (promptLoginOnBadRequest)
            promptLogin();
        // Suppressing the login lasts for a single 400; the next one prompts again unless its call
        // turned that off as well.
        promptLoginOnBadRequest = true;
        endRequestToken();
        endWaitFor(waitNumber);
        return;
    case 401:
        recordError(ErrAuthExpired, QString(), false);
        // No endRequestToken() is needed here, since promptLogin() itself raises
        // requestTokenFinished.
        promptLogin();
        endWaitFor(waitNumber);
        return;
    case 403:
        recordError(ErrForbidden, QString());
        endRequestToken();
        endWaitFor(waitNumber);
        return;
    case 405:
        recordError(ErrMethodNotAllowed, QString());
        endRequestToken();
        endWaitFor(waitNumber);
        return;
    case 503:
        recordError(ErrServiceUnavailable, QString());
        endRequestToken();
        endWaitFor(waitNumber);
        return;
    case 507:
        recordError(ErrStorageFull, QString());
        endRequestToken();
        endWaitFor(waitNumber);
        return;
    case 404:
        // A missing file is reported by its own signal and not through recordError().
        emit fileNotFound();
        endRequestToken();
        endWaitFor(waitNumber);
        return;
    default:
        break;
    }
    if (answer.contains(QLatin1String(kTokenNotFound))) {
        recordError(ErrAuthExpired, QString(), false);
        // The request-token call is what an expired token starts: asking for it again on its
        // own answer would go round for ever, so that answer ends in the new login.
        if (firstKind == KindRequestToken || firstKind == KindRequestTokenBlocking)
            endRequestToken();
        else
            emit tokenExpired();
        endWaitFor(waitNumber);
        return;
    }
    // Qt also reports an error for 4xx and 5xx statuses without a rule above, such as 429 or 500,
    // so those end here along with connection failures.
    if (reply->error() != QNetworkReply::NoError) {
        // An unreachable service is an answer too: the blocking call must not sit out the
        // caller's guard timer.
        recordError(ErrTransport, transportErrorText(reply));
        endRequestToken();
        endWaitFor(waitNumber);
        return;
    }

    if (status == 302) {
        // The original record stays in requests and its caller keeps waiting: both are needed when
        // the answer from the new address arrives.
        followRedirect(number, reply);
        return;
    }
    // The redirect's own record has done its work. From here the answer counts as the original
    // call's, so its handler is chosen and operationFinished carries the number the caller was
    // given.
    if (record.kind == KindRedirected) {
        requests.remove(number);
        number = record.linkedNumber;
        record = requests.value(number);
    }
    switch (record.kind) {
    case KindRequestToken:
        handleRequestTokenAnswer(answer);
        break;
    case KindAccessToken:
        handleAccessTokenAnswer(answer);
        break;
    case KindAccountInfo:
        handleAccountInfoAnswer(answer);
        break;
    case KindRequestTokenBlocking:
        handleRequestTokenAnswerBlocking(answer);
        break;
    case KindAccessTokenBlocking:
        responseBlockingAccessToken(answer);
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
    // Each hop links straight to the first call, not to the hop before: if call 7 is redirected as
    // 8 and that as 9, both 8 and 9 link to 7.
    const int first = record.kind == KindRedirected ? record.linkedNumber : number;
    const QString location = QString::fromUtf8(reply->rawHeader("Location"));
    // A relative Location such as "/x" is resolved against the address that answered. An empty one
    // would resolve to that same address, hence the separate test for it below.
    const QUrl target = reply->url().resolved(QUrl(location));
    // Only on to https: the request carries nothing secret any more, but an answer read over
    // plain http could be anyone's.
    if (location.isEmpty() || !target.isValid() || target.scheme() != QLatin1String("https")
        || record.redirects >= kMaxRedirects) {
        recordError(ErrUnexpectedReply, QLatin1String(kUnknownRequestText));
        endWaitFor(first);
        return false;
    }
    // The method is kept, but the body is empty and no Authorization header is given.
    const int next = issueRequest(target, record.method, QByteArray(), QLatin1String(kFormContentType));
    RequestRecord &redirect = requests[next];
    redirect.kind = KindRedirected;
    redirect.linkedNumber = first;
    // The count travels along the chain: a record with 9 is still followed and gives one with 10,
    // whose own redirect is refused.
    redirect.redirects = record.redirects + 1;
    return true;
}

// ---- Answer handlers ---------------------------------------------------------------------

void QDropbox::handleAccountInfoAnswer(const QString &answer)
{
    QDropboxJson json(answer);
    // Filled before the signal goes out, so that slots as well as a waiting caller find the answer
    // there. An invalid answer replaces the old one too.
    lastJson.parse(answer);
    if (json.isValid())
        emit accountInfoReceived(answer);
    else
        recordError(ErrBadAnswer, QLatin1String(kAccountAnswerText));
}

void QDropbox::handleAccountInfoAnswerBlocking(const QString &answer)
{
    // The blocking variants share this order: clear the error, let the plain handler store the
    // answer and signal, then end the wait. The slots have thus run before the waiting caller goes
    // on.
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
        // When called from the blocking variant the wait is ended twice, which does no harm: the
        // loop stays in the map until beginWait() resumes.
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
    // Answers to creating a link and to making one public both come through here, so a caller
    // finds the link in lastJson either way.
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

// ---- Login -------------------------------------------------------------------------------

void QDropbox::clearCredentials()
{
    accessTokenValue.clear();
    accessTokenSecretValue.clear();
    // The last answer goes too, so nothing fetched with the old token can be read after a logout.
    lastJson.clear();
}

QUrl QDropbox::buildAuthorizeUrl()
{
    // Building the URL also fills the credentials. With both empty, both become the placeholder;
    // with only the token set, the secret copies it; with a secret present nothing changes. Until
    // a login replaces it, bearerCredential() returns the placeholder.
    if (accessTokenSecretValue.isEmpty()) {
        if (accessTokenValue.isEmpty()) {
            accessTokenValue = placeholderCredential;
            accessTokenSecretValue = placeholderCredential;
        } else {
            accessTokenSecretValue = accessTokenValue;
        }
    }
    // "response_type=code" makes the service hand the user a code, which exchangeAuthCode() then
    // trades for a token.
    return QUrl(QStringLiteral("https://") + webHost + QLatin1String(kAuthorizePath) + QLatin1String("?client_id=")
                    + appKeyValue + QLatin1String("&response_type=code"),
                QUrl::TolerantMode);
}

int QDropbox::exchangeAuthCode(const QString &code, bool wait)
{
    resetError();
    // Reset for each exchange, so that afterwards it tells about this one alone.
    refusedRegistration = false;
    // The client's secret and the code go in the form body, never in the URL, which servers
    // and proxies write to their logs.
    const QByteArray body = "client_id=" + QUrl::toPercentEncoding(appKeyValue)
        + "&grant_type=authorization_code&client_secret=" + QUrl::toPercentEncoding(appSecretValue)
        + "&code=" + QUrl::toPercentEncoding(code);
    // No Authorization header is passed, as there is no token yet: the id and secret in the body
    // identify the client.
    const int number =
        issueRequest(apiUrlWithPath(QLatin1String(kTokenPath)), QStringLiteral("POST"), body, QLatin1String(kFormContentType));
    requests[number].kind = wait ? KindAccessTokenBlocking : KindAccessToken;
    if (wait)
        beginWait(number);
    return number;
}

bool QDropbox::exchangeAuthCodeAndWait(const QString &code, bool waitForNextReply)
{
    // The exchange's own answer is all the caller needs: a further wait for some later reply
    // could outlast every guard.
    Q_UNUSED(waitForNextReply)
    const int number = exchangeAuthCode(code, true);
    // The number is in the set only if a 200 brought a token while this caller waited; taking it
    // out keeps the set from growing. errorCode alone would not do, because promptLogin() clears
    // it after a 401, and a cancel records no error.
    const bool exchanged = exchangedTokens.remove(number);
    return exchanged && errorCode == ErrNone;
}

QString QDropbox::signatureMethodName() const
{
    return QLatin1String(kPlainTextMethod);
}

QString QDropbox::buildSignature() const
{
    // With the secrets "s" and "t" this gives "s&t", which fetchRequestToken() sends as "s%26t" so
    // that the "&" does not split the query. The two-argument arg() fills both places at once, so
    // a "%2" inside the first secret stays untouched.
    return QStringLiteral("%1&%2").arg(appSecretValue, accessTokenSecretValue);
}

QString QDropbox::makeNonce(int n)
{
    QString out;
    // A piece takes one or two characters, so twice the count is the upper bound: 128 pieces give
    // 128 to 256 characters. A count of 0 or less gives an empty text.
    out.reserve(2 * qMax(0, n));
    for (int i = 0; i < n; ++i) {
        // r in 0 to 32767 as the C library's rand() gives it elsewhere, so that the pieces are
        // the 17 values 0 to 16.
        const quint32 r = random.bounded(32768u);
        // Scales r to 17 equal steps and cuts off the fraction: 1927 gives 0.9997 and so 0, 20000
        // gives 10.4 and so "A", and 32767 gives 16.9995 and so 16, written "10".
        const int piece = int(double(r) / 32768.0 * 17.0);
        out += QString::number(piece, 16).toUpper();
    }
    return out;
}

int QDropbox::fetchRequestToken(bool wait)
{
    resetError();
    timestamp = int(QDateTime::currentSecsSinceEpoch());
    nonce = makeNonce(kNoncePieces);
    QUrl url = apiUrlWithPath(QString::fromLatin1(kRequestTokenPath).arg(protocolVersion.left(1)));
    const QString query = QLatin1String("oauth_consumer_key=") + percentEncoded(appKeyValue)
        + QLatin1String("&oauth_nonce=") + nonce + QLatin1String("&oauth_signature_method=") + signatureMethodName()
        + QLatin1String("&oauth_timestamp=") + QString::number(timestamp) + QLatin1String("&oauth_version=")
        + protocolVersion + QLatin1String("&oauth_signature=") + percentEncoded(buildSignature());
    // The parts that need it are percent-encoded already, so strict mode takes the text without
    // trying to repair it.
    url.setQuery(query, QUrl::StrictMode);
    const int number = issueRequest(url, QStringLiteral("GET"), QByteArray(), QLatin1String(kFormContentType));
    requests[number].kind = wait ? KindRequestTokenBlocking : KindRequestToken;
    if (wait)
        beginWait(number);
    return number;
}

bool QDropbox::takeTokenAnswer(const QString &answer)
{
    resetError();
    const QStringList parts = answer.split(QLatin1Char('#'));
    if (parts.size() == 1) {
        bool ok = false;
        const QVariantMap map = jsonParse(answer, ok).toMap();
        if (!ok)
            return false;
        // Assigned before the check, so JSON without an access_token leaves both credentials
        // empty. The "#" form below tests first and keeps the old ones.
        accessTokenValue = map.value(QStringLiteral("access_token")).toString();
        accessTokenSecretValue = accessTokenValue;
        if (accessTokenSecretValue.isEmpty())
            return false;
        tokenType = map.value(QStringLiteral("token_type")).toString();
        tokenState = map.value(QStringLiteral("state")).toString();
        accountId = map.value(QStringLiteral("account_id")).toString();
        uid = map.value(QStringLiteral("uid")).toString();
    } else {
        const QUrlQuery query(parts.last());
        const QString token = query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
        if (token.isEmpty())
            return false;
        accessTokenValue = token;
        accessTokenSecretValue = token;
        tokenType = query.queryItemValue(QStringLiteral("token_type"), QUrl::FullyDecoded);
        tokenState = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        accountId = query.queryItemValue(QStringLiteral("account_id"), QUrl::FullyDecoded);
        uid = query.queryItemValue(QStringLiteral("uid"), QUrl::FullyDecoded);
    }
    // Raised only when a new token was taken, and before the callers' own finished signals.
    emit tokenChanged(accessTokenValue, accessTokenSecretValue);
    return true;
}

void QDropbox::handleAccessTokenAnswer(const QString &answer)
{
    // Only a 200 with a token is a login; an error answer may still empty the credentials.
    // Kept only for an exchange whose caller waits to look.
    if (takeTokenAnswer(answer) && dispatchStatus == 200 && waitLoops.contains(dispatchNumber))
        exchangedTokens.insert(dispatchNumber);
    // Goes out after a failed exchange as well, so slots must not take the signal itself as proof
    // of a login.
    emit accessTokenFinished(accessTokenValue, accessTokenSecretValue);
}

void QDropbox::responseBlockingAccessToken(const QString &response)
{
    resetError();
    handleAccessTokenAnswer(response);
    endWait();
}

void QDropbox::handleRequestTokenAnswer(const QString &answer)
{
    // The result is not needed: the signal below goes out either way, with the credentials as they
    // then stand.
    takeTokenAnswer(answer);
    // Counted before the emit, because its slots may run a whole login with further dispatches,
    // and the count must already show that this one was announced.
    ++requestTokenSignals;
    emit requestTokenFinished(accessTokenValue, accessTokenSecretValue);
}

void QDropbox::handleRequestTokenAnswerBlocking(const QString &answer)
{
    resetError();
    handleRequestTokenAnswer(answer);
    endWait();
}

void QDropbox::promptLogin()
{
    // The authorize URL has no "#" and is no JSON, so takeTokenAnswer() fails and leaves the
    // credentials alone. What remains is the effect wanted here: requestTokenFinished is raised
    // and the wait of the current call ends. The error recorded before is cleared on the way.
    handleRequestTokenAnswerBlocking(buildAuthorizeUrl().toString());
}

void QDropbox::finishRequestToken(RequestKind kind, int status)
{
    // Without a status the service was not reached: that is the transport error alone.
    if (status == 0 || (kind != KindRequestToken && kind != KindRequestTokenBlocking))
        return;
    // Keeps the count in step with the signal, as handleRequestTokenAnswer() does, so that a
    // second endRequestToken in the same dispatch would stay silent.
    ++requestTokenSignals;
    emit requestTokenFinished(accessTokenValue, accessTokenSecretValue);
}
