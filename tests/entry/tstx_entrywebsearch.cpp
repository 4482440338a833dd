#include <QtTest>

#include "AweasomeListWidget.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CCamWidget.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CImageManager.h"
#include "CWView.h"
#include "CWebPage.h"
#include "DocumentEnv.h"
#include "LocalHttpServer.h"
#include "ModalSeam.h"
#include "MyQWebEnginePage.h"
#include "WebTestSupport.h"

#include <QDirIterator>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <memory>

namespace {

using D = CDataFile;

// One form with a title, an id and the item's main pictures at header position 2, where
// picked and captured pictures go.
struct SearchFixture
{
    enum Field { title, idField, mainImages, fieldCount };

    DocumentEnv env;
    D &doc = env.doc;
    D::slinedata *record = nullptr;

    SearchFixture()
    {
        doc.doc.forms = {D::sForm{QStringLiteral("Stamp"), QIcon()}};
        const int types[fieldCount] = {D::FT_STRING, D::FT_STRING, D::FT_IMAGELIST};
        for (int i = 0; i < fieldCount; ++i) {
            D::sheaderdata h;
            h.type = types[i];
            h.key = QStringLiteral("f%1").arg(i);
            h.caption = QStringLiteral("Field %1").arg(i);
            h.page = 1;
            h.titlePos = ((i * 4) << 8) | 1;
            h.titleSize = (2 << 8) | 10;
            h.editPos = ((i * 4) << 8) | 12;
            h.editSize = (3 << 8) | 30;
            doc.doc.docHeader.append(h);
        }
        doc.initRecordFields(doc.doc.templateRecord);
        record = new D::slinedata;
        doc.initRecordFields(record);
        doc.doc.records.append(record);
        doc.updateDocumentState();
    }

    int storedFiles() const
    {
        int n = 0;
        QDirIterator it(env.folder() + "coll/", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    }
};

// The form in its window on the web-search page, every site and the search engine on the
// test's own server.
struct SearchForm
{
    std::unique_ptr<CEntryDlgWin> win;
    CEntryDlg *form = nullptr;

    SearchForm(SearchFixture &f, const QString &origin)
    {
        CAppSettings &s = f.env.settings;
        s.setAddress(CAppSettings::kFormEBayAddress, origin);
        s.setAddress(CAppSettings::kFormAmazonAddress, origin + "/");
        s.setAddress(CAppSettings::kFormDelcampeAddress, origin);
        s.setAddress(CAppSettings::kSearchEngineHomeAddress, origin + "/home.html");
        win.reset(new CEntryDlgWin(nullptr, &f.env.store, &f.env.settings, false));
        form = win->body;
        form->buildPages(&f.doc, true);
        form->updateLayout(&f.doc, f.record, false, 1, false, true, true);
        win->resize(900, 640);
        win->show();
        form->tabList->setCurrentRow(form->pageWidgets.size() - 2);
    }

    QWebEnginePage *viewPage() const { return form->webView()->page(); }
    QString viewText() const
    {
        return WebTest::evalJs(viewPage(), "document.body ? document.body.innerText : ''").toString();
    }
    QPushButton *site(const QString &name) const
    {
        if (name == "eBay")
            return form->ebayButton;
        if (name == "Amazon")
            return form->amazonButton;
        return form->delcampeButton;
    }
    // The buttons a request turns off, then the two it leaves alone.
    QList<bool> buttonsEnabled() const
    {
        QList<bool> out;
        for (QAbstractButton *b : {static_cast<QAbstractButton *>(form->ebayButton),
                                   static_cast<QAbstractButton *>(form->amazonButton),
                                   static_cast<QAbstractButton *>(form->delcampeButton),
                                   static_cast<QAbstractButton *>(form->openUrlButton),
                                   static_cast<QAbstractButton *>(form->webBackButton),
                                   static_cast<QAbstractButton *>(form->webCaptureButton)})
            out << b->isEnabled();
        return out;
    }
    // The image table is in the view and its pictures answer a pick.
    bool tableReady() const
    {
        return WebTest::evalJs(viewPage(), "!!document.querySelector('table') && typeof theClick === 'function'"
                                           " && !!(qt.jQuery._data(document, 'events') || {}).contextmenu")
            .toBool();
    }
};

const QList<bool> kAllEnabled{true, true, true, true, true, true};
const QList<bool> kDuringRequest{false, false, false, false, true, true};

// The answers of the collector's dialogs, remembered as "title|text".
struct Boxes
{
    QStringList shown;
    ModalSeam::Handler previous;
    Boxes()
    {
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            shown << r.title + "|" + r.text;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            return a;
        });
    }
    ~Boxes() { ModalSeam::install(previous); }
};

