/*
 * Drives a QDropbox client through its login calls and compares the outcome with data tables. Each
 * test queues an answer on the shared local server, makes a new client, starts one call and then
 * looks at three places: the request the server received, the signals a SignalLog collected, and
 * the credentials and error code the client ends with. The server and its certificates are set up
 * once, while init empties its answers and requests before every row. Log messages are gathered
 * during the whole run and searched at the end for credentials.
 */
#include <QtTest>

#include "CloudTls.h"
#include "DropboxTestSupport.h"
#include "LocalHttpServer.h"
#include "QDropbox.h"
#include "WaitFor.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>

// The cloud client's login against the local HTTPS stand-in of the service: the authorize
// link, the exchange of a pasted code, the token answers, and the old request-token call that
// an expired token starts.

using namespace DropboxTest;

namespace {

// Holds a blank, a slash, a plus, an ampersand and an equals sign, so that a slip in form encoding
// shows. Sent raw, the value would end at the ampersand and arrive as "CODE-pasted 777/+".
const QString kCode = QStringLiteral("CODE-pasted 777/+&=");
const QString kNewToken = QStringLiteral("NEWTOKEN-sl.Bx41");
// What the client puts into both credentials when it has none. authorizeLink checks this text
// against getPlaceholderCredential, and the request-token rows rely on it too.
const QString kPlaceholder = QStringLiteral("zt0placeholder0");

using Pairs = QList<QStringList>;

} // namespace

// Rows stay independent because every test makes its own client; only the folder and the server
// are shared.
class TstDropboxLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void authorizeLink_data();
    void authorizeLink();
    void clearCredentialsEmptiesTheLastAnswer();
    void codeExchangeSendsAForm_data();
    void codeExchangeSendsAForm();
    void codeExchangeAnswers_data();
    void codeExchangeAnswers();
    void requestTokenQuery_data();
    void requestTokenQuery();
    void requestTokenAnswers_data();
    void requestTokenAnswers();
    void nonces();

private:
    std::unique_ptr<QDropbox> makeClient();

    // Declared before the server, so it is destroyed after it and the folder handed to useHttps
    // outlives the server.
    QTemporaryDir m_dir;
    LocalHttpServer m_server;
};

// The message handler goes in first, so that messages from the HTTPS setup are collected as well.
// The handler it replaces is kept for cleanupTestCase.
void TstDropboxLogin::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(collectMessage);
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_server.useHttps(m_dir.path()), qPrintable(m_server.httpsError()));
    // Comes after useHttps and before any test makes a client.
    addCloudTestCaCertificates(m_server.caCertificates());
}

// Qt Test runs this before each data row, not only before each test function. Without it the
// checks for exactly one request would fail from the second row on.
void TstDropboxLogin::init()
{
    m_server.clearAnswers();
    m_server.clearRequests();
}

// The former handler is put back before the list is walked, so a message printed from here on is
// not added to what is being searched.
void TstDropboxLogin::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
    QMutexLocker lock(&g_messagesMutex);
    for (const QString &message : qAsConst(g_messages)) {
        // The code is also searched for in its escaped form, since that is how it travels in the
        // request body: the blank becomes %20, the slash %2F, the plus %2B, the ampersand %26 and
        // the equals sign %3D.
        for (const QString &secret : {kAppSecret, kToken, kTokenSecret, kNewToken, kCode,
                                      QString::fromLatin1(QUrl::toPercentEncoding(kCode))})
            QVERIFY2(!message.contains(secret), qPrintable(QStringLiteral("logged: ") + message));
    }
}

// The port is read from the running server's origin, so no test depends on a fixed number.
std::unique_ptr<QDropbox> TstDropboxLogin::makeClient()
{
    const QString host = QStringLiteral("127.0.0.1:%1").arg(QUrl(m_server.origin()).port());
    return std::make_unique<QDropbox>(kAppKey, kAppSecret, 0, host);
}

// Credentials are completed as a pair and not field by field. Only when both are empty do both get
// the placeholder; a lone token is copied into the secret, and a lone secret is left beside its
// empty token.
void TstDropboxLogin::authorizeLink_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("tokenAfter");
    QTest::addColumn<QString>("secretAfter");

    QTest::newRow("logged out: the placeholder") << QString() << QString() << kPlaceholder << kPlaceholder;
    QTest::newRow("secret missing: the token's copy") << kToken << QString() << kToken << kToken;
    QTest::newRow("both there: unchanged") << kToken << kTokenSecret << kToken << kTokenSecret;
    QTest::newRow("token missing: unchanged") << QString() << kTokenSecret << QString() << kTokenSecret;
}

