#include <QtTest>

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CDocHeadInfo.h"
#include "CDropBoxManager.h"
#include "CStorage.h"
#include "CloudTls.h"
#include "CollectionFile.h"
#include "DropboxTestSupport.h"
#include "LocalHttpServer.h"
#include "ModalSeam.h"
#include "QDropboxFile.h"
#include "CheckedFileWriter.h"
#include "SyncStream.h"
#include "TestFiles.h"
#include "ZtTestEnvironment.h"

#include <QDirIterator>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// Taking a cloud copy back over a known collection or as a new one, against the local HTTPS
// stand-in of the service serving streams the test writes: which collection is replaced, where
// the copy lands, and that no failure on the way changes a byte of the local collection.

using namespace DropboxTest;

namespace {

const QString kCloudFile = QStringLiteral("/ZentariVelloma/Stamps_Cloud_stamps_c1d2.zntsync");
const QString kCloudId = QStringLiteral("c1d2");
const QString kDownload = QStringLiteral("/2/files/download");

// Everything below a folder: relative path -> bytes of a file, or "<dir>" for a folder.
using Tree = QMap<QString, QByteArray>;

Tree treeOf(const QString &folder)
{
    Tree tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        tree.insert(relative, QFileInfo(path).isDir() ? QByteArray("<dir>") : readAll(path));
    }
    return tree;
}

QByteArray noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

LocalHttpServer::Answer whole(const QByteArray &stream)
{
    // Half at once, the rest after a pause: a reader that stops after the head leaves the rest
    // unsent, which the server lists as cut short.
    LocalHttpServer::Answer a = answer(200, stream, "application/octet-stream");
    a.pauseMs = 500;
    return a;
}

// What the manager said, in order.
struct SyncLog
{
    QStringList errors;
    QStringList complete;
    QList<QStringList> requests;
    QStringList opened;
    QStringList added;

    explicit SyncLog(CDropBoxManager &m)
    {
        QObject::connect(&m, &CDropBoxManager::error, [this](const QString &t) { errors << t; });
        QObject::connect(&m, &CDropBoxManager::complite, [this](const QString &t) { complete << t; });
        QObject::connect(&m, &CDropBoxManager::requestPath,
                         [this](const QString &n, const QString &f) { requests << QStringList{n, f}; });
        QObject::connect(&m, &CDropBoxManager::openDoc, [this](const QString &p) { opened << p; });
        QObject::connect(&m, &CDropBoxManager::addDB, [this](const QString &p) { added << p; });
    }
};

// The rename step of the swap, failing at a chosen call (1 = the first), and recording what
// existed at each call.
int g_renameCalls = 0;
int g_failRenameAt = 0;
std::function<void()> g_duringRename;
CDataFile::RenameStep g_realRename = nullptr;

bool testRename(const QString &from, const QString &to)
{
    ++g_renameCalls;
    if (g_duringRename)
        g_duringRename();
    if (g_renameCalls == g_failRenameAt)
        return false;
    return g_realRename(from, to);
}

} // namespace

class TstDropboxSync : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void decisionAsksForAPlace_data();
    void decisionAsksForAPlace();
    void replacesTheKnownCollection_data();
    void replacesTheKnownCollection();
    void newCollectionIsPlacedAndOpened();
    void failureKeepsTheLocalCollection_data();
    void failureKeepsTheLocalCollection();
    void everySuffixTaken();
    void replacingAsksFirst_data();
    void replacingAsksFirst();
    void takeBackCutInItsSwapIsFinishedAtTheNextOpen_data();
    void takeBackCutInItsSwapIsFinishedAtTheNextOpen();
    void takeBackOverACollectionWithoutPictures();
    void takeBackOverASharedPictureFolderIsRefused();

private:
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(QUrl(m_server.origin()).port()); }
    std::unique_ptr<CDropBoxManager> makeManager();
    // A collection file folder/name.znt with identifier and document name, its image folder
    // holding one picture, known to the settings.
    QString writeLocal(const QString &folder, const QString &name, const QString &cfuid, const QString &docName);
    int downloads() const;
    // The cloud copy: a collection "Cloud stamps" with the cloud identifier and two pictures.
    void makeCloudCopy();

    // The question asked before `local`, named `docName`, is replaced.
    QString question(const QString &docName, const QString &local) const;
    // The one backup of the collection `name` in the backup folder: its collection file, or "".
    QString backupOf(const QString &name) const;

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_backups;
    ModalSeam::Handler m_previousSeam;
    int m_answer = 0;        // to every question (0 = Yes)
    QStringList m_questions; // title + "|" + text of each
    QStringList m_boxes;     // and of every other box
    std::unique_ptr<QTemporaryDir> m_docDir;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CStorage> m_store;
    std::unique_ptr<CDataFile> m_doc;
    QByteArray m_cloudDatabase;
    QByteArray m_stream;
};

