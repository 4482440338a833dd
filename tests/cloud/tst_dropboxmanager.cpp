/*
 * Exercises CDropBoxManager from outside: settings, store and document are rebuilt for every row,
 * a manager is bound to the document, and one command runs against queued server answers. A
 * ManagerLog notes every signal used here, and the server's request list shows what was sent and
 * in which order. Message boxes and browser links are caught by replaceable handlers, so nothing
 * waits for a user. Upload tests read the sent bytes back with the stream reader, and download
 * tests feed the reader from a stream the real writer made.
 */
#include <QtTest>

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CDropBoxManager.h"
#include "CDropBoxManagerDlg.h"
#include "CStorage.h"
#include "CloudTls.h"
#include "CollectionFile.h"
#include "DropboxTestSupport.h"
#include "FileUtilities.h"
#include "LocalHttpServer.h"
#include "ModalSeam.h"
#include "QDropboxFile.h"
#include "SyncStream.h"
#include "SyncStreamWriter.h"
#include "TestFiles.h"
#include "UrlOpener.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QBuffer>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

// The cloud synchronisation manager against the local HTTPS stand-in of the service: the cloud
// name of a collection, the listing and its rows, the login steps, the guards, and the upload
// of a saved collection with its images as one stream.

using namespace DropboxTest;

namespace {

// Holds characters that must be escaped in a form, so the escaped and the plain spelling differ in
// the request body and in the search of the log.
const QString kCode = QStringLiteral("CODE-pasted 4711/+&=");
const QString kNewToken = QStringLiteral("NEWTOKEN-sl.Mgr55");
// The cloud name built from init's document: file "coll", title "My stamps" with its blank turned
// into an underscore, and identifier c0ffee. The leading slash is not part of what cloudPath
// returns.
const QString kCommitPath = QStringLiteral("/ZentariVelloma/coll_My_stamps_c0ffee.zntsync");

// The entries are joined as they are, so each must already be valid JSON. With has_more false, the
// listing is one page.
QByteArray listing(const QStringList &entries)
{
    return QStringLiteral("{\"entries\": [%1], \"cursor\": \"AAE\", \"has_more\": false}")
        .arg(entries.join(QStringLiteral(", ")))
        .toUtf8();
}

// The path goes into the JSON unescaped, so a caller can place JSON escapes in it. The name is "x"
// for every entry: a name shown in a row can therefore only have come from the path.
QString entry(const QString &path, qint64 size, const QString &modified = QStringLiteral("2024-03-05T14:07:09Z"))
{
    return QStringLiteral("{\".tag\": \"file\", \"name\": \"x\", \"path_display\": \"%1\", \"size\": %2, "
                          "\"client_modified\": \"%3\"}")
        .arg(path)
        .arg(size)
        .arg(modified);
}

// Cuts the query off, so requests can be compared by address alone. A path without a question mark
// comes back whole.
QString bare(const QString &path)
{
    return path.section(QLatin1Char('?'), 0, 0);
}

// The "arg" JSON of a content request, decoded.
QJsonObject argOf(const QString &path)
{
    // The first four characters of the query, "arg=", are skipped, so arg has to be the first
    // parameter.
    const QString query = path.section(QLatin1Char('?'), 1);
    return QJsonDocument::fromJson(QByteArray::fromPercentEncoding(query.mid(4).toLatin1())).object();
}

// A request that gets no answer while its connection stays open. Only a time limit on the client's
// side can end it.
LocalHttpServer::Answer hanging()
{
    LocalHttpServer::Answer a;
    a.hang = true;
    return a;
}

// The connection is closed at once without an answer, which the client sees as a transport failure
// and not as a wait.
LocalHttpServer::Answer dropped()
{
    LocalHttpServer::Answer a;
    a.closeWithoutAnswer = true;
    return a;
}

// What the manager said, in order.
struct ManagerLog
{
    QStringList errors;
    QStringList complete;
    QStringList links;
    // Path, name, the descriptive text, and "current" or "other" for each copy reported.
    QList<QStringList> rows;
    QList<double> progress;
    QStringList advanced;
    int clears = 0;

    // The lambdas write through this and have no context object, so the connections last as long
    // as the manager. The log must not be copied or moved, and the manager must send nothing once
    // the log is gone.
    explicit ManagerLog(CDropBoxManager &m)
    {
        QObject::connect(&m, &CDropBoxManager::error, [this](const QString &t) { errors << t; });
        QObject::connect(&m, &CDropBoxManager::complite, [this](const QString &t) { complete << t; });
        QObject::connect(&m, &CDropBoxManager::signalTokenExpired, [this](const QString &l) { links << l; });
        QObject::connect(&m, &CDropBoxManager::clear, [this] { ++clears; });
        QObject::connect(&m, &CDropBoxManager::addData,
                         [this](const QString &p, const QString &n, const QString &o, bool cur) {
                             rows << QStringList{p, n, o, cur ? "current" : "other"};
                         });
        QObject::connect(&m, &CDropBoxManager::progressDropBoxManager, [this](double v) { progress << v; });
        QObject::connect(&m, &CDropBoxManager::setAdvString, [this](const QString &t) { advanced << t; });
    }
};

// Answers every box, remembering each as kind|title|text.
struct BoxAnswers
{
    QStringList asked;
    // The result handed back for each box. In the space question 0 lets the upload go on and -1
    // stops it.
    int answer = 0;
    ModalSeam::Handler previous;
    BoxAnswers()
    {
        // The handler reads the answer when a box appears, so a test may set it after building
        // this object.
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            asked << r.kind + "|" + r.title + "|" + r.text;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = answer;
            return a;
        });
    }
    // Puts the earlier handler back at the end of the scope, also when a failed check leaves the
    // test early.
    ~BoxAnswers() { ModalSeam::install(previous); }
};

} // namespace

// init and cleanup surround every data row. The members below belong to the fixture, while
// managers are local to the tests and so die before the document they were given.
class TstDropboxManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void cloudPath_data();
    void cloudPath();
    void spaceBand_data();
    void spaceBand();
    void progressSlots_data();
    void progressSlots();

    void beforeInit();
    void listingRows_data();
    void listingRows();
    void listingEmptyAsksOnceMoreWithoutLogin();
    void listingStillEmptyAfterALogin_data();
    void listingStillEmptyAfterALogin();
    void loginInsideAListingReportsEachCopyOnce();
    void listingStopsItsGuard();
    void guardGivesUp();
    void transportFailureEndsAtOnce_data();
    void transportFailureEndsAtOnce();
    void codeBecomesTheToken();
    void refusedCodeSaysWhy_data();
    void refusedCodeSaysWhy();
    void refusedRegistrationIsForgotten_data();
    void refusedRegistrationIsForgotten();
    void cutAnswerEndsTheListing_data();
    void cutAnswerEndsTheListing();
    void expiredTokenAsksForALogin();
    void logOutForgetsTheToken();
    void browserLinkGoesThroughTheOpener();
    void secondInitReplacesTheFirst();
    void removePathDeletesAndLists();
    void downloadFeedsTheReader_data();
    void downloadFeedsTheReader();

    void uploadSendsTheStream();
    void uploadInChunksOfWholeEntries();
    void uploadSpaceQuestion_data();
    void uploadSpaceQuestion();
    void uploadStopsAtAFailedChunk_data();
    void uploadStopsAtAFailedChunk();
    void uploadRefusesBeforeSending_data();
    void uploadRefusesBeforeSending();
    void uploadGuardGivesUp();
    void uploadWithAnExpiredLogin();

private:
    // Address and port in one string, the form in which the settings take the service's host.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(QUrl(m_server.origin()).port()); }
    // The manager bound to the fixture document.
    std::unique_ptr<CDropBoxManager> makeManager();
    // The saved collection coll.znt in the document folder with its images in coll/, coll/x/y
    // and an empty file.
    void writeCollection();
    // Answers of a service that takes an upload and confirms its commit with the bytes sent.
    void answerUploads(quint64 allocated = 2000000000, quint64 used = 1000);
    QList<LocalHttpServer::Request> requestsTo(const QString &path) const;
    // The start and append bodies put together, ready to be fed to a reader.
    QByteArray uploadedStream() const;

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    // The store and the settings come before the document on purpose: members are destroyed in
    // reverse order, and the document holds plain pointers to both.
    std::unique_ptr<QTemporaryDir> m_docDir;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CStorage> m_store;
    std::unique_ptr<CDataFile> m_doc;
    // Links the manager wanted to open, noted by the handler installed in initTestCase.
    QList<QUrl> m_opened;
    UrlOpener::Handler m_previousOpener;
};