void TstDropboxLogin::authorizeLink()
{
    QFETCH(QString, token);
    QFETCH(QString, secret);
    QFETCH(QString, tokenAfter);
    QFETCH(QString, secretAfter);

    auto client = makeClient();
    QCOMPARE(client->getPlaceholderCredential(), kPlaceholder);
    QCOMPARE(client->buildAuthorizeUrl().toString(),
             QStringLiteral("https://www.dropbox.com/oauth2/authorize?client_id=appkey000000001&response_type=code"));
    client->setWebHost(QStringLiteral("web.cloud.test:8443"));
    // Set after the first link was built, so that whatever that call left in the credentials
    // cannot reach the row's expectations.
    client->setAccessToken(token);
    client->setAccessTokenSecret(secret);
    QCOMPARE(client->buildAuthorizeUrl().toString(),
             QStringLiteral("https://web.cloud.test:8443/oauth2/authorize?client_id=appkey000000001&response_type=code"));
    QCOMPARE(client->accessToken(), tokenAfter);
    QCOMPARE(client->accessTokenSecret(), secretAfter);
}

// Logging out must drop the last answer as well as the credentials, because the answer can hold
// account data.
void TstDropboxLogin::clearCredentialsEmptiesTheLastAnswer()
{
    m_server.setAnswer("POST", QStringLiteral("/2/users/get_current_account"), answer(200, "{\"account_id\": \"a\"}"));
    auto client = makeClient();
    client->setAccessToken(kToken);
    client->setAccessTokenSecret(kTokenSecret);
    client->fetchAccountInfo(true);
    // Shows that there is something to clear; without this the emptiness check at the end would
    // prove nothing.
    QVERIFY(!client->lastAnswer().toText().isEmpty());
    client->clearCredentials();
    QVERIFY(client->accessToken().isEmpty());
    QVERIFY(client->accessTokenSecret().isEmpty());
    QVERIFY(client->lastAnswer().toText().isEmpty());
}

// The kind travels as an int, which a test column can hold without registering the enum as a
// metatype.
void TstDropboxLogin::codeExchangeSendsAForm_data()
{
    QTest::addColumn<bool>("wait");
    QTest::addColumn<int>("kind");
    QTest::newRow("blocking") << true << int(QDropbox::KindAccessTokenBlocking);
    QTest::newRow("async") << false << int(QDropbox::KindAccessToken);
}

// Runs one exchange either way and checks the form on the wire, the kind of the request and the
// resulting credentials.
void TstDropboxLogin::codeExchangeSendsAForm()
{
    QFETCH(bool, wait);
    QFETCH(int, kind);

    m_server.setAnswer("POST", QStringLiteral("/oauth2/token"),
                       answer(200, "{\"access_token\": \"" + kNewToken.toUtf8() + "\", \"token_type\": \"bearer\"}"));
    auto client = makeClient();
    // The client holds a token on purpose: the check for no Authorization header means something
    // only when there is a token that could have been sent.
    client->setAccessToken(kToken);
    client->setAccessTokenSecret(kTokenSecret);
    SignalLog log(*client);
    int kindSeen = -1;
    // Reads the kind while the server is handling the request, before the answer has been
    // processed. If no record is found, kindSeen stays -1 and matches neither row.
    m_server.onRequest = [&](const QString &) {
        if (const QDropbox::RequestRecord *r = client->requestRecord(client->lastRequestNr()))
            kindSeen = int(r->kind);
    };
    WaitGuard guard(*client, 10000);
    const int number = client->exchangeAuthCode(kCode, wait);
    QCOMPARE(number, 1);
    // The async call returns before its answer has come, so the test waits for the processed
    // count; after a blocking call the count is already there.
    ZT_WAIT_COMPARE(log.processed, 1, "the token answer", 10000);
    // The hook refers to local variables of this test while the server lives on, so it must be
    // gone before they are.
    m_server.onRequest = nullptr;
    QVERIFY(!guard.fired);

    QCOMPARE(kindSeen, kind);
    QCOMPARE(m_server.requestDetails().size(), 1);
    const LocalHttpServer::Request &r = m_server.requestDetails().first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, QStringLiteral("/oauth2/token"));
    QCOMPARE(r.headerCount("Authorization"), 0);
    QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // QUrlQuery does not read a plus as a blank, so the code matches only if its blank came as %20
    // and its plus as %2B. Comparing lists also fixes the order of the four fields.
    const QUrlQuery form(QString::fromLatin1(r.body));
    const QList<QPair<QString, QString>> expected{{"client_id", kAppKey},
                                                  {"grant_type", "authorization_code"},
                                                  {"client_secret", kAppSecret},
                                                  {"code", kCode}};
    QCOMPARE(form.queryItems(QUrl::FullyDecoded), expected);
    // The JSON token answer to either kind goes through the same token handler.
    QCOMPARE(log.entries, (QStringList{"tokenChanged", "accessTokenFinished"}));
    // The answer carries no secret, so the client stores the token in both places.
    QCOMPARE(client->accessToken(), kNewToken);
    QCOMPARE(client->accessTokenSecret(), kNewToken);
}