void TstDropboxSync::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_server.useHttps(m_dir.path()), qPrintable(m_server.httpsError()));
    addCloudTestCaCertificates(m_server.caCertificates());
    g_realRename = CDataFile::backupRename;
    makeCloudCopy();
}

void TstDropboxSync::makeCloudCopy()
{
    QTemporaryDir source;
    const QString path = writeStringCollection(source.path(), QStringLiteral("Stamps"), 4, [](CDataFile &d) {
        d.doc.cfuid = kCloudId;
        d.doc.docName = QStringLiteral("Cloud stamps");
    });
    QVERIFY(!path.isEmpty());
    m_cloudDatabase = readAll(path);
    // The picture is large enough that a head-only read leaves most of the stream unsent.
    m_stream = streamOf(QStringLiteral("Stamps.znt"), m_cloudDatabase,
                        {{QStringLiteral("new1.jpg"), noise(3000000)}, {QStringLiteral("new2.jpg"), "two"}});
}

void TstDropboxSync::init()
{
    m_server.clearAnswers();
    m_server.clearRequests();
    m_server.onRequest = nullptr;
    g_renameCalls = 0;
    g_failRenameAt = 0;
    g_duringRename = nullptr;
    CDataFile::backupRename = &testRename;
    m_docDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_docDir->isValid());
    m_settings = std::make_unique<CAppSettings>();
    pointCloudAt(*m_settings, host());
    m_settings->recentDocuments.clear();
    m_backups = std::make_unique<QTemporaryDir>();
    QVERIFY(m_backups->isValid());
    m_settings->backupFolder = m_backups->path() + "/";
    m_answer = 0;
    m_questions.clear();
    m_boxes.clear();
    m_previousSeam = ModalSeam::install([this](const ModalSeam::Request &r) {
        ModalSeam::Answer a;
        a.answered = true;
        a.result = 0;
        if (r.kind == QLatin1String("question")) {
            m_questions << r.title + "|" + r.text;
            a.result = m_answer;
        } else {
            m_boxes << r.title + "|" + r.text;
        }
        return a;
    });
    m_store = std::make_unique<CStorage>(nullptr, CStorage::sImageSettings());
    m_doc = std::make_unique<CDataFile>(m_store.get(), m_settings.get());
    m_doc->doc.fileName = QStringLiteral("open");
    m_doc->doc.cfuid = QStringLiteral("0pen");
    m_server.setAnswer("POST", "/2/files/get_metadata",
                       answer(200, "{\".tag\": \"file\", \"size\": 1, \"client_modified\": \"2024-03-05T14:07:09Z\"}"));
    m_server.setAnswer("GET", kDownload, whole(m_stream));
}

void TstDropboxSync::cleanup()
{
    ModalSeam::install(m_previousSeam);
    CheckedFileWriter::setStepHook(CheckedFileWriter::StepHook());
    CDataFile::backupRename = g_realRename;
    m_doc.reset();
    m_store.reset();
    m_settings.reset();
}

void TstDropboxSync::cleanupTestCase()
{
    CDataFile::backupRename = g_realRename;
}

std::unique_ptr<CDropBoxManager> TstDropboxSync::makeManager()
{
    auto manager = std::make_unique<CDropBoxManager>();
    manager->init(m_doc.get());
    // A bound for a download that never ends, well below the test's time-out.
    manager->setGuardTimes(int(ztScaledMs(20000)), int(ztScaledMs(20000)));
    return manager;
}

QString TstDropboxSync::writeLocal(const QString &folder, const QString &name, const QString &cfuid,
                                   const QString &docName)
{
    const QString path = writeStringCollection(folder, name, 2, [&](CDataFile &d) {
        d.doc.cfuid = cfuid;
        d.doc.docName = docName;
    });
    if (path.isEmpty() || !writeAll(folder + "/" + name + "/old.jpg", "old picture"))
        return QString();
    m_settings->recentDocuments << path;
    return path;
}

QString TstDropboxSync::question(const QString &docName, const QString &local) const
{
    return "Warning|The cloud copy will replace this collection:\n" + docName + "\n" + local
        + "\nDate of the cloud copy: 03/05/2024 14:07\nThe replaced collection is kept as a backup in:\n"
        + m_settings->backupFolder + "\nWould you like to replace it?";
}

