/*
 * Drives the web page of an entry form against a local server and checks what the form asks for
 * and what ends up in its image list. A test opens a form on a fresh fixture, types or clicks,
 * then compares the server's request log, the list's entries, the stored files and the message
 * boxes. The server is one member shared by all tests, so the pages it serves are set again before
 * each test. Loading and fetching go through the event loop, which is why those checks wait
 * instead of comparing once.
 */
#include "WebSearchFixture.h"

using namespace WebSearchTest;

// The entry form's web-search page against a server of the test's own on 127.0.0.1: "Open URL",
// and pictures taken from the view or the camera into the item.
class TestEntryWebPictures : public QObject
{
    Q_OBJECT

    LocalHttpServer m_server;

private slots:
    void initTestCase()
    {
        // When a check fails here, Qt Test skips every test function of the class.
        QVERIFY(m_server.isListening());
        serveFixedPages(m_server);
    }

    void init()
    {
        // Qt Test calls this before each data row too. pickFromTheTable puts a page of its own at
        // kEBayPath on the shared server, so the pages are set again every time and not once in
        // initTestCase.
        serveEmptyResults(m_server);
    }

    // "Open URL": the three schemes as typed (case counts), anything else as http, nothing
    // typed: the search engine.
    void openUrlAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::newRow("no scheme") << "abc" << "http://abc";
        QTest::newRow("https") << "https://example.test/a?b" << "https://example.test/a?b";
        QTest::newRow("http") << "http://example.test/" << "http://example.test/";
        QTest::newRow("file") << "file:///tmp/a.html" << "file:///tmp/a.html";
        QTest::newRow("scheme in capitals") << "HTTP://example.test/" << "http://HTTP://example.test/";
        QTest::newRow("two slashes of file") << "file://host/a" << "http://file://host/a";
        // For an empty text the second argument comes back unchanged, without a scheme being
        // added.
        QTest::newRow("empty") << "" << "HOME";
    }

    void openUrlAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QCOMPARE(CEntryDlg::openUrlAddress(text, "HOME"), address);
    }

    // The view goes to the typed address, or to the search engine the address line shows at
    // first, unzoomed, its pictures answering a pick.
    void openUrlNavigates_data()
    {
        QTest::addColumn<QString>("typed"); // "ORIGIN" stands for host and port of the server
        QTest::addColumn<QString>("request");
        QTest::newRow("without scheme") << "127.0.0.1:PORT/page.html" << "/page.html";
        QTest::newRow("with scheme") << "http://127.0.0.1:PORT/page.html" << "/page.html";
        QTest::newRow("as shown at first") << "SHOWN" << "/home.html";
        QTest::newRow("empty") << "" << "/home.html";
    }

    void openUrlNavigates()
    {
        QFETCH(QString, typed);
        QFETCH(QString, request);
        SearchFixture f;
        SearchForm w(f, m_server.origin());
        QCOMPARE(w.form->addressEdit->text(), m_server.url("/home.html"));
        // A zoom the page would not choose by itself, so that the check for baseZoom below shows
        // that opening an address resets it.
        w.form->webView()->setZoomFactor(2.0);
        if (typed != "SHOWN")
            w.form->addressEdit->setText(typed.replace("PORT", m_server.origin().section(':', -1)));
        w.form->openUrlButton->click();
        // The click only starts the load, so the request is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requests().contains(request), WebTest::ceilingMs);
        QVERIFY(qFuzzyCompare(w.form->webView()->zoomFactor(), w.form->webView()->baseZoom));
        QCOMPARE(w.form->webView()->webPage()->clickMode(), 1);
    }

    // A picture picked in the table is fetched from its site and stored; a full list or a
    // picture that cannot be fetched stores nothing and says why.
    void pickFromTheTable_data()
    {
        QTest::addColumn<int>("picture");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("box");
        QTest::newRow("added") << 0 << false << "";
        QTest::newRow("list full") << 0 << true << "Error|You have added max number of images!";
        QTest::newRow("not fetched") << 1 << false << "|The file  corrupted or is too large!";
    }

    void pickFromTheTable()
    {
        QFETCH(int, picture);
        QFETCH(bool, full);
        QFETCH(QString, box);
        QStringList pictures;
        // Two pictures, so that the indexes 0 and 1 of the rows both exist in the table.
        m_server.setFile(kEBayPath, "text/html", resultPage("eBay", 2, m_server.origin(), pictures));
        SearchFixture f;
        SearchForm w(f, m_server.origin());
        w.form->webView()->setImageFetchTimeout(3000);
        CImageManager *images = w.form->mainImageManager;
        QVERIFY(images);
        if (full)
            fillUp(images);
        // Counted after fillUp, so that a full list is compared with its full size.
        const int before = images->entries.size();
        Boxes boxes;
        w.form->phraseEdit->setText("Penny Black");
        w.form->ebayButton->click();
        ZT_WAIT_FOR(w.tableReady(), "the instrumented image table", WebTest::ceilingMs);
        // Requests made up to here are dropped, so that the wait below cannot be met by one from
        // before the pick.
        m_server.clearRequests();
        // The double click is made in the page itself. It bubbles, so a listener on an ancestor of
        // the picture gets it as well. If there is no picture at that index the script throws, no
        // true comes back and the check fails.
        QVERIFY(WebTest::evalJs(w.viewPage(), QString("(function() { var e = document.querySelectorAll('img')[%1];"
                                                      " e.dispatchEvent(new MouseEvent('dblclick', {bubbles: true,"
                                                      " cancelable: true})); return true; })()")
                                                  .arg(picture))
                    .toBool());
        // All three rows expect this request, the one with the full list included.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requests().contains(QString("/thumbs/%1.png").arg(picture)),
                                 WebTest::ceilingMs);
        if (box.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(images->entries.size(), before + 1, WebTest::ceilingMs);
            // The file is read back from the store: a missing or unreadable one gives a null image
            // of size 0 by 0 and fails here.
            QCOMPARE(QImage(f.env.store.imageFilePath(images->entries.last().id)).size(), QSize(12, 8));
            QCOMPARE(f.storedFiles(), 1);
            QCOMPARE(boxes.shown, QStringList());
        }
        else {
            QTRY_COMPARE_WITH_TIMEOUT(boxes.shown.size(), 1, WebTest::ceilingMs);
            // A box is noted as "title|text". A row that starts with "|" leaves the title open,
            // and the application's name is put there at run time.
            const QString expected = box.startsWith('|') ? QCoreApplication::applicationName() + box : box;
            QCOMPARE(boxes.shown.first(), expected);
            QCOMPARE(images->entries.size(), before);
            QCOMPARE(f.storedFiles(), 0);
        }
    }

    // Camera pictures and captures of the view go the same way; a capture of a full list
    // goes nowhere without a word.
    void picturesFromCameraAndView_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("box");
        QTest::newRow("camera") << "camera" << false << true << "";
        QTest::newRow("camera, list full") << "camera" << true << false << "Error|You have added max number of images!";
        QTest::newRow("view capture") << "view" << false << true << "";
        QTest::newRow("view capture, list full") << "view" << true << false << "";
    }

    void picturesFromCameraAndView()
    {
        QFETCH(QString, source);
        QFETCH(bool, full);
        QFETCH(bool, added);
        QFETCH(QString, box);
        SearchFixture f;
        SearchForm w(f, m_server.origin());
        CImageManager *images = w.form->mainImageManager;
        if (full)
            fillUp(images);
        // Both sources are checked right after the signal or click returns, without waiting, so
        // the picture has to be in the list and in the store by then.
        const int before = images->entries.size();
        Boxes boxes;
        QSize expectedSize(40, 30);
        if (source == "camera") {
            auto *picture = new QImage(expectedSize, QImage::Format_RGB32);
            picture->fill(Qt::darkCyan);
            emit w.form->cameraWidget->imageCaptured(picture);
        }
        else {
            // The capture has the size of the view itself, not that of the scaled picture of it in
            // graphicsView.
            expectedSize = w.form->webView()->size();
            w.form->webCaptureButton->click();
        }
        QCOMPARE(images->entries.size(), before + (added ? 1 : 0));
        QCOMPARE(f.storedFiles(), added ? 1 : 0);
        if (added)
            QCOMPARE(QImage(f.env.store.imageFilePath(images->entries.last().id)).size(), expectedSize);
        QCOMPARE(boxes.shown, box.isEmpty() ? QStringList() : QStringList{box});
    }

    // The view keeps its logical width and is scaled to fill the page's width.
    void viewFitsThePage_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("small") << QSize(800, 570);
        QTest::newRow("large") << QSize(1300, 900);
    }

    void viewFitsThePage()
    {
        QFETCH(QSize, window);
        SearchFixture f;
        SearchForm w(f, m_server.origin());
        w.win->resize(window);
        // The resize reaches the inner widgets through the event loop; the sizes below mean
        // something only once this width is reached.
        QTRY_COMPARE_WITH_TIMEOUT(w.form->graphicsView->width(), w.form->areaSize.width() - 22, WebTest::ceilingMs);
        CWView *view = w.form->webView();
        QCOMPARE(view->width(), CEntryDlg::webFitWidth);
        // m11 and m22 are the horizontal and vertical scale: a view 1000 wide at a scale of 0.5
        // would show 500 wide. The product may differ from the widget's size by less than 2
        // pixels, which leaves room for rounding.
        const double shownWidth = view->width() * w.form->graphicsView->transform().m11();
        const double shownHeight = view->height() * w.form->graphicsView->transform().m22();
        QVERIFY2(qAbs(shownWidth - w.form->graphicsView->width()) < 2, qPrintable(QString::number(shownWidth)));
        QVERIFY2(qAbs(shownHeight - w.form->graphicsView->height()) < 2, qPrintable(QString::number(shownHeight)));
        // The scene has to cover the unscaled view exactly, starting at 0,0.
        QTRY_COMPARE_WITH_TIMEOUT(w.form->scene->sceneRect(), QRectF(QPointF(0, 0), QSizeF(view->size())),
                                  WebTest::ceilingMs);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below, after the
// declaration.
ZT_TEST_WEBENGINE_MAIN(TestEntryWebPictures)
#include "tstx_entrywebpictures.moc"