void TstDropboxManager::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(collectMessage);
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_server.useHttps(m_dir.path()), qPrintable(m_server.httpsError()));
    addCloudTestCaCertificates(m_server.caCertificates());
    // No browser is started during the tests: the address is noted and true reports it as opened.
    // The handler captures this object, so cleanupTestCase has to take it out again.
    m_previousOpener = UrlOpener::install([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

// Runs before each data row and leaves a server without answers and a document that has never been
// uploaded.
void TstDropboxManager::init()
{
    m_server.clearAnswers();
    m_server.clearRequests();
    // Hooks left by an earlier test may refer to its variables and would also change the answers
    // of this one.
    m_server.onRequest = nullptr;
    m_server.answerFor = nullptr;
    m_opened.clear();
    // Replacing the pointer destroys the previous QTemporaryDir, which removes that row's files.
    m_docDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_docDir->isValid());
    m_settings = std::make_unique<CAppSettings>();
    // Must happen before a manager is made, because its init takes the service's address from
    // these settings.
    pointCloudAt(*m_settings, host());
    m_store = std::make_unique<CStorage>(nullptr, CStorage::sImageSettings());
    m_doc = std::make_unique<CDataFile>(m_store.get(), m_settings.get());
    // These three values decide the cloud name, and the identifier also marks the open collection
    // in a listing. kCommitPath has to change with them.
    m_doc->doc.fileName = QStringLiteral("coll");
    m_doc->doc.docName = QStringLiteral("My stamps");
    m_doc->doc.cfuid = QStringLiteral("c0ffee");
    m_doc->doc.dateFormat.dateFormat = QStringLiteral("dd.MM.yyyy");
    m_doc->setCurrentFolder(m_docDir->path());
    m_doc->setCurrentFileName(QStringLiteral("coll.znt"));
}

// The document goes first because it was given plain pointers to the other two. Leaving this to
// the next init would destroy the settings while the old document still existed.
void TstDropboxManager::cleanup()
{
    m_doc.reset();
    m_store.reset();
    m_settings.reset();
}

// Both handlers are put back before the collected messages are searched for the credentials used
// here, with the code in its plain and its escaped form.
void TstDropboxManager::cleanupTestCase()
{
    UrlOpener::install(m_previousOpener);
    qInstallMessageHandler(g_previousHandler);
    QMutexLocker lock(&g_messagesMutex);
    for (const QString &message : qAsConst(g_messages)) {
        for (const QString &secret : {kToken, kTokenSecret, kNewToken, kCode, kAppSecret,
                                      QString::fromLatin1(QUrl::toPercentEncoding(kCode))})
            QVERIFY2(!message.contains(secret), qPrintable(QStringLiteral("logged: ") + message));
    }
}

// The manager gets a bare pointer to the document and does not keep it alive; the fixture owns it
// until cleanup.
std::unique_ptr<CDropBoxManager> TstDropboxManager::makeManager()
{
    auto manager = std::make_unique<CDropBoxManager>();
    manager->init(m_doc.get());
    return manager;
}

// A failed check in here only leaves this helper. The calling test goes on with the failure
// already recorded.
void TstDropboxManager::writeCollection()
{
    const QString folder = m_docDir->path();
    QVERIFY(!writeStringCollection(folder, QStringLiteral("coll"), 3).isEmpty());
    // The three files cover different cases: content longer than a 1000-byte download piece, a
    // file two folders down, and one with no content at all.
    QVERIFY(writeAll(folder + "/coll/img00000001.jpg", QByteArray(3000, 'a')));
    QVERIFY(writeAll(folder + "/coll/x/y/a.jpg", QByteArray(70, 'y')));
    QVERIFY(writeAll(folder + "/coll/empty.png", QByteArray()));
}

// Queues every answer an upload asks for: folder check, account, space, session start, append and
// commit. A test that wants one step to fail replaces that answer after calling this.
void TstDropboxManager::answerUploads(quint64 allocated, quint64 used)
{
    m_server.setAnswer("POST", "/2/files/get_metadata",
                       answer(200, "{\".tag\": \"folder\", \"name\": \"ZentariVelloma\", "
                                   "\"path_display\": \"/ZentariVelloma\", \"id\": \"id:f\"}"));
    m_server.setAnswer("POST", "/2/users/get_current_account", answer(200, "{\"account_id\": \"dbid:m\"}"));
    m_server.setAnswer("POST", "/2/users/get_space_usage",
                       answer(200, QStringLiteral("{\"used\": %1, \"allocation\": {\".tag\": \"individual\", "
                                                  "\"allocated\": %2}}")
                                       .arg(used)
                                       .arg(allocated)
                                       .toUtf8()));
    m_server.setAnswer("POST", "/2/files/upload_session/start", answer(200, "{\"session_id\": \"sess-1\"}"));
    m_server.setAnswer("POST", "/2/files/upload_session/append_v2", answer(200, "null"));
    // The commit confirms the bytes that arrived in this session.
    m_server.onRequest = [this](const QString &path) {
        if (bare(path) != QLatin1String("/2/files/upload_session/finish"))
            return;
        // Adds up the bodies of all session requests received so far. The sum is right for one
        // upload per test, since init empties the request list.
        qint64 sent = 0;
        for (const LocalHttpServer::Request &r : m_server.requestDetails()) {
            if (r.path.contains(QLatin1String("/2/files/upload_session/")))
                sent += r.body.size();
        }
        const QString commit = argOf(path).value("commit").toObject().value("path").toString();
        // The hook runs before the server picks its answer, so what is set here already serves the
        // commit being handled. It also overrides any commit answer a test has set.
        m_server.setAnswer("POST", "/2/files/upload_session/finish",
                           answer(200, QStringLiteral("{\"name\": \"c\", \"path_display\": \"%1\", \"id\": \"id:c\", "
                                                      "\"size\": %2}")
                                           .arg(commit)
                                           .arg(sent)
                                           .toUtf8()));
    };
}

// Returns copies in order of arrival, so the first element is the first request sent to that
// address.
QList<LocalHttpServer::Request> TstDropboxManager::requestsTo(const QString &path) const
{
    QList<LocalHttpServer::Request> found;
    for (const LocalHttpServer::Request &r : m_server.requestDetails()) {
        if (bare(r.path) == path)
            found << r;
    }
    return found;
}

// Relies on requests being listed in order of arrival: the start holds the head of the stream and
// the appends hold the entries after it. The commit is left out.
QByteArray TstDropboxManager::uploadedStream() const
{
    QByteArray stream;
    for (const LocalHttpServer::Request &r : m_server.requestDetails()) {
        if (bare(r.path) == QLatin1String("/2/files/upload_session/start")
            || bare(r.path) == QLatin1String("/2/files/upload_session/append_v2"))
            stream += r.body;
    }
    return stream;
}

void TstDropboxManager::cloudPath_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("docName");
    QTest::addColumn<QString>("cfuid");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Stamps" << "My stamps" << "1a2b" << "ZentariVelloma/Stamps_My_stamps_1a2b.zntsync";
    // Blanks are removed from the file name only. In the title they become underscores, as "My
    // stamps" in the row above shows.
    QTest::newRow("blanks leave the file name") << "My Stamps 2" << "A" << "x1"
                                                << "ZentariVelloma/MyStamps2_A_x1.zntsync";
    // A run of several such characters gives one underscore: ": " and " & " become one each. The
    // final "!" gives another, and the separator before the identifier follows it, hence the two
    // in a row.
    QTest::newRow("runs of non-word characters") << "f" << "Stamps: Europe & more!" << "id"
                                                 << "ZentariVelloma/f_Stamps_Europe_more__id.zntsync";
    QTest::newRow("letters beyond ASCII are word characters") << "f" << QStringLiteral("Brief\u00e9 \u00fcber") << "id"
                                                              << QStringLiteral("ZentariVelloma/f_Brief\u00e9_\u00fcber_id.zntsync");
    // The tab is not dropped as a blank is: quote, backslash, tab and control character each
    // become an underscore. The last of them meets the separator before "n".
    QTest::newRow("quote, backslash and controls") << "a\"b\\c\td\x01" << "n" << "id"
                                                   << "ZentariVelloma/a_b_c_d__n_id.zntsync";
}

