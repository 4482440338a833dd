// The template site's browser in a real web view: clicked links are reported instead of
// followed, and a template link downloads the template.
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CLoadTemplateDlg.h"
#include "CLoadTemplateDlgWin.h"
#include "CStorage.h"
#include "CollectionFile.h"
#include "LinkWebEnginePage.h"
#include "LocalHttpServer.h"
#include "ModalSeam.h"
#include "TemplateDownloader.h"
#include "TestFiles.h"
#include "WebTestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

namespace {

// The settings hold the origin alone, and the window asks for this path below it. The trailing
// slash lets picture and template names be appended directly.
const QString kSite = QStringLiteral("/znttemplates/");

// A page whose whole top is one link, so that a click anywhere there follows it.
QByteArray linkPage(const QString &href)
{
    // The block is 400 pixels high with no body margin, so the point (40, 40) that clickUntil
    // presses lies inside the link.
    return "<html><head><title>site</title></head><body style='margin:0'>"
           "<a id='l' href='" + href.toUtf8() + "' style='display:block;width:100%;height:400px;"
           "background:#4fadd8'>template</a></body></html>";
}

// Clicks into the view's top left until `clicked` has a report (the renderer takes input only
// once it has drawn the page).
bool clickUntil(QWebEngineView *view, QSignalSpy &clicked)
{
    QElapsedTimer clock;
    clock.start();
    // The loop ends at the first report or at the time ceiling. Several clicks may be sent before
    // a report arrives, so callers look at the first entry of the spy and not at an exact count.
    while (clicked.isEmpty() && clock.elapsed() < WebTest::ceilingMs) {
        // The focus proxy is the inner widget that passes input on to the page; events sent to the
        // view itself would not reach it. It can be missing until the page is set up, so it is
        // fetched anew in each round.
        if (QWidget *target = view->focusProxy())
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
        // qWait runs the event loop, without which neither the drawing nor the linkClicked signal
        // could come through.
        QTest::qWait(200);
    }
    return !clicked.isEmpty();
}

// Answers every box, so that a failure never waits for a person; remembers them.
struct BoxSeam
{
    QStringList boxes; // title|text
    ModalSeam::Handler previous;
    BoxSeam()
    {
        // The handler captures this object, so it may stay installed only during the object's
        // lifetime; the destructor puts the previous handler back.
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            boxes << r.title + "|" + r.text;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            return a;
        });
    }
    ~BoxSeam() { ModalSeam::install(previous); }
};

} // namespace

class TestLoadTemplate : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Bytes of a real collection file, served as the template and later compared byte for byte
    // with what the window delivers.
    QByteArray m_collection;

