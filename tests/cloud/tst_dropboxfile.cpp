/*
 * Drives a QDropboxFile and its QDropbox client against a local HTTPS server whose answers are
 * scripted by method and path, then compares the recorded requests, return values, status codes
 * and signals with what is expected. The server is shared by the whole run, so init() puts back a
 * small set of default answers and empties the record, and a test scripts the rest before it makes
 * a call. make() builds a client and device pointed at that server, and transfers() reads back
 * what they sent. The device's calls block while they run an event loop, so a CallGuard stands
 * beside them to end one that hangs, and timers or signal handlers act in the middle of a call.
 */
#include <QtTest>

#include "CloudTls.h"
#include "DropboxTestSupport.h"
#include "LocalHttpServer.h"
#include "QDropbox.h"
#include "QDropboxFile.h"
#include "QDropboxFileInfo.h"
#include "TestTimeScale.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

// The cloud file device against the local HTTPS stand-in of the service: what each transfer
// sends, how every kind of answer ends it, and what a download hands to its consumer.

Q_DECLARE_METATYPE(LocalHttpServer::Answer)

using namespace DropboxTest;

namespace {

// These paths serve both as keys for setAnswer() and as the expected values of recorded requests.
// They hold no query, so a recorded path has to go through bare() before it is compared, unless
// the request is meant to have no query.
const QString kStart = QStringLiteral("/2/files/upload_session/start");
const QString kAppend = QStringLiteral("/2/files/upload_session/append_v2");
const QString kFinish = QStringLiteral("/2/files/upload_session/finish");
const QString kDownload = QStringLiteral("/2/files/download");
const QString kMetadata = QStringLiteral("/2/files/get_metadata");
const QString kDelete = QStringLiteral("/2/files/delete");
const QString kCreateFolder = QStringLiteral("/2/files/create_folder");

// The default answer to the look-up that open() makes. Its path_display is what tests later expect
// from fileInfo()->pathDisplay().
const QByteArray kMetadataAnswer = "{\".tag\": \"file\", \"name\": \"y.zntsync\", \"path_display\": \"/x/y.zntsync\", "
                                   "\"size\": 12}";
// Every blocking call of these tests is answered well within this; a wait that outlasts it
// is stopped and fails the test.
constexpr int kCallBoundMs = 20000;

// Field 0 is what stands before the first '?', so a path without a query comes back whole.
QString bare(const QString &path)
{
    return path.section(QLatin1Char('?'), 0, 0);
}

// The "arg" query value of a request path, percent-decoded; "<none>" without one.
QString decodedArg(const QString &path)
{
    // Takes everything after the first '?', so a later unescaped '?' stays in the value instead of
    // cutting it short.
    const QString query = path.section(QLatin1Char('?'), 1);
    // The argument must come first in the query, and all that follows "arg=" counts as its value.
    // For "/p?arg=%7B%7D" the part after the four skipped characters is "%7B%7D", which decodes to
    // "{}".
    if (!query.startsWith(QLatin1String("arg=")))
        return QStringLiteral("<none>");
    return QString::fromUtf8(QByteArray::fromPercentEncoding(query.mid(4).toLatin1()));
}

// Only unreserved characters and escapes: nothing in the value can end or change the query.
bool argFullyEncoded(const QString &path)
{
    // The pattern is anchored at both ends, so a single raw '&', '#', '+', quote or space makes
    // the match fail. An empty value passes.
    static const QRegularExpression encoded(QStringLiteral("^arg=[A-Za-z0-9%._~-]*$"));
    return encoded.match(path.section(QLatin1Char('?'), 1)).hasMatch();
}

// Reads the path back out of a request's JSON, which undoes the escaping and lets a test compare
// it with the name it started from. A commit carries its path inside the "commit" object, the
// other requests at the top level. Text that does not parse is returned inside a marker, so the
// failed comparison shows what was sent.
QString jsonPath(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("<not JSON: %1>").arg(text);
    const QJsonObject object = doc.object();
    if (object.contains(QLatin1String("commit")))
        return object.value(QLatin1String("commit")).toObject().value(QLatin1String("path")).toString();
    return object.value(QLatin1String("path")).toString();
}

// Qt repeats such a request once, so a test that counts requests must allow for one more than with
// a real answer.
LocalHttpServer::Answer dropped()
{
    LocalHttpServer::Answer a;
    a.closeWithoutAnswer = true;
    return a;
}

// A commit answer with the two things the device checks, a path and the number of bytes stored.
// The path goes into the JSON as it is, so it must not contain quotes, backslashes or '%' place
// markers. The name is fixed and does not follow the path.
QByteArray committed(const QString &path, qint64 size)
{
    return QStringLiteral("{\"name\": \"y.zntsync\", \"path_display\": \"%1\", \"id\": \"id:1\", \"size\": %2}")
        .arg(path)
        .arg(size)
        .toUtf8();
}

// Stops a blocking call of the device or its client that has not come back within its bound.
class CallGuard
{
public:
    // Keeps references to both objects, so the guard must be declared after the fixture: locals
    // are destroyed in reverse order, and the guard then goes first.
    CallGuard(QDropbox &client, QDropboxFile &file, int ms)
    {
        // The timer can only fire while an event loop runs, which is the case inside the device's
        // blocking calls. The flag is set before the cancels, so it is already true when the
        // interrupted call returns.
        QTimer::singleShot(int(ztScaledMs(ms)), &m_context, [this, &client, &file] {
            fired = true;
            client.cancelRequests();
            file.abort();
        });
    }
    // Tests check this next to the result, because a call ended by the guard could otherwise pass
    // for the failure or abort they expect.
    bool fired = false;

private:
    // Context object of the timer. When the guard is destroyed this goes with it and Qt drops the
    // pending shot, so the lambda cannot run on references that are no longer valid.
    QObject m_context;
};

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, and init() runs before
// each row, not just once per test function.
class TstDropboxFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void chunksAndCommitSendOneSession();
    void chunkAnswers_data();
    void chunkAnswers();
    void fullStorageFailsAndStaysFull();
    void startWithoutSessionIdFails();
    void aNewUploadStartsItsOwnSession();
    void commitAnswers_data();
    void commitAnswers();
    void streamedDownloadHandsOutPieces();
    void wholeDownloadHandsOutOnePiece();
    void failedDownloads_data();
    void failedDownloads();
    void downloadsAreBounded_data();
    void downloadsAreBounded();
    void consumerStopsTheDownload_data();
    void consumerStopsTheDownload();
    void abortEndsTheWaitsAndCloses();
    void namesReachTheServiceIntact_data();
    void namesReachTheServiceIntact();
    void deleteAndCreateFolder_data();
    void deleteAndCreateFolder();
    void bufferAndOpenModes();

private:
    // The device is given a raw pointer to the client. Members are destroyed in reverse order, so
    // the file has to stay below the client for the client to outlive it.
    struct Fixture
    {
        std::unique_ptr<QDropbox> client;
        std::unique_ptr<QDropboxFile> file;
    };
    Fixture make();
    // The requests other than the metadata look-ups that every open makes.
    QList<LocalHttpServer::Request> transfers() const;

