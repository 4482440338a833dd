/*
 * Drives QDropbox through its calls, mostly from tables with one row per case. callPath() and
 * runCall() turn the same enum value into the server path and the client call, so a test can
 * register an answer exactly where the call will ask for it. Each test function works on a fresh
 * client, whose request numbers start at 1, while the server is shared and emptied by init().
 * Signals are compared through SignalLog, and blocking calls run under a WaitGuard. Log messages
 * gathered over the whole run are searched for secrets in cleanupTestCase().
 */
#include <QtTest>

#include "CloudTls.h"
#include "DropboxTestSupport.h"
#include "LocalHttpServer.h"
#include "QDropbox.h"
#include "WaitFor.h"

#include <QMutex>
#include <QTemporaryDir>

#include <memory>

// The cloud client against the local HTTPS stand-in of the service: what each call sends, how
// every kind of answer is taken, and when a blocking call comes back.

using namespace DropboxTest;

namespace {

// Travels through the test tables as an int, which is why callPath() and runCall() take one.
// Revisions has no case label of its own in either switch but is served by the default branch, so
// a value added here needs a case in both, or it would run as a revisions call.
enum Call { Account, SpaceUsage, Metadata, FolderList, SharedLink, PublicLink, Revisions };

QString callPath(int call)
{
    switch (call) {
    case Account:
        return QStringLiteral("/2/users/get_current_account");
    case SpaceUsage:
        return QStringLiteral("/2/users/get_space_usage");
    case Metadata:
        return QStringLiteral("/2/files/get_metadata");
    case FolderList:
        return QStringLiteral("/2/files/list_folder");
    case SharedLink:
        return QStringLiteral("/2/sharing/create_shared_link_with_settings");
    case PublicLink:
        return QStringLiteral("/2/sharing/modify_shared_link_settings");
    default:
        return QStringLiteral("/2/files/list_revisions");
    }
}

// Starts the client call that belongs to the enum value. The path is ignored by the account and
// space usage calls, which have none to send.
void runCall(QDropbox &client, int call, const QString &path, bool wait)
{
    switch (call) {
    case Account:
        client.fetchAccountInfo(wait);
        break;
    case SpaceUsage:
        client.fetchSpaceUsage(wait);
        break;
    case Metadata:
        // Here and for the folder list the last argument is fixed to true.
        // answersByKindAndStatus() needs false and therefore calls these two directly.
        client.fetchMetadata(path, wait, true);
        break;
    case FolderList:
        client.fetchFolderList(path, wait, true);
        break;
    case SharedLink:
        client.createSharedLink(path, wait);
        break;
    case PublicLink:
        client.makeSharedLinkPublic(path, wait);
        break;
    default:
        // The 3 is not expected to show up in the request: the revisions rows of
        // callsSendTheirRequests_data() want a limit of 10 in the body.
        client.fetchRevisions(path, 3, wait);
        break;
    }
}

} // namespace

class TstDropbox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void callsSendTheirRequests_data();
    void callsSendTheirRequests();
    void answersByKindAndStatus_data();
    void answersByKindAndStatus();
    void redirects_data();
    void redirects();
    void sharedLinkThatExistsIsMadePublic_data();
    void sharedLinkThatExistsIsMadePublic();
    void requestNumbersCountFromOneAndStay();
    void repliesAfterCancelAreIgnored();
    void blockingCallMadeInAHandlerGetsItsAnswer();
    void accountJoinsSpaceUsage_data();
    void accountJoinsSpaceUsage();
    void metadataAndWaitRetriesOnceOnAnEmptyAnswer();
    void revisionsAndWaitReadTheArray();

private:
    std::unique_ptr<QDropbox> makeClient();

    // Declared before the server and thus destroyed after it, so the directory exists for as long
    // as the server that was given its path.
    QTemporaryDir m_dir;
    LocalHttpServer m_server;
};

void TstDropbox::initTestCase()
{
    // Installed before anything else, so that messages from the setup are collected too. The
    // handler that was active before is kept for cleanupTestCase() to put back.
    g_previousHandler = qInstallMessageHandler(collectMessage);
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_server.useHttps(m_dir.path()), qPrintable(m_server.httpsError()));
    addCloudTestCaCertificates(m_server.caCertificates());
}

// Runs before each test function and each row of its table. Without it, the counts of recorded
// requests would add up from row to row and answers of an earlier row could still be served.
void TstDropbox::init()
{
    m_server.clearAnswers();
    m_server.clearRequests();
    // The hook set in callsSendTheirRequests() refers to local variables of that function, so it
    // must not outlive the row into the next test.
    m_server.onRequest = nullptr;
}

void TstDropbox::cleanupTestCase()
{
    // Put back before the mutex is taken: from here on no message goes through collectMessage()
    // while the list is being read under the lock.
    qInstallMessageHandler(g_previousHandler);
    QMutexLocker lock(&g_messagesMutex);
    for (const QString &message : qAsConst(g_messages)) {
        // The loop looks at each collected message for the app secret, the token and the token
        // secret, whichever test caused it.
        for (const QString &secret : {kAppSecret, kToken, kTokenSecret})
            QVERIFY2(!message.contains(secret), qPrintable(QStringLiteral("logged: ") + message));
    }
}

std::unique_ptr<QDropbox> TstDropbox::makeClient()
{
    const QString host = QStringLiteral("127.0.0.1:%1").arg(QUrl(m_server.origin()).port());
    return std::make_unique<QDropbox>(kAppKey, kAppSecret, 0, host);
}