QString TstDropboxSync::backupOf(const QString &name) const
{
    const QStringList made = QDir(m_backups->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QRegularExpression pattern("^" + QRegularExpression::escape(name) + "_[0-9a-f]+\\.znt0$");
    if (made.size() != 1 || !pattern.match(made.first()).hasMatch())
        return QString();
    return m_backups->path() + "/" + made.first() + "/" + made.first().chopped(1);
}

int TstDropboxSync::downloads() const
{
    int n = 0;
    for (const QString &r : m_server.requests())
        n += r.startsWith(kDownload) ? 1 : 0;
    return n;
}

void TstDropboxSync::decisionAsksForAPlace_data()
{
    QTest::addColumn<QStringList>("localIds");
    QTest::newRow("no match") << QStringList{"other1"};
    QTest::newRow("two matches") << QStringList{kCloudId, "other1", kCloudId};
}

void TstDropboxSync::decisionAsksForAPlace()
{
    QFETCH(QStringList, localIds);
    const QString docs = m_docDir->path();
    for (int i = 0; i < localIds.size(); ++i)
        QVERIFY(!writeLocal(docs, QStringLiteral("Local%1").arg(i), localIds.at(i), QStringLiteral("Local %1").arg(i))
                     .isEmpty());
    const Tree before = treeOf(docs);

    auto manager = makeManager();
    SyncLog log(*manager);
    QVERIFY(manager->sync(kCloudFile));
    QCOMPARE(log.errors, QStringList());
    // The cloud copy's own name, not that of the last local file read.
    QCOMPARE(log.requests, (QList<QStringList>{{"Cloud stamps", "Stamps"}}));
    QVERIFY(log.complete.isEmpty());
    QVERIFY(log.opened.isEmpty());
    // The copy came in one download and waits aside: nothing of the collections changed.
    QCOMPARE(downloads(), 1);
    QCOMPARE(treeOf(docs), before);
}

void TstDropboxSync::replacesTheKnownCollection_data()
{
    QTest::addColumn<bool>("cloudLayout");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("placed");
    QTest::addColumn<bool>("sharedPictures");
    QTest::newRow("plain") << false << QStringList() << "Stamps0.znt/Stamps0.znt" << false;
    QTest::newRow("plain, Stamps0.znt taken") << false << QStringList{"Stamps0.znt"} << "Stamps1.znt/Stamps1.znt"
                                              << false;
    // Stamps.old.znt reads its pictures from Stamps too: they stay.
    QTest::newRow("plain, pictures shared") << false << QStringList() << "Stamps0.znt/Stamps0.znt" << true;
    QTest::newRow("cloud layout") << true << QStringList() << "Stamps.znt/Stamps.znt" << false;
}

void TstDropboxSync::replacesTheKnownCollection()
{
    QFETCH(bool, cloudLayout);
    QFETCH(QStringList, taken);
    QFETCH(QString, placed);
    QFETCH(bool, sharedPictures);
    const QString docs = m_docDir->path();
    const QString folder = cloudLayout ? docs + "/Stamps.znt" : docs;
    QVERIFY(!writeLocal(docs, QStringLiteral("Other"), QStringLiteral("other1"), QStringLiteral("Other")).isEmpty());
    const QString local = writeLocal(folder, QStringLiteral("Stamps"), kCloudId, QStringLiteral("Local stamps"));
    QVERIFY(!local.isEmpty());
    QVERIFY(writeAll(local + ".000", "older save"));
    for (const QString &t : taken)
        QVERIFY(QDir().mkpath(docs + "/" + t));
    if (sharedPictures)
        QVERIFY(writeAll(docs + "/Stamps.old.znt", "another collection"));
    const QStringList recentBefore = m_settings->recentDocuments;
    const QByteArray localBytes = readAll(local);

    // At each move: the download's folder, the swap's journaled work folder, the backup of the
    // replaced collection. The backup is moved into place while the download is still there; the
    // swap's moves come once the copy is whole in the work folder and the download is gone.
    QStringList during;
    g_duringRename = [&] {
        during << QStringLiteral("%1 %2 %3")
                      .arg(int(QFileInfo::exists(folder + "/Stamps.znt0")))
                      .arg(int(QDir(folder).entryList({".zt-swap-*"}, QDir::Dirs | QDir::Hidden).size() == 1))
                      .arg(int(!backupOf("Stamps").isEmpty()));
    };

    auto manager = makeManager();
    SyncLog log(*manager);
    QVERIFY(manager->sync(kCloudFile));
    QCOMPARE(log.errors, QStringList());
    QVERIFY(log.requests.isEmpty());
    const QString placedPath = docs + "/" + placed;
    QCOMPARE(log.complete, QStringList{"Synchronization successful"});
    QCOMPARE(log.opened, QStringList{placedPath});
    QCOMPARE(log.added, QStringList{placedPath});
    // The head and the rest came in one download.
    QCOMPARE(downloads(), 1);
    QVERIFY(m_server.cutShort().isEmpty());

    const QString images = QFileInfo(placedPath).path() + "/" + QFileInfo(placedPath).baseName();
    QCOMPARE(m_questions, QStringList{question("Local stamps", local)});
    QCOMPARE(readAll(placedPath), m_cloudDatabase);
    QCOMPARE(readAll(images + "/new2.jpg"), QByteArray("two"));
    QCOMPARE(QFileInfo(images + "/new1.jpg").size(), qint64(3000000));
    QVERIFY(!QFileInfo::exists(images + "/old.jpg"));
    if (cloudLayout) {
        // The backup of the replaced collection is made first.
        QCOMPARE(during, (QStringList{"1 1 0", "0 1 1", "0 1 1"}));
        QCOMPARE(m_settings->recentDocuments, recentBefore);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{"Stamps", "Stamps.znt", "Stamps.znt.000"}));
        // Written as a save writes: the replaced file is the previous version.
        QCOMPARE(readAll(placedPath + ".000"), localBytes);
    } else {
        // Only the backup of the replaced collection is moved into place.
        QCOMPARE(during, QStringList{"0 0 0"});
        QStringList recent = recentBefore;
        recent.replace(1, placedPath);
        QCOMPARE(m_settings->recentDocuments, recent);
        for (const QString &gone : {local, local + ".000"})
            QVERIFY2(!QFileInfo::exists(gone), qPrintable(gone));
        QCOMPARE(readAll(docs + "/Stamps/old.jpg"), sharedPictures ? QByteArray("old picture") : QByteArray());
        QCOMPARE(QFileInfo::exists(docs + "/Stamps"), sharedPictures);
        QCOMPARE(QDir(QFileInfo(placedPath).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{QFileInfo(images).fileName(), QFileInfo(placedPath).fileName()}));
    }
    QVERIFY(QFileInfo::exists(docs + "/Other.znt"));
}

