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

#include <QSignalSpy>

#include <memory>

using D = CDataFile;

namespace {

// How long the hidden page may take to load a report.
constexpr int kLoadTimeoutMs = 60000;

} // namespace

// The full report through the controller's real hidden page, on a real display: the text is
// handed to the browser once the page has loaded, and also when the engine refuses it for its
// size.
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

    // One item per text, the text in a Text field that the layout shows.
    void fill(const QStringList &names, const QString &notes)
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
        layout.templateName = QStringLiteral("default");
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

    // Runs a full report into `path` and waits for the hidden page's load and the hand-off.
    // The load result, or an empty list when the page never finished.
    QList<bool> runFullReport(const QString &path)
    {
        c().reportPageFile = path;
        QSignalSpy finished(c().reportWebPage, &QWebEnginePage::loadFinished);
        c().OnGenFullPDFReport();
        // The engine may report a refused text before setHtml returns.
        QElapsedTimer timer;
        timer.start();
        while (finished.isEmpty() && timer.elapsed() < kLoadTimeoutMs)
            QTest::qWait(20);
        QList<bool> results;
        for (const QList<QVariant> &args : qAsConst(finished))
            results << args.value(0).toBool();
        return results;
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
        const QList<bool> results = runFullReport(path);
        QCOMPARE(results, QList<bool>{true});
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

    // Over 2 MB the engine does not load the text; it is handed on all the same, whole.
    void overTwoMegabytesIsHandedOnAllTheSame()
    {
        const QString notes = QString(700 * 1024, QLatin1Char('x')) + QStringLiteral(" end of notes");
        fill({"Alpha", "Bravo", "Charlie", "Delta"}, notes);
        const QString path = m_dir.path() + "/big.html";
        const QList<bool> results = runFullReport(path);
        QCOMPARE(results, QList<bool>{false});
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY2(bytes.size() > 2 * 1024 * 1024, QByteArray::number(bytes.size()));
        QCOMPARE(bytes.count(" end of notes"), 4);
        QVERIFY(!c().reportProgress);
    }
};

ZT_TEST_WIDGETS_MAIN(TestFullReportPage)
#include "tstx_fullreport.moc"