void TstDropboxManager::cloudPath()
{
    QFETCH(QString, fileName);
    QFETCH(QString, docName);
    QFETCH(QString, cfuid);
    QFETCH(QString, expected);
    QCOMPARE(CDropBoxManager::cloudPath(fileName, docName, cfuid), expected);
}

// The space needed is the size plus four per cent plus 1048576 bytes. For 480000000 that is
// 499200000 + 1048576 = 500248576, just above the 500000000 free, so the question is asked; for
// 479000000 it is 499208576 and fits.
void TstDropboxManager::spaceBand_data()
{
    QTest::addColumn<quint64>("allocated");
    QTest::addColumn<quint64>("used");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<quint64>("free");
    QTest::addColumn<quint64>("needed");
    QTest::addColumn<bool>("ask");
    QTest::newRow("needed above free") << quint64(500000000) << quint64(0) << qint64(480000000) << quint64(500000000)
                                       << quint64(500248576) << true;
    QTest::newRow("needed below free") << quint64(500000000) << quint64(0) << qint64(479000000) << quint64(500000000)
                                       << quint64(499208576) << false;
    // An exact fit still asks: 100 bytes need 104 + 1048576 = 1048680, which is all there is.
    QTest::newRow("needed equal to free") << quint64(1048576 + 104) << quint64(0) << qint64(100)
                                          << quint64(1048680) << quint64(1048680) << true;
    QTest::newRow("no quota") << quint64(0) << quint64(0) << qint64(480000000) << quint64(0) << quint64(500248576)
                              << false;
    // Both numbers are unsigned, so a plain 1000 - 5000 would wrap round to a huge amount. Free
    // space is 0 instead, and with 0 free nothing is asked, just as without a quota.
    QTest::newRow("more used than allocated") << quint64(1000) << quint64(5000) << qint64(10) << quint64(0)
                                              << quint64(1048586) << false;
    QTest::newRow("all used") << quint64(7000000) << quint64(7000000) << qint64(10) << quint64(0) << quint64(1048586)
                              << false;
    // 99 bytes with four per cent added are 102.96, of which 102 count.
    QTest::newRow("fraction truncated") << quint64(1) << quint64(0) << qint64(99) << quint64(1)
                                        << quint64(102 + 1048576) << true;
}

void TstDropboxManager::spaceBand()
{
    QFETCH(quint64, allocated);
    QFETCH(quint64, used);
    QFETCH(qint64, total);
    QFETCH(quint64, free);
    QFETCH(quint64, needed);
    QFETCH(bool, ask);
    const CDropBoxManager::SpaceBand band = CDropBoxManager::spaceBand(allocated, used, total);
    QCOMPARE(band.free, free);
    QCOMPARE(band.needed, needed);
    QCOMPARE(band.ask, ask);
}

// Only values above 0 and below 100 are passed on, whichever slot they come through. The two ends
// are left out, so a slot on its own never reports a start or an end.
void TstDropboxManager::progressSlots_data()
{
    QTest::addColumn<int>("slot"); // 0 upload, 1 header download, 2 whole download
    QTest::addColumn<qlonglong>("baseSize");
    QTest::addColumn<double>("value");
    QTest::addColumn<QList<double>>("emitted");
    // NaN makes every comparison false, so a check written as "drop if too small or too large"
    // would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("upload 50") << 0 << 0LL << 50.0 << QList<double>{50.0};
    QTest::newRow("upload 0 dropped") << 0 << 0LL << 0.0 << QList<double>{};
    QTest::newRow("upload 100 dropped") << 0 << 0LL << 100.0 << QList<double>{};
    QTest::newRow("upload NaN dropped") << 0 << 0LL << nan << QList<double>{};
    QTest::newRow("upload negative dropped") << 0 << 0LL << -3.0 << QList<double>{};
    // Without a known size the value is taken as the percentage itself: 42 passes, while 4200 is
    // out of range.
    QTest::newRow("head, no size: bytes as they are") << 1 << 0LL << 42.0 << QList<double>{42.0};
    QTest::newRow("head, no size: beyond 100 dropped") << 1 << -1LL << 4200.0 << QList<double>{};
    // 51 of 200 bytes are 25.5 per cent, reported as 25. All 200 would be 100, which is dropped.
    QTest::newRow("head of 200 bytes, 51 in") << 1 << 200LL << 51.0 << QList<double>{25.0};
    QTest::newRow("head of 200 bytes, all in") << 1 << 200LL << 200.0 << QList<double>{};
    // The whole download is scaled by 0.99, so 50 gives 49.5 and 100 gives 99. An input of 101.02
    // comes to just over 100 and is dropped.
    QTest::newRow("whole download 50") << 2 << 0LL << 50.0 << QList<double>{49.5};
    QTest::newRow("whole download 101.02 dropped") << 2 << 0LL << 101.02 << QList<double>{};
    QTest::newRow("whole download 100") << 2 << 0LL << 100.0 << QList<double>{99.0};
}

// The slots need no document or client, so a bare manager without init is enough.
void TstDropboxManager::progressSlots()
{
    QFETCH(int, slot);
    QFETCH(qlonglong, baseSize);
    QFETCH(double, value);
    QFETCH(QList<double>, emitted);
    CDropBoxManager manager;
    ManagerLog log(manager);
    manager.setBaseSize(baseSize);
    if (slot == 0)
        manager.calcProgressUpload(value);
    else if (slot == 1)
        manager.calcProgressDownloadBase(value);
    else
        manager.calcProgressDownloadPacket(value);
    QCOMPARE(log.progress, emitted);
}

// Every command must be harmless on a manager without a document: no request, no opened link and
// no error text.
void TstDropboxManager::beforeInit()
{
    CDropBoxManager manager;
    ManagerLog log(manager);
    QCOMPARE(manager.getLink(), QString());
    manager.openBrowserLink();
    // Without a client the listing counts as done, and it still clears the shown list once.
    QVERIFY(manager.getDataList());
    QCOMPARE(log.clears, 1);
    manager.uploadDB();
    manager.removePath(QStringLiteral("ZentariVelloma/a_b_c.zntsync"));
    manager.logOut();
    manager.requestAccessToken(kCode);
    // Binding to no document makes no client either.
    manager.init(nullptr);
    QVERIFY(!manager.client());
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_server.requestDetails().isEmpty());
    QVERIFY(log.errors.isEmpty());
}

void TstDropboxManager::listingRows_data()
{
    QTest::addColumn<QString>("cfuid");
    QTest::addColumn<bool>("show");
    QTest::addColumn<QStringList>("rows"); // path|name|otherData's end|current or other
    // The last underscore in the file name separates the identifier: A_B_x1 gives the name A_B and
    // the identifier x1, so names may hold underscores themselves.
    const QString ab = QStringLiteral("/ZentariVelloma/A_B_x1.zntsync|A_B|, ID:x1|");
    const QString own = QStringLiteral("/ZentariVelloma/coll_My_stamps_c0ffee.zntsync|coll_My_stamps|, ID:c0ffee|");
    // The service's escapes are undone in the path shown, not in the name.
    const QString escaped = QStringLiteral("/ZentariVelloma/caf\u00e9_Caf_u1.zntsync|caf\\u00e9_Caf|, ID:u1|");
    QTest::newRow("stream files only, the open one marked")
        << "c0ffee" << true << QStringList{ab + "other", own + "current", escaped + "other"};
    // An empty identifier must not mark a copy as the open one, not even the copy whose name fits
    // the document.
    QTest::newRow("no identifier: none marked")
        << "" << true << QStringList{ab + "other", own + "other", escaped + "other"};
    // The listing is still fetched and succeeds; it is just not reported row by row.
    QTest::newRow("rows not asked for") << "c0ffee" << false << QStringList{};
}

