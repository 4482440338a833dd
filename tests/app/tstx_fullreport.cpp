#include <QtTest>

#include "CCollector.h"
#include "CDataGrid.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CWebPage.h"
#include "ControllerTestSetup.h"
#include "GridCollection.h"
#include "ItemPrintPages.h"
#include "ModalSeam.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QTcpServer>
#include <QWebEnginePage>

#include <memory>

using D = CDataFile;

namespace {

// How long the hidden page may take to load a report.
constexpr int kLoadTimeoutMs = 60000;

} // namespace

// The full report on a real display, with the web engine running: the text is handed to the
// browser whole whatever its size, and no script of the pages runs on the way.
class TestFullReportPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCollector> m_collector;
    QTemporaryDir m_dir;
    ModalSeam::Handler m_previousSeam;
    UrlOpener::Handler m_previousUrls;
    QStringList m_asked;
    QList<QUrl> m_opened;

    CCollector &c() { return *m_collector; }
    D &doc() { return *m_collector->datafile; }

    // One item per text, the text in a Text field that the layout (on `templateName`) shows.
    void fill(const QStringList &names, const QString &notes, const QString &templateName = QStringLiteral("default"))
    {
        makeListedCollection(doc(), {D::FT_STRING, D::FT_TEXT});
        appendNamedRecords(doc(), names);
        for (D::slinedata *r : qAsConst(doc().doc.records))
            r->setStringValue(1, notes, D::FT_TEXT);
        doc().updateDocumentState();
        doc().filterId = 0;
        doc().storage->imageSettings.setImagesPath(m_dir.path() + "/images/");
        c().refillViews(false, false, QString());
        c().listWidget->dataGrid->clearSelection();
        D::layoutType layout;
        layout.name = QStringLiteral("Print");
        layout.templateName = templateName;
        for (int i = 0; i < 2; ++i) {
            D::layoutItem e;
            e.area = i;
            e.key = QStringLiteral("f%1").arg(i);
            e.titleColor = e.valueColor = Qt::black;
            e.titleFont = e.valueFont = QFont(QStringLiteral("Arial"), 12);
            e.titleVisible = false;
            e.valueVisible = true;
            e.namePosition = QStringLiteral("none");
            e.alignment = QStringLiteral("left");
            e.imageNamePosition = QStringLiteral("bottom");
            layout.fields.append(e);
        }
        c().itemPreview->OnTemplateChange(&layout);
    }

    // Runs a full report into `path`: it is written and handed on before the command returns.
    void runFullReport(const QString &path)
    {
        c().reportPageFile = path;
        c().OnGenFullPDFReport();
        QVERIFY2(!c().reportProgress, "the full report's window was still open after the command");
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
        m_collector = makeShownController();
        QVERIFY(m_collector);
        QVERIFY(c().reportWebPage);
        QVERIFY(!c().reportWebPage->parent());
        QVERIFY(!c().reportWebPage->view());
        QVERIFY(QDir().mkpath(m_dir.path() + "/images"));
        m_previousSeam = ModalSeam::install([this](const ModalSeam::Request &r) {
            m_asked << r.kind + "|" + r.title;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            return a;
        });
        m_previousUrls = UrlOpener::install([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
    }

    void init()
    {
        m_asked.clear();
        m_opened.clear();
    }

    void cleanupTestCase()
    {
        m_collector.reset();
        ModalSeam::install(m_previousSeam);
        UrlOpener::install(m_previousUrls);
    }

    // A report of ordinary size loads and is handed on: written, opened, the window closed.
    void loadsAndHandsOn()
    {
        fill({"Alpha", "Bravo", "Charlie"}, QStringLiteral("Perforated 12"));
        const QString path = m_dir.path() + "/report.html";
        runFullReport(path);
        QVERIFY(m_asked.isEmpty());
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QCOMPARE(text.count(ItemPrintPages::printScript), 3);
        QCOMPARE(text.count(ItemPrintPages::viewportTag), 1);
        QVERIFY(!c().reportProgress);
        QCOMPARE(c().reportPosition, 1);
    }

    // Over 2 MB (more than the engine would load as one text) it is handed on whole.
    void overTwoMegabytesIsHandedOnAllTheSame()
    {
        const QString notes = QString(700 * 1024, QLatin1Char('x')) + QStringLiteral(" end of notes");
        fill({"Alpha", "Bravo", "Charlie", "Delta"}, notes);
        const QString path = m_dir.path() + "/big.html";
        runFullReport(path);
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY2(bytes.size() > 2 * 1024 * 1024, QByteArray::number(bytes.size()));
        QCOMPARE(bytes.count(" end of notes"), 4);
        QVERIFY(!c().reportProgress);
    }

    // A downloaded layout's script runs nowhere while the report is built: its WebRTC
    // connection to a TURN server over TCP, from the page or from a frame it makes, reaches no
    // one while the report is built and handed on. The same page in a plain page of the engine
    // does.
    void webRtcReachesNoOne()
    {
        QTcpServer turn;
        QVERIFY(turn.listen(QHostAddress::LocalHost, 0));
        const QString page =
            QStringLiteral(
                "<!DOCTYPE html><html><head><title>rtc</title></head><body>"
                "<div id=\"main\">%%POS0%% %%POS1%%</div><script>"
                "function rtc(w) { try {"
                " var pc = new w.RTCPeerConnection({iceServers: [{urls: 'turn:127.0.0.1:%1?transport=tcp',"
                "  username: document.body.innerText.slice(0, 100), credential: 'x'}]});"
                " pc.createDataChannel('x');"
                " pc.createOffer().then(function(o) { return pc.setLocalDescription(o); }).catch(function() {});"
                " } catch (e) {} }"
                " rtc(window);"
                " var f = document.createElement('iframe'); document.body.appendChild(f); rtc(f.contentWindow);"
                "</script></body></html>")
                .arg(turn.serverPort());
        const QString templates = CItemPreview::templateFolder(c().settings);
        QVERIFY(QDir().mkpath(templates));
        QFile file(templates + "rtc.html");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(page.toUtf8());
        file.close();

        fill({"Penny Black"}, QStringLiteral("Perforated 12"), QStringLiteral("rtc.html"));

        const QString path = m_dir.path() + "/rtc-report.html";
        runFullReport(path);
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(QFile(path).size() > 0);
        // Candidates are gathered within moments of the offer.
        QTest::qWait(1500);
        QVERIFY2(!turn.hasPendingConnections(), "the TURN listener was reached");

        // The control: the template in a plain page of the engine reaches the listener.
        QWebEnginePage control;
        control.setHtml(page, QUrl::fromLocalFile(templates));
        QTRY_VERIFY2_WITH_TIMEOUT(
            turn.hasPendingConnections(),
            "the page reached no TURN listener even without the guard: the case tries no real way out", kLoadTimeoutMs);
    }
};

ZT_TEST_WIDGETS_MAIN(TestFullReportPage)
#include "tstx_fullreport.moc"