void TstDropboxSync::newCollectionIsPlacedAndOpened()
{
    QVERIFY(!writeLocal(m_docDir->path(), QStringLiteral("Other"), QStringLiteral("other1"), QStringLiteral("Other"))
                 .isEmpty());
    auto manager = makeManager();
    SyncLog log(*manager);
    QVERIFY(manager->sync(kCloudFile));
    QCOMPARE(log.requests.size(), 1);

    const QString chosen = m_docDir->path() + "/chosen/deeper";
    QVERIFY(manager->syncNewDB(chosen + "//", QStringLiteral("Fresh"), QString()));
    const QString placed = chosen + "/Fresh.znt/Fresh.znt";
    QCOMPARE(log.errors, QStringList());
    QCOMPARE(log.added, QStringList{placed});
    QCOMPARE(log.opened, QStringList{placed});
    QCOMPARE(log.complete, QStringList{"Synchronization successful"});
    QCOMPARE(readAll(placed), m_cloudDatabase);
    QCOMPARE(readAll(chosen + "/Fresh.znt/Fresh/new2.jpg"), QByteArray("two"));
    QCOMPARE(QDir(chosen + "/Fresh.znt").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"Fresh", "Fresh.znt"}));
    // Placed from the copy the one download brought; nothing of it is left aside.
    QCOMPARE(downloads(), 1);
    QVERIFY(QDir(m_settings->documentsFolder())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                .isEmpty());
    // Placed once: a second call has no copy to place.
    QVERIFY(!manager->syncNewDB(m_docDir->path() + "/again", QStringLiteral("Fresh"), QString()));
    QCOMPARE(log.errors, QStringList{"Synchronization failed"});
}

