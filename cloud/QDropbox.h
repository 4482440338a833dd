#pragma once

#include "QDropboxAccount.h"
#include "QDropboxFileInfo.h"
#include "QDropboxJson.h"
#include "NetworkOnDemand.h"
#include "ReplyLimits.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QUrl>

class QEventLoop;
class QNetworkReply;

// The program's client of the cloud storage service's HTTP API (version 2, bearer tokens).
// Every request gets a number from 1 up, never reused, and a kind; one dispatcher takes each
// answer by kind, by whether it is JSON and by its HTTP status, and hands it to a handler that
// emits a signal or records an error. Each call is asynchronous (the outcome comes as a signal)
// or blocking: it then waits in an event loop of its own until its answer, its redirect's
// answer, a status rule or a transport error ends that wait, or cancelRequests ends every wait.
// A blocking call made while another waits (a login asked for inside a listing) gets its own
// answer before the outer call goes on.
class QDropbox : public QObject
{
    Q_OBJECT
public:
    enum Error {
        ErrNone = 0,
        ErrTransport = 1,
        ErrProtocolVersion = 2,
        ErrSigningMethod = 3,
        ErrUnexpectedReply = 4,
        ErrBadAnswer = 5,
        ErrHttpMethod = 6,
        ErrBadRequest = 7,
        ErrForbidden = 8,
        ErrMethodNotAllowed = 9,
        ErrServiceUnavailable = 10,
        ErrStorageFull = 11,
        ErrAuthExpired = 12,
    };
    Q_ENUM(Error)

    // The public-link pair runs the other way round from the others: 16 blocks, 17 does not.
    enum RequestKind {
        KindNone = 0,
        KindRequestToken = 2,
        KindRedirected = 4,
        KindAccessToken = 5,
        KindAccountInfo = 6,
        KindRequestTokenBlocking = 7,
        KindAccessTokenBlocking = 8,
        KindMetadata = 9,
        KindAccountInfoBlocking = 10,
        KindMetadataBlocking = 11,
        KindSharedLink = 12,
        KindSharedLinkBlocking = 13,
        KindRevisions = 14,
        KindRevisionsBlocking = 15,
        KindPublicLinkBlocking = 16,
        KindPublicLink = 17,
        KindSpaceUsage = 18,
        KindSpaceUsageBlocking = 19,
    };
    Q_ENUM(RequestKind)

    // Why the last answer was cut off, when it was: it grew past answerBytes, or it had not
    // come answerMs after the request went out.
    enum AnswerCut { NotCut = 0, CutTooLarge, CutTimedOut };

    // Every answer of the API is a listing, metadata, an account or a token: a folder of some
    // thousand copies stays far below these.
    static constexpr qint64 kAnswerBytes = 4 * 1024 * 1024;
    static constexpr int kAnswerMs = ReplyLimits::kShortTimeoutMs;

    struct RequestRecord
    {
        RequestKind kind = KindNone;
        QString method;
        int linkedNumber = 0; // for a redirect: the request first sent
        int redirects = 0;    // redirects followed so far for that first request
    };

    // signingMethod 0, plain text, is the only one there is; apiHost is a host with an
    // optional port, always spoken to over https.
    QDropbox(const QString &appKey, const QString &appSecret, int signingMethod, const QString &apiHost,
             QObject *parent = nullptr);
    ~QDropbox() override;

    // The service's web host (the authorize page) and content host (file transfers), each a
    // host with an optional port; both start at the program's address settings' defaults.
    void setWebHost(const QString &host) { webHost = host; }
    QString getWebHost() const { return webHost; }
    void setContentHost(const QString &host) { contentHost = host; }
    QString getContentHost() const { return contentHost; }
    void setApiHost(const QString &host);
    QString getApiHost() const { return apiUrl.authority(); }
    // What a logged-out client sends as bearer once it built the authorize link.
    void setPlaceholderCredential(const QString &value) { placeholderCredential = value; }
    QString getPlaceholderCredential() const { return placeholderCredential; }