// Entries up to the list's maximum, standing for pictures stored earlier.
void fillUp(CImageManager *images)
{
    for (int i = images->entries.size(); i < images->maxImages; ++i)
        images->entries.append(idNameImg(1000 + i, QString()));
}

const char kEBayPath[] = "/sch/i.html";
const char kAmazonPath[] = "/s/ref=nb_sb_noss";
const char kDelcampePath[] = "/items";

// A result page of the site with n results; the expected extracted picture addresses are
// returned through `pictures`. Each page also holds pictures and links the site's script must
// pass over.
QByteArray resultPage(const QString &site, int n, const QString &origin, QStringList &pictures)
{
    QString body;
    pictures.clear();
    for (int i = 0; i < n; ++i) {
        if (site == "eBay") {
            body += QString("<img src='/thumbs/%1.png'><div itemprop='name'><a href='/itm/%1'>Item <b>%1</b></a></div>")
                        .arg(i);
            pictures << origin + QString("/thumbs/%1.png").arg(i);
        }
        else if (site == "Amazon") {
            body += QString("<img srcset='x 1x' data-search-image-load src='/amz/%1._AC_UL320_.jpg'>").arg(i);
            pictures << origin + QString("/amz/%1.AC_US218_.jpg").arg(i);
        }
        else {
            body += QString("<a class='img-view btn-zoom' data-item-id='%1' data-zoom='z' href='/dc/%1.jpg'>x</a>")
                        .arg(i);
            pictures << origin + QString("/dc/%1.jpg").arg(i);
        }
    }
    body += "<img src='thumbs-first.png'><img src='/pics/logo.png' srcset='y 1x'>"
            "<a class='img-view' data-item-id='9' data-zoom='z' href='/dc/no.jpg'>no</a>"
            "<div><a href='/not/a/result'>other</a></div>";
    return ("<html><head><title>results</title></head><body>" + body + "</body></html>").toUtf8();
}

QString sitePath(const QString &site)
{
    return site == "eBay" ? kEBayPath : site == "Amazon" ? kAmazonPath : kDelcampePath;
}

} // namespace

// The entry form's web-search page against a server of the test's own on 127.0.0.1: the
// requests to the three sites, the table of result pictures, "Open URL", and pictures taken
// from the view or the camera into the item.
class TestEntryWebSearch : public QObject
{
    Q_OBJECT

    LocalHttpServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        m_server.setFile("/home.html", "text/html", "<html><head><title>home</title></head><body>home</body></html>");
        m_server.setFile("/page.html", "text/html", "<html><head><title>page</title></head><body>page</body></html>");
        m_server.setFile("/thumbs/0.png", "image/png", LocalHttpServer::png(12, 8));
    }

    void init()
    {
        QStringList unused;
        for (const QString site : {"eBay", "Amazon", "Delcampe"})
            m_server.setFile(sitePath(site), "text/html", resultPage(site, 0, m_server.origin(), unused));
        m_server.clearRequests();
    }

    // The request line of each site: words percent-encoded and joined with "+", an empty word
    // left out; the search buttons are off while it runs.
    void requestLines_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("pattern");
        const QString trk = "&_sacat=See-All-Categories&_trksid=p\\d{1,4}\\.c0\\.m\\d{1,3}\\.l\\d{1,4}$";
        QTest::newRow("eBay, marks") << "eBay" << "Block #5 & pair"
                                     << "^/sch/i\\.html\\?_nkw=Block\\+%235\\+%26\\+pair" + trk;
        QTest::newRow("eBay, marks in the first word") << "eBay" << "#5&6  pair"
                                                       << "^/sch/i\\.html\\?_nkw=%235%266\\+pair" + trk;
        QTest::newRow("eBay, double blank") << "eBay" << "Penny  Black" << "^/sch/i\\.html\\?_nkw=Penny\\+Black" + trk;
        QTest::newRow("eBay, plus and accent") << "eBay" << "Sévres 1+2"
                                               << "^/sch/i\\.html\\?_nkw=S%C3%A9vres\\+1%2B2" + trk;
        QTest::newRow("Amazon, marks")
            << "Amazon" << "Block #5 & pair"
            << "^/s/ref=nb_sb_noss\\?url=search-alias%3Daps&field-keywords=Block\\+%235\\+%26\\+pair$";
        QTest::newRow("Delcampe, double blank") << "Delcampe" << "Penny  Black"
                                                << "^/items\\?searchString=Penny\\+Black$";
        QTest::newRow("Delcampe, leading blank") << "Delcampe" << " Black" << "^/items\\?searchString=\\+Black$";
    }

    void requestLines()
    {
        QFETCH(QString, site);
        QFETCH(QString, phrase);
        QFETCH(QString, pattern);
        SearchFixture f;
        SearchForm w(f, m_server.origin());
        w.form->phraseEdit->setText(phrase);
        w.site(site)->click();
        QCOMPARE(w.buttonsEnabled(), kDuringRequest);
        QTRY_VERIFY_WITH_TIMEOUT(!m_server.requests().isEmpty(), WebTest::ceilingMs);
        const QString line = m_server.requests().first();
        QVERIFY2(QRegularExpression(pattern).match(line).hasMatch(), qPrintable(line));
        QTRY_COMPARE_WITH_TIMEOUT(w.buttonsEnabled(), kAllEnabled, WebTest::ceilingMs);
        QVERIFY(qFuzzyCompare(w.form->webView()->zoomFactor(), w.form->webView()->baseZoom * CEntryDlg::searchZoom));
        QCOMPARE(w.form->webView()->webPage()->clickMode(), 1);
    }

    // Two eBay requests for one phrase differ in the tracking numbers at most.
    void trackingNumbersOnly()
    {
        const QString site = "http://127.0.0.1:1";
        const QString a = CEntryDlg::searchAddress(CEntryDlg::eBayKind, site, "Penny Black");
        const QString b = CEntryDlg::searchAddress(CEntryDlg::eBayKind, site, "Penny Black");
        const QRegularExpression trk("_trksid=p\\d+\\.c0\\.m\\d+\\.l\\d+$");
        QVERIFY(trk.match(a).hasMatch() && trk.match(b).hasMatch());
        QCOMPARE(QString(a).remove(trk), QString(b).remove(trk));
    }

    // An empty phrase sends nothing and leaves the buttons on.
    void emptyPhraseSendsNothing()
    {
        SearchFixture f;
        SearchForm w(f, m_server.origin());
        w.form->phraseEdit->clear();
        for (const QString site : {"eBay", "Amazon", "Delcampe"}) {
            w.site(site)->click();
            QCOMPARE(w.buttonsEnabled(), kAllEnabled);
        }
        QTest::qWait(300);
        QCOMPARE(m_server.requests(), QStringList());
    }

    // The waiting page shows the phrase as text; a page that never answers or cannot be
    // reached ends in "Unable to complete request!" with the buttons on again.
    void failedRequests_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("time-out") << false;
        QTest::newRow("connection refused") << true;
    }

    void failedRequests()
    {
        QFETCH(bool, refused);
        SearchFixture f;
        SearchForm w(f, m_server.origin());
        LocalHttpServer::Answer hang;
        hang.hang = true;
        m_server.setAnswer(kEBayPath, hang);
        QString closedOrigin;
        if (refused) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            closedOrigin = QString("http://127.0.0.1:%1").arg(closed.serverPort());
            closed.close();
            f.env.settings.setAddress(CAppSettings::kFormEBayAddress, closedOrigin);
        }
        w.form->requestTimeoutMs = 2 * WebTest::ceilingMs;
        w.form->phraseEdit->setText("<b>Block</b>");
        w.form->ebayButton->click();
        QCOMPARE(w.buttonsEnabled(), kDuringRequest);
        QCOMPARE(w.form->requestTimer->remainingTime() > WebTest::ceilingMs, true);
        if (!refused) {
            QTRY_COMPARE_WITH_TIMEOUT(w.viewText(), QString("Processing request: \"<b>Block</b>\""),
                                      WebTest::ceilingMs);
            QTRY_VERIFY_WITH_TIMEOUT(m_server.requests().size() == 1, WebTest::ceilingMs);
            // The limit, shortened now that the request is known to hang.
            w.form->requestTimer->start(1);
        }
        QTRY_COMPARE_WITH_TIMEOUT(w.viewText(), QString("Unable to complete request!"), WebTest::ceilingMs);
        QCOMPARE(w.buttonsEnabled(), kAllEnabled);
        QVERIFY(!w.form->requestTimer->isActive());
        QCOMPARE(m_server.requests().size(), refused ? 0 : 1);
    }

    // The site's script picks its results out of the page, which loads without its pictures;
    // the view shows them 4 to a row, at most 30, in n rounded up to 5 cells.
    void resultTable_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("eBay, 7") << "eBay" << 7 << QList<int>{4, 4, 2};
        QTest::newRow("eBay, 45") << "eBay" << 45 << QList<int>{4, 4, 4, 4, 4, 4, 4, 2};
        QTest::newRow("eBay, none") << "eBay" << 0 << QList<int>{0};
        QTest::newRow("Amazon, 3") << "Amazon" << 3 << QList<int>{4, 1};
        QTest::newRow("Delcampe, 5") << "Delcampe" << 5 << QList<int>{4, 1};
    }

    void resultTable()
    {
        QFETCH(QString, site);
        QFETCH(int, count);
        QFETCH(QList<int>, rows);
        QStringList pictures;
        m_server.setFile(sitePath(site), "text/html", resultPage(site, count, m_server.origin(), pictures));
        SearchFixture f;
        SearchForm w(f, m_server.origin());
        QStringList requestsAtLoad;
        connect(w.form->hiddenPage, &QWebEnginePage::loadFinished, this,
                [&] { requestsAtLoad = m_server.requests(); });
        w.form->phraseEdit->setText("Penny Black");
        w.site(site)->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.tableReady(), WebTest::ceilingMs);

        QVERIFY(requestsAtLoad.first().startsWith(sitePath(site) + "?"));
        // A browser's own asks (the site's icon) aside, nothing but the result page.
        QCOMPARE(requestsAtLoad.filter(QRegularExpression("^/(thumbs|amz|pics|dc)/")), QStringList());
        QCOMPARE(w.form->searchResultImages, pictures);
        if (site == "eBay") {
            QCOMPARE(w.form->searchResultLinks.size(), count);
            QCOMPARE(w.form->searchResultTexts.size(), count);
            if (count > 0) {
                QCOMPARE(w.form->searchResultLinks.first(), m_server.url("/itm/0"));
                QCOMPARE(w.form->searchResultTexts.first(), QString("Item <b>0</b>"));
            }
        }
        const QString shape = WebTest::evalJs(w.viewPage(), "JSON.stringify(Array.from(document.querySelectorAll('tr'))"
                                                            ".map(function(r) { return r.cells.length; }))")
                                  .toString();
        QStringList expected;
        for (int r : rows)
            expected << QString::number(r);
        QCOMPARE(shape, "[" + expected.join(',') + "]");
        const QStringList shown =
            WebTest::evalJs(w.viewPage(), "Array.from(document.querySelectorAll('img.img_click_really_catch'))"
                                          ".map(function(i) { return i.getAttribute('src'); })")
                .toStringList();
        QCOMPARE(shown, pictures.mid(0, CEntryDlg::mostTableCells));
    }

    // An address from a result page stays an attribute value: it can close neither the
    // attribute nor the element.
    void tableKeepsAddressesInTheirAttribute()
    {
        const QString crafted = "x\" onerror=\"document.title='hit'\"><b id=\"inj\">&amp;</b><img src=\"y";
        CWView view(nullptr);
        view.resize(400, 300);
        view.show();
        view.setHtml(CEntryDlg::imageTableHtml({crafted, "plain.png"}));
        QTRY_COMPARE_WITH_TIMEOUT(WebTest::evalJs(view.webPage(), "document.querySelectorAll('img').length").toInt(),
                                  2, WebTest::ceilingMs);
        QCOMPARE(WebTest::evalJs(view.webPage(), "document.querySelector('img').getAttribute('src')").toString(),
                 crafted);
        QCOMPARE(WebTest::evalJs(view.webPage(), "document.getElementById('inj') === null").toBool(), true);
        QCOMPARE(WebTest::evalJs(view.webPage(), "document.title").toString(), QString());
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
        w.form->webView()->setZoomFactor(2.0);
        if (typed != "SHOWN")
            w.form->addressEdit->setText(typed.replace("PORT", m_server.origin().section(':', -1)));
        w.form->openUrlButton->click();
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
        m_server.setFile(kEBayPath, "text/html", resultPage("eBay", 2, m_server.origin(), pictures));
        SearchFixture f;
        SearchForm w(f, m_server.origin());
        w.form->webView()->setImageFetchTimeout(3000);
        CImageManager *images = w.form->mainImageManager;
        QVERIFY(images);
        if (full)
            fillUp(images);
        const int before = images->entries.size();
        Boxes boxes;
        w.form->phraseEdit->setText("Penny Black");
        w.form->ebayButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.tableReady(), WebTest::ceilingMs);
        m_server.clearRequests();
        QVERIFY(WebTest::evalJs(w.viewPage(), QString("(function() { var e = document.querySelectorAll('img')[%1];"
                                                      " e.dispatchEvent(new MouseEvent('dblclick', {bubbles: true,"
                                                      " cancelable: true})); return true; })()")
                                                  .arg(picture))
                    .toBool());
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requests().contains(QString("/thumbs/%1.png").arg(picture)),
                                 WebTest::ceilingMs);
        if (box.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(images->entries.size(), before + 1, WebTest::ceilingMs);
            QCOMPARE(QImage(f.env.store.imageFilePath(images->entries.last().id)).size(), QSize(12, 8));
            QCOMPARE(f.storedFiles(), 1);
            QCOMPARE(boxes.shown, QStringList());
        }
        else {
            QTRY_COMPARE_WITH_TIMEOUT(boxes.shown.size(), 1, WebTest::ceilingMs);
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
        const int before = images->entries.size();
        Boxes boxes;
        QSize expectedSize(40, 30);
        if (source == "camera") {
            auto *picture = new QImage(expectedSize, QImage::Format_RGB32);
            picture->fill(Qt::darkCyan);
            emit w.form->cameraWidget->imageCaptured(picture);
        }
        else {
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
        QTRY_COMPARE_WITH_TIMEOUT(w.form->graphicsView->width(), w.form->areaSize.width() - 22, WebTest::ceilingMs);
        CWView *view = w.form->webView();
        QCOMPARE(view->width(), CEntryDlg::webFitWidth);
        const double shownWidth = view->width() * w.form->graphicsView->transform().m11();
        const double shownHeight = view->height() * w.form->graphicsView->transform().m22();
        QVERIFY2(qAbs(shownWidth - w.form->graphicsView->width()) < 2, qPrintable(QString::number(shownWidth)));
        QVERIFY2(qAbs(shownHeight - w.form->graphicsView->height()) < 2, qPrintable(QString::number(shownHeight)));
        QTRY_COMPARE_WITH_TIMEOUT(w.form->scene->sceneRect(), QRectF(QPointF(0, 0), QSizeF(view->size())),
                                  WebTest::ceilingMs);
    }
};

ZT_TEST_WEBENGINE_MAIN(TestEntryWebSearch)
#include "tstx_entrywebsearch.moc"