// Runs one listing and checks the rows, their descriptive text and the single authorised request
// behind them.
void TstDropboxManager::listingRows()
{
    QFETCH(QString, cfuid);
    QFETCH(bool, show);
    QFETCH(QStringList, rows);
    m_doc->doc.cfuid = cfuid;
    // Two of the five entries must not become rows: the text file, and the .bak name, which has
    // .zntsync inside but not at its end. The client's own list keeps all five.
    m_server.setAnswer("POST", "/2/files/list_folder",
                       answer(200, listing({entry("/ZentariVelloma/notes.txt", 5),
                                            entry("/ZentariVelloma/A_B_x1.zntsync", 2048),
                                            entry("/ZentariVelloma/coll_My_stamps_c0ffee.zntsync", 300),
                                            entry("/ZentariVelloma/caf\\u00e9_Caf_u1.zntsync", 1),
                                            entry("/ZentariVelloma/old.zntsync.bak", 1)})));
    auto manager = makeManager();
    ManagerLog log(*manager);
    bool success = false;
    QVERIFY(manager->getDataListCheckSuccess(show, &success));
    QVERIFY(success);
    QCOMPARE(log.clears, 1);
    QCOMPARE(manager->files().size(), 5);
    QStringList got;
    for (const QStringList &row : log.rows) {
        // Keeps only the end of the text, from the identifier on. Date and size are checked apart,
        // because the date depends on the time zone.
        const QString id = row.at(2).mid(row.at(2).lastIndexOf(QLatin1String(", ID:")));
        got << row.at(0) + "|" + row.at(1) + "|" + id + "|" + row.at(3);
    }
    QCOMPARE(got, rows);
    if (!rows.isEmpty()) {
        // The modification time in the document's date format, then the size.
        const QString modified =
            manager->files().at(1).clientModified().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
        // Noon has passed in the UTC time of 14:07, so zones ten or more hours ahead may already
        // show the 6th. The exact text is then compared with the client's own conversion of entry
        // 1, the copy behind the first row.
        QVERIFY(modified.startsWith(QLatin1String("05.03.2024 ")) || modified.startsWith(QLatin1String("06.03.2024 ")));
        QCOMPARE(log.rows.at(0).at(2), modified + ", " + sizeToText(2048) + ", ID:x1");
    }
    QVERIFY(log.errors.isEmpty());
    QCOMPARE(requestsTo("/2/files/list_folder").size(), 1);
    QCOMPARE(requestsTo("/2/files/list_folder").at(0).header("Authorization"), "Bearer " + kToken.toUtf8());
}

// An empty answer is asked for a second time before it is believed. Without a login in between,
// the empty result is neither an error nor a reason to prompt.
void TstDropboxManager::listingEmptyAsksOnceMoreWithoutLogin()
{
    m_server.setAnswer("POST", "/2/files/list_folder", answer(200, listing({})));
    auto manager = makeManager();
    ManagerLog log(*manager);
    QVERIFY(manager->getDataList());
    QCOMPARE(requestsTo("/2/files/list_folder").size(), 2);
    QVERIFY(log.errors.isEmpty());
    QVERIFY(log.links.isEmpty());
}

// Here an empty result follows a login prompt, and the outcome depends on whether a message was
// wanted and whether the user had cancelled.
void TstDropboxManager::listingStillEmptyAfterALogin_data()
{
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("loginCanceled");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("message asked for") << true << false << true << QStringList{"List Empty"};
    QTest::newRow("no message") << false << false << false << QStringList{};
    // The user turned the login down in the cloud dialog: nothing is said, once.
    QTest::newRow("login cancelled") << true << true << false << QStringList{};
}

void TstDropboxManager::listingStillEmptyAfterALogin()
{
    QFETCH(bool, show);
    QFETCH(bool, loginCanceled);
    QFETCH(bool, result);
    QFETCH(QStringList, errors);
    // The service refuses the token: the client asks for a new login, which nobody gives here.
    m_server.setAnswer("POST", "/2/files/list_folder",
                       answer(401, "{\"error_summary\": \"expired_access_token/\"}"));
    // The cancelled state belongs to the class and not to one dialog, so it could carry over from
    // an earlier row. It is called here before the row sets its own state.
    CDropBoxManagerDlg::wasLoginCanceled(true);
    if (loginCanceled) {
        // The dialog is gone at the end of this block, but the cancellation it recorded remains
        // for the listing below.
        CDropBoxManagerDlg dialog(nullptr, m_settings.get(), nullptr);
        dialog.setLoginWasCanceled();
    }
    auto manager = makeManager();
    ManagerLog log(*manager);
    QCOMPARE(manager->getDataList(show), result);
    QCOMPARE(log.errors, errors);
    // The listing has used up the cancellation, so it silences one listing and not the following
    // ones.
    QVERIFY(!CDropBoxManagerDlg::wasLoginCanceled(false));
    QVERIFY(!log.links.isEmpty());
    QCOMPARE(log.links.first(),
             QStringLiteral("https://%1/oauth2/authorize?client_id=%2&response_type=code").arg(host(), kAppKey));
}

void TstDropboxManager::loginInsideAListingReportsEachCopyOnce()
{
    // The token is refused until the pasted code has made a new one; the login is given
    // while the first list request waits, as the cloud dialog's code field does.
    m_server.setAnswer("POST", "/oauth2/token",
                       answer(200, "{\"access_token\": \"" + kNewToken.toUtf8()
                                       + "\", \"token_type\": \"bearer\", \"uid\": \"12\", \"account_id\": \"dbid:q\"}"));
    // The answer depends on the token in the request and not on a count of requests, so repeated
    // listings cannot upset the test. Returning false leaves the other addresses to their queued
    // answers.
    m_server.answerFor = [](const LocalHttpServer::Request &r, LocalHttpServer::Answer *a) {
        if (bare(r.path) != QLatin1String("/2/files/list_folder"))
            return false;
        *a = r.header("Authorization") == "Bearer " + kNewToken.toUtf8()
            ? answer(200, listing({entry("/ZentariVelloma/A_B_x1.zntsync", 1), entry("/ZentariVelloma/C_D_y2.zntsync", 1)}))
            : answer(401, "{\"error_summary\": \"expired_access_token/\"}");
        return true;
    };
    auto manager = makeManager();
    ManagerLog log(*manager);
    int logins = 0;
    // The login happens inside the outer getDataList call, while that is still waiting. Only the
    // first prompt is answered, and the count below shows that there was no second one.
    QObject::connect(manager.get(), &CDropBoxManager::signalTokenExpired, manager.get(), [&] {
        if (++logins == 1)
            manager->requestAccessToken(kCode, true);
    });
    bool success = false;
    QVERIFY(manager->getDataListCheckSuccess(true, &success));
    m_server.answerFor = nullptr;
    QVERIFY(success);
    QCOMPARE(logins, 1);
    QCOMPARE(m_settings->cloudToken, kNewToken);
    QStringList paths;
    for (const QStringList &row : qAsConst(log.rows))
        paths << row.first();
    // The login runs a listing of its own inside the outer one, so each copy could be reported
    // twice. The log keeps its rows when the list is cleared, which is why a repeat would show
    // here.
    QCOMPARE(paths, (QStringList{"/ZentariVelloma/A_B_x1.zntsync", "/ZentariVelloma/C_D_y2.zntsync"}));
    QCOMPARE(manager->files().size(), 2);
    QVERIFY(log.errors.isEmpty());
}

// A finished listing has to stop its timer. The test waits twice the guard time, in which a timer
// left running would have reported a connection error.
void TstDropboxManager::listingStopsItsGuard()
{
    m_server.setAnswer("POST", "/2/files/list_folder", answer(200, listing({entry("/ZentariVelloma/A_B_x1.zntsync", 1)})));
    auto manager = makeManager();
    manager->setGuardTimes(int(ztScaledMs(400)), int(ztScaledMs(400)));
    ManagerLog log(*manager);
    QVERIFY(manager->getDataList());
    QTest::qWait(int(ztScaledMs(800)));
    QVERIFY(log.errors.isEmpty());
}

