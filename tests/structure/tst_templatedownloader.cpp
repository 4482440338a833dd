// The on-line template download against a server the test runs on 127.0.0.1.
#include "CollectionFile.h"
#include "LocalHttpServer.h"
#include "TemplateDownloader.h"
#include "TestFiles.h"
#include "ZtTestEnvironment.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every answer registered on the server begins with this path, and
// TemplateDownloader::baseAddress() appends the same folder to the server's origin, so the two
// have to stay equal for a link to count as belonging to the template site.
const QString kSite = QStringLiteral("/znttemplates/");

// What one download brought: the progress values, the images kept and the collection file.
struct Run
{
    QList<int> progress;
    // Filled by start() through the pointer download() passes, in the order of the link's list;
    // each item is a bare file name and the bytes received.
    QList<TemplateImageFile> images;
    QByteArray data;
    // A counter and not a flag, so that a second finished signal would show as 2.
    int finishedCount = 0;
    // The return value of start(): false when the link was refused or the download was cancelled
    // while the images were still being fetched.
    bool started = false;
};

} // namespace

// Drives TemplateDownloader against a local HTTP server and checks three things together: what was
// reported, what was kept and which requests reached the server. Qt Test calls initTestCase()
// once, then init() before each test function and each data row, so the collection bytes are
// shared while server and request log are new every time. The cases hand their answers to m_server
// first, then take a loader from makeLoader(), because the loader is bound to the server that is
// current at that moment.
class TestTemplateDownloader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The bytes of one readable collection file, made once and then only read; cases serve them
    // whole, cut off or padded.
    QByteArray m_collection;
    // Replaced by init(), so an address taken from it holds for the current row only.
    std::unique_ptr<LocalHttpServer> m_server;

    // The list becomes part of the requested path, so the answer has to be registered under the
    // same "t/a.znt?" + list text, query included.
    QString link(const QString &list) const { return m_server->url(kSite + "t/a.znt?" + list); }

    // Starts a download of `url` and waits until the collection file answered (or nothing is
    // to come). `during` runs on every progress step.
    Run download(TemplateDownloader &loader, const QString &url, const std::function<void(int)> &during = {})
    {
        // The lambdas below write into this local by reference, which is why the connections must
        // be gone before the function returns.
        Run run;
        // Connected before start(), because progress is already reported while start() is fetching
        // the images; a later connection would miss the leading 0 and the image steps.
        connect(&loader, &TemplateDownloader::progressChanged, &loader, [&run, during](int value) {
            run.progress << value;
            if (during)
                during(value);
        });
        connect(&loader, &TemplateDownloader::finished, &loader, [&run](const QByteArray &data) {
            run.data = data;
            ++run.finishedCount;
        });
        // start() returns only once the images are dealt with; the collection file may still be on
        // its way, hence the wait that follows.
        run.started = loader.start(QUrl(url), &run.images);
        // A missing answer shows in the caller's checks of finishedCount and data; the warning
        // says which wait ran out.
        if (run.started && !QTest::qWaitFor([&run] { return run.finishedCount > 0; }, 20000))
            QWARN(qPrintable(QStringLiteral("the download's finish did not arrive within 20000 ms: ") + url));
        // Drops the connections whose receiver is the loader itself, and the loader is the context
        // object of both lambdas. The loader outlives this call, so a late signal would otherwise
        // write into a Run that no longer exists.
        loader.disconnect(&loader);
        return run;
    }

    TemplateDownloader *makeLoader()
    {
        // Owned by the test object and so alive until the whole test class ends, not just the
        // current case.
        auto *loader = new TemplateDownloader(this);
        loader->setBaseAddress(TemplateDownloader::baseAddress(m_server->origin()));
        return loader;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString path = writeStringCollection(m_dir.path(), "Shop", 2);
        QVERIFY(!path.isEmpty());
        // Kept in memory so that the cases can compare the downloaded bytes with it directly.
        m_collection = readAll(path);
        QVERIFY(!m_collection.isEmpty());
    }

    void init()
    {
        // A fresh server starts with no answers and an empty request log, which the exact
        // comparisons of requests() rely on. Its port can differ from the previous one, so
        // addresses are built from m_server each time.
        m_server = std::make_unique<LocalHttpServer>();
        QVERIFY(m_server->isListening());
    }

    // ---- Reading links and addresses ------------------------------------------------------

    void baseAddress_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("base"); // "" = no address
        QTest::newRow("unset") << "" << "";
        QTest::newRow("blank") << "  " << "";
        QTest::newRow("host") << "http://templates.example" << "http://templates.example/znttemplates/";
        // The slash already present is not doubled: both spellings of the host give the same base.
        QTest::newRow("trailing slash") << "http://templates.example/" << "http://templates.example/znttemplates/";
        QTest::newRow("https with port") << "https://h.example:8443" << "https://h.example:8443/znttemplates/";
        // Only http and https sites give an address; another scheme or none gives an empty one.
        QTest::newRow("local file") << "file:///tmp/site" << "";
        QTest::newRow("other scheme") << "ftp://h.example" << "";
        QTest::newRow("no scheme") << "h.example" << "";
    }

    void baseAddress()
    {
        QFETCH(QString, site);
        QFETCH(QString, base);
        // An empty QUrl turns into "", so the empty expectation stands for "no address".
        QCOMPARE(TemplateDownloader::baseAddress(site).toString(), base);
    }

    void fileList_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("isTemplate");
        QTest::addColumn<QStringList>("entries");
        // Entries are what follows the first ".znt?", split at commas, with their folders left on.
        QTest::newRow("two images") << "http://h/znttemplates/t/a.znt?t/img1.jpg,t/img2.jpg" << true
                                    << QStringList{"t/img1.jpg", "t/img2.jpg"};
        QTest::newRow("upper-case marker") << "http://h/a.ZNT?x/img00000001.jpg" << true
                                           << QStringList{"x/img00000001.jpg"};
        // One empty entry, not an empty list. The progress counts it as a step, see the "nothing
        // listed" row of unusableEntriesSkipped_data().
        QTest::newRow("nothing after the marker") << "http://h/a.znt?" << true << QStringList{""};
        QTest::newRow("empty parts kept") << "http://h/a.znt?a,,b," << true << QStringList{"a", "", "b", ""};
        // The split happens at the first marker only, so the second one stays inside the entry as
        // plain text.
        QTest::newRow("first marker counts") << "http://h/a.znt?b.znt?c" << true << QStringList{"b.znt?c"};
        QTest::newRow("plain page") << "http://h/znttemplates/coins.html" << false << QStringList();
        // Without the question mark the link is an ordinary one, even though it names a collection
        // file.
        QTest::newRow("collection without list") << "http://h/a.znt" << false << QStringList();
    }

    void fileList()
    {
        QFETCH(QString, url);
        QFETCH(bool, isTemplate);
        QFETCH(QStringList, entries);
        QCOMPARE(TemplateDownloader::isTemplateLink(QUrl(url)), isTemplate);
        QCOMPARE(TemplateDownloader::fileList(QUrl(url)), entries);
    }

    void imageName_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name"); // "" = not stored
        // The folder is dropped. What remains must be "img", eight hexadecimal digits and ".jpg".
        QTest::newRow("in a folder") << "x/img00000001.jpg" << "img00000001.jpg";
        QTest::newRow("bare") << "img0000001a.jpg" << "img0000001a.jpg";
        QTest::newRow("deeper folder") << "a/b/img000000ff.jpg" << "img000000ff.jpg";
        // The last part alone would be a valid name, and other folders are accepted, as in
        // "a/b/img000000ff.jpg"; it is the folder called IMG that makes the entry unusable.
        QTest::newRow("folder mark in any case") << "x/IMG/img00000002.jpg" << "";
        QTest::newRow("climbs out") << "x/img/../b.jpg" << "";
        // A valid name in the middle is not enough: nothing may follow ".jpg".
        QTest::newRow("trailing path") << "x/img00000001.jpg/../../etc" << "";
        QTest::newRow("other file") << "evil.txt" << "";
        QTest::newRow("empty") << "" << "";
        // Seven digits where eight are needed.
        QTest::newRow("short id") << "x/img0000001.jpg" << "";
        QTest::newRow("not hexadecimal") << "x/imgzzzzzzzz.jpg" << "";
        // Unlike the ".znt?" marker, which matches in any case, the image name has to be in lower
        // case.
        QTest::newRow("upper-case name") << "x/IMG00000001.JPG" << "";
    }

    void imageName()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QCOMPARE(TemplateDownloader::imageName(entry), name);
    }

    // ---- Downloading ----------------------------------------------------------------------

    void imagesThenCollection()
    {
        // Three different sizes and colours give three different byte strings, so a mixed-up order
        // or name shows in the comparison.
        const QByteArray first = LocalHttpServer::png(4, 4, Qt::red);
        const QByteArray second = LocalHttpServer::png(5, 5, Qt::blue);
        const QByteArray third = LocalHttpServer::png(6, 6, Qt::green);
        m_server->setFile(kSite + "x/img00000001.jpg", "image/jpeg", first);
        m_server->setFile(kSite + "img0000000a.jpg", "image/jpeg", second);
        m_server->setFile(kSite + "y/img00000003.jpg", "image/jpeg", third);
        const QString list = "x/img00000001.jpg,img0000000a.jpg,y/img00000003.jpg";
        m_server->setFile(kSite + "t/a.znt?" + list, "application/octet-stream", m_collection);

        TemplateDownloader *loader = makeLoader();
        const Run run = download(*loader, link(list));
        QVERIFY(run.started);
        QCOMPARE(run.finishedCount, 1);
        // Three images and the collection make four steps of 100 / 4 = 25, giving 0, 25, 50, 75.
        // The collection stage then reports 50 and 99, so the value drops once on the way.
        QCOMPARE(run.progress, (QList<int>{0, 25, 50, 75, 50, 99}));
        // The order matters: images are requested in list order and the collection last, with its
        // full query.
        QCOMPARE(m_server->requests(), (QStringList{kSite + "x/img00000001.jpg", kSite + "img0000000a.jpg",
                                                    kSite + "y/img00000003.jpg", kSite + "t/a.znt?" + list}));
        // Names arrive without their folders and the bytes unchanged; these are PNG data under
        // .jpg names, so the content is not converted on the way.
        QCOMPARE(run.images, (QList<TemplateImageFile>{{"img00000001.jpg", first},
                                                       {"img0000000a.jpg", second},
                                                       {"img00000003.jpg", third}}));
        QCOMPARE(run.data, m_collection);
    }

    // Entries whose names the store never writes are neither fetched nor kept; the progress
    // still steps over them.
    void unusableEntriesSkipped_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QList<int>>("progress");
        QTest::addColumn<QStringList>("stored");
        // The empty list still counts as one entry: 100 / 2 = 50 for it, then 50 and 99 for the
        // collection.
        QTest::newRow("nothing listed") << "" << QList<int>{0, 50, 50, 99} << QStringList();
        // Four entries, the empty one included, give steps of 100 / 5 = 20, though only the last
        // is fetched.
        QTest::newRow("mixed") << "x/img/../b.jpg,evil.txt,,x/img00000001.jpg"
                               << QList<int>{0, 20, 40, 60, 80, 50, 99} << QStringList{"img00000001.jpg"};
        QTest::newRow("upper-case marker") << "x/img00000001.jpg" << QList<int>{0, 50, 50, 99}
                                           << QStringList{"img00000001.jpg"};
    }

    void unusableEntriesSkipped()
    {
        QFETCH(QString, list);
        QFETCH(QList<int>, progress);
        QFETCH(QStringList, stored);
        // The unusable paths get good answers too, so a request for one of them would succeed and
        // be noticed. Each body names its own path, which ties a kept image to the address it came
        // from.
        for (const QString &path : {QString("x/img/../b.jpg"), QString("evil.txt"), QString(), QString("b.jpg"),
                                    QString("x/img00000001.jpg")})
            m_server->setFile(kSite + path, "image/jpeg", "picture " + path.toUtf8());
        // The row's tag selects the link's spelling, so renaming that row means changing this text
        // as well.
        const bool upper = QByteArray(QTest::currentDataTag()) == "upper-case marker";
        const QString file = kSite + (upper ? "t/a.ZNT?" : "t/a.znt?") + list;
        m_server->setFile(file, "application/octet-stream", m_collection);

        TemplateDownloader *loader = makeLoader();
        const Run run = download(*loader, m_server->url(file));
        QCOMPARE(run.progress, progress);
        QStringList names;
        QStringList expectedRequests;
        for (const TemplateImageFile &image : run.images) {
            names << image.first;
            QCOMPARE(image.second, "picture x/" + image.first.toUtf8());
            expectedRequests << kSite + "x/" + image.first;
        }
        QCOMPARE(names, stored);
        // The collection's path is appended as the last expected request; with nothing stored it
        // is the only one.
        QCOMPARE(m_server->requests(), expectedRequests << file);
        QCOMPARE(run.data, m_collection);
    }

    // An image that fails or does not arrive whole within its limit is not kept; the
    // collection is still made from the rest.
    void failedImageNotKept_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hang");
        // The length the answer claims to have; the ordinary rows pass -1.
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("never answers") << 200 << true << qint64(-1) << QByteArray("late");
        // The answer claims 5000 bytes but carries only 23, so the image never arrives whole.
        QTest::newRow("cut short") << 200 << false << qint64(5000) << QByteArray("first part of a picture");
        QTest::newRow("not found") << 404 << false << qint64(-1) << QByteArray("error page");
        QTest::newRow("server error") << 500 << false << qint64(-1) << QByteArray("error page");
        // A successful status with no bytes counts as a failure too.
        QTest::newRow("empty") << 200 << false << qint64(-1) << QByteArray();
    }

    void failedImageNotKept()
    {
        QFETCH(int, status);
        QFETCH(bool, hang);
        QFETCH(qint64, announced);
        QFETCH(QByteArray, body);
        LocalHttpServer::Answer bad;
        bad.status = status;
        bad.hang = hang;
        bad.announcedLength = announced;
        bad.body = body;
        m_server->setAnswer(kSite + "x/img00000001.jpg", bad);
        m_server->setFile(kSite + "x/img00000002.jpg", "image/jpeg", "good picture");
        const QString list = "x/img00000001.jpg,x/img00000002.jpg";
        m_server->setFile(kSite + "t/a.znt?" + list, "application/octet-stream", m_collection);

        TemplateDownloader *loader = makeLoader();
        // Short, so that the rows whose image never completes end quickly, far below the 20000 ms
        // that download() waits.
        loader->setImageTimeoutMs(300);
        const Run run = download(*loader, link(list));
        QCOMPARE(run.images, (QList<TemplateImageFile>{{"img00000002.jpg", "good picture"}}));
        // Two entries give thirds, rounded: 33.3 to 33 and 66.7 to 67. The failed image advances
        // the progress like a good one.
        QCOMPARE(run.progress, (QList<int>{0, 33, 67, 50, 99}));
        QCOMPARE(run.data, m_collection);
    }

    // Only a 2xx answer that reads as a collection is a template; a link that leaves the
    // template site asks for nothing.
    void unusableCollection_data()
    {
        // Empty means the usual link on the test server; "%1" is replaced by that server's port.
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("bodyKind");
        QTest::addColumn<bool>("requested");
        QTest::newRow("not found page") << "" << 404 << "collection" << true;
        QTest::newRow("server error") << "" << 500 << "text" << true;
        QTest::newRow("not a collection") << "" << 200 << "text" << true;
        QTest::newRow("cut collection") << "" << 200 << "cut" << true;
        QTest::newRow("empty body") << "" << 200 << "empty" << true;
        QTest::newRow("silent past the time-out") << "" << 200 << "silent" << true;
        QTest::newRow("endless") << "" << 200 << "endless" << true;
        QTest::newRow("larger than a collection") << "" << 200 << "huge" << true;
        // The port is the server's own, so only the host name differs from the base address; that
        // alone is enough to refuse the link.
        QTest::newRow("other host") << "http://localhost:%1/znttemplates/t/a.znt?" << 200 << "collection" << false;
        QTest::newRow("local file") << "file:///tmp/a.znt?" << 200 << "collection" << false;
    }

    void unusableCollection()
    {
        QFETCH(QString, url);
        QFETCH(int, status);
        QFETCH(QString, bodyKind);
        QFETCH(bool, requested);
        LocalHttpServer::Answer answer;
        answer.status = status;
        // The "endless" and "huge" bodies begin with a readable collection, so they must be turned
        // down for what follows it, not for their first bytes.
        answer.body = bodyKind == "collection" ? m_collection
                      : bodyKind == "cut"      ? m_collection.left(20)
                      : bodyKind == "text"     ? QByteArray("<html>Sorry</html>")
                      : bodyKind == "endless"  ? m_collection + QByteArray(256 * 1024, 'x')
                      : bodyKind == "huge"     ? m_collection + QByteArray(70 * 1024 * 1024, 'x')
                                               : QByteArray();
        answer.hang = bodyKind == "silent";
        answer.endlessIntervalMs = bodyKind == "endless" ? 1 : -1;
        m_server->setAnswer(kSite + "t/a.znt?", answer);
        const QString target = url.isEmpty()           ? link(QString())
                               : url.contains("%1") ? url.arg(QUrl(m_server->origin()).port())
                                                    : url;

        TemplateDownloader *loader = makeLoader();
        loader->setTemplateTimeoutMs(1500);
        // Created before start(), since a refused link reports its finish before start() returns.
        QSignalSpy finished(loader, &TemplateDownloader::finished);
        QList<TemplateImageFile> images;
        const bool started = loader->start(QUrl(target), &images);
        QCOMPARE(started, requested);
        if (requested)
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        // A refused link is not waited for, yet must have reported exactly one finish, with empty
        // data. That sets it apart from a cancelled download, where start() also returns false but
        // no finish comes.
        QCOMPARE(finished.count(), 1);
        QVERIFY(finished.first().first().toByteArray().isEmpty());
        // A refused link must leave the request log empty, while the other rows must have reached
        // the server.
        QCOMPARE(m_server->requests().isEmpty(), !requested);
    }

    // Cancel stops what is still to come: no further image request, no collection file.
    void cancelDuringImages()
    {
        for (int i = 1; i <= 3; ++i)
            m_server->setFile(kSite + QString("x/img0000000%1.jpg").arg(i), "image/jpeg", "picture");
        const QString list = "x/img00000001.jpg,x/img00000002.jpg,x/img00000003.jpg";
        m_server->setFile(kSite + "t/a.znt?" + list, "application/octet-stream", m_collection);

        TemplateDownloader *loader = makeLoader();
        // With three images, 25 is the step after the first one, so the cancel comes from inside
        // the progress signal, between two requests.
        const Run run = download(*loader, link(list), [loader](int value) {
            if (value == 25)
                loader->cancel();
        });
        QVERIFY(!run.started);
        QVERIFY(loader->isCancelled());
        QCOMPARE(run.progress, (QList<int>{0, 25}));
        // Neither the second image nor the collection was asked for.
        QCOMPARE(m_server->requests(), QStringList{kSite + "x/img00000001.jpg"});
        QCOMPARE(run.finishedCount, 0);
    }

    void cancelWhileImageWaits()
    {
        LocalHttpServer::Answer slow;
        slow.hang = true;
        m_server->setAnswer(kSite + "x/img00000001.jpg", slow);
        const QString list = "x/img00000001.jpg,x/img00000002.jpg";
        TemplateDownloader *loader = makeLoader();
        // Cancel comes from the interface while the image is awaited.
        QTimer::singleShot(0, loader, [this, loader] {
            // Runs inside the event loop that start() keeps going while it waits. Waiting for the
            // request to reach the server makes sure the cancel hits an image already under way,
            // not one still to be asked for.
            QTRY_VERIFY_WITH_TIMEOUT(!m_server->requests().isEmpty(), 20000);
            loader->cancel();
        });
        QList<TemplateImageFile> images;
        QSignalSpy finished(loader, &TemplateDownloader::finished);
        // The cancel ends the wait inside start(), which then returns false without going on to
        // the second image.
        QVERIFY(!loader->start(QUrl(link(list)), &images));
        QVERIFY(images.isEmpty());
        QCOMPARE(m_server->requests(), QStringList{kSite + "x/img00000001.jpg"});
        QCOMPARE(finished.count(), 0);
    }

    void cancelWhileCollectionWaits()
    {
        LocalHttpServer::Answer slow;
        slow.hang = true;
        m_server->setAnswer(kSite + "t/a.znt?", slow);
        TemplateDownloader *loader = makeLoader();
        QSignalSpy finished(loader, &TemplateDownloader::finished);
        QList<TemplateImageFile> images;
        // The empty list leaves no image to fetch, so start() returns true with only the
        // collection outstanding.
        QVERIFY(loader->start(QUrl(link(QString())), &images));
        // The single request is the collection's; cancelling before it arrived would test a
        // different moment.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 20000);
        loader->cancel();
        // The aborted request reports nothing afterwards.
        QTest::qWait(200);
        QCOMPARE(finished.count(), 0);
    }
};

ZT_TEST_GUILESS_MAIN(TestTemplateDownloader)
#include "tst_templatedownloader.moc"