// Each row gives the inputs of one call and then what the server must have received: kind,
// authorization, content type and body. The bodies are compared byte for byte, so blanks and the
// order of the keys count.
void TstDropbox::callsSendTheirRequests_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<bool>("wait");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    // The rows fix which credential is sent: the token if there is one, even when a secret is set
    // as well; the secret if the token is empty; and with neither, the bare word.
    const QByteArray bearerToken = "Bearer " + kToken.toUtf8();
    const QByteArray bearerSecret = "Bearer " + kTokenSecret.toUtf8();
    // "Bearer " alone: the server records header values trimmed.
    const QByteArray bearerNone = "Bearer";
    const QByteArray json = "application/json";
    // Begins with the quote that closes the path, so a row only puts the head and its encoded path
    // in front.
    const QByteArray metaTail = "\",\"include_media_info\":true,\"include_deleted\":false,"
                                "\"include_has_explicit_shared_members\":false}";
    const QByteArray listHead = " { \"path\" : \"";
    // The run of 47 blanks is part of the expected text; a body that is equal as JSON but spaced
    // differently would fail.
    const QByteArray listTail = "\", \"include_media_info\" : false, \"recursive\": false," + QByteArray(47, ' ')
        + "\"include_deleted\" : false, \"include_has_explicit_shared_members\" : false }";
    const QString odd = QStringLiteral("/a\"b\\c\u00e9\nd");

    QTest::newRow("account, token") << int(Account) << true << QString() << kToken << kTokenSecret
                                    << int(QDropbox::KindAccountInfoBlocking) << bearerToken << QByteArray()
                                    << QByteArray();
    QTest::newRow("account async, secret only") << int(Account) << false << QString() << QString() << kTokenSecret
                                                << int(QDropbox::KindAccountInfo) << bearerSecret << QByteArray()
                                                << QByteArray();
    QTest::newRow("space usage, none") << int(SpaceUsage) << true << QString() << QString() << QString()
                                       << int(QDropbox::KindSpaceUsageBlocking) << bearerNone << QByteArray()
                                       << QByteArray();
    QTest::newRow("space usage async") << int(SpaceUsage) << false << QString() << kToken << QString()
                                       << int(QDropbox::KindSpaceUsage) << bearerToken << QByteArray() << QByteArray();
    // A path without a leading slash gets one: Zentari is sent as /Zentari.
    QTest::newRow("metadata, slash added") << int(Metadata) << true << QStringLiteral("Zentari") << kToken
                                           << QString() << int(QDropbox::KindMetadataBlocking) << bearerToken << json
                                           << "{\"path\":\"/Zentari" + metaTail;
    // The same rule applied to an empty path leaves a single slash.
    QTest::newRow("metadata, empty path") << int(Metadata) << false << QString() << kToken << QString()
                                          << int(QDropbox::KindMetadata) << bearerToken << json
                                          << "{\"path\":\"/" + metaTail;
    // Blanks become %20, but the slashes between the folders stay as they are.
    QTest::newRow("metadata, blank encoded") << int(Metadata) << true << QStringLiteral("/My Docs/a b.sync")
                                             << kToken << QString() << int(QDropbox::KindMetadataBlocking)
                                             << bearerToken << json
                                             << "{\"path\":\"/My%20Docs/a%20b.sync" + metaTail;
    QTest::newRow("metadata, quote backslash accent") << int(Metadata) << true << odd << kToken << QString()
                                                      << int(QDropbox::KindMetadataBlocking) << bearerToken << json
                                                      << "{\"path\":\"/a%22b%5Cc%C3%A9%0Ad" + metaTail;
    // Unlike the metadata call, a folder list sends the blank unencoded. It still shares the
    // metadata kinds, so a record alone does not tell the two calls apart.
    QTest::newRow("folder list, blank raw") << int(FolderList) << true << QStringLiteral("My Docs") << kToken
                                            << QString() << int(QDropbox::KindMetadataBlocking) << bearerToken
                                            << json << listHead + "/My Docs" + listTail;
    QTest::newRow("folder list, escaped") << int(FolderList) << false << odd << QString() << QString()
                                          << int(QDropbox::KindMetadata) << bearerNone << json
                                          << listHead + "/a\\\"b\\\\c\\u00e9\\nd" + listTail;
    QTest::newRow("shared link") << int(SharedLink) << true << QStringLiteral("/Zentari/my stamps.sync") << kToken
                                 << QString() << int(QDropbox::KindSharedLinkBlocking) << bearerToken << json
                                 << QByteArray("{\"path\":\"/Zentari/my stamps.sync\",\"settings\":"
                                               "{\"requested_visibility\":\"public\"}, \"short_url\": false}");
    QTest::newRow("shared link async, escaped") << int(SharedLink) << false << odd << kToken << QString()
                                                << int(QDropbox::KindSharedLink) << bearerToken << json
                                                << QByteArray("{\"path\":\"/a\\\"b\\\\c\\u00e9\\nd\",\"settings\":"
                                                              "{\"requested_visibility\":\"public\"}, \"short_url\": false}");
    QTest::newRow("public link blocking is 16") << int(PublicLink) << true << QStringLiteral("/x.sync") << kToken
                                                << QString() << int(QDropbox::KindPublicLinkBlocking) << bearerToken
                                                << json
                                                << QByteArray("{\"path\":\"/x.sync\",\"settings\":"
                                                              "{\"requested_visibility\":\"public\"}}");
    QTest::newRow("public link async is 17") << int(PublicLink) << false << QStringLiteral("/x.sync") << kToken
                                             << QString() << int(QDropbox::KindPublicLink) << bearerToken << json
                                             << QByteArray("{\"path\":\"/x.sync\",\"settings\":"
                                                           "{\"requested_visibility\":\"public\"}}");
    // runCall() asks for 3 revisions, and the body still has to carry 10.
    QTest::newRow("revisions ask for ten") << int(Revisions) << true << QStringLiteral("/r \u00e9.sync") << kToken
                                           << QString() << int(QDropbox::KindRevisionsBlocking) << bearerToken << json
                                           << QByteArray("{\"path\":\"/r \\u00e9.sync\",\"limit\":10}");
    QTest::newRow("revisions async") << int(Revisions) << false << QStringLiteral("/r.sync") << QString()
                                     << kTokenSecret << int(QDropbox::KindRevisions) << bearerSecret << json
                                     << QByteArray("{\"path\":\"/r.sync\",\"limit\":10}");
}