private slots:
    // Runs once before the tests. If a check fails here, Qt Test skips the test functions, so none
    // of them runs with an empty m_collection.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_collection = readAll(writeStringCollection(m_dir.path(), "Shop", 2));
        QVERIFY(!m_collection.isEmpty());
    }

    void clickedLinkReportedNotFollowed()
    {
        LocalHttpServer server;
        server.setFile("/index.html", "text/html", linkPage("/next.html"));
        // The target really exists on the server, so a followed link would show both in the page's
        // address and in the request list.
        server.setFile("/next.html", "text/html", "<html><body>next</body></html>");
        QWebEngineView view;
        auto *page = new LinkWebEnginePage(&view);
        view.setPage(page);
        view.resize(400, 300);
        view.show();
        // The spy is attached before load() so that the finish signal cannot be missed.
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        page->load(QUrl(server.url("/index.html")));
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), WebTest::ceilingMs);
        QVERIFY(loaded.first().first().toBool());

        QSignalSpy clicked(page, &LinkWebEnginePage::linkClicked);
        QVERIFY(clickUntil(&view, clicked));
        QCOMPARE(clicked.first().first().toUrl(), QUrl(server.url("/next.html")));
        // Gives a navigation that should not happen time to start. Without the wait the two checks
        // below could pass just because they ran too early.
        QTest::qWait(300);
        QCOMPARE(page->url(), QUrl(server.url("/index.html")));
        QVERIFY(!server.requests().contains("/next.html"));
    }

    void templateLinkDownloads()
    {
        LocalHttpServer server;
        // Three names travel in the link's query, but only the two .jpg ones are expected to be
        // fetched; evil.txt must not show up among the requests.
        const QString list = "x/img00000001.jpg,evil.txt,y/img00000002.jpg";
        const QString templateLink = server.url(kSite + "t/coins.znt?" + list);
        server.setFile(kSite, "text/html", linkPage(templateLink));
        server.setFile(kSite + "x/img00000001.jpg", "image/jpeg", "first picture");
        server.setFile(kSite + "y/img00000002.jpg", "image/jpeg", "second picture");
        // The server is keyed by path and query together, so the list is part of the name under
        // which the template is stored.
        server.setFile(kSite + "t/coins.znt?" + list, "application/octet-stream", m_collection);

        BoxSeam seam;
        CAppSettings settings;
        settings.setAddress(QLatin1String(CAppSettings::kOnlineTemplatesAddress), server.origin());
        CStorage store(nullptr, CStorage::sImageSettings());
        CDataFile doc(&store, &settings);
        QWidget controller;
        QByteArray templateBytes;
        // Starts with a picture from an earlier run. The list expected at the end lacks it, which
        // proves that a download replaces the contents and does not append to them.
        QList<TemplateImageFile> templateFiles{{"img00000009.jpg", "from before"}};
        bool managerBack = false;
        int ready = 0;
        {
            // The window lives in its own block, so its destroyed signal is sent at the closing
            // brace, before managerBack is checked. The variables it writes to are declared
            // outside and outlive it.
            CLoadTemplateDlgWin win(&doc, &controller);
            win.body->templateFileData = &templateBytes;
            win.body->templateImages = &templateFiles;
            // Stands for the manager's reaction to the window going away. The lambda runs on
            // destruction only if the window has not cut this connection in the meantime.
            connect(&win, &QObject::destroyed, &controller, [&managerBack] { managerBack = true; });
            connect(win.body, &CLoadTemplateDlg::templateReady, &controller, [&ready] { ++ready; });
            QCOMPARE(win.size(), QSize(1000, 820));
            win.show();
            QSignalSpy clicked(win.body->page, &LinkWebEnginePage::linkClicked);
            // Clicking starts only once the site's page has been asked for; before that there is
            // no link to hit.
            QTRY_VERIFY_WITH_TIMEOUT(server.requests().contains(kSite), WebTest::ceilingMs);
            QVERIFY(clickUntil(win.body->view, clicked));
            QTRY_COMPARE_WITH_TIMEOUT(ready, 1, WebTest::ceilingMs);
            QVERIFY(!win.isVisible());
            // fileList keeps the whole query split at commas, evil.txt included; the choice of
            // pictures is made later.
            QCOMPARE(win.body->fileList, list.split(","));
        }
        QVERIFY(!managerBack);
        QVERIFY(seam.boxes.isEmpty());
        QCOMPARE(templateBytes, m_collection);
        // Pictures are stored under their bare names, without the x/ and y/ folders, and in the
        // order of the list.
        QCOMPARE(templateFiles, (QList<TemplateImageFile>{{"img00000001.jpg", "first picture"},
                                                          {"img00000002.jpg", "second picture"}}));
        // The web engine may ask for the icon by itself at any moment, so it is taken out before
        // the exact order is compared.
        QStringList asked = server.requests();
        asked.removeAll("/favicon.ico");
        // The pictures are requested first, in list order, and the template last.
        QCOMPARE(asked, (QStringList{kSite, kSite + "x/img00000001.jpg", kSite + "y/img00000002.jpg",
                                     kSite + "t/coins.znt?" + list}));
    }

    // A template that does not arrive as a collection is reported and makes nothing; the
    // manager does not come back after a download began.
    void failedTemplateReported()
    {
        LocalHttpServer server;
        const QString templateLink = server.url(kSite + "t/coins.znt?");
        server.setFile(kSite, "text/html", linkPage(templateLink));
        // No answer set for the template: the server's 404 page comes back.
        BoxSeam seam;
        // A reference, not a copy, so that the repeated check below sees boxes added while the
        // event loop runs.
        const QStringList &boxes = seam.boxes;

        CAppSettings settings;
        settings.setAddress(QLatin1String(CAppSettings::kOnlineTemplatesAddress), server.origin());
        CStorage store(nullptr, CStorage::sImageSettings());
        CDataFile doc(&store, &settings);
        QWidget controller;
        QByteArray templateBytes;
        QList<TemplateImageFile> templateFiles;
        bool managerBack = false;
        int ready = 0;
        {
            CLoadTemplateDlgWin win(&doc, &controller);
            win.body->templateFileData = &templateBytes;
            win.body->templateImages = &templateFiles;
            connect(&win, &QObject::destroyed, &controller, [&managerBack] { managerBack = true; });
            connect(win.body, &CLoadTemplateDlg::templateReady, &controller, [&ready] { ++ready; });
            win.show();
            QSignalSpy clicked(win.body->page, &LinkWebEnginePage::linkClicked);
            QTRY_VERIFY_WITH_TIMEOUT(server.requests().contains(kSite), WebTest::ceilingMs);
            QVERIFY(clickUntil(win.body->view, clicked));
            QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, WebTest::ceilingMs);
            QVERIFY(!win.isVisible());
        }
        QCOMPARE(boxes, QStringList{"Error|Template load ERROR!"});
        QCOMPARE(ready, 0);
        QVERIFY(templateBytes.isEmpty());
        QVERIFY(!managerBack);
    }

    // A site that cannot be reached is said so, and the window closes; the manager comes back,
    // as no download began. No server at the address, or one that never answers within the
    // window's limit.
    void unreachableSiteReported_data()
    {
        QTest::addColumn<bool>("hangs");
        QTest::newRow("nothing listens") << false;
        QTest::newRow("no answer") << true;
    }

    void unreachableSiteReported()
    {
        QFETCH(bool, hangs);
        // Built for both rows, though only the hanging row leaves its origin in the settings.
        LocalHttpServer server;
        QString origin = server.origin();
        if (hangs) {
            LocalHttpServer::Answer never;
            never.hang = true;
            server.setAnswer(kSite, never);
        } else {
            // A port that was just free: nothing accepts there.
            QTcpServer probe;
            // Listening without a port number lets the system pick a free one, which is read
            // before the socket is closed again.
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            origin = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
            probe.close();
        }
        BoxSeam seam;
        const QStringList &boxes = seam.boxes;
        CAppSettings settings;
        settings.setAddress(QLatin1String(CAppSettings::kOnlineTemplatesAddress), origin);
        CStorage store(nullptr, CStorage::sImageSettings());
        CDataFile doc(&store, &settings);
        QWidget controller;
        bool managerBack = false;
        {
            CLoadTemplateDlgWin win(&doc, &controller);
            // Shortens the wait for the row without an answer; the limit has to run out before the
            // test's own ceiling does.
            win.body->siteAnswerLimitMs = 1500;
            connect(&win, &QObject::destroyed, &controller, [&managerBack] { managerBack = true; });
            win.show();
            QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, WebTest::ceilingMs);
            QVERIFY(!win.isVisible());
        }
        QCOMPARE(boxes, QStringList{"Error|The on-line templates can't be reached:\r\n" + origin + kSite});
        // Unlike after a started download, the connection is still there, so destroying the window
        // at the end of the block sets the flag.
        QVERIFY(managerBack);
    }

    // Closing the browser before any download leaves the connection to the manager in place.
    void closedWithoutDownload()
    {
        CAppSettings settings;
        // An empty address gives the downloader an invalid base address.
        settings.setAddress(QLatin1String(CAppSettings::kOnlineTemplatesAddress), QString());
        CStorage store(nullptr, CStorage::sImageSettings());
        CDataFile doc(&store, &settings);
        QWidget controller;
        bool managerBack = false;
        {
            CLoadTemplateDlgWin win(&doc, &controller);
            QVERIFY(!win.body->downloader->baseAddress().isValid());
            connect(&win, &QObject::destroyed, &controller, [&managerBack] { managerBack = true; });
            win.show();
            // close() does not yet destroy this stack object; the destroyed signal comes at the
            // end of the block.
            win.close();
        }
        QVERIFY(managerBack);
    }
};

ZT_TEST_WEBENGINE_MAIN(TestLoadTemplate)
#include "tstx_loadtemplate.moc"