    // Declared before the server, which is given this directory for its HTTPS set-up, so that the
    // directory is removed only after the server is gone.
    QTemporaryDir m_dir;
    LocalHttpServer m_server;
};

void TstDropboxFile::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(collectMessage);
    QVERIFY(m_dir.isValid());
    // HTTPS is set up first, then the server's CA certificates are read and registered, and all of
    // this happens before any client exists. Without that registration the clients would have no
    // reason to accept a certificate issued only for this run.
    QVERIFY2(m_server.useHttps(m_dir.path()), qPrintable(m_server.httpsError()));
    addCloudTestCaCertificates(m_server.caCertificates());
}

// Clears before it sets, since answers left by the previous row would otherwise still apply.
// Metadata, session start and append get working defaults. Finish, download, delete and create
// folder get none, so a test that reaches one of those has to script it.
void TstDropboxFile::init()
{
    m_server.clearAnswers();
    m_server.clearRequests();
    m_server.setAnswer("POST", kMetadata, answer(200, kMetadataAnswer));
    m_server.setAnswer("POST", kStart, answer(200, "{\"session_id\": \"sid-1\"}"));
    m_server.setAnswer("POST", kAppend, answer(200, "null"));
    QMutexLocker lock(&g_messagesMutex);
    g_messages.clear();
}

void TstDropboxFile::cleanupTestCase()
{
    // The handler is put back before the checks because a failing QVERIFY2 returns from the
    // function at once and would leave it installed.
    qInstallMessageHandler(g_previousHandler);
    QMutexLocker lock(&g_messagesMutex);
    for (const QString &message : qAsConst(g_messages))
        QVERIFY2(!message.contains(kToken), qPrintable(QStringLiteral("logged: ") + message));
}

// The API host and the content host are both set to the one local server, so look-ups and
// transfers land in the same record in the order they were made. The port is taken from the
// server's origin at run time. The token set here is the one tests look for in the Authorization
// header.
TstDropboxFile::Fixture TstDropboxFile::make()
{
    const QString host = QStringLiteral("127.0.0.1:%1").arg(QUrl(m_server.origin()).port());
    Fixture f;
    f.client = std::make_unique<QDropbox>(kAppKey, kAppSecret, 0, host);
    f.client->setContentHost(host);
    f.client->setAccessToken(kToken);
    f.file = std::make_unique<QDropboxFile>(f.client.get());
    f.file->setUploadSession(true);
    f.file->setFilename(QStringLiteral("/x/y.zntsync"));
    return f;
}

// Keeps the order of arrival and reads the record as it is at the moment of the call. Calling
// clearRequests() just before a step therefore limits the result to that step.
QList<LocalHttpServer::Request> TstDropboxFile::transfers() const
{
    QList<LocalHttpServer::Request> out;
    for (const LocalHttpServer::Request &r : m_server.requestDetails()) {
        if (bare(r.path) != kMetadata)
            out << r;
    }
    return out;
}