// Registers a plain JSON success, makes the call and compares the one recorded request with the
// row. The same checks serve blocking and async calls.
void TstDropbox::callsSendTheirRequests()
{
    QFETCH(int, call);
    QFETCH(bool, wait);
    QFETCH(QString, path);
    QFETCH(QString, token);
    QFETCH(QString, secret);
    QFETCH(int, kind);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    m_server.setAnswer("POST", callPath(call), answer(200, "{\"ok\": true}"));
    auto client = makeClient();
    client->setAccessToken(token);
    client->setAccessTokenSecret(secret);
    SignalLog log(*client);
    int kindSeen = -1;
    // The record's kind, looked at while the call is still out.
    m_server.onRequest = [&](const QString &) {
        // Has to happen while the request is open, since some answers drop their record, as
        // requestNumbersCountFromOneAndStay() shows for revisions. The lookup can yield null, in
        // which case kindSeen stays at -1 and the comparison fails.
        if (const QDropbox::RequestRecord *r = client->requestRecord(client->lastRequestNr()))
            kindSeen = int(r->kind);
    };
    WaitGuard guard(*client, 10000);
    runCall(*client, call, path, wait);
    // If the guard fired, it was not the answer that ended the wait, and the checks below would
    // only report follow-up errors.
    if (wait)
        QVERIFY2(!guard.fired, "the blocking call did not come back with its answer");
    // An async call has so far only been started; its request goes out and its answer is handled
    // while this wait runs the event loop.
    ZT_WAIT_COMPARE(log.processed, 1, "the answer", 10000);

    QCOMPARE(kindSeen, kind);
    QCOMPARE(m_server.requestDetails().size(), 1);
    const LocalHttpServer::Request &r = m_server.requestDetails().first();
    QCOMPARE(r.method, QByteArray("POST"));
    // The whole request target: the path without any query.
    QCOMPARE(r.path, callPath(call));
    QCOMPARE(r.headerCount("Authorization"), 1);
    QCOMPARE(r.header("Authorization"), authorization);
    QCOMPARE(r.header("Content-Type"), contentType);
    QCOMPARE(r.body, body);
    QCOMPARE(client->lastErrorCode(), 0);
}