// The server never answers, so only the guard can end the call. It has to cancel the client,
// report one error and send progress 100, although nothing was listed.
void TstDropboxManager::guardGivesUp()
{
    m_server.setAnswer("POST", "/2/files/list_folder", hanging());
    auto manager = makeManager();
    manager->setGuardTimes(300, 300);
    ManagerLog log(*manager);
    QElapsedTimer clock;
    clock.start();
    // No listing came: the caller shows none.
    QVERIFY(!manager->getDataList());
    QVERIFY2(clock.elapsed() < ztScaledMs(20000), "the guard did not end the listing");
    QCOMPARE(log.errors, QStringList{"Connection ERROR"});
    QVERIFY(log.progress.contains(100.0));
    QVERIFY(manager->client()->isCancelled());
}

void TstDropboxManager::transportFailureEndsAtOnce_data()
{
    QTest::addColumn<int>("operation"); // 0 listing, 1 code exchange, 2 upload
    QTest::newRow("listing") << 0;
    QTest::newRow("code exchange") << 1;
    QTest::newRow("upload") << 2;
}

// A closed connection must end each command at once, with one error. The stored token stays, since
// a failed connection says nothing about the login.
void TstDropboxManager::transportFailureEndsAtOnce()
{
    QFETCH(int, operation);
    writeCollection();
    m_server.setAnswer("/2/files/list_folder", dropped());
    m_server.setAnswer("/oauth2/token", dropped());
    // The upload asks for this metadata before it opens a session, so cutting it off here means
    // that no start request may follow.
    m_server.setAnswer("/2/files/get_metadata", dropped());
    auto manager = makeManager();
    // Guards far longer than the bound below: only an immediate end keeps within it.
    manager->setGuardTimes(int(ztScaledMs(30000)), int(ztScaledMs(30000)));
    ManagerLog log(*manager);
    QElapsedTimer clock;
    clock.start();
    if (operation == 0)
        manager->getDataList();
    else if (operation == 1)
        manager->requestAccessToken(kCode);
    else
        manager->uploadDB();
    QVERIFY2(clock.elapsed() < ztScaledMs(10000), "the failure waited for the guard");
    QCOMPARE(log.errors, QStringList{"Connection ERROR"});
    QVERIFY(log.complete.isEmpty());
    QVERIFY(requestsTo("/2/files/upload_session/start").isEmpty());
    QCOMPARE(m_settings->cloudToken, kToken);
}

// Follows one pasted code from the exchange into the settings and on to the next listing.
void TstDropboxManager::codeBecomesTheToken()
{
    m_server.setAnswer("POST", "/oauth2/token",
                       answer(200, "{\"access_token\": \"" + kNewToken.toUtf8()
                                       + "\", \"token_type\": \"bearer\", \"uid\": \"12\", \"account_id\": \"dbid:q\"}"));
    m_server.setAnswer("POST", "/2/files/list_folder", answer(200, listing({entry("/ZentariVelloma/A_B_x1.zntsync", 1)})));
    // Starts logged out, so the token found in the settings afterwards can only come from the
    // exchange.
    m_settings->cloudToken.clear();
    m_settings->cloudTokenSecret.clear();
    auto manager = makeManager();
    ManagerLog log(*manager);
    manager->setAuthCode(kCode);
    manager->requestAccessToken(kCode, true);
    QCOMPARE(m_settings->cloudToken, kNewToken);
    // The answer names no secret, so the settings are compared with what the client made of it.
    QCOMPARE(m_settings->cloudTokenSecret, manager->client()->accessTokenSecret());
    QCOMPARE(requestsTo("/oauth2/token").size(), 1);
    QVERIFY(requestsTo("/oauth2/token").at(0).body.contains(QUrl::toPercentEncoding(kCode)));
    // The listing that follows speaks with the new token.
    QCOMPARE(requestsTo("/2/files/list_folder").size(), 1);
    QCOMPARE(requestsTo("/2/files/list_folder").at(0).header("Authorization"), "Bearer " + kNewToken.toUtf8());
    QCOMPARE(log.rows.size(), 1);

    // A code the service refuses changes nothing.
    m_server.clearRequests();
    m_server.setAnswer("POST", "/oauth2/token", answer(400, "{\"error\": \"invalid_grant\"}"));
    // The first token is still in place for this second try: a refusal must neither overwrite it
    // nor start a listing.
    manager->requestAccessToken(QStringLiteral("wrong"), true);
    QCOMPARE(m_settings->cloudToken, kNewToken);
    QVERIFY(requestsTo("/2/files/list_folder").isEmpty());
}

// Any 400 gets the message about the code, whether the body is JSON or plain text. Another status
// is named by its number, since a new code would not help there.
void TstDropboxManager::refusedCodeSaysWhy_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    const QString refused = QStringLiteral("The code was not accepted: it is wrong, or it has expired.\n"
                                           "Open the link again to get a new code.");
    QTest::newRow("invalid_grant") << 400
                                   << QByteArray("{\"error\": \"invalid_grant\", \"error_description\": "
                                                 "\"code doesn't exist or has expired\"}")
                                   << refused;
    QTest::newRow("400 in plain text") << 400 << QByteArray("Bad request") << refused;
    QTest::newRow("service error") << 500 << QByteArray("oops")
                                   << "The cloud service refused the request (HTTP status 500).";
}

// A registration the service does not know: no new code can help, so the stored key and secret
// go (the next cloud command asks for them) and the user is told, once, without a new prompt.
void TstDropboxManager::refusedRegistrationIsForgotten_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("400 invalid_client") << 400 << QByteArray("invalid_client");
    // The same error name with a different status: what the body says decides, not the number.
    QTest::newRow("401 invalid_client") << 401 << QByteArray("invalid_client");
    QTest::newRow("400 unauthorized_client") << 400 << QByteArray("unauthorized_client");
}

// Of all refusals tested here, only this one makes the manager change the stored registration.
void TstDropboxManager::refusedRegistrationIsForgotten()
{
    QFETCH(int, status);
    QFETCH(QByteArray, error);
    m_server.setAnswer("POST", "/oauth2/token",
                       answer(status, "{\"error\": \"" + error + "\", \"error_description\": \"Invalid client_id or client_secret\"}",
                              "application/json"));
    auto manager = makeManager();
    ManagerLog log(*manager);
    manager->loginWithCode(kCode);
    QCOMPARE(log.errors, QStringList{QStringLiteral("Dropbox did not accept this program's registration: its app key "
                                                    "or app secret is wrong.\nThe next cloud command asks for them again.")});
    QVERIFY(log.links.isEmpty());
    // Key and secret are both emptied, and missingRegistration then reports something missing,
    // which is how the next command learns that it has to ask.
    QCOMPARE(m_settings->address(QLatin1String(CAppSettings::kCloudAppKey)), QString());
    QCOMPARE(m_settings->cloudAppSecret, QString());
    QVERIFY(!CDropBoxManager::missingRegistration(m_settings.get()).isEmpty());
    QCOMPARE(requestsTo("/oauth2/token").size(), 1);
}

// Uses the login without a listing request of its own, so the message comes from the exchange
// alone.
void TstDropboxManager::refusedCodeSaysWhy()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    m_server.setAnswer("POST", "/oauth2/token", answer(status, body, body.startsWith('{') ? "application/json" : "text/plain"));
    auto manager = makeManager();
    ManagerLog log(*manager);
    manager->loginWithCode(kCode);
    QCOMPARE(log.errors, QStringList{message});
    // Said here, not answered by yet another login prompt; the login held stays.
    QVERIFY(log.links.isEmpty());
    QCOMPARE(m_settings->cloudToken, kToken);
    QVERIFY(requestsTo("/2/files/list_folder").isEmpty());
    QCOMPARE(requestsTo("/oauth2/token").size(), 1);
}

// One row runs into the size limit, the other into the time limit, and each has its own message.
void TstDropboxManager::cutAnswerEndsTheListing_data()
{
    QTest::addColumn<bool>("endless");
    QTest::addColumn<QString>("message");
    QTest::newRow("a listing without end")
        << true << "The cloud service's answer was larger than the program takes, and was cut off.";
    QTest::newRow("a listing that never ends in time")
        << false << "The cloud service's answer did not come in time, and was cut off.";
}