    // Credentials.
    void setAppKey(const QString &key) { appKeyValue = key; }
    QString appKey() const { return appKeyValue; }
    void setAppSecret(const QString &secret) { appSecretValue = secret; }
    QString appSecret() const { return appSecretValue; }
    void setAccessToken(const QString &token) { accessTokenValue = token; }
    QString accessToken() const { return accessTokenValue; }
    void setAccessTokenSecret(const QString &secret) { accessTokenSecretValue = secret; }
    QString accessTokenSecret() const { return accessTokenSecretValue; }
    // Empties token, token secret and the last answer: logged out.
    void clearCredentials();

    // Login. The link the user opens in the browser; fills empty credentials first, so that a
    // logged-out client sends the placeholder as its bearer.
    QUrl buildAuthorizeUrl();
    // Sends the pasted code to the token endpoint; returns the request number.
    int exchangeAuthCode(const QString &code, bool wait);
    // True only when the service answered the exchange with status 200 and a token.
    bool exchangeAuthCodeAndWait(const QString &code, bool waitForNextReply);
    // Whether the service answered the last code exchange that it does not know the program's
    // registration (the app key and secret sent with it): no new code can help then.
    bool registrationRefused() const { return refusedRegistration; }
    // The old request-token call, whose answer ends in a new login; returns the request number.
    int fetchRequestToken(bool wait);
    // n pieces of 0 to 16 in upper-case hexadecimal.
    QString makeNonce(int n);
    QString buildSignature() const;
    QString signatureMethodName() const;
    QString lastNonce() const { return nonce; }
    int lastTimestamp() const { return timestamp; }
    QString getTokenType() const { return tokenType; }
    QString getTokenState() const { return tokenState; }
    QString getAccountId() const { return accountId; }
    QString getUid() const { return uid; }

    int lastErrorCode() const { return errorCode; }
    QString lastErrorText() const { return errorText; }
    // The HTTP status of the answer dispatched last (0: none came, the service was not
    // reached), and whether that answer was cut off at its limits. Read from errorOccured, they
    // tell a service that refused the request and an answer cut short from a lost connection.
    int lastAnswerStatus() const { return answerStatus; }
    AnswerCut lastAnswerCut() const { return answerCut; }
    // For tests, which cannot wait half a minute or send megabytes.
    void setAnswerLimits(qint64 bytes, int ms)
    {
        answerBytes = bytes;
        answerMs = ms;
    }
    bool isCancelled() const { return cancelled; }
    bool lastListSucceeded() const { return lastListOk; }
    void setPromptLoginOnBadRequest(bool prompt) { promptLoginOnBadRequest = prompt; }
    bool promptsLoginOnBadRequest() const { return promptLoginOnBadRequest; }
    void resetError();
    void cancelRequests();

    // The answer the last handler parsed; blocking calls read their result from it.
    const QDropboxJson &lastAnswer() const { return lastJson; }
    int lastRequestNr() const { return lastRequestNumber; }
    // The record of a request still waiting for its last dispatch step, or null.
    const RequestRecord *requestRecord(int number) const;

    void fetchAccountInfo(bool wait);
    void fetchSpaceUsage(bool wait);
    void fetchMetadata(const QString &path, bool wait, bool promptLogin);
    void fetchFolderList(const QString &path, bool wait, bool promptLogin);
    void createSharedLink(const QString &path, bool wait);
    void makeSharedLinkPublic(const QString &path, bool wait);
    void fetchRevisions(const QString &path, int count, bool wait);

    QDropboxAccount fetchAccountAndWait();
    QDropboxFileInfo fetchMetadataAndWait(const QString &path, bool retryOnEmpty);
    QDropboxFileInfo fetchFolderListAndWait(const QString &path, bool promptLogin);
    QList<QDropboxFileInfo> fetchRevisionsAndWait(const QString &path, int count);

signals:
    void errorOccured(QDropbox::Error errorcode);
    void tokenExpired();
    void fileNotFound();
    void operationFinished(int requestnr);
    void requestTokenFinished(QString token, QString secret);
    void accessTokenFinished(QString token, QString secret);
    void tokenChanged(QString token, QString secret);
    void accountInfoReceived(QString accountJson);
    void spaceUsageReceived(QString accountJson);
    void metadataReceived(QString metadataJson);
    void sharedLinkReceived(QString sharedLink);
    void revisionsReceived(QString revisionJson);
    void networkReplyFinishedProcessed(bool success);

public slots:
    void responseBlockingAccessToken(const QString &response);
    void requestFinished(int nr, QNetworkReply *rply);
    void networkReplyFinished(QNetworkReply *rply);

private:
    int issueRequest(const QUrl &url, const QString &method, const QByteArray &body, const QString &contentType,
                     const QString &headerName = QString(), const QString &headerValue = QString());
    int issueRequestWithHeaders(const QUrl &url, const QString &method, const QByteArray &body,
                                const QString &contentType, const QMap<QString, QString> &headers);
    // A POST of an API call with the bearer credential; the kind follows wait.
    int postApiCall(const QUrl &url, const QByteArray &body, const QString &contentType, bool wait,
                    RequestKind blockingKind, RequestKind asyncKind);
    QUrl apiUrlWithPath(const QString &path) const;
    QString bearerCredential() const;