// Walks one upload from open to commit. write() only fills the buffer and flush() sends it: the
// first flush starts the session with its bytes as the body, the second appends, and finish()
// commits with an empty body.
void TstDropboxFile::chunksAndCommitSendOneSession()
{
    Fixture f = make();
    QDropboxFile &file = *f.file;
    CallGuard guard(*f.client, file, kCallBoundMs);
    QSignalSpy written(&file, &QIODevice::bytesWritten);
    QSignalSpy progress(&file, &QDropboxFile::progressByte);
    const QByteArray a(1000, 'a');
    const QByteArray b(700, 'b');
    m_server.setAnswer("POST", kFinish, answer(200, committed("/x/y.zntsync", a.size() + b.size())));

    QVERIFY(file.open(QIODevice::WriteOnly));
    // Opening for writing sends no transfer. The session begins with the first flush.
    QVERIFY(transfers().isEmpty());
    QCOMPARE(file.write(a), qint64(a.size()));
    QVERIFY(file.flush());
    QCOMPARE(file.write(b), qint64(b.size()));
    QVERIFY(file.flush());
    // The path is given with a leading space and without a slash, while the commit below is
    // expected to name "/x/y.zntsync".
    file.finish(QStringLiteral("dropbox"), QStringLiteral(" x/y.zntsync"));
    QCOMPARE(file.lastStatus(), 0);
    QVERIFY(!file.isAborted());
    QVERIFY(file.isOpen());
    QVERIFY(!guard.fired);

    const QList<LocalHttpServer::Request> sent = transfers();
    QCOMPARE(sent.size(), 3);
    const QStringList paths{bare(sent.at(0).path), bare(sent.at(1).path), bare(sent.at(2).path)};
    QCOMPARE(paths, QStringList({kStart, kAppend, kFinish}));
    QCOMPARE(decodedArg(sent.at(0).path), QStringLiteral("{\"close\": false}"));
    // The offset is the number of bytes sent before this request: 1000 after the first chunk, then
    // 1000 + 700 = 1700 for the commit.
    QCOMPARE(decodedArg(sent.at(1).path),
             QStringLiteral("{\"cursor\":{\"offset\":1000,\"session_id\":\"sid-1\"},\"close\": false}"));
    QCOMPARE(decodedArg(sent.at(2).path),
             QStringLiteral("{\"cursor\":{\"offset\":1700,\"session_id\":\"sid-1\"},\"commit\":{\"path\":"
                            "\"/x/y.zntsync\",\"mode\":\"overwrite\",\"autorename\": true,\"mute\": false}}"));
    QCOMPARE(sent.at(0).body, a);
    QCOMPARE(sent.at(1).body, b);
    QCOMPARE(sent.at(2).body, QByteArray());
    for (const LocalHttpServer::Request &r : sent) {
        QVERIFY2(argFullyEncoded(r.path), qPrintable(r.path));
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/octet-stream"));
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer ") + kToken.toUtf8());
    }
    // Three signals are expected for two chunks. The first two must carry the chunk sizes, 1000
    // and 700, and the third is only counted.
    QCOMPARE(written.size(), 3);
    QCOMPARE(written.at(0).at(0).toLongLong(), qint64(a.size()));
    QCOMPARE(written.at(1).at(0).toLongLong(), qint64(b.size()));
    QVERIFY(!progress.isEmpty());
    {
        // The program writes no debug lines: nothing per chunk.
        QMutexLocker lock(&g_messagesMutex);
        QVERIFY(g_messages.filter(QStringLiteral("offset")).isEmpty());
    }

    // The commit ended the session: the next chunk starts another.
    m_server.clearRequests();
    file.write("c");
    QVERIFY(file.flush());
    QCOMPARE(bare(transfers().value(0).path), kStart);
}

void TstDropboxFile::chunkAnswers_data()
{
    QTest::addColumn<LocalHttpServer::Answer>("appendAnswer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("status");

    // The status column is what lastStatus() must return: 0 for success, the HTTP code when the
    // service refused, and -1 when no answer came at all.
    QTest::newRow("200") << answer(200, "null") << true << 0;
    QTest::newRow("200 without a body") << answer(200, "") << true << 0;
    for (int status : {400, 401, 403, 404, 405, 409, 429, 500, 503, 507}) {
        // The body names a wrong offset and not missing space, even in the 507 row, so hasSpace()
        // has to stay true in all of these rows.
        const QByteArray body = "{\"error_summary\": \"incorrect_offset/..\"}";
        QTest::newRow(qPrintable(QString::number(status))) << answer(status, body) << false << status;
    }
    QTest::newRow("dropped connection") << dropped() << false << -1;
}

// The second chunk (an append) gets the answer under test.
void TstDropboxFile::chunkAnswers()
{
    QFETCH(LocalHttpServer::Answer, appendAnswer);
    QFETCH(bool, result);
    QFETCH(int, status);
    m_server.setAnswer("POST", kAppend, appendAnswer);
    Fixture f = make();
    QDropboxFile &file = *f.file;
    CallGuard guard(*f.client, file, kCallBoundMs);

    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("first");
    QVERIFY(file.flush());
    file.write("second");
    QCOMPARE(file.flush(), result);
    QCOMPARE(file.lastStatus(), status);
    QVERIFY(!file.isAborted());
    QVERIFY(file.hasSpace());
    // Sent or not, the chunk is gone from the buffer.
    QCOMPARE(file.pos(), qint64(0));
    // In an empty buffer 0 is the only valid position. The failing seek shows that the bytes are
    // gone and that the position was not merely rewound.
    QVERIFY(!file.seek(1));

    // Appends work again from here on, so how the third chunk is sent depends only on what the
    // device remembers of the second.
    m_server.setAnswer("POST", kAppend, answer(200, "null"));
    file.write("third");
    QVERIFY(file.flush());
    QVERIFY(!guard.fired);
    // Qt sends a request again once when its connection closed without an answer.
    const QList<LocalHttpServer::Request> sent = transfers();
    // Normally a start, the append under test and the third chunk. A dropped append is sent twice,
    // which makes four.
    QCOMPARE(sent.size(), appendAnswer.closeWithoutAnswer ? 4 : 3);
    QCOMPARE(bare(sent.at(1).path), kAppend);
    if (result) {
        // "first" has 5 bytes and "second" has 6, so the third chunk goes to offset 11 of the same
        // session.
        QCOMPARE(decodedArg(sent.at(2).path),
                 QStringLiteral("{\"cursor\":{\"offset\":11,\"session_id\":\"sid-1\"},\"close\": false}"));
    } else {
        // A failed chunk ended the upload: what follows is a new one, not an append after a hole.
        QCOMPARE(bare(sent.last().path), kStart);
    }
}

// What marks the storage as full is the reason in the body, not the status: chunkAnswers() has a
// 409 with another reason that leaves hasSpace() true.
void TstDropboxFile::fullStorageFailsAndStaysFull()
{
    m_server.setAnswer("POST", kAppend,
                       answer(409, "{\"error_summary\": \"path/insufficient_space/..\", \"error\": {\".tag\": "
                                   "\"path\", \"reason\": {\".tag\": \"insufficient_space\"}}}"));
    Fixture f = make();
    QDropboxFile &file = *f.file;
    CallGuard guard(*f.client, file, kCallBoundMs);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.hasSpace());
    file.write("first");
    QVERIFY(file.flush());
    file.write("second");
    QVERIFY(!file.flush());
    QCOMPARE(file.lastStatus(), 409);
    QVERIFY(!file.hasSpace());

    // Later successes and a new open do not bring the space back.
    file.write("again");
    // This succeeds although appends are still answered with 409: the failed chunk ended the
    // session, so the bytes go out with a new start, which has its default answer.
    QVERIFY(file.flush());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(!file.hasSpace());
    QVERIFY(!guard.fired);
}