void TstDropboxSync::failureKeepsTheLocalCollection_data()
{
    QTest::addColumn<bool>("cloudLayout");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");

    const QString failed = QStringLiteral("Synchronization failed");
    const QString corrupted = QStringLiteral("Data is corrupted!");
    const QString lost = QStringLiteral("Connection ERROR");
    for (bool cloud : {false, true}) {
        const char *layout = cloud ? "cloud" : "plain";
        QTest::addRow("%s, cut stream", layout) << cloud << "cut" << lost;
        QTest::addRow("%s, dropped connection", layout) << cloud << "dropped" << lost;
        QTest::addRow("%s, cancelled", layout) << cloud << "cancel" << QString();
        QTest::addRow("%s, refused by the service", layout)
            << cloud << "status" << "The cloud service refused the request (HTTP status 409).";
        QTest::addRow("%s, bytes after the last entry", layout) << cloud << "trailing" << corrupted;
        QTest::addRow("%s, database does not load", layout) << cloud << "noload" << corrupted;
        QTest::addRow("%s, garbage head", layout) << cloud << "garbage" << corrupted;
        QTest::addRow("%s, empty identifier", layout) << cloud << "emptyid" << corrupted;
    }
    QTest::newRow("plain, stream without end")
        << false << "endless" << "The cloud service's answer was larger than the program takes, and was cut off.";
    QTest::newRow("plain, stream that stops")
        << false << "stalled" << "The cloud service's answer did not come in time, and was cut off.";
    QTest::newRow("cloud, backUp left by an earlier sync") << true << "backup" << failed + "\n%BACKUP%";
    // The first rename puts the backup of the replaced collection in place.
    // The swap names the entry it could not move.
    QTest::newRow("cloud, the pictures cannot be moved aside") << true << "rename2" << failed + "\n%FOLDER%/Stamps";
    QTest::newRow("cloud, the new pictures cannot be moved in") << true << "rename3" << failed + "\n%FOLDER%/Stamps";
    QTest::newRow("cloud, the new file cannot take the name")
        << true << "newfile" << failed + "\n%FOLDER%/Stamps.znt.000\n" + qt_error_string(EIO);
    QTest::newRow("plain, no backup can be made") << false << "nobackup" << failed;
}