void TstDropboxLogin::codeExchangeAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("promptFlag");
    QTest::addColumn<bool>("exchanged");
    QTest::addColumn<QStringList>("signalsSeen");
    // Each entry is a signal's name followed by the token and the secret it carried. This shows
    // whether a signal went out with the old or the new pair.
    QTest::addColumn<Pairs>("tokenSignals");
    QTest::addColumn<QString>("tokenAfter");
    QTest::addColumn<int>("error");

    const QByteArray withToken = "{\"access_token\": \"" + kNewToken.toUtf8()
        + "\", \"token_type\": \"bearer\", \"uid\": \"12345\", \"account_id\": \"dbid:AAH4\"}";
    QTest::newRow("JSON with token")
        << 200 << withToken << true << true << QStringList{"tokenChanged", "accessTokenFinished"}
        << Pairs{{"tokenChanged", kNewToken, kNewToken}, {"accessTokenFinished", kNewToken, kNewToken}} << kNewToken
        << 0;
    // A text answer with the token behind a "#" is read like a redirect address, with its escapes
    // undone: FRAG-2%2Bx becomes FRAG-2+x. This way also ends in operationFinished, which the JSON
    // way does not send.
    QTest::newRow("fragment form")
        << 200 << QByteArray("https://cloud.test/done#access_token=FRAG-2%2Bx&token_type=bearer&uid=7") << true
        << true << QStringList{"tokenChanged", "accessTokenFinished", "operationFinished(1)"}
        << Pairs{{"tokenChanged", "FRAG-2+x", "FRAG-2+x"}, {"accessTokenFinished", "FRAG-2+x", "FRAG-2+x"}}
        << "FRAG-2+x" << 0;
    // Without a token in the fragment the old pair stays and is what accessTokenFinished carries.
    // The JSON rows below differ: there a missing access_token empties both credentials.
    QTest::newRow("fragment without token")
        << 200 << QByteArray("done#token_type=bearer&uid=7") << true << false
        << QStringList{"accessTokenFinished", "operationFinished(1)"}
        << Pairs{{"accessTokenFinished", kToken, kTokenSecret}} << kToken << 0;
    QTest::newRow("JSON without access_token")
        << 200 << QByteArray("{\"token_type\": \"bearer\", \"uid\": \"12345\"}") << true << false
        << QStringList{"accessTokenFinished"} << Pairs{{"accessTokenFinished", "", ""}} << QString() << 0;
    QTest::newRow("400 JSON error")
        << 400 << QByteArray("{\"error\": \"invalid_grant\", \"error_description\": \"code has expired\"}") << true
        << false << QStringList{"accessTokenFinished"} << Pairs{{"accessTokenFinished", "", ""}} << QString() << 0;
    // With the flag set, a plain 400 is signalled as error 7, but the code is back at 0 once the
    // call has ended. With the flag off the 7 remains and no token signal follows.
    QTest::newRow("400 text, prompt flag set")
        << 400 << QByteArray("Bad request") << true << false
        << QStringList{"errorOccured(7)", "requestTokenFinished"}
        << Pairs{{"requestTokenFinished", kToken, kTokenSecret}} << kToken << 0;
    QTest::newRow("400 text, prompt flag off") << 400 << QByteArray("Bad request") << false << false
                                               << QStringList{"errorOccured(7)"} << Pairs() << kToken << 7;
    QTest::newRow("401") << 401 << QByteArray("Unauthorized") << true << false << QStringList{"requestTokenFinished"}
                         << Pairs{{"requestTokenFinished", kToken, kTokenSecret}} << kToken << 0;
    QTest::newRow("401 JSON") << 401 << QByteArray("{\"error_summary\": \"invalid_access_token/...\"}") << true
                              << false << QStringList{"requestTokenFinished"}
                              << Pairs{{"requestTokenFinished", kToken, kTokenSecret}} << kToken << 0;
    QTest::newRow("403") << 403 << QByteArray("no") << true << false << QStringList{"errorOccured(8)"} << Pairs()
                         << kToken << 8;
    // Status 0 is this table's mark for a connection closed without an answer; the test turns it
    // into closeWithoutAnswer.
    QTest::newRow("dropped connection") << 0 << QByteArray() << true << false << QStringList{"errorOccured(1)"}
                                        << Pairs() << kToken << 1;
}