// Each row pairs one answer with the exact list of signals, the error code and text, and whether
// the last listing counts as successful. listOk is true only where a metadata or folder list call
// got a JSON body that was accepted as an answer.
void TstDropbox::answersByKindAndStatus_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<bool>("wait");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("signalsSeen");
    QTest::addColumn<int>("error");
    // A number at the start of the text is the QNetworkReply::NetworkError value, not the HTTP
    // status: status 500 gives 401, 429 gives 299, 409 gives 206, and a closed connection gives 2.
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<bool>("listOk");

    const QByteArray account = "{\"account_id\": \"dbid:AAH4f99\", \"email\": \"franz@example.org\"}";
    const QByteArray meta = "{\".tag\": \"folder\", \"name\": \"Zentari\", \"path_lower\": \"/zentari\"}";
    const QByteArray link = "{\".tag\": \"file\", \"url\": \"https://cloud.test/s/abc/x.sync?dl=0\"}";
    const QByteArray notJson = "<html>busy</html>";
    // The text that goes with error 4, which the space usage and public link rows expect for a
    // body that is not JSON. The account and metadata rows expect error 5 and a text of their own
    // instead.
    const QString unknown = QStringLiteral("Received a response to an unknown request");
    // Operation numbers: every case runs on a fresh client, so its call is request 1.
    const QString done = QStringLiteral("operationFinished(1)");

    // An accepted JSON answer ends with the signal of its call and no operationFinished, except
    // for revisions, whose rows further down expect both.
    QTest::newRow("account JSON") << int(Account) << true << 200 << account
                                  << QStringList{"accountInfoReceived"} << 0 << QString() << false;
    QTest::newRow("account async JSON") << int(Account) << false << 200 << account
                                        << QStringList{"accountInfoReceived"} << 0 << QString() << false;
    QTest::newRow("account not JSON") << int(Account) << true << 200 << notJson
                                      << QStringList{"errorOccured(5)", done} << 5
                                      << "Dropbox API did not send correct answer for account information." << false;
    QTest::newRow("space usage JSON") << int(SpaceUsage) << true << 200 << QByteArray("{\"used\": 5}")
                                      << QStringList{"spaceUsageReceived"} << 0 << QString() << false;
    QTest::newRow("space usage async JSON") << int(SpaceUsage) << false << 200 << QByteArray("{\"used\": 5}")
                                            << QStringList{"spaceUsageReceived"} << 0 << QString() << false;
    QTest::newRow("metadata JSON") << int(Metadata) << true << 200 << meta << QStringList{"metadataReceived"} << 0
                                   << QString() << true;
    QTest::newRow("folder list async JSON") << int(FolderList) << false << 200 << meta
                                            << QStringList{"metadataReceived"} << 0 << QString() << true;
    // The refusal itself is the answer here: a JSON body with status 409 is delivered as metadata,
    // leaves no error and even counts as a successful listing. Callers have to look into the body
    // to notice that the path was not found.
    QTest::newRow("metadata JSON 409") << int(Metadata) << true << 409
                                       << QByteArray("{\"error_summary\": \"path/not_found/..\", \"error\": {}}")
                                       << QStringList{"metadataReceived"} << 0 << QString() << true;
    // A JSON body of a service that refused the request is no listing.
    QTest::newRow("folder list JSON 500") << int(FolderList) << true << 500
                                          << QByteArray("{\"error_summary\": \"internal_error/\"}")
                                          << QStringList{"errorOccured(1)"} << 1 << "401 - Error" << false;
    QTest::newRow("folder list JSON 429") << int(FolderList) << true << 429
                                          << QByteArray("{\"error_summary\": \"too_many_requests/\"}")
                                          << QStringList{"errorOccured(1)"} << 1 << "299 - Error" << false;
    // A JSON body does not change how status 401 is taken: it leads to the same login hand-off as
    // the plain text 401 further down.
    QTest::newRow("folder list JSON 401")
        << int(FolderList) << true << 401
        << QByteArray("{\"error_summary\": \"expired_access_token/..\", \"error\": {\".tag\": \"expired_access_token\"}}")
        << QStringList{"requestTokenFinished"} << 0 << QString() << false;
    QTest::newRow("metadata not JSON") << int(Metadata) << true << 200 << notJson
                                       << QStringList{"errorOccured(5)", done} << 5
                                       << "Dropbox API did not send correct answer for file/directory metadata."
                                       << false;
    QTest::newRow("shared link JSON") << int(SharedLink) << true << 200 << link << QStringList{"sharedLinkReceived"}
                                      << 0 << QString() << false;
    QTest::newRow("shared link async JSON") << int(SharedLink) << false << 200 << link
                                            << QStringList{"sharedLinkReceived"} << 0 << QString() << false;
    // Not treated like the metadata 409 above: for a shared link a body with nothing but
    // error_summary is a failure, reported with the network error of the reply.
    QTest::newRow("shared link error_summary alone")
        << int(SharedLink) << true << 409 << QByteArray("{\"error_summary\": \"email_not_verified/..\"}")
        << QStringList{"errorOccured(1)"} << 1 << "206 - Error" << false;
    QTest::newRow("public link JSON") << int(PublicLink) << true << 200 << link << QStringList{"sharedLinkReceived"}
                                      << 0 << QString() << false;
    // The body is an array at the top level, not an object as in the other calls, and must be
    // recognised as an answer all the same.
    QTest::newRow("revisions JSON") << int(Revisions) << true << 200 << QByteArray("[{\"rev\": \"a1\"}]")
                                    << QStringList{"revisionsReceived", done} << 0 << QString() << false;
    QTest::newRow("revisions async JSON") << int(Revisions) << false << 200 << QByteArray("[{\"rev\": \"a1\"}]")
                                          << QStringList{"revisionsReceived", done} << 0 << QString() << false;
    // Statuses 400, 403, 405, 503 and 507 have error codes of their own, 7 to 11 in this order.
    // They leave the error text empty and send no operationFinished.
    QTest::newRow("400") << int(Metadata) << true << 400 << QByteArray("Bad request")
                         << QStringList{"errorOccured(7)"} << 7 << QString() << false;
    // The login hand-off leaves no error behind.
    QTest::newRow("401") << int(Account) << true << 401 << QByteArray("Unauthorized")
                         << QStringList{"requestTokenFinished"} << 0 << QString() << false;
    QTest::newRow("403") << int(Account) << true << 403 << QByteArray("no") << QStringList{"errorOccured(8)"} << 8
                         << QString() << false;
    // Reported by a signal of its own while the error code stays 0, so a caller that checks only
    // lastErrorCode() does not notice the missing file.
    QTest::newRow("404") << int(Metadata) << true << 404 << QByteArray("missing") << QStringList{"fileNotFound"} << 0
                         << QString() << false;
    QTest::newRow("405") << int(Revisions) << true << 405 << QByteArray("no") << QStringList{"errorOccured(9)"} << 9
                         << QString() << false;
    QTest::newRow("503") << int(SpaceUsage) << true << 503 << QByteArray("later")
                         << QStringList{"errorOccured(10)"} << 10 << QString() << false;
    QTest::newRow("507 on a blocking shared link") << int(SharedLink) << true << 507 << QByteArray("full")
                                                   << QStringList{"errorOccured(11)"} << 11 << QString() << false;
    // Recognised by the text of the body, since the status is 200. The code is set to 12, but
    // tokenExpired is the only signal; errorOccured is not sent.
    QTest::newRow("expired token") << int(FolderList) << true << 200 << QByteArray("Error: Access token not found.")
                                   << QStringList{"tokenExpired"} << 12 << QString() << false;
    QTest::newRow("public link blocking not JSON") << int(PublicLink) << true << 200 << notJson
                                                   << QStringList{"errorOccured(4)", done} << 4 << unknown << false;
    QTest::newRow("public link async not JSON") << int(PublicLink) << false << 200 << notJson
                                                << QStringList{"errorOccured(4)", done} << 4 << unknown << false;
    // Blocking and async space usage calls are expected to end alike here, as are the two public
    // link rows above.
    QTest::newRow("space usage async not JSON") << int(SpaceUsage) << false << 200 << notJson
                                                << QStringList{"errorOccured(4)", done} << 4 << unknown << false;
    QTest::newRow("space usage blocking not JSON") << int(SpaceUsage) << true << 200 << notJson
                                                   << QStringList{"errorOccured(4)", done} << 4 << unknown << false;
    // Status 0 is not sent by the server; the test turns it into a connection closed without an
    // answer.
    QTest::newRow("dropped connection") << int(Metadata) << true << 0 << QByteArray()
                                        << QStringList{"errorOccured(1)"} << 1 << "2 - Connection closed" << false;
    QTest::newRow("500, transport") << int(Account) << true << 500 << QByteArray("oops")
                                    << QStringList{"errorOccured(1)"} << 1 << "401 - Error" << false;
}