// A complete upload comes first so that the device has had a valid id, "sid-1", which it could
// wrongly use again in the second one.
void TstDropboxFile::startWithoutSessionIdFails()
{
    Fixture f = make();
    QDropboxFile &file = *f.file;
    CallGuard guard(*f.client, file, kCallBoundMs);
    // The size must equal the 3 bytes of "one", or the commit would count as failed and the test
    // would stop before its real subject.
    m_server.setAnswer("POST", kFinish, answer(200, committed("/x/y.zntsync", 3)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("one");
    QVERIFY(file.flush());
    file.finish(QString(), QStringLiteral("/x/y.zntsync"));
    QCOMPARE(file.lastStatus(), 0);

    // The next upload's start is answered without an id: it must neither succeed nor send its
    // appends under the id of the upload before.
    m_server.setAnswer("POST", kStart, answer(200, "{\"other\": 1}"));
    m_server.clearRequests();
    file.write("two");
    QVERIFY(!file.flush());
    // An answer that arrived but cannot be used is reported with its own HTTP status. 200 is thus
    // a failure here, since success is 0.
    QCOMPARE(file.lastStatus(), 200);
    file.write("three");
    QVERIFY(!file.flush());
    QVERIFY(!guard.fired);
    const QList<LocalHttpServer::Request> sent = transfers();
    // One request for each chunk, both of them starts: with no id received there is no session to
    // append to, so "three" has to try again from the beginning.
    QCOMPARE(sent.size(), 2);
    for (const LocalHttpServer::Request &r : sent) {
        QCOMPARE(bare(r.path), kStart);
        QVERIFY(!decodedArg(r.path).contains(QLatin1String("sid-1")));
    }
}

void TstDropboxFile::aNewUploadStartsItsOwnSession()
{
    Fixture f = make();
    QDropboxFile &file = *f.file;
    CallGuard guard(*f.client, file, kCallBoundMs);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("never committed");
    QVERIFY(file.flush());
    // Opened anew for the next upload, which must not continue the old one's session.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Removes the first upload's start from the record. Otherwise the check below would find that
    // one and pass whatever "next" did.
    m_server.clearRequests();
    file.write("next");
    QVERIFY(file.flush());
    QVERIFY(!guard.fired);
    QCOMPARE(bare(transfers().value(0).path), kStart);
}

void TstDropboxFile::commitAnswers_data()
{
    QTest::addColumn<LocalHttpServer::Answer>("finishAnswer");
    QTest::addColumn<int>("status");

    // The test sends 5 + 4 = 9 bytes. A commit succeeds only if the answer has a path and a size
    // of 9, where the size may be a number or text.
    QTest::newRow("the bytes sent") << answer(200, committed("/x/y.zntsync", 9)) << 0;
    QTest::newRow("size as text") << answer(200, "{\"path_display\": \"/x/y.zntsync\", \"size\": \"9\"}") << 0;
    // From here on the service may say 200 and the commit still fails, because the body does not
    // confirm what was sent. lastStatus() then keeps the 200 instead of turning to 0.
    QTest::newRow("a wrong size") << answer(200, committed("/x/y.zntsync", 8)) << 200;
    QTest::newRow("no size") << answer(200, "{\"path_display\": \"/x/y.zntsync\"}") << 200;
    QTest::newRow("no path") << answer(200, "{\"name\": \"y.zntsync\", \"size\": 9}") << 200;
    QTest::newRow("not JSON") << answer(200, "done", "text/plain") << 200;
    QTest::newRow("empty") << answer(200, "") << 200;
    QTest::newRow("409") << answer(409, "{\"error_summary\": \"lookup_failed/incorrect_offset/\"}") << 409;
    QTest::newRow("500") << answer(500, "") << 500;
    QTest::newRow("dropped connection") << dropped() << -1;
}

void TstDropboxFile::commitAnswers()
{
    QFETCH(LocalHttpServer::Answer, finishAnswer);
    QFETCH(int, status);
    m_server.setAnswer("POST", kFinish, finishAnswer);
    Fixture f = make();
    QDropboxFile &file = *f.file;
    CallGuard guard(*f.client, file, kCallBoundMs);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("12345");
    QVERIFY(file.flush());
    file.write("6789");
    QVERIFY(file.flush());
    file.finish(QStringLiteral("dropbox"), QStringLiteral("x/y.zntsync"));
    // The outcome of finish() is read from lastStatus(), so a caller has to compare it with 0 and
    // not with 200.
    QCOMPARE(file.lastStatus(), status);
    QVERIFY(!file.isAborted());
    QVERIFY(!guard.fired);

    // Whatever the answer, the upload is over.
    m_server.clearRequests();
    file.write("more");
    QVERIFY(file.flush());
    QCOMPARE(bare(transfers().value(0).path), kStart);
}

void TstDropboxFile::streamedDownloadHandsOutPieces()
{
    LocalHttpServer::Answer pieces;
    // Five pieces of 3000 bytes, 15000 in all. Each has its own letter, so a lost or swapped piece
    // shows up in the comparison of the whole.
    for (char c : {'p', 'q', 'r', 's', 't'})
        pieces.chunks << QByteArray(3000, c);
    pieces.chunkPauseMs = 200;
    m_server.setAnswer("GET", kDownload, pieces);
    Fixture f = make();
    QDropboxFile &file = *f.file;
    CallGuard guard(*f.client, file, kCallBoundMs);
    QList<QByteArray> got;
    connect(&file, &QDropboxFile::getData, this, [&got](const QByteArray &dat) { got << dat; });
    QSignalSpy percent(&file, &QDropboxFile::progressDropboxFile);
    QSignalSpy bytes(&file, &QDropboxFile::progressByte);
    QSignalSpy failed(&file, &QDropboxFile::error);

    file.setStreaming(true);
    // open() performs the entire download before it returns, so the streaming mode and the
    // connections have to be in place beforehand, and all the pieces have been collected
    // afterwards.
    QVERIFY(file.open(QIODevice::ReadOnly));
    file.setStreaming(false);
    QVERIFY(!guard.fired);
    QVERIFY(!file.isAborted());
    QCOMPARE(failed.size(), 0);

    // Only a lower limit, since the network may join pieces: at least two with data plus the empty
    // one that marks the end of a stream.
    QVERIFY2(got.size() >= 3, qPrintable(QStringLiteral("%1 pieces").arg(got.size())));
    QCOMPARE(got.last(), QByteArray());
    QByteArray whole;
    for (int i = 0; i < got.size() - 1; ++i) {
        QVERIFY(!got.at(i).isEmpty());
        whole += got.at(i);
    }
    QCOMPARE(whole, pieces.chunks.join());

    // Without a length the total is unknown (-1) until the end: the percentages on the way
    // come out negative.
    bool negative = false;
    for (const QList<QVariant> &args : qAsConst(percent))
        negative = negative || args.at(0).toDouble() < 0;
    QVERIFY(negative);
    // The last byte report has to be the full 15000, even though no total was known on the way.
    QCOMPARE(bytes.last().at(0).toDouble(), double(whole.size()));

    const QList<LocalHttpServer::Request> sent = transfers();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).method, QByteArray("GET"));
    QCOMPARE(bare(sent.at(0).path), kDownload);
    QCOMPARE(decodedArg(sent.at(0).path), QStringLiteral("{\"path\": \"/x/y.zntsync\"}"));
    QVERIFY2(argFullyEncoded(sent.at(0).path), qPrintable(sent.at(0).path));
    QCOMPARE(sent.at(0).header("Authorization"), QByteArray("Bearer ") + kToken.toUtf8());
}