void TstDropboxLogin::codeExchangeAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, promptFlag);
    QFETCH(bool, exchanged);
    QFETCH(QStringList, signalsSeen);
    QFETCH(Pairs, tokenSignals);
    QFETCH(QString, tokenAfter);
    QFETCH(int, error);

    // The content type follows from the body: a leading brace means JSON, and everything else is
    // sent as plain text.
    LocalHttpServer::Answer reply = answer(status, body, body.startsWith('{') ? "application/json" : "text/plain");
    reply.closeWithoutAnswer = status == 0;
    m_server.setAnswer("POST", QStringLiteral("/oauth2/token"), reply);
    auto client = makeClient();
    client->setAccessToken(kToken);
    client->setAccessTokenSecret(kTokenSecret);
    client->setPromptLoginOnBadRequest(promptFlag);
    SignalLog log(*client);
    WaitGuard guard(*client, 10000);
    QCOMPARE(client->exchangeAuthCodeAndWait(kCode, true), exchanged);
    QVERIFY2(!guard.fired, "the exchange did not come back");

    QCOMPARE(log.entries, signalsSeen);
    QCOMPARE(log.tokens, tokenSignals);
    QCOMPARE(client->accessToken(), tokenAfter);
    QCOMPARE(client->lastErrorCode(), error);
    // The flag being off lasts for one bad request: after a 400 it must be on again, even in the
    // row that had switched it off. For other statuses this line checks nothing.
    QVERIFY(client->promptsLoginOnBadRequest() || status != 400);
    // The fragment answer is left out because its uid is 7 and it names no account.
    if (exchanged && !body.contains('#')) {
        QCOMPARE(client->getUid(), QStringLiteral("12345"));
        QCOMPARE(client->getTokenType(), QStringLiteral("bearer"));
        QCOMPARE(client->getAccountId(), QStringLiteral("dbid:AAH4"));
    }
    // The number in the text is not the one lastErrorCode returns, which is 1 for this row.
    if (status == 0)
        QCOMPARE(client->lastErrorText(), QStringLiteral("2 - Connection closed"));
}

// The signature is the application's secret, an ampersand and the token secret, joined and then
// percent-encoded once. The ampersand stays when there is no token secret, and "ts 1/x~y" becomes
// ts%201%2Fx~y, with the tilde untouched.
void TstDropboxLogin::requestTokenQuery_data()
{
    QTest::addColumn<QString>("tokenSecret");
    QTest::addColumn<QString>("signature");
    QTest::newRow("no token secret") << QString() << QStringLiteral("APPSECRET-s3cr3t%26");
    QTest::newRow("token secret") << QStringLiteral("ts 1/x~y") << QStringLiteral("APPSECRET-s3cr3t%26ts%201%2Fx~y");
}