    // Waits for the request's own answer; returns at once for a request already ended.
    void beginWait(int number);
    // Ends the wait of the request being dispatched (a handler's "the answer is taken").
    void endWait();
    void endWaitFor(int number);
    void dispatch(int number, QNetworkReply *reply);
    // An answer its limits cut off: a transport failure that ends the call's wait.
    void dispatchCut(int number, QNetworkReply *reply, AnswerCut cut);
    bool followRedirect(int number, QNetworkReply *reply);
    void recordError(Error code, const QString &text, bool signal = true);
    static QString transportErrorText(QNetworkReply *reply);

    // True when the answer held a token, which the client now holds.
    bool takeTokenAnswer(const QString &answer);
    void handleAccessTokenAnswer(const QString &answer);
    void handleRequestTokenAnswer(const QString &answer);
    void handleRequestTokenAnswerBlocking(const QString &answer);
    // A status answer tells the user to log in again: the link's text, which holds no token,
    // through the blocking request-token handler.
    void promptLogin();
    // The request-token call ends in a new login whatever its answer: the one signal for the
    // status answers that no rule gave it.
    void finishRequestToken(RequestKind kind, int status);

    void handleAccountInfoAnswer(const QString &answer);
    void handleAccountInfoAnswerBlocking(const QString &answer);
    void handleSpaceUsageAnswer(const QString &answer);
    void handleSpaceUsageAnswerBlocking(const QString &answer);
    void handleMetadataAnswer(const QString &answer);
    void handleMetadataAnswerBlocking(const QString &answer);
    void handleSharedLinkAnswer(const QString &answer);
    void handleSharedLinkAnswerBlocking(const QString &answer);
    void handleRevisionsAnswer(const QString &answer);
    void handleRevisionsAnswerBlocking(const QString &answer);

    QString lastSharedLinkPath;
    bool promptLoginOnBadRequest = true;
    bool lastListOk = false;
    // Holds a network manager only while a request of this client is under way.
    NetworkOnDemand network;
    QPointer<QNetworkReply> lastReply;
    bool cancelled = false;
    int errorCode = ErrNone;
    QString errorText;
    QString appKeyValue;
    QString appSecretValue;
    int signingMethod = 0;
    QUrl apiUrl;
    QString webHost;
    QString contentHost;
    QString placeholderCredential;
    QString nonce;
    int timestamp = 0;
    QString protocolVersion;
    QString accessTokenValue;
    QString accessTokenSecretValue;
    QString tokenType;
    QString tokenState;
    QString uid;
    QString accountId;
    QHash<QNetworkReply *, int> replyNumbers;
    int lastRequestNumber = 0;
    QMap<int, RequestRecord> requests;
    // The running waits by request number; nested blocking calls stack up here.
    QHash<int, QEventLoop *> waitLoops;
    // The request whose answer the dispatcher hands to a handler right now, and its status.
    int dispatchNumber = 0;
    int dispatchStatus = 0;
    int answerStatus = 0;
    AnswerCut answerCut = NotCut;
    qint64 answerBytes = kAnswerBytes;
    int answerMs = kAnswerMs;
    // Code exchanges answered with status 200 and a token, until exchangeAuthCodeAndWait looks.
    QSet<int> exchangedTokens;
    bool refusedRegistration = false;
    int requestTokenSignals = 0;
    QRandomGenerator random;
    QDropboxJson lastJson;
    QDropboxAccount account;
};