void TstDropboxFile::wholeDownloadHandsOutOnePiece()
{
    // The different ending makes a body that was cut or filled up wrongly differ from the expected
    // one.
    const QByteArray body = QByteArray(50000, 'w') + "end";
    LocalHttpServer::Answer whole;
    whole.body = body;
    whole.pauseMs = 150;
    m_server.setAnswer("GET", kDownload, whole);
    Fixture f = make();
    QDropboxFile &file = *f.file;
    CallGuard guard(*f.client, file, kCallBoundMs);
    QList<QByteArray> got;
    connect(&file, &QDropboxFile::getData, this, [&got](const QByteArray &dat) { got << dat; });
    QSignalSpy percent(&file, &QDropboxFile::progressDropboxFile);

    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!guard.fired);
    // Without streaming the body is handed over once and complete, and no empty piece follows to
    // mark the end.
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.at(0), body);
    QCOMPARE(percent.last().at(0).toDouble(), 100.0);
    // The content goes to the consumer through getData. It does not move the position in the
    // device's own buffer.
    QCOMPARE(file.pos(), qint64(0));
    QVERIFY(file.fileInfo() && file.fileInfo()->isValid());
    QCOMPARE(file.fileInfo()->pathDisplay(), QStringLiteral("/x/y.zntsync"));
}

void TstDropboxFile::failedDownloads_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<LocalHttpServer::Answer>("downloadAnswer");
    QTest::addColumn<bool>("errorSignal");

    const QByteArray expired = "{\"error_summary\": \"expired_access_token/..\", \"error\": {\".tag\": "
                               "\"expired_access_token\"}}";
    const QByteArray missing = "{\"error_summary\": \"path/not_found/..\", \"error\": {\".tag\": \"path\"}}";
    // A redirect is expected to end like the other refusals and not to be followed to its target.
    LocalHttpServer::Answer redirect = answer(302, "moved", "text/plain");
    redirect.location = "https://127.0.0.1:1/elsewhere";
    for (bool streaming : {false, true}) {
        const QString kind = streaming ? QStringLiteral("streamed ") : QStringLiteral("whole ");
        // A streamed body that arrives with an error status is the failure's report.
        QTest::newRow(qPrintable(kind + "401")) << streaming << answer(401, expired) << streaming;
        QTest::newRow(qPrintable(kind + "409")) << streaming << answer(409, missing) << streaming;
        QTest::newRow(qPrintable(kind + "500")) << streaming << answer(500, "oops", "text/plain") << streaming;
        QTest::newRow(qPrintable(kind + "302")) << streaming << redirect << streaming;
        // No body arrives with a dropped connection, so there is nothing to report and the error
        // signal stays away, even when streaming.
        QTest::newRow(qPrintable(kind + "dropped connection")) << streaming << dropped() << false;
    }
}

void TstDropboxFile::failedDownloads()
{
    QFETCH(bool, streaming);
    QFETCH(LocalHttpServer::Answer, downloadAnswer);
    QFETCH(bool, errorSignal);
    m_server.setAnswer("GET", kDownload, downloadAnswer);
    Fixture f = make();
    QDropboxFile &file = *f.file;
    CallGuard guard(*f.client, file, kCallBoundMs);
    QSignalSpy got(&file, &QDropboxFile::getData);
    QSignalSpy failed(&file, &QDropboxFile::error);

    file.setStreaming(streaming);
    QVERIFY(!file.open(QIODevice::ReadOnly));
    QVERIFY(!guard.fired);
    // The body of an error answer must never reach the consumer as if it were file content.
    QCOMPARE(got.size(), 0);
    QCOMPARE(failed.size(), errorSignal ? 1 : 0);
    // The error signal and the aborted flag go together: a streamed refusal sets both, while a
    // failed whole download or a dropped connection shows only in the false result of open().
    QCOMPARE(file.isAborted(), errorSignal);
}