void TstDropboxLogin::requestTokenQuery()
{
    QFETCH(QString, tokenSecret);
    QFETCH(QString, signature);

    // The answer is set for the bare path although the request arrives with a long query, so the
    // server matches without the query.
    m_server.setAnswer("GET", QStringLiteral("/1/oauth/request_token"), answer(200, "oauth_token=x", "text/plain"));
    auto client = makeClient();
    client->setAccessTokenSecret(tokenSecret);
    SignalLog log(*client);
    // The timestamp is in whole seconds and taken somewhere inside the call, so it is checked
    // against a reading before and one after.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    WaitGuard guard(*client, 10000);
    QCOMPARE(client->fetchRequestToken(true), 1);
    QVERIFY(!guard.fired);
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    QCOMPARE(m_server.requestDetails().size(), 1);
    const LocalHttpServer::Request &r = m_server.requestDetails().first();
    QCOMPARE(r.method, QByteArray("GET"));
    QCOMPARE(r.headerCount("Authorization"), 0);
    QCOMPARE(r.body, QByteArray());
    QVERIFY(client->lastTimestamp() >= before && client->lastTimestamp() <= after);
    // The signature must be the last argument. It contains sequences such as %26 and %20, which a
    // later arg call would take for place markers and overwrite.
    const QString expected = QStringLiteral("/1/oauth/request_token?oauth_consumer_key=appkey000000001&oauth_nonce=%1"
                                            "&oauth_signature_method=PLAINTEXT&oauth_timestamp=%2&oauth_version=1.0"
                                            "&oauth_signature=%3")
                                 .arg(client->lastNonce())
                                 .arg(client->lastTimestamp())
                                 .arg(signature);
    QCOMPARE(r.path, expected);
    QVERIFY(client->lastNonce().size() >= 128);
    QCOMPARE(log.entries, (QStringList{"requestTokenFinished", "operationFinished(1)"}));
}

void TstDropboxLogin::requestTokenAnswers_data()
{
    QTest::addColumn<bool>("wait");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("promptFlag");
    QTest::addColumn<QStringList>("signalsSeen");
    QTest::addColumn<QStringList>("credentials"); // token and secret after, as the signal carries them
    QTest::addColumn<int>("error");

    // The manager empties both credentials before the call.
    const QStringList empty{QString(), QString()};
    // The same state that authorizeLink expects after a link was built without credentials; here a
    // 400 with the flag set and a 401 lead to it.
    const QStringList placeholder{kPlaceholder, kPlaceholder};
    QTest::newRow("JSON with token") << false << 200 << "{\"access_token\": \"" + kNewToken.toUtf8() + "\"}" << true
                                     << QStringList{"tokenChanged", "requestTokenFinished", "operationFinished(1)"}
                                     << QStringList{kNewToken, kNewToken} << 0;
    QTest::newRow("JSON without token, blocking") << true << 200 << QByteArray("{}") << true
                                                  << QStringList{"requestTokenFinished", "operationFinished(1)"} << empty << 0;
    // The old key=value answer is not parsed: its token "a" is ignored and both credentials stay
    // empty.
    QTest::newRow("no JSON") << false << 200 << QByteArray("oauth_token=a&oauth_token_secret=b") << true
                             << QStringList{"requestTokenFinished", "operationFinished(1)"} << empty << 0;
    QTest::newRow("400, prompt flag set") << false << 400 << QByteArray("gone") << true
                                          << QStringList{"errorOccured(7)", "requestTokenFinished"} << placeholder
                                          << 0;
    QTest::newRow("400, prompt flag off") << true << 400 << QByteArray("gone") << false
                                          << QStringList{"errorOccured(7)", "requestTokenFinished"} << empty << 7;
    QTest::newRow("401") << false << 401 << QByteArray("gone") << true << QStringList{"requestTokenFinished"}
                         << placeholder << 0;
    QTest::newRow("403") << false << 403 << QByteArray("gone") << true
                         << QStringList{"errorOccured(8)", "requestTokenFinished"} << empty << 8;
    // A 404 is reported by a signal of its own and leaves the error code at 0, unlike the 403 and
    // 405 around it.
    QTest::newRow("404") << false << 404 << QByteArray("gone") << true
                         << QStringList{"fileNotFound", "requestTokenFinished"} << empty << 0;
    QTest::newRow("404, blocking") << true << 404 << QByteArray("gone") << true
                                   << QStringList{"fileNotFound", "requestTokenFinished"} << empty << 0;
    QTest::newRow("405") << false << 405 << QByteArray("gone") << true
                         << QStringList{"errorOccured(9)", "requestTokenFinished"} << empty << 9;
    QTest::newRow("503") << true << 503 << QByteArray("gone") << true
                         << QStringList{"errorOccured(10)", "requestTokenFinished"} << empty << 10;
    QTest::newRow("507") << false << 507 << QByteArray("gone") << true
                         << QStringList{"errorOccured(11)", "requestTokenFinished"} << empty << 11;
    // Asking for a request token again on this answer would go round for ever.
    QTest::newRow("access token not found") << false << 200 << QByteArray("Access token not found.") << true
                                            << QStringList{"requestTokenFinished"} << empty << 12;
    QTest::newRow("500") << false << 500 << QByteArray("oops") << true
                         << QStringList{"errorOccured(1)", "requestTokenFinished"} << empty << 1;
    // The one row without requestTokenFinished: with no answer at all, only the error is
    // signalled.
    QTest::newRow("dropped connection") << true << 0 << QByteArray() << true << QStringList{"errorOccured(1)"}
                                        << empty << 1;
}