void TstDropboxManager::cutAnswerEndsTheListing()
{
    QFETCH(bool, endless);
    QFETCH(QString, message);
    // A 64 KiB body at an interval of 1 ms is meant to pass the 1 MiB limit quickly. The other row
    // sends a few bytes at 200 ms, so little that the time limit comes first.
    LocalHttpServer::Answer listingAnswer = answer(200, "{\"entries\": [" + QByteArray(64 * 1024, ' '));
    listingAnswer.endlessIntervalMs = endless ? 1 : 200;
    if (!endless)
        listingAnswer.body = "{\"entries\": [ ";
    m_server.setAnswer("POST", "/2/files/list_folder", listingAnswer);
    auto manager = makeManager();
    // Guards far longer than the bound below: only the answer's own limits end it in time.
    manager->setGuardTimes(int(ztScaledMs(60000)), int(ztScaledMs(60000)));
    // Can only be set now, because the client does not exist before the manager's init.
    manager->client()->setAnswerLimits(1024 * 1024, int(ztScaledMs(1500)));
    ManagerLog log(*manager);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!manager->getDataList());
    QVERIFY2(clock.elapsed() < ztScaledMs(20000), "the listing was not cut off");
    QCOMPARE(log.errors, QStringList{message});
    QVERIFY(log.rows.isEmpty());
    // A cut answer is not asked for again, unlike an empty one.
    QCOMPARE(requestsTo("/2/files/list_folder").size(), 1);
    // The server learns of the closed connection through its own events, possibly after
    // getDataList has returned, so this is waited for.
    QVERIFY2(QTest::qWaitFor([this] { return !m_server.cutShort().isEmpty(); }, int(ztScaledMs(5000))),
             "the stand-in did not see the listing cut short");
}

// The listing is answered with status 200 and a plain text, so the expiry has to be recognised by
// its wording. Both stored credentials must be gone by the end.
void TstDropboxManager::expiredTokenAsksForALogin()
{
    // The old service's word for an expired token starts the request-token call once, which
    // ends in a new login.
    m_server.setAnswer("POST", "/2/files/list_folder", answer(200, "Access token not found.", "text/plain"));
    auto manager = makeManager();
    ManagerLog log(*manager);
    manager->getDataList();
    // The request-token call may still be under way when getDataList returns, so the link is
    // waited for.
    ZT_WAIT_FOR(!log.links.isEmpty(), "the login link", int(ztScaledMs(10000)));
    QCOMPARE(log.links.first(),
             QStringLiteral("https://%1/oauth2/authorize?client_id=%2&response_type=code").arg(host(), kAppKey));
    QVERIFY(m_settings->cloudToken.isEmpty());
    QVERIFY(m_settings->cloudTokenSecret.isEmpty());
    int tokenRequests = 0;
    // Compares the end of the path only, which leaves out the version in front of it.
    for (const LocalHttpServer::Request &r : m_server.requestDetails())
        tokenRequests += bare(r.path).endsWith(QLatin1String("/oauth/request_token")) ? 1 : 0;
    QCOMPARE(tokenRequests, 1);
    // The permission is off at the end, matching the single call counted above.
    QVERIFY(!manager->tokenRequestAllowed);
}

// Logging out lists again by itself, which is what makes the requests checked below.
void TstDropboxManager::logOutForgetsTheToken()
{
    m_server.setAnswer("POST", "/2/files/list_folder", answer(200, listing({})));
    auto manager = makeManager();
    manager->logOut();
    QVERIFY(m_settings->cloudToken.isEmpty());
    QVERIFY(m_settings->cloudTokenSecret.isEmpty());
    // The listing that follows no longer speaks with the old token.
    const auto lists = requestsTo("/2/files/list_folder");
    // Without a request the loop below would pass without checking anything.
    QVERIFY(!lists.isEmpty());
    for (const LocalHttpServer::Request &r : lists)
        QVERIFY(!r.header("Authorization").contains(kToken.toUtf8()));
}

// Checks that the opened address is the one getLink returns, and that it points to the configured
// host instead of the public site.
void TstDropboxManager::browserLinkGoesThroughTheOpener()
{
    auto manager = makeManager();
    manager->openBrowserLink();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().toString(), manager->getLink());
    QCOMPARE(m_opened.first().host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(m_opened.first().path(), QStringLiteral("/oauth2/authorize"));
}

// A second init must leave one client and one file object, both using the new address. The listing
// at the end works only if the old client, bound to a dead port, is out of use.
void TstDropboxManager::secondInitReplacesTheFirst()
{
    m_server.setAnswer("POST", "/2/files/list_folder", answer(200, listing({entry("/ZentariVelloma/A_B_x1.zntsync", 1)})));
    // The first client speaks to a port where nothing listens.
    m_settings->setAddress(QLatin1String(CAppSettings::kCloudApiAddress), QStringLiteral("127.0.0.1:1"));
    auto manager = makeManager();
    // A QPointer turns null when its object is destroyed, so the checks below cannot touch freed
    // memory.
    QPointer<QDropbox> first = manager->client();
    QPointer<QDropboxFile> firstFile = manager->file();
    m_settings->setAddress(QLatin1String(CAppSettings::kCloudApiAddress), host());
    manager->init(m_doc.get());
    // Objects given to deleteLater are destroyed only when their event is delivered. No event loop
    // runs at this point, so those events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    QVERIFY(firstFile.isNull());
    // Children are counted through the manager, so an old object that merely lost its pointer
    // would still be found.
    QCOMPARE(manager->findChildren<QDropbox *>().size(), 1);
    QCOMPARE(manager->findChildren<QDropboxFile *>().size(), 1);
    ManagerLog log(*manager);
    QVERIFY(manager->getDataList());
    QCOMPARE(log.rows.size(), 1);
    QVERIFY(log.errors.isEmpty());
}

// The path is passed on as the listing gave it, with its leading slash, and the list is fetched
// again after the deletion.
void TstDropboxManager::removePathDeletesAndLists()
{
    m_server.setAnswer("POST", "/2/files/delete", answer(200, "{\"metadata\": {}}"));
    m_server.setAnswer("POST", "/2/files/list_folder", answer(200, listing({})));
    auto manager = makeManager();
    manager->removePath(QStringLiteral("/ZentariVelloma/A_B_x1.zntsync"));
    const auto deletes = requestsTo("/2/files/delete");
    QCOMPARE(deletes.size(), 1);
    QCOMPARE(QJsonDocument::fromJson(deletes.at(0).body).object().value("path").toString(),
             QStringLiteral("/ZentariVelloma/A_B_x1.zntsync"));
    QVERIFY(!requestsTo("/2/files/list_folder").isEmpty());
}

// The same stream must give the same result in one piece or in many; reading the head alone and a
// damaged start are varied separately.
void TstDropboxManager::downloadFeedsTheReader_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<bool>("headerOnly");
    QTest::addColumn<bool>("corrupt");
    QTest::newRow("whole") << false << false << false;
    QTest::newRow("in pieces") << true << false << false;
    QTest::newRow("head only, in pieces") << true << true << false;
    QTest::newRow("head only, whole") << false << true << false;
    QTest::newRow("wrong magic, in pieces") << true << false << true;
}