void TstDropboxFile::downloadsAreBounded_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<LocalHttpServer::Answer>("downloadAnswer");
    QTest::addColumn<int>("stallMs");
    QTest::addColumn<int>("cut");

    // Blocks of 64 KiB, of which 16 make up the 1 MiB that the test allows in total.
    LocalHttpServer::Answer endless = answer(200, QByteArray(64 * 1024, 'e'), "application/octet-stream");
    endless.endlessIntervalMs = 1;
    // 300 KiB lies above the 200 KiB limit for a body held in memory but below the 1 MiB total, so
    // only the smaller limit can cut this one.
    LocalHttpServer::Answer large = answer(200, QByteArray(300 * 1024, 'l'), "application/octet-stream");
    LocalHttpServer::Answer stalling = answer(200, QByteArray(4000, 's'), "application/octet-stream");
    // The pause is ten times the 500 ms stall time of its row, so the cut has to come while the
    // server is silent.
    stalling.pauseMs = 5000;
    // A stall time far above what any answer here takes, but for the one that stops.
    const int never = 60000;
    QTest::newRow("streamed without end") << true << endless << never << int(QDropbox::CutTooLarge);
    QTest::newRow("whole without end") << false << endless << never << int(QDropbox::CutTooLarge);
    QTest::newRow("whole, longer than held") << false << large << never << int(QDropbox::CutTooLarge);
    QTest::newRow("streamed, stops sending") << true << stalling << 500 << int(QDropbox::CutTimedOut);
}

void TstDropboxFile::downloadsAreBounded()
{
    QFETCH(bool, streaming);
    QFETCH(LocalHttpServer::Answer, downloadAnswer);
    QFETCH(int, stallMs);
    QFETCH(int, cut);
    m_server.setAnswer("GET", kDownload, downloadAnswer);
    Fixture f = make();
    QDropboxFile &file = *f.file;
    // Sets 1 MiB in total, 200 KiB for a body that is held until complete, and the row's stall
    // time. It must come before open(), which runs the whole download.
    file.setDownloadLimits(1024 * 1024, 200 * 1024, stallMs);
    CallGuard guard(*f.client, file, kCallBoundMs);
    qint64 handedOut = 0;
    connect(&file, &QDropboxFile::getData, this, [&handedOut](const QByteArray &dat) { handedOut += dat.size(); });

    file.setStreaming(streaming);
    QVERIFY(!file.open(QIODevice::ReadOnly));
    QVERIFY2(!guard.fired, "the download was not cut off");
    // The reason for the cut tells the two limits apart. The status is -1 in both cases, even
    // though the server had begun a 200 answer.
    QCOMPARE(int(file.lastCut()), cut);
    QCOMPARE(file.lastStatus(), -1);
    // A cut download is a failure, not a stop the consumer asked for.
    QVERIFY(!file.isAborted());
    // Qt reports received bytes some tens of milliseconds apart: a fast stream overshoots the
    // limit by that much, not by the minute it would go on for.
    QVERIFY2(handedOut < 32 * 1024 * 1024, qPrintable(QString::number(handedOut)));
    // A whole download is handed over only when complete, so one that was cut hands out nothing. A
    // streamed one has already passed on what came before the cut.
    if (!streaming)
        QCOMPARE(handedOut, qint64(0));
}

void TstDropboxFile::consumerStopsTheDownload_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<bool>("clearAbort");

    QTest::newRow("streamed, reader stops after the head") << true << true;
    QTest::newRow("streamed, reader gives up") << true << false;
    QTest::newRow("whole, reader stops") << false << true;
}

void TstDropboxFile::consumerStopsTheDownload()
{
    QFETCH(bool, streaming);
    QFETCH(bool, clearAbort);
    LocalHttpServer::Answer pieces;
    for (char c : {'h', 'e', 'a', 'd', 's'})
        pieces.chunks << QByteArray(2000, c);
    pieces.chunkPauseMs = 150;
    m_server.setAnswer("GET", kDownload, pieces);
    Fixture f = make();
    QDropboxFile &file = *f.file;
    CallGuard guard(*f.client, file, kCallBoundMs);
    int pieceCount = 0;
    connect(&file, &QDropboxFile::getData, this, [&](const QByteArray &) {
        ++pieceCount;
        // Aborts from inside the handler, while open() is still running. The flag can only be
        // cleared after this call because the abort sets it, and clearing it does not open the
        // device again.
        file.abort();
        if (clearAbort)
            file.setAborted(false);
    });
    QSignalSpy failed(&file, &QDropboxFile::error);

    file.setStreaming(streaming);
    // A stop by the consumer is not a failure, so open() returns true, unlike for a download cut
    // by a limit. The caller has to look at isOpen() or isAborted() to notice it.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!guard.fired);
    // Nothing follows the piece during which the abort came, not even the empty one that normally
    // ends a stream.
    QCOMPARE(pieceCount, 1);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(file.isAborted(), !clearAbort);
    // The abort closed the device, as the reader expects.
    QVERIFY(!file.isOpen());
}