// The client starts without credentials here, so whatever it holds afterwards came from the answer
// or from the placeholder.
void TstDropboxLogin::requestTokenAnswers()
{
    QFETCH(bool, wait);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, promptFlag);
    QFETCH(QStringList, signalsSeen);
    QFETCH(QStringList, credentials);
    QFETCH(int, error);

    LocalHttpServer::Answer reply = answer(status, body, "text/plain");
    reply.closeWithoutAnswer = status == 0;
    m_server.setAnswer("GET", QStringLiteral("/1/oauth/request_token"), reply);
    auto client = makeClient();
    client->setPromptLoginOnBadRequest(promptFlag);
    SignalLog log(*client);
    WaitGuard guard(*client, 10000);
    client->fetchRequestToken(wait);
    ZT_WAIT_COMPARE(log.processed, 1, "the request-token answer", 10000);
    QVERIFY(!guard.fired);

    QCOMPARE(log.entries, signalsSeen);
    QCOMPARE(QStringList({client->accessToken(), client->accessTokenSecret()}), credentials);
    // Each requestTokenFinished must carry exactly what the client now holds; mid(1) drops the
    // signal's name before comparing. If the signal never came, the loop has nothing to compare,
    // and the list of entries above covers that.
    for (const QStringList &t : qAsConst(log.tokens)) {
        if (t.first() == QLatin1String("requestTokenFinished"))
            QCOMPARE(t.mid(1), credentials);
    }
    QCOMPARE(client->lastErrorCode(), error);
    // Qt's error strings name the whole URL, whose query holds the application's secret.
    QVERIFY2(!client->lastErrorText().contains(QLatin1String("oauth"))
                 && !client->lastErrorText().contains(QLatin1String("s3cr3t")),
             qPrintable(client->lastErrorText()));
    if (status == 0)
        QCOMPARE(client->lastErrorText(), QStringLiteral("2 - Connection closed"));
    // The number in front is not the HTTP status, which was 500.
    if (status == 500)
        QCOMPARE(client->lastErrorText(), QStringLiteral("401 - Error"));
}

void TstDropboxLogin::nonces()
{
    auto client = makeClient();
    const QRegularExpression hex(QStringLiteral("^[0-9A-F]+$"));
    // A nonce of 128 pieces has one or two hex digits per piece, hence a length from 128 to 256.
    for (int i = 0; i < 1000; ++i) {
        const QString nonce = client->makeNonce(128);
        QVERIFY2(nonce.size() >= 128 && nonce.size() <= 256, qPrintable(nonce));
        QVERIFY2(hex.match(nonce).hasMatch(), qPrintable(nonce));
    }
    // One piece at a time, each value can be told apart: 0 to F, and 16 as "10".
    QSet<QString> seen;
    // With 17 possible values, a thousand even draws miss one of them with a chance far too small
    // to matter.
    for (int i = 0; i < 1000; ++i)
        seen.insert(client->makeNonce(1));
    QSet<QString> all;
    for (int v = 0; v <= 16; ++v)
        all.insert(QString::number(v, 16).toUpper());
    QCOMPARE(seen, all);
}

// No window is needed, but the network classes need the application object this macro creates.
QTEST_GUILESS_MAIN(TstDropboxLogin)
#include "tst_dropboxlogin.moc"