// The real writer makes the stream in memory, the server hands it out in pieces, and the manager's
// reader unpacks it into a second folder.
void TstDropboxManager::downloadFeedsTheReader()
{
    QFETCH(bool, streaming);
    QFETCH(bool, headerOnly);
    QFETCH(bool, corrupt);
    writeCollection();
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    SyncStreamWriter writer(m_docDir->path() + "/coll.znt", QStringLiteral("coll.znt"), m_docDir->path() + "/coll");
    QVERIFY(writer.prepare());
    QCOMPARE(writer.write(device, SyncStreamWriter::Sink()), SyncStreamWriter::Written);
    QByteArray stream = device.data();
    // QDataStream writes the 32-bit magic first, so byte 3 is its last byte and changing it spoils
    // the number.
    if (corrupt)
        stream[3] = 'x';
    const QByteArray database = readAll(m_docDir->path() + "/coll.znt");

    LocalHttpServer::Answer download = answer(200, QByteArray(), "application/octet-stream");
    // Pieces of 1000 bytes cut through the stream without regard to its fields: the 3000-byte
    // image alone is spread over several of them.
    for (int at = 0; at < stream.size(); at += 1000)
        download.chunks << stream.mid(at, 1000);
    download.chunkPauseMs = 5;
    m_server.setAnswer("GET", "/2/files/download", download);
    // The size of 1 does not match the stream, and the checks below still expect all of it.
    m_server.setAnswer("POST", "/2/files/get_metadata", answer(200, "{\".tag\": \"file\", \"size\": 1}"));

    auto manager = makeManager();
    ManagerLog log(*manager);
    QTemporaryDir target;
    manager->resetReader();
    // The name N replaces the original: the database becomes N.znt and its images go into the
    // folder N.
    manager->reader().setTarget(QFileInfo(target.path()), QStringLiteral("N"));
    manager->reader().setHeaderOnly(headerOnly);
    QDropboxFile *file = manager->file();
    file->setUploadSession(true);
    file->setFilename(QStringLiteral("/ZentariVelloma/coll_My_stamps_c0ffee.zntsync"));
    file->setStreaming(streaming);
    // The timer's context object. It is destroyed before the manager when the test ends, which
    // drops the pending call and keeps it from using a file object that no longer exists.
    QObject bound;
    QTimer::singleShot(int(ztScaledMs(20000)), &bound, [file] { file->abort(); });
    // Returns when the download has ended, since the reader's result is checked directly
    // afterwards without a wait.
    const bool opened = file->open(QIODevice::ReadOnly);
    file->setStreaming(false);

    if (corrupt) {
        QCOMPARE(log.errors, QStringList{"Data is corrupted!"});
        // The reader cannot recover from a wrong start, so the rest of the download is given up.
        QVERIFY(file->isAborted());
        QVERIFY(!manager->reader().isComplete());
        return;
    }
    QVERIFY(log.errors.isEmpty());
    QVERIFY(opened);
    // A head-only read stops the download on purpose: the device does not report an abort.
    QVERIFY(!file->isAborted());
    // The size comes out of the stream's head and is what turns bytes into a percentage for the
    // head download.
    QCOMPARE(manager->announcedBaseSize(), qint64(database.size()));
    // The database is then held in memory and nothing is written to the target folder.
    if (headerOnly) {
        QCOMPARE(manager->reader().database(), database);
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    } else {
        QVERIFY(manager->reader().isComplete());
        QCOMPARE(readAll(target.path() + "/N.znt"), database);
        QCOMPARE(readAll(target.path() + "/N/x/y/a.jpg"), QByteArray(70, 'y'));
        QVERIFY(QFileInfo(target.path() + "/N/empty.png").isFile());
    }
}

// Takes the uploaded bytes apart field by field, then lets the real reader confirm them. The first
// part fixes the format itself, which a matching writer and reader could otherwise change together
// unnoticed.
void TstDropboxManager::uploadSendsTheStream()
{
    writeCollection();
    answerUploads();
    auto manager = makeManager();
    ManagerLog log(*manager);
    manager->uploadDB();
    // Compared first, so that a failed upload shows its message in the test output.
    QCOMPARE(log.errors, QStringList());
    QCOMPARE(log.complete, QStringList{"Synchronization successful"});

    // One start with the head, one append with the entries, then the commit.
    QCOMPARE(requestsTo("/2/files/upload_session/start").size(), 1);
    QCOMPARE(requestsTo("/2/files/upload_session/append_v2").size(), 1);
    const auto finish = requestsTo("/2/files/upload_session/finish");
    QCOMPARE(finish.size(), 1);
    QCOMPARE(argOf(finish.at(0).path).value("commit").toObject().value("path").toString(), kCommitPath);

    const QByteArray database = readAll(m_docDir->path() + "/coll.znt");
    QVERIFY(!database.isEmpty());
    const QByteArray start = requestsTo("/2/files/upload_session/start").at(0).body;
    QDataStream head(start);
    // How QDataStream writes its types depends on this version, so it has to be the one the stream
    // was written with.
    head.setVersion(QDataStream::Qt_4_6);
    quint32 magic = 0, count = 0;
    QString name;
    QByteArray bytes;
    head >> magic >> name >> bytes >> count;
    QCOMPARE(magic, SyncStream::kMagic);
    QCOMPARE(name, QStringLiteral("coll.znt"));
    QCOMPARE(bytes, database);
    QCOMPARE(count, quint32(3));
    // The start request ends exactly behind the number of entries; no image may be in it.
    QVERIFY(head.atEnd());

    const QByteArray entries = requestsTo("/2/files/upload_session/append_v2").at(0).body;
    QDataStream in(entries);
    in.setVersion(QDataStream::Qt_4_6);
    // A map, because the order in which the images are sent is not part of what is tested.
    QMap<QString, QByteArray> got;
    QMap<QString, quint32> lengths;
    while (!in.atEnd()) {
        QString path;
        in >> path;
        quint32 length = 0;
        // A byte array starts with its 32-bit length. The length is read by itself and the
        // position set back, so that the array can then be read whole.
        const qint64 at = in.device()->pos();
        in >> length;
        in.device()->seek(at);
        QByteArray content;
        in >> content;
        QCOMPARE(in.status(), QDataStream::Ok);
        got.insert(path, content);
        lengths.insert(path, length);
    }
    QMap<QString, QByteArray> expected;
    expected.insert("img00000001.jpg", QByteArray(3000, 'a'));
    // A file in subfolders is named with the file first and its folders after it, parted by
    // backslashes: x/y/a.jpg becomes a.jpg\x\y.
    expected.insert("a.jpg\\x\\y", QByteArray(70, 'y'));
    expected.insert("empty.png", QByteArray());
    QCOMPARE(got, expected);
    // A null array is written with a length of 0xFFFFFFFF and an empty one with 0. Both compare
    // equal as QByteArray, so only the length shows which was sent.
    QCOMPARE(lengths.value("empty.png"), quint32(0));

    // The stream reads back whole.
    SyncStreamReader reader;
    QTemporaryDir back;
    reader.setTarget(QFileInfo(back.path()), QStringLiteral("N"));
    // The reader's state is still Reading after the last byte; isComplete tells whether everything
    // has arrived.
    QCOMPARE(reader.feed(uploadedStream()), SyncStreamReader::Reading);
    QVERIFY(reader.isComplete());
    QCOMPARE(readAll(back.path() + "/N.znt"), database);
    QCOMPARE(readAll(back.path() + "/N/x/y/a.jpg"), QByteArray(70, 'y'));

    // Start and end are reported by the upload itself, since the progress slot drops both 0 and
    // 100.
    QCOMPARE(log.progress.first(), 0.0);
    QCOMPARE(log.progress.last(), 100.0);
    QVERIFY(log.progress.contains(10.0));
    QCOMPARE(log.advanced.size(), 1);
    QVERIFY(log.advanced.first().startsWith("Free: "));
    QVERIFY(!manager->tokenRequestAllowed);
}

// An append is closed only after a whole entry, once its size has passed the threshold. One of
// these images is not enough and two are, so three images make two appends.
void TstDropboxManager::uploadInChunksOfWholeEntries()
{
    const QString folder = m_docDir->path();
    // The content is no real database: an upload sends its bytes as they are.
    QVERIFY(writeAll(folder + "/coll.znt", "database"));
    for (int i = 0; i < 3; ++i)
        QVERIFY(writeAll(folder + QStringLiteral("/coll/img%1.jpg").arg(i), QByteArray(6000000, char('a' + i))));
    answerUploads();
    auto manager = makeManager();
    ManagerLog log(*manager);
    manager->uploadDB();
    QCOMPARE(log.complete, QStringList{"Synchronization successful"});
    const auto appends = requestsTo("/2/files/upload_session/append_v2");
    QCOMPARE(appends.size(), 2);
    QVERIFY(appends.at(0).body.size() > SyncStream::kChunkThreshold);
    // Each entry is a 4-byte length, the 8 characters of "img0.jpg" as 16 bytes, another length
    // and the content: 6000024 bytes. The first append holds two of them, 12000048 bytes.
    QCOMPARE(appends.at(0).body.size(), 2 * (4 + 16 + 4 + 6000000));
    QCOMPARE(appends.at(1).body.size(), 4 + 16 + 4 + 6000000);
    // Each append's cursor carries the bytes sent before it.
    QCOMPARE(argOf(appends.at(1).path).value("cursor").toObject().value("offset").toVariant().toLongLong(),
             qint64(requestsTo("/2/files/upload_session/start").at(0).body.size() + appends.at(0).body.size()));
    // Reading everything back shows that no entry was lost or cut where the two appends meet.
    SyncStreamReader reader;
    QTemporaryDir back;
    reader.setTarget(QFileInfo(back.path()), QStringLiteral("N"));
    QCOMPARE(reader.feed(uploadedStream()), SyncStreamReader::Reading);
    QVERIFY(reader.isComplete());
    QCOMPARE(readAll(back.path() + "/N/img2.jpg"), QByteArray(6000000, 'c'));
}