void TstDropboxFile::abortEndsTheWaitsAndCloses()
{
    LocalHttpServer::Answer hang;
    hang.hang = true;
    m_server.setAnswer("GET", kDownload, hang);
    // Only appends hang. The session start keeps its default answer, so the first chunk below goes
    // through and the second is the one left waiting.
    m_server.setAnswer("POST", kAppend, hang);
    Fixture f = make();
    QDropboxFile &file = *f.file;
    CallGuard guard(*f.client, file, kCallBoundMs);
    QSignalSpy got(&file, &QDropboxFile::getData);

    // A cancel during a download: no bytes, the device closed and marked aborted.
    QTimer::singleShot(300, &file, [&file] { file.abort(); });
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(got.size(), 0);
    QVERIFY(file.isAborted());
    QVERIFY(!file.isOpen());

    // A cancel during a chunk: false, the chunk kept, the device closed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A new open clears the aborted flag, so the device can be used again after a cancel.
    QVERIFY(!file.isAborted());
    file.write("first");
    QVERIFY(file.flush());
    file.write("second");
    // Has to be started before flush(), which blocks. The shot then fires in the event loop that
    // runs inside it.
    QTimer::singleShot(300, &file, [&file] { file.abort(); });
    QVERIFY(!file.flush());
    QVERIFY(file.isAborted());
    QVERIFY(!file.isOpen());
    QCOMPARE(file.lastStatus(), -1);
    // "second" has 6 bytes, so position 6 is the end of the buffer and 7 lies beyond it. An
    // aborted chunk is thus kept, unlike a refused one, which chunkAnswers() finds removed.
    // Seeking works although the device is closed.
    QVERIFY(file.seek(6));
    QVERIFY(!file.seek(7));

    // Aborted, nothing is sent and nothing reported until the flag is cleared.
    m_server.clearRequests();
    QVERIFY(!file.flush());
    QSignalSpy percent(&file, &QDropboxFile::progressDropboxFile);
    // Called directly, since no transfer runs that could report progress. The missing signal is
    // due to the aborted flag alone.
    file.clacProgress(10, 100);
    QCOMPARE(percent.size(), 0);
    file.finish(QString(), QStringLiteral("/x/y.zntsync"));
    QVERIFY(transfers().isEmpty());
    QVERIFY(!guard.fired);
}

void TstDropboxFile::namesReachTheServiceIntact_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("sentPath");

    // Holds characters that would end or split a query if sent raw ('#', '&', '+', '=', '?'), a
    // quote and a backslash that JSON must escape, a space and letters beyond ASCII.
    const QString name = QStringLiteral("/Zentari/a#b&c+d\"e\\f \u00e9t\u00e9=1?.zntsync");
    for (const char *operation : {"download", "commit", "delete", "create folder"})
        QTest::newRow(operation) << QString::fromLatin1(operation) << name;
}

// Covers both ways a name travels: download and commit put it into the query, delete and create
// folder into the body. Each branch fetches the JSON from its place, and the check after them is
// the same for all.
void TstDropboxFile::namesReachTheServiceIntact()
{
    QFETCH(QString, operation);
    QFETCH(QString, sentPath);
    m_server.setAnswer("GET", kDownload, answer(200, "bytes", "application/octet-stream"));
    // The size has to match the single byte written below. The path differs from the committed one
    // and the commit is still accepted, so the device needs a path in the answer but not the same
    // path.
    m_server.setAnswer("POST", kFinish, answer(200, committed("/x", 1)));
    m_server.setAnswer("POST", kDelete, answer(200, "{}"));
    m_server.setAnswer("POST", kCreateFolder, answer(200, "{}"));
    Fixture f = make();
    QDropboxFile &file = *f.file;
    CallGuard guard(*f.client, file, kCallBoundMs);
    file.setFilename(sentPath);

    QString text;
    if (operation == QLatin1String("download")) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        text = decodedArg(transfers().value(0).path);
    } else if (operation == QLatin1String("commit")) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1");
        QVERIFY(file.flush());
        file.finish(QString(), sentPath);
        QCOMPARE(file.lastStatus(), 0);
        // Index 0 is the session start that carried the chunk, and index 1 is the commit with the
        // name.
        text = decodedArg(transfers().value(1).path);
    } else {
        const bool done = operation == QLatin1String("delete") ? file.remove(sentPath, QStringLiteral("dropbox"))
                                                               : file.createFolder(sentPath, QStringLiteral("dropbox"));
        QVERIFY(done);
        text = QString::fromUtf8(transfers().value(0).body);
    }
    QVERIFY(!guard.fired);
    QCOMPARE(jsonPath(text), sentPath);
    // Beyond ASCII as escapes: the same bytes whatever the encoding.
    QVERIFY2(text.contains(QLatin1String("\\u00e9t\\u00e9")), qPrintable(text));
    // Only download and commit carry the name in the query. The others have it in the body, where
    // percent-encoding plays no part.
    for (const LocalHttpServer::Request &r : transfers()) {
        if (r.method == "GET" || bare(r.path) == kFinish)
            QVERIFY2(argFullyEncoded(r.path), qPrintable(r.path));
    }
}

void TstDropboxFile::deleteAndCreateFolder_data()
{
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("path");
    QTest::addColumn<LocalHttpServer::Answer>("serviceAnswer");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("status");

    const LocalHttpServer::Answer ok = answer(200, "{\"metadata\": {}}");
    const LocalHttpServer::Answer conflict = answer(409, "{\"error_summary\": \"path/conflict/folder/\"}");
    // The bodies are compared as exact text, spaces included. Delete sends the path just as given,
    // without adding a slash.
    QTest::newRow("delete") << true << "ZentariVelloma/a b.zntsync" << ok
                            << "{\"path\": \"ZentariVelloma/a b.zntsync\" }" << true << 0;
    QTest::newRow("delete of a missing file") << true << "/ZentariVelloma/gone.zntsync"
                                              << answer(409, "{\"error_summary\": \"path_lookup/not_found/\"}")
                                              << "{\"path\": \"/ZentariVelloma/gone.zntsync\" }" << false << 409;
    QTest::newRow("delete, dropped") << true << "/a" << dropped() << "{\"path\": \"/a\" }" << false << -1;
    // Create folder adds the leading slash if there is none, and the next row shows that it does
    // not double one that is there.
    QTest::newRow("create folder") << false << "ZentariVelloma" << ok
                                   << "{\"path\": \"/ZentariVelloma\", \"autorename\": false}" << true << 0;
    QTest::newRow("create folder with a slash") << false << "/ZentariVelloma" << ok
                                                << "{\"path\": \"/ZentariVelloma\", \"autorename\": false}" << true
                                                << 0;
    QTest::newRow("create folder that exists") << false << "ZentariVelloma" << conflict
                                               << "{\"path\": \"/ZentariVelloma\", \"autorename\": false}" << false
                                               << 409;
}

