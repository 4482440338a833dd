#include <QtTest>

#include "CWView.h"
#include "LocalHttpServer.h"
#include "MyQWebEnginePage.h"
#include "WebTestSupport.h"

#include <QImage>

// The entry form's web view: its page made on first use, picks turned into pictures fetched
// from a server the test runs itself.
class TestWebView : public QObject
{
    Q_OBJECT

    LocalHttpServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        m_server.setFile("/pics/a.png", "image/png", LocalHttpServer::png(9, 6));
        LocalHttpServer::Answer hang;
        hang.hang = true;
        m_server.setAnswer("/pics/slow.png", hang);
    }

    void init() { m_server.clearRequests(); }

    // A pick shown in the view's page: the picture comes from the server, once per pick.
    void pickInPage()
    {
        CWView view(nullptr);
        QVERIFY(!view.webPage());
        view.resize(400, 300);
        view.show();
        view.setHtml("<html><head><title>picks</title></head><body><img id='a' src='" + m_server.url("/pics/a.png")
                     + "'></body></html>");
        QVERIFY(view.webPage());
        QVERIFY(WebTest::waitForInjected(view.webPage(), "picks"));
        QSignalSpy picked(&view, &CWView::imageClicked);
        m_server.clearRequests();
        QVERIFY(WebTest::dispatch(view.webPage(), "a", "dblclick").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(picked.count(), 1, WebTest::ceilingMs);
        QCOMPARE(picked.first().first().value<QPixmap>().size(), QSize(9, 6));
        QCOMPARE(m_server.requests(), QStringList{"/pics/a.png"});
        // A second installation of the same page keeps one connection.
        view.setWebPage(view.webPage());
        QVERIFY(WebTest::dispatch(view.webPage(), "a", "contextmenu").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(picked.count(), 2, WebTest::ceilingMs);
        QVERIFY(WebTest::evalJs(view.webPage(), "1").isValid());
        QCOMPARE(picked.count(), 2);
    }

    // A text loaded while the one before is still loading, or while the finish of that load
    // is still on its way, is instrumented all the same.
    void textReplacingALoadingTextIsInstrumented()
    {
        CWView view(nullptr);
        view.resize(400, 300);
        view.show();
        for (int gap : {0, 1, 5, 10, 20, 40, 80}) {
            view.setHtml("<html><head><title>waiting</title></head><body>waiting</body></html>");
            QTest::qWait(gap);
            const QString title = QString("replaced after %1 ms").arg(gap);
            view.setHtml("<html><head><title>" + title + "</title></head><body>text</body></html>");
            QVERIFY2(WebTest::waitForInjected(view.webPage(), title), qPrintable(title + ": not instrumented"));
        }
    }

    // A page navigated to an address reports no picks.
    void navigatedPageReportsNothing()
    {
        m_server.setFile("/page.html", "text/html",
                         "<html><head><title>remote</title></head><body><img id='a' src='/pics/a.png'></body></html>");
        CWView view(nullptr);
        view.setUrl(QUrl(m_server.url("/page.html")));
        QVERIFY(view.webPage());
        QVERIFY(WebTest::waitForTitle(view.webPage(), "remote"));
        QSignalSpy picked(&view, &CWView::imageClicked);
        QVERIFY(WebTest::dispatch(view.webPage(), "a", "dblclick").toBool());
        QCOMPARE(WebTest::evalJs(view.webPage(), "typeof qt").toString(), QString("undefined"));
        QCoreApplication::processEvents();
        QCOMPARE(picked.count(), 0);
    }

    // The picked path first as it stands, then joined to the host with exactly one "/".
    void fetchOfAPick_data()
    {
        QTest::addColumn<QString>("host"); // "SERVER" stands for the server's origin
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");   // invalid: a null picture
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("absolute path") << "http://unused.invalid" << "SERVER/pics/a.png" << QSize(9, 6)
                                       << QStringList{"/pics/a.png"};
        QTest::newRow("relative path, retried on the host") << "SERVER" << "pics/a.png" << QSize(9, 6)
                                                            << QStringList{"/pics/a.png"};
        QTest::newRow("host ending in a slash") << "SERVER/" << "pics/a.png" << QSize(9, 6)
                                                << QStringList{"/pics/a.png"};
        QTest::newRow("path beginning with a slash") << "SERVER" << "/pics/a.png" << QSize(9, 6)
                                                     << QStringList{"/pics/a.png"};
        QTest::newRow("both fail") << "SERVER" << "pics/none.png" << QSize() << QStringList{"/pics/none.png"};
        QTest::newRow("no answer in time") << "SERVER" << "pics/slow.png" << QSize()
                                           << QStringList{"/pics/slow.png"};
    }

    void fetchOfAPick()
    {
        QFETCH(QString, host);
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(QStringList, requests);
        host.replace("SERVER", m_server.origin());
        path.replace("SERVER", m_server.origin());

        CWView view(nullptr);
        view.setImageFetchTimeout(800);
        QSignalSpy picked(&view, &CWView::imageClicked);
        view.emitImageClicked(host, path);
        QCOMPARE(picked.count(), 1);
        const QPixmap p = picked.first().first().value<QPixmap>();
        QCOMPARE(p.isNull(), !size.isValid());
        if (size.isValid())
            QCOMPARE(p.size(), size);
        QCOMPARE(m_server.requests(), requests);
    }
};

ZT_TEST_WEBENGINE_MAIN(TestWebView)
#include "tstx_webview.moc"
