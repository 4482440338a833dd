#include <QtTest>

#include "CCollector.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "ControllerTestSetup.h"
#include "OpenDocFixture.h"
#include "WebTestSupport.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// Every element with a "src" whose resource did not load: pictures that are not complete or
// have no size, anything else that reports an error. The list of their addresses.
const char kUnloaded[] = "Array.from(document.querySelectorAll('[src]'))"
                         ".filter(function (e) { return e.tagName !== 'IMG' || !e.complete || e.naturalWidth === 0; })"
                         ".map(function (e) { return e.getAttribute('src'); })";

// Copies the folder tree `from` to `to`.
bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(it.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

// The site of the sample collection, opened in a browser engine: the index and every item page
// load every picture they name.
class TestHtmlSite : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Loads `file` and answers the addresses of what did not load; "not loaded" when the page
    // itself never did.
    QStringList unloaded(QWebEnginePage *page, const QString &file)
    {
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        page->load(QUrl::fromLocalFile(file));
        if (!loaded.wait(WebTest::ceilingMs) || !loaded.first().first().toBool())
            return {"not loaded: " + file};
        return WebTest::evalJs(page, kUnloaded).toStringList();
    }

private slots:
    void initTestCase() { QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath())); }

    void sampleSiteLoadsEveryPicture()
    {
        const QString folder = m_dir.path() + "/Stamps.znt";
        QVERIFY(copyTree(ZT_SAMPLES "/Stamps.znt", folder));
        Seam seam;
        CCollector c(nullptr);
        nameDocument(c, folder + "/Stamps.znt");
        c.OnOpenDoc(true);
        QVERIFY(!c.datafile->hasNoRecords());
        QVERIFY2(seam.boxes.isEmpty(), qPrintable(seam.boxes.join('\n')));
        c.listWidget->dataGrid->clearSelection();
        const int rows = c.listWidget->dataGrid->rowCount();
        QVERIFY(rows > 0);

        const QString site = m_dir.path() + "/site";
        seam.folderAnswers = QStringList{site};
        c.genHTMLReport();
        QVERIFY2(seam.boxes.isEmpty(), qPrintable(seam.boxes.join('\n')));
        QVERIFY(QFile::exists(site + "/index.html"));
        const QStringList pages = QDir(site + "/items").entryList({"item*.html"}, QDir::Files);
        QCOMPARE(pages.size(), rows);

        QWebEngineProfile profile;
        QWebEnginePage page(&profile);
        QCOMPARE(unloaded(&page, site + "/index.html"), QStringList());
        const int pictures = WebTest::evalJs(&page, "document.images.length").toInt();
        QVERIFY2(pictures >= rows, qPrintable(QString::number(pictures)));
        for (const QString &name : pages)
            QCOMPARE(unloaded(&page, site + "/items/" + name), QStringList());
    }
};

ZT_TEST_WIDGETS_MAIN(TestHtmlSite)
#include "tstx_htmlsite.moc"