void TstDropbox::answersByKindAndStatus()
{
    QFETCH(int, call);
    QFETCH(bool, wait);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, signalsSeen);
    QFETCH(int, error);
    QFETCH(QString, errorText);
    QFETCH(bool, listOk);

    LocalHttpServer::Answer reply = answer(status, body);
    // No HTTP answer has status 0, so the table can use that value for the dropped connection.
    reply.closeWithoutAnswer = status == 0;
    m_server.setAnswer("POST", callPath(call), reply);
    auto client = makeClient();
    client->setAccessToken(kToken);
    // Cleared by the metadata call; every 400 sets it again.
    client->setPromptLoginOnBadRequest(false);
    SignalLog log(*client);
    WaitGuard guard(*client, 10000);
    // runCall() would pass true as the last argument of these two calls. With false, the login
    // flag checked at the end can only have been raised by the answer, which is expected for
    // status 400 alone.
    if (call == Metadata)
        client->fetchMetadata(QStringLiteral("/Zentari"), wait, false);
    else if (call == FolderList)
        client->fetchFolderList(QStringLiteral("/Zentari"), wait, false);
    else
        runCall(*client, call, QStringLiteral("/Zentari"), wait);
    if (wait)
        QVERIFY2(!guard.fired, "the blocking call did not come back");
    // One processed reply is expected in each row, even for the dropped connection: Qt's second
    // attempt happens inside the same reply and is visible only to the server.
    ZT_WAIT_COMPARE(log.processed, 1, "the answer's dispatch", 10000);

    // Compares the whole list, so an additional signal or a different order fails as well.
    QCOMPARE(log.entries, signalsSeen);
    QCOMPARE(client->lastErrorCode(), error);
    QCOMPARE(client->lastErrorText(), errorText);
    QCOMPARE(client->lastListSucceeded(), listOk);
    QCOMPARE(client->promptsLoginOnBadRequest(), status == 400);
    // Qt sends a request again once when the connection closes before any answer.
    QCOMPARE(m_server.requestDetails().size(), status == 0 ? 2 : 1);
}

// Reads the port of the running server, which is known at this point because initTestCase() runs
// before the tables are built.
void TstDropbox::redirects_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("followedTo"); // empty: not followed

    const QString port = QString::number(QUrl(m_server.origin()).port());
    QTest::newRow("https") << m_server.url(QStringLiteral("/moved/meta")) << QStringLiteral("/moved/meta");
    // Resolved against /2/files/get_metadata: the last segment is dropped, the two dots leave
    // files, and /2/moved/meta remains. The query has to survive.
    QTest::newRow("relative") << QStringLiteral("../moved/meta?x=1") << QStringLiteral("/2/moved/meta?x=1");
    // Same host, port and path as the first row, so the scheme alone decides that it is not
    // followed.
    QTest::newRow("http") << QStringLiteral("http://127.0.0.1:%1/moved/meta").arg(port) << QString();
    QTest::newRow("other scheme") << QStringLiteral("ftp://127.0.0.1/moved/meta") << QString();
}