void TstDropboxFile::deleteAndCreateFolder()
{
    QFETCH(bool, remove);
    QFETCH(QString, path);
    QFETCH(LocalHttpServer::Answer, serviceAnswer);
    QFETCH(QString, body);
    QFETCH(bool, result);
    QFETCH(int, status);
    const QString endpoint = remove ? kDelete : kCreateFolder;
    m_server.setAnswer("POST", endpoint, serviceAnswer);
    Fixture f = make();
    QDropboxFile &file = *f.file;
    CallGuard guard(*f.client, file, kCallBoundMs);

    const bool done = remove ? file.remove(path, QStringLiteral("dropbox"))
                             : file.createFolder(path, QStringLiteral("dropbox"));
    QCOMPARE(done, result);
    QCOMPARE(file.lastStatus(), status);
    QVERIFY(!guard.fired);
    const QList<LocalHttpServer::Request> sent = transfers();
    // A dropped connection makes Qt send the request a second time, also for these calls that
    // change something on the service.
    QCOMPARE(sent.size(), serviceAnswer.closeWithoutAnswer ? 2 : 1);
    // Compared without bare(), so the request must have no query at all: the parameters belong in
    // the body.
    QCOMPARE(sent.at(0).path, endpoint);
    QCOMPARE(QString::fromUtf8(sent.at(0).body), body);
    QCOMPARE(sent.at(0).header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sent.at(0).header("Authorization"), QByteArray("Bearer ") + kToken.toUtf8());
}

void TstDropboxFile::bufferAndOpenModes()
{
    m_server.setAnswer("GET", kDownload, answer(200, "downloaded", "application/octet-stream"));
    Fixture f = make();
    QDropboxFile &file = *f.file;
    CallGuard guard(*f.client, file, kCallBoundMs);
    QSignalSpy got(&file, &QDropboxFile::getData);

    // Read-write counts as writing: nothing downloaded, but the metadata is fetched.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(transfers().isEmpty());
    QVERIFY(m_server.requests().contains(kMetadata));
    QCOMPARE(file.fileInfo()->pathDisplay(), QStringLiteral("/x/y.zntsync"));

    // Writing inside the buffer inserts; nothing is overwritten.
    QCOMPARE(file.write("ace"), qint64(3));
    QVERIFY(file.seek(1));
    QCOMPARE(file.write("b"), qint64(1));
    QCOMPARE(file.pos(), qint64(2));
    QVERIFY(file.seek(3));
    file.write("d");
    QVERIFY(file.seek(0));
    // A read takes what is left when asked for more, and at the end it returns an empty array.
    QCOMPARE(file.read(100), QByteArray("abcde"));
    QCOMPARE(file.pos(), qint64(5));
    QVERIFY(file.seek(2));
    QCOMPARE(file.read(2), QByteArray("cd"));
    QCOMPARE(file.read(100), QByteArray("e"));
    QCOMPARE(file.read(100), QByteArray());

    // Seeks within 0 ... size only.
    QVERIFY(file.seek(5));
    QVERIFY(!file.seek(6));
    QVERIFY(!file.seek(-1));
    QCOMPARE(file.pos(), qint64(5));
    QVERIFY(file.reset());
    QCOMPARE(file.pos(), qint64(0));

    // Appending keeps the buffer, downloads, and stands at the end.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.at(0).at(0).toByteArray(), QByteArray("downloaded"));
    // The position is 5, the length of "abcde": the downloaded bytes went out through the signal
    // and were not added to the buffer.
    QCOMPARE(file.pos(), qint64(5));
    QCOMPARE(bare(transfers().value(0).path), kDownload);

    // Truncating empties it.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Truncate));
    // Still one piece, the one from the open before: with Truncate nothing is downloaded, even
    // though Append is set as well.
    QCOMPARE(got.size(), 1);
    QCOMPARE(file.pos(), qint64(0));
    QVERIFY(!file.seek(1));
    QVERIFY(!guard.fired);

    // A metadata answer that is no JSON leaves the file info empty.
    m_server.setAnswer("POST", kMetadata, answer(404, "not found", "text/plain"));
    // A fresh device, so that no file info from the earlier opens can be left in it. It gets a
    // guard of its own, because the first one only stops the first pair.
    Fixture other = make();
    CallGuard otherGuard(*other.client, *other.file, kCallBoundMs);
    // A failed look-up does not keep the device from opening. It shows only in the file info.
    QVERIFY(other.file->open(QIODevice::WriteOnly));
    QVERIFY(!other.file->fileInfo()->isValid());
    QCOMPARE(other.file->fileInfo()->toText(), QString());
    QVERIFY(!otherGuard.fired);
}

// No GUI is needed, but the blocking calls, timers and server do need the application object and
// its event loop. The moc output is included below because the Q_OBJECT class is defined in this
// source and not in a header.
QTEST_GUILESS_MAIN(TstDropboxFile)
#include "tst_dropboxfile.moc"