void TstDropboxSync::failureKeepsTheLocalCollection()
{
    QFETCH(bool, cloudLayout);
    QFETCH(QString, failure);
    QFETCH(QString, message);
    const QString docs = m_docDir->path();
    const QString folder = cloudLayout ? docs + "/Stamps.znt" : docs;
    const bool localHasNoId = failure == QLatin1String("garbage") || failure == QLatin1String("emptyid");
    const QString local = writeLocal(folder, QStringLiteral("Stamps"), localHasNoId ? QString() : kCloudId,
                                     QStringLiteral("Local stamps"));
    QVERIFY(!local.isEmpty());
    if (localHasNoId) {
        CDocHeadInfo head;
        QVERIFY(readDocumentHeader(local, &head, QString()));
        QVERIFY(head.cfuid.isEmpty());
    }
    QVERIFY(writeAll(local + ".000", "older save"));
    const QString backup = folder + "/backUp";
    if (failure == QLatin1String("backup"))
        QVERIFY(writeAll(backup + "/Stamps.znt/Stamps.znt", "the only good copy"));
    const QStringList recentBefore = m_settings->recentDocuments;
    const Tree before = treeOf(docs);

    // The one download fails as the row says.
    QTemporaryDir source;
    LocalHttpServer::Answer served = whole(m_stream);
    if (failure == QLatin1String("garbage")) {
        served = whole(streamOf("Stamps.znt", "this is no collection at all", {}));
    } else if (failure == QLatin1String("emptyid")) {
        served = whole(streamOf("Stamps.znt", readAll(writeStringCollection(source.path(), "Stamps", 1,
                                                                            [](CDataFile &d) { d.doc.cfuid.clear(); })),
                                {}));
    } else if (failure == QLatin1String("cut")) {
        served.pauseMs = 0;
        served.body = m_stream.left(m_stream.size() - 1000);
        served.announcedLength = m_stream.size();
        served.closeShort = true;
    } else if (failure == QLatin1String("dropped")) {
        served.closeWithoutAnswer = true;
    } else if (failure == QLatin1String("status")) {
        served = answer(409, "{\"error_summary\": \"path/not_found/\"}");
    } else if (failure == QLatin1String("endless")) {
        served.pauseMs = 0;
        served.endlessIntervalMs = 1;
    } else if (failure == QLatin1String("stalled")) {
        served.pauseMs = 5000;
    } else if (failure == QLatin1String("trailing")) {
        served.body = m_stream + QByteArray(8, 'x');
    } else if (failure == QLatin1String("noload")) {
        QByteArray database = m_cloudDatabase;
        database.chop(database.size() / 3);
        served.body = streamOf("Stamps.znt", database, {{"new2.jpg", "two"}});
    }
    m_server.setAnswer("GET", kDownload, served);
    if (failure.startsWith(QLatin1String("rename")))
        g_failRenameAt = failure.mid(6).toInt();
    if (failure == QLatin1String("newfile"))
        CheckedFileWriter::setStepHook([](CheckedFileWriter::Step step, const QString &) {
            return step == CheckedFileWriter::StepKeepPrevious ? EIO : 0;
        });
    if (failure == QLatin1String("nobackup")) {
        QVERIFY(writeAll(m_backups->path() + "/file", "a file where the backup folder goes"));
        m_settings->backupFolder = m_backups->path() + "/file/backups/";
    }

    auto manager = makeManager();
    // Bounds a test can reach: more than one copy, and, where the row asks for it, a stall of
    // half a second (the other answers pause for that long halfway).
    manager->file()->setDownloadLimits(2 * m_stream.size(), 2 * m_stream.size(),
                                       failure == QLatin1String("stalled") ? 500 : 60000);
    SyncLog log(*manager);
    // The user cancels once the head is in and the rest of the copy is on its way.
    if (failure == QLatin1String("cancel")) {
        QObject::connect(manager.get(), &CDropBoxManager::setProgresTitle, manager.get(),
                         [&manager](const QString &title) {
                             if (title == QLatin1String("Downloading"))
                                 QTimer::singleShot(0, manager.get(), [&manager] { manager->cancelConnect(); });
                         });
    }
    QVERIFY(!manager->sync(kCloudFile));
    message.replace(QLatin1String("%BACKUP%"), backup);
    message.replace(QLatin1String("%FOLDER%"), folder);
    // A cancel is the user's own doing: nothing more is said.
    QCOMPARE(log.errors, message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(log.complete.isEmpty());
    QVERIFY(log.opened.isEmpty());
    QVERIFY(log.added.isEmpty());
    QVERIFY(log.requests.isEmpty());
    // One download (the network layer may repeat a request whose connection was dropped).
    if (failure != QLatin1String("dropped"))
        QCOMPARE(downloads(), 1);
    QCOMPARE(m_settings->recentDocuments, recentBefore);
    // Byte for byte as before: nothing moved, no working folder, no backup folder left.
    QCOMPARE(treeOf(docs), before);
    // Asked only once the copy is whole and in its working folder; a backup that cannot be
    // made says why.
    const bool asked = failure.startsWith(QLatin1String("rename")) || failure == QLatin1String("newfile")
        || failure == QLatin1String("nobackup");
    QCOMPARE(m_questions.size(), asked ? 1 : 0);
    QCOMPARE(m_boxes.size(), failure == QLatin1String("nobackup") ? 1 : 0);
    if (!m_boxes.isEmpty())
        QVERIFY2(m_boxes.first().startsWith("Error|Can't create Backup!\n"), qPrintable(m_boxes.first()));
}

void TstDropboxSync::everySuffixTaken()
{
    const QString docs = m_docDir->path();
    const QString local = writeLocal(docs, QStringLiteral("Stamps"), kCloudId, QStringLiteral("Local stamps"));
    QVERIFY(!local.isEmpty());
    for (int i = 0; i < 100; ++i)
        QVERIFY(QDir().mkpath(docs + QStringLiteral("/Stamps%1.znt").arg(i)));
    const Tree before = treeOf(docs);

    auto manager = makeManager();
    SyncLog log(*manager);
    QVERIFY(!manager->sync(kCloudFile));
    QCOMPARE(log.errors, QStringList{"Synchronization failed"});
    QVERIFY(log.complete.isEmpty());
    QCOMPARE(downloads(), 1);
    QCOMPARE(treeOf(docs), before);
}

// Before a local collection is replaced, on every road (the one known collection in either
// layout, or a place the user chose where one stands), the user is asked, and told which
// collection, where, and the copy's date. No replaces nothing; after Yes the replaced
// collection is a backup, which the restore puts back.
void TstDropboxSync::replacingAsksFirst_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("answer");
    for (const char *road : {"plain", "cloud", "chosen"}) {
        QTest::addRow("%s, Yes", road) << road << 0;
        QTest::addRow("%s, No", road) << road << 1;
    }
}