void TstDropboxManager::uploadSpaceQuestion_data()
{
    QTest::addColumn<quint64>("allocated");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("sent");
    // The collection is a few kilobytes: it needs 1 MiB and a little more.
    QTest::newRow("little left, No") << quint64(1000 + 1048576) << -1 << true << false;
    QTest::newRow("little left, Yes") << quint64(1000 + 1048576) << 0 << true << true;
    // In the rows without a question the answer is still No, so a box that appeared after all
    // would stop the upload and fail the row.
    QTest::newRow("plenty left") << quint64(1000 + 50000000) << -1 << false << true;
    QTest::newRow("no quota") << quint64(0) << -1 << false << true;
}

void TstDropboxManager::uploadSpaceQuestion()
{
    QFETCH(quint64, allocated);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, sent);
    writeCollection();
    // With 1000 bytes used, the first two rows leave exactly 1048576 free. The margin alone takes
    // that much, so a collection of any size leads to the question.
    answerUploads(allocated, 1000);
    BoxAnswers boxes;
    boxes.answer = answer;
    auto manager = makeManager();
    ManagerLog log(*manager);
    manager->uploadDB();
    QCOMPARE(!boxes.asked.isEmpty(), asked);
    if (asked) {
        QCOMPARE(boxes.asked.size(), 1);
        QVERIFY(boxes.asked.first().startsWith("question|Dropbox is full|Dropbox is full\nFree: "));
        QVERIFY(boxes.asked.first().endsWith("\nDo you want to continue?"));
    }
    QCOMPARE(!requestsTo("/2/files/upload_session/start").isEmpty(), sent);
    QCOMPARE(!requestsTo("/2/files/upload_session/finish").isEmpty(), sent);
    // Turning the question down is no error: the upload ends without an error text and without the
    // message of success.
    QVERIFY(log.errors.isEmpty());
    QCOMPARE(log.complete.size(), sent ? 1 : 0);
}

void TstDropboxManager::uploadStopsAtAFailedChunk_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("status");
    // Tells whether a commit request may be seen at all. After a failed start or append the
    // session must be left uncommitted.
    QTest::addColumn<bool>("committed");
    QTest::newRow("append answered 500") << "/2/files/upload_session/append_v2" << 500 << false;
    QTest::newRow("append answered 409") << "/2/files/upload_session/append_v2" << 409 << false;
    QTest::newRow("start answered 503") << "/2/files/upload_session/start" << 503 << false;
    QTest::newRow("commit answered 500") << "/2/files/upload_session/finish" << 500 << true;
}

// Whatever step fails, the user gets one general message and no report of success.
void TstDropboxManager::uploadStopsAtAFailedChunk()
{
    QFETCH(QString, failing);
    QFETCH(int, status);
    QFETCH(bool, committed);
    writeCollection();
    answerUploads();
    // The hook would replace the failing answer with a confirmation as soon as the commit arrived,
    // so it is taken out for this row.
    if (failing.endsWith(QLatin1String("finish")))
        m_server.onRequest = nullptr;
    m_server.setAnswer("POST", failing, answer(status, "{\"error_summary\": \"other/\"}"));
    auto manager = makeManager();
    ManagerLog log(*manager);
    manager->uploadDB();
    QCOMPARE(log.errors, QStringList{"Synchronization failed"});
    QVERIFY(log.complete.isEmpty());
    QCOMPARE(!requestsTo("/2/files/upload_session/finish").isEmpty(), committed);
}

// A size of -1 means that the file is removed. Every other row creates a file that a cloud copy
// cannot hold.
void TstDropboxManager::uploadRefusesBeforeSending_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message");
    QTest::newRow("sparse image of 200,000,000 bytes") << "coll/x/big.jpg" << qint64(200000000)
                                                       << "This file is too large for a cloud copy:\n";
    QTest::newRow("database too large") << "coll.znt" << qint64(199999997)
                                        << "This file is too large for a cloud copy:\n";
    // The stream uses the backslash to part a file from its folders, so "a\b.jpg" would be read
    // back as a file "a" in a folder "b.jpg".
    QTest::newRow("backslash in a name") << "coll/a\\b.jpg" << qint64(4)
                                         << "A cloud copy cannot carry a name holding \"\\\":\n";
    QTest::newRow("backslash in a folder") << "coll/x\\y/b.jpg" << qint64(4)
                                           << "A cloud copy cannot carry a name holding \"\\\":\n";
    QTest::newRow("database missing") << "coll.znt" << qint64(-1) << "Open DB ERROR";
}

// All files have to be checked before the first request, so that a refusal leaves nothing half
// sent.
void TstDropboxManager::uploadRefusesBeforeSending()
{
    QFETCH(QString, file);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    writeCollection();
    const QString path = m_docDir->path() + "/" + file;
    if (size < 0) {
        QVERIFY(QFile::remove(path));
    } else {
        // The file is created empty first, because QFile::resize fails on one that does not exist.
        QVERIFY(writeAll(path, QByteArray()));
        // Sparse: the size is real, the disk holds nothing.
        QVERIFY(QFile::resize(path, size));
    }
    answerUploads();
    auto manager = makeManager();
    ManagerLog log(*manager);
    manager->uploadDB();
    // The message ends with the full path of the file at fault, except for the missing database,
    // where the text stands alone.
    QCOMPARE(log.errors, QStringList{size < 0 ? message : message + path});
    QVERIFY(log.complete.isEmpty());
    // Nothing went to the service.
    QCOMPARE(m_server.requestDetails().size(), 0);
}

// The guard covers the upload's first request as well: without an answer to the folder check the
// upload gives up and opens no session.
void TstDropboxManager::uploadGuardGivesUp()
{
    writeCollection();
    answerUploads();
    m_server.setAnswer("POST", "/2/files/get_metadata", hanging());
    auto manager = makeManager();
    manager->setGuardTimes(300, 300);
    ManagerLog log(*manager);
    QElapsedTimer clock;
    clock.start();
    manager->uploadDB();
    QVERIFY2(clock.elapsed() < ztScaledMs(20000), "the guard did not end the upload");
    QCOMPARE(log.errors, QStringList{"Connection ERROR"});
    QVERIFY(requestsTo("/2/files/upload_session/start").isEmpty());
}

// An expired login during an upload leads to the login link and to nothing else. The upload is not
// reported as failed or done, and no session is opened.
void TstDropboxManager::uploadWithAnExpiredLogin()
{
    writeCollection();
    answerUploads();
    m_server.setAnswer("POST", "/2/files/get_metadata", answer(401, "{\"error_summary\": \"expired_access_token/\"}"));
    auto manager = makeManager();
    ManagerLog log(*manager);
    manager->uploadDB();
    QVERIFY(!log.links.isEmpty());
    QVERIFY(log.links.first().contains(QLatin1String("/oauth2/authorize")));
    QVERIFY(log.errors.isEmpty());
    QVERIFY(log.complete.isEmpty());
    QVERIFY(requestsTo("/2/files/upload_session/start").isEmpty());
}

// One of the tests builds the cloud dialog, so a widget application is needed here, which the
// login tests do without.
ZT_TEST_WIDGETS_MAIN(TstDropboxManager)
#include "tst_dropboxmanager.moc"