// Answers the metadata call with a 302 and checks either that the client stops with an error or
// that its second request delivers the answer to the blocking call.
void TstDropbox::redirects()
{
    QFETCH(QString, location);
    QFETCH(QString, followedTo);

    LocalHttpServer::Answer moved = answer(302, "", "text/plain");
    moved.headers = {{"Location", location.toUtf8()}};
    m_server.setAnswer("POST", callPath(Metadata), moved);
    const QByteArray meta = "{\".tag\": \"file\", \"name\": \"a.sync\", \"rev\": \"015f\"}";
    // Two targets are registered because the absolute and the relative location lead to different
    // paths. Both give the same answer, so the checks below need no distinction.
    m_server.setAnswer("POST", QStringLiteral("/moved/meta"), answer(200, meta));
    m_server.setAnswer("POST", QStringLiteral("/2/moved/meta"), answer(200, meta));
    auto client = makeClient();
    client->setAccessToken(kToken);
    SignalLog log(*client);
    WaitGuard guard(*client, 10000);
    client->fetchMetadata(QStringLiteral("/a.sync"), true, true);
    QVERIFY2(!guard.fired, "the redirected call did not come back");

    if (followedTo.isEmpty()) {
        // A refused location ends the blocking call with error 4, and the server sees no request
        // beyond the first.
        QCOMPARE(log.entries, QStringList{"errorOccured(4)"});
        QCOMPARE(client->lastErrorCode(), 4);
        QCOMPARE(m_server.requestDetails().size(), 1);
        return;
    }
    QCOMPARE(m_server.requestDetails().size(), 2);
    const LocalHttpServer::Request &again = m_server.requestDetails().at(1);
    QCOMPARE(again.method, QByteArray("POST"));
    QCOMPARE(again.path, followedTo);
    // The follow-up is still a POST but carries neither the token nor the JSON body of the first
    // request.
    QCOMPARE(again.headerCount("Authorization"), 0);
    QCOMPARE(again.body, QByteArray());
    // The type Qt fills in for a POST that names none, which shows that the JSON type was not
    // carried over either.
    QCOMPARE(again.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // Taken as the answer of request 1 by its handler (step by kind, not JSON first).
    QCOMPARE(log.entries, (QStringList{"metadataReceived", "operationFinished(1)"}));
    QCOMPARE(client->lastErrorCode(), 0);
    QCOMPARE(client->lastAnswer().readString(QStringLiteral("rev")), QStringLiteral("015f"));
    // The follow-up takes number 2, while operationFinished above names 1, the number the caller
    // knows. Afterwards neither record may be left.
    QCOMPARE(client->lastRequestNr(), 2);
    QVERIFY(!client->requestRecord(1));
    QVERIFY(!client->requestRecord(2));
}

void TstDropbox::sharedLinkThatExistsIsMadePublic_data()
{
    QTest::addColumn<bool>("wait");
    QTest::newRow("blocking") << true;
    QTest::newRow("async") << false;
}

// The service refuses a second link for the same file with a 409. The client must react by itself
// with the call that makes the existing link public, and the caller sees only the final result.
void TstDropbox::sharedLinkThatExistsIsMadePublic()
{
    QFETCH(bool, wait);
    m_server.setAnswer("POST", callPath(SharedLink),
                       answer(409, "{\"error_summary\": \"shared_link_already_exists/...\", \"error\": {}}"));
    m_server.setAnswer("POST", callPath(PublicLink), answer(200, "{\"url\": \"https://cloud.test/s/q/x.sync?dl=0\"}"));
    auto client = makeClient();
    client->setAccessToken(kToken);
    SignalLog log(*client);
    WaitGuard guard(*client, 10000);
    client->createSharedLink(QStringLiteral("/Zentari/x.sync"), wait);
    QVERIFY2(!guard.fired, "the shared-link call did not come back");
    // Two replies are handled for one call: the refusal and the answer of the follow-up. An async
    // call needs this wait for both; a blocking one must not return after the first.
    ZT_WAIT_COMPARE(log.processed, 2, "both answers", 10000);

    QCOMPARE(m_server.requestDetails().size(), 2);
    const LocalHttpServer::Request &again = m_server.requestDetails().at(1);
    QCOMPARE(again.path, callPath(PublicLink));
    // The follow-up has to name the path of the original call, so the client must still know it
    // when the refusal arrives.
    QCOMPARE(again.body, QByteArray("{\"path\":\"/Zentari/x.sync\",\"settings\":{\"requested_visibility\":\"public\"}}"));
    QCOMPARE(again.header("Authorization"), "Bearer " + kToken.toUtf8());
    // The refusal stays invisible: no error signal, and sharedLinkReceived comes once, not for
    // each reply.
    QCOMPARE(log.entries, QStringList{"sharedLinkReceived"});
    QCOMPARE(client->lastErrorCode(), 0);
    QCOMPARE(client->lastAnswer().readString(QStringLiteral("url")), QStringLiteral("https://cloud.test/s/q/x.sync?dl=0"));
}

// Numbers are given out when a call is made, not when it is answered, and go on counting after
// earlier records are gone.
void TstDropbox::requestNumbersCountFromOneAndStay()
{
    m_server.setAnswer("POST", callPath(Revisions), answer(200, "[]"));
    m_server.setAnswer("POST", callPath(Account), answer(200, "{\"account_id\": \"x\"}"));
    auto client = makeClient();
    SignalLog log(*client);
    // 0 means that nothing has been requested yet, so no request ever has that number.
    QCOMPARE(client->lastRequestNr(), 0);
    client->fetchRevisions(QStringLiteral("/a"), 1, false);
    QCOMPARE(client->lastRequestNr(), 1);
    client->fetchAccountInfo(false);
    QCOMPARE(client->lastRequestNr(), 2);
    // No event loop has run since the two calls, so neither can have been answered and the record
    // must still exist.
    QVERIFY(client->requestRecord(1));
    QCOMPARE(client->requestRecord(1)->method, QStringLiteral("POST"));
    ZT_WAIT_COMPARE(log.processed, 2, "both answers", 10000);
    // The revisions answer went through the last step, which drops its record; the account's
    // JSON answer was taken before it and keeps its record.
    QVERIFY(!client->requestRecord(1));
    QVERIFY(client->requestRecord(2));
    client->fetchRevisions(QStringLiteral("/a"), 1, true);
    // Number 1 is free again by now but is not reused; the third call gets 3, and its
    // operationFinished names the same number.
    QCOMPARE(client->lastRequestNr(), 3);
    QVERIFY(log.entries.contains(QStringLiteral("operationFinished(3)")));
}

// Goes through three stages with one client: two async requests cancelled together, a blocking
// call cancelled during its wait, and a normal call afterwards. The log covers all of them, so its
// final check also proves that the cancelled ones stayed silent.
void TstDropbox::repliesAfterCancelAreIgnored()
{
    LocalHttpServer::Answer slow = answer(200, "{\"account_id\": \"late\"}");
    slow.noLength = true;
    slow.pauseMs = 400;
    m_server.setAnswer("POST", callPath(Account), slow);
    LocalHttpServer::Answer never;
    never.hang = true;
    m_server.setAnswer("POST", callPath(SpaceUsage), never);
    auto client = makeClient();
    SignalLog log(*client);
    int ignored = 0;
    // The signal's argument tells whether the reply was taken; only the refused ones are counted
    // here.
    connect(client.get(), &QDropbox::networkReplyFinishedProcessed, [&](bool success) { ignored += success ? 0 : 1; });

    client->fetchAccountInfo(false);
    client->fetchSpaceUsage(false);
    // Cancelling before both requests have reached the server would test something else: a request
    // that was never sent.
    ZT_WAIT_COMPARE(m_server.requestDetails().size(), 2, "both requests at the server", 10000);
    client->cancelRequests();
    QVERIFY(client->isCancelled());
    // The hanging request is aborted at once; the slow one arrives later and is ignored too.
    ZT_WAIT_COMPARE(ignored, 2, "both replies, ignored", 10000);
    // Being ignored means that neither a result nor an error is reported for these replies.
    QCOMPARE(log.entries, QStringList());

    // A blocking call waiting for an answer that never comes: cancelling ends its wait.
    QTimer::singleShot(200, client.get(), [&] { client->cancelRequests(); });
    // Returns only because the wait inside the call keeps handling events, which lets the timer
    // above fire and cancel it. The server never answers this path.
    client->fetchSpaceUsage(true);
    QVERIFY(client->isCancelled());

    // The next request works normally.
    m_server.setAnswer("POST", callPath(Account), answer(200, "{\"account_id\": \"next\"}"));
    WaitGuard guard(*client, 10000);
    client->fetchAccountInfo(true);
    QVERIFY(!guard.fired);
    // Starting a request clears the cancelled state; if it stayed set, this answer would be
    // ignored as well.
    QVERIFY(!client->isCancelled());
    QCOMPARE(client->lastAnswer().readString(QStringLiteral("account_id")), QStringLiteral("next"));
    QCOMPARE(log.entries, QStringList{"accountInfoReceived"});
}

// Two waits are nested here. The listing answer emits metadataReceived, whose handler makes a
// blocking account call before the outer call has returned. The inner call must get its own
// answer, and the outer one must still come back afterwards.
void TstDropbox::blockingCallMadeInAHandlerGetsItsAnswer()
{
    LocalHttpServer::Answer listing = answer(200, "{\"entries\": [], \"cursor\": \"c1\"}");
    m_server.setAnswer("POST", callPath(FolderList), listing);
    LocalHttpServer::Answer account = answer(200, "{\"account_id\": \"dbid:inner\"}");
    // Later than the outer answer, so that the outer wait is running when it comes.
    account.pauseMs = 200;
    m_server.setAnswer("POST", callPath(Account), account);
    auto client = makeClient();
    QString innerAnswer;
    int innerError = -1;
    bool innerCalled = false;
    connect(client.get(), &QDropbox::metadataReceived, client.get(), [&] {
        // Lets the handler act once only. The flag is set before the inner call because that call
        // handles events while it waits, during which the signal could come again.
        if (innerCalled)
            return;
        innerCalled = true;
        client->fetchAccountInfo(true);
        // Read directly after the inner call, since lastAnswer() and lastErrorCode() belong to the
        // client and a later reply may replace them.
        innerAnswer = client->lastAnswer().readString(QStringLiteral("account_id"));
        innerError = client->lastErrorCode();
    });
    WaitGuard guard(*client, 10000);
    client->fetchFolderList(QStringLiteral("/Zentari"), true, true);
    QVERIFY2(!guard.fired, "the outer blocking call did not come back");
    QVERIFY(innerCalled);
    QCOMPARE(innerAnswer, QStringLiteral("dbid:inner"));
    QCOMPARE(innerError, 0);
    // Still true although an account answer came after the listing, so the inner call must not
    // reset the result of the outer one.
    QVERIFY(client->lastListSucceeded());
    QCOMPARE(m_server.requestDetails().size(), 2);
}

void TstDropbox::accountJoinsSpaceUsage_data()
{
    QTest::addColumn<QByteArray>("accountBody");
    QTest::addColumn<QByteArray>("usageBody");
    QTest::addColumn<QString>("accountId");
    QTest::addColumn<quint64>("used");
    // 64 bits wide, because sizes go beyond a signed 32-bit number: the first row uses 2147483648,
    // one more than its maximum.
    QTest::addColumn<quint64>("allocated");

    QTest::newRow("both") << QByteArray("{\"account_id\": \"dbid:AAH4f99\", \"email\": \"franz@example.org\"}")
                          << QByteArray("{\"used\": 314, \"allocation\": {\".tag\": \"individual\", "
                                        "\"allocated\": 2147483648}}")
                          << "dbid:AAH4f99" << quint64(314) << quint64(2147483648u);
    // A missing allocation is read as 0 and does not spoil the rest of the account.
    QTest::newRow("no allocation") << QByteArray("{\"account_id\": \"dbid:B\"}") << QByteArray("{\"used\": 7}")
                                   << "dbid:B" << quint64(7) << quint64(0);
    // Answers that are no JSON leave empty texts: a malformed join, read without a crash.
    QTest::newRow("account not JSON") << QByteArray("busy") << QByteArray("{\"used\": 7}") << QString() << quint64(0)
                                      << quint64(0);
    QTest::newRow("neither JSON") << QByteArray("busy") << QByteArray("busy") << QString() << quint64(0)
                                  << quint64(0);
}

// fetchAccountAndWait() makes two requests and joins their answers into one account. If the
// account part is no JSON, the usage is lost as well: the third row sends a used value of 7 and
// expects 0.
void TstDropbox::accountJoinsSpaceUsage()
{
    QFETCH(QByteArray, accountBody);
    QFETCH(QByteArray, usageBody);
    QFETCH(QString, accountId);
    QFETCH(quint64, used);
    QFETCH(quint64, allocated);

    m_server.setAnswer("POST", callPath(Account), answer(200, accountBody));
    m_server.setAnswer("POST", callPath(SpaceUsage), answer(200, usageBody));
    auto client = makeClient();
    client->setAccessToken(kToken);
    WaitGuard guard(*client, 10000);
    const QDropboxAccount account = client->fetchAccountAndWait();
    QVERIFY(!guard.fired);
    // The usage is asked for in each row, also when the account answer before it could not be
    // read.
    QCOMPARE(m_server.requestDetails().size(), 2);
    QCOMPARE(account.accountId(), accountId);
    QCOMPARE(account.used(), used);
    QCOMPARE(account.allocated(), allocated);
}

// An empty object is valid JSON but describes nothing, so the call is repeated, and only once: two
// requests are recorded, and the caller then gets an empty file info.
void TstDropbox::metadataAndWaitRetriesOnceOnAnEmptyAnswer()
{
    m_server.setAnswer("POST", callPath(Metadata), answer(200, "{}"));
    auto client = makeClient();
    WaitGuard guard(*client, 10000);
    const QDropboxFileInfo empty = client->fetchMetadataAndWait(QStringLiteral("/Zentari"), true);
    QVERIFY(!guard.fired);
    QCOMPARE(m_server.requestDetails().size(), 2);
    QVERIFY(empty.name().isEmpty());
    // The retry does not ask for a login on a bad request; a 400 sets the flag again.
    QVERIFY(!client->promptsLoginOnBadRequest());

    // The same client goes on, so the record of requests is emptied to count those of the next
    // call alone.
    m_server.clearRequests();
    m_server.setAnswer("POST", callPath(Metadata),
                       answer(200, "{\".tag\": \"folder\", \"name\": \"Zentari\", \"id\": \"id:z1\"}"));
    const QDropboxFileInfo folder = client->fetchMetadataAndWait(QStringLiteral("/Zentari"), true);
    // An answer with content is taken at the first attempt.
    QCOMPARE(m_server.requestDetails().size(), 1);
    QCOMPARE(folder.name(), QStringLiteral("Zentari"));
    QCOMPARE(folder.id(), QStringLiteral("id:z1"));

    m_server.clearRequests();
    m_server.setAnswer("POST", callPath(FolderList),
                       answer(200, "{\"entries\": [{\".tag\": \"file\", \"name\": \"a.sync\"}, "
                                   "{\".tag\": \"file\", \"name\": \"b.sync\"}], \"has_more\": false}"));
    const QDropboxFileInfo listing = client->fetchFolderListAndWait(QStringLiteral("/Zentari"), true);
    // The entries of the listing become the contents of the returned info, in the order in which
    // the server sent them.
    QCOMPARE(listing.contents().size(), 2);
    QCOMPARE(listing.contents().at(1).name(), QStringLiteral("b.sync"));
    QVERIFY(client->lastListSucceeded());
}

// Reads a top-level array into a list in the order sent, and shows that anything else gives an
// empty list.
void TstDropbox::revisionsAndWaitReadTheArray()
{
    m_server.setAnswer("POST", callPath(Revisions),
                       answer(200, "[{\"rev\": \"a1\", \"name\": \"x.sync\"}, {\"rev\": \"a0\", \"name\": \"x.sync\"}]"));
    auto client = makeClient();
    WaitGuard guard(*client, 10000);
    QList<QDropboxFileInfo> revisions = client->fetchRevisionsAndWait(QStringLiteral("/x.sync"), 2);
    QVERIFY(!guard.fired);
    QCOMPARE(revisions.size(), 2);
    QCOMPARE(revisions.at(0).revision(), QStringLiteral("a1"));
    QCOMPARE(revisions.at(1).revision(), QStringLiteral("a0"));

    // Valid JSON with status 200, but an object where an array is needed: the result is empty,
    // with no half-filled entry.
    m_server.setAnswer("POST", callPath(Revisions), answer(200, "{\"error_summary\": \"x\"}"));
    QVERIFY(client->fetchRevisionsAndWait(QStringLiteral("/x.sync"), 2).isEmpty());
    m_server.setAnswer("POST", callPath(Revisions), answer(403, "no"));
    QVERIFY(client->fetchRevisionsAndWait(QStringLiteral("/x.sync"), 2).isEmpty());
    // The empty list looks the same for an unusable answer and for a refusal; the code 8 is what
    // tells the 403 apart.
    QCOMPARE(client->lastErrorCode(), 8);
}

QTEST_GUILESS_MAIN(TstDropbox)
#include "tst_dropbox.moc"