void TstDropboxSync::replacingAsksFirst()
{
    QFETCH(QString, road);
    QFETCH(int, answer);
    m_answer = answer;
    const QString docs = m_docDir->path();
    const bool chosen = road == QLatin1String("chosen");
    const QString folder = road == QLatin1String("plain") ? docs : docs + "/Stamps.znt";
    // Known by the copy's identifier, or only standing where the user places a copy.
    const QString local = writeLocal(folder, QStringLiteral("Stamps"), chosen ? QStringLiteral("other9") : kCloudId,
                                     QStringLiteral("Local stamps"));
    QVERIFY(!local.isEmpty());
    const QByteArray localBytes = readAll(local);
    const Tree before = treeOf(docs);

    auto manager = makeManager();
    SyncLog log(*manager);
    bool done = manager->sync(kCloudFile);
    if (chosen) {
        QVERIFY(done);
        QCOMPARE(log.requests.size(), 1);
        QVERIFY(m_questions.isEmpty());
        done = manager->syncNewDB(docs + "/", QStringLiteral("Stamps"), QString());
    }
    QCOMPARE(m_questions, QStringList{question("Local stamps", local)});
    QCOMPARE(log.errors, QStringList());
    QCOMPARE(m_boxes, QStringList());
    const QString backup = backupOf(QStringLiteral("Stamps"));
    if (answer != 0) {
        QVERIFY(!done);
        QVERIFY(log.complete.isEmpty());
        QVERIFY(log.opened.isEmpty());
        QVERIFY(log.added.isEmpty());
        QCOMPARE(treeOf(docs), before);
        QCOMPARE(treeOf(m_backups->path()), Tree());
        return;
    }
    QVERIFY(done);
    QCOMPARE(log.complete, QStringList{"Synchronization successful"});
    QCOMPARE(log.added.size(), 1);
    const QString placed = log.added.first();
    QCOMPARE(readAll(placed), m_cloudDatabase);
    // The replaced collection whole, file and pictures, in the backup folder...
    QVERIFY2(!backup.isEmpty(), qPrintable(QDir(m_backups->path()).entryList().join(", ")));
    QCOMPARE(readAll(backup), localBytes);
    QCOMPARE(readAll(backup.chopped(4) + "/old.jpg"), QByteArray("old picture"));
    if (chosen)
        return;
    // ... from where the backup manager's restore puts it back over the copy taken back.
    QCOMPARE(m_doc->restoreBackup(backup), int(CDataFile::RESTORE_OK));
    QCOMPARE(readAll(placed), localBytes);
    QCOMPARE(readAll(placed.chopped(4) + "/old.jpg"), QByteArray("old picture"));
}

// A take-back cut off at each step of the swap that puts the cloud copy in place of the known
// collection: the next open of the collection finishes the swap and says so, naming the cloud
// copy and the backup that keeps the replaced collection. The collection is then the cloud copy
// whole, never a mix; what no backup holds of its replaced pictures stays in the new folder,
// and nothing of the take-back's making is left beside it.
void TstDropboxSync::takeBackCutInItsSwapIsFinishedAtTheNextOpen_data()
{
    QTest::addColumn<int>("step"); // a swap step, or -1 for the rename of the copy's file
    QTest::newRow("as the swap begins") << int(CDataFile::RestoreSwapBegins);
    QTest::newRow("before the pictures go aside") << int(CDataFile::RestoreImagesAside);
    QTest::newRow("before the copy's pictures go in") << int(CDataFile::RestoreImagesIn);
    QTest::newRow("at the rename of the copy's file") << -1;
    QTest::newRow("before the work folder is cleared away") << int(CDataFile::RestoreClearing);
}

void TstDropboxSync::takeBackCutInItsSwapIsFinishedAtTheNextOpen()
{
    QFETCH(int, step);
    const QString folder = m_docDir->path() + "/Stamps.znt";
    const QString local = writeLocal(folder, QStringLiteral("Stamps"), kCloudId, QStringLiteral("Local stamps"));
    QVERIFY(!local.isEmpty());
    QVERIFY(writeAll(folder + "/Stamps/.notes", "the user's notes"));
    const QByteArray localBytes = readAll(local);

    static int stopAt;
    stopAt = step;
    CDataFile::restoreStepHook = [](CDataFile::RestoreStep s) { return int(s) == stopAt; };
    CheckedFileWriter::setStepHook([local, step](CheckedFileWriter::Step s, const QString &target) {
        return step < 0 && s == CheckedFileWriter::StepRename && target == local ? CheckedFileWriter::kStop : 0;
    });
    {
        auto manager = makeManager();
        SyncLog log(*manager);
        QVERIFY(!manager->sync(kCloudFile));
        QCOMPARE(log.errors, QStringList());
        QVERIFY(log.opened.isEmpty());
    }
    CDataFile::restoreStepHook = nullptr;
    CheckedFileWriter::setStepHook(CheckedFileWriter::StepHook());
    QCOMPARE(m_questions, QStringList{question("Local stamps", local)});
    const QString backup = backupOf(QStringLiteral("Stamps"));
    QVERIFY(!backup.isEmpty());
    QCOMPARE(readAll(backup), localBytes);
    QCOMPARE(QDir(folder).entryList({".zt-swap-*"}, QDir::Dirs | QDir::Hidden).size(), 1);

    // What opening the collection does first.
    m_boxes.clear();
    CDataFile::finishInterruptedRestores(folder, m_settings.get(), local);
    QCOMPARE(m_boxes,
             (QStringList{"Information|A take-back of a cloud copy that was cut off has been finished: the collection "
                          "is now the cloud copy:\n"
                              + kCloudFile + "\nThe collection it replaced is kept in this backup:\n"
                              + QFileInfo(backup).path(),
                          "Warning|Backups do not hold these entries of the replaced picture folder; they were kept "
                          "in the one taken back:\n"
                              + folder + "/Stamps\n.notes"}));
    QCOMPARE(readAll(local), m_cloudDatabase);
    QCOMPARE(readAll(local + ".000"), localBytes);
    QCOMPARE(QDir(folder + "/Stamps").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{".notes", "new1.jpg", "new2.jpg"}));
    QCOMPARE(readAll(folder + "/Stamps/new2.jpg"), QByteArray("two"));
    QCOMPARE(readAll(folder + "/Stamps/.notes"), QByteArray("the user's notes"));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"Stamps", "Stamps.znt", "Stamps.znt.000"}));
}

// A collection whose pictures were never stored has no picture folder: the cloud copy takes its
// place the first time, after the question and the backup, with its pictures.
void TstDropboxSync::takeBackOverACollectionWithoutPictures()
{
    const QString folder = m_docDir->path() + "/Stamps.znt";
    const QString local = writeLocal(folder, QStringLiteral("Stamps"), kCloudId, QStringLiteral("Local stamps"));
    QVERIFY(!local.isEmpty());
    QVERIFY(QDir(folder + "/Stamps").removeRecursively());
    const QByteArray localBytes = readAll(local);

    auto manager = makeManager();
    SyncLog log(*manager);
    QVERIFY(manager->sync(kCloudFile));
    QCOMPARE(log.errors, QStringList());
    QCOMPARE(log.complete, QStringList{"Synchronization successful"});
    QCOMPARE(m_questions, QStringList{question("Local stamps", local)});
    QCOMPARE(m_boxes, QStringList());
    QVERIFY(!backupOf(QStringLiteral("Stamps")).isEmpty());
    QCOMPARE(readAll(local), m_cloudDatabase);
    QCOMPARE(readAll(local + ".000"), localBytes);
    QCOMPARE(QDir(folder + "/Stamps").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"new1.jpg", "new2.jpg"}));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"Stamps", "Stamps.znt", "Stamps.znt.000"}));
}

// A collection whose picture folder another collection file beside it reads too: the take-back
// is refused before its question, naming that file, and nothing is changed or made.
void TstDropboxSync::takeBackOverASharedPictureFolderIsRefused()
{
    const QString docs = m_docDir->path();
    const QString folder = docs + "/Stamps.znt";
    const QString local = writeLocal(folder, QStringLiteral("Stamps"), kCloudId, QStringLiteral("Local stamps"));
    QVERIFY(!local.isEmpty());
    QVERIFY(writeAll(folder + "/Stamps.2020.znt", "a copy the user kept"));
    const Tree before = treeOf(docs);

    auto manager = makeManager();
    SyncLog log(*manager);
    QVERIFY(!manager->sync(kCloudFile));
    QCOMPARE(log.errors, QStringList{"Synchronization failed\n" + folder + "\nThis collection shares its picture "
                                     "folder with:\n" + folder + "/Stamps.2020.znt\nPictures in a shared folder are "
                                     "not deleted or replaced: nothing was changed."});
    QVERIFY(log.complete.isEmpty());
    QVERIFY(log.opened.isEmpty());
    QCOMPARE(m_questions, QStringList());
    QCOMPARE(treeOf(docs), before);
    QCOMPARE(treeOf(m_backups->path()), Tree());
}

ZT_TEST_WIDGETS_MAIN(TstDropboxSync)
#include "tst_dropboxsync.moc"
