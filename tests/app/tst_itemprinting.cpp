#include <QtTest>

#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CTab.h"
#include "ControllerTestSetup.h"
#include "FileUtilities.h"
#include "GridCollection.h"
#include "GridRoles.h"
#include "ItemPrintPages.h"
#include "ModalSeam.h"
#include "RefusingDisk.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QAction>
#include <QMenu>
#include <QPageLayout>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>

#include <malloc.h>

#include <memory>

using D = CDataFile;
namespace P = ItemPrintPages;

namespace {

const QStringList kNames{"Bravo", "Alpha", "Charlie"};
// How long the hidden page may take to load a report before the test gives up.
constexpr int kLoadTimeoutMs = 30000;

// Answers every modal request and captures every address handed to the desktop.
struct Requests
{
    QStringList asked;
    QStringList texts; // of the boxes
    QString savePath;
    int scopeAnswer = 0; // to "Print Items:"
    QList<QUrl> opened;
    ModalSeam::Handler previousSeam;
    UrlOpener::Handler previousUrls;

    Requests()
    {
        previousSeam = ModalSeam::install([this](const ModalSeam::Request &r) {
            asked << r.kind + "|" + r.title;
            if (r.kind == "info")
                texts << r.text;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = r.kind == "printScope" ? scopeAnswer : 0;
            if (r.kind == "saveFile")
                a.path = savePath;
            return a;
        });
        previousUrls = UrlOpener::install([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    ~Requests()
    {
        ModalSeam::install(previousSeam);
        UrlOpener::install(previousUrls);
    }
};

// The bytes the program has taken from the heap and not given back.
qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks) + qint64(m.hblkhd);
}

QString readUtf8(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The full report as it was first written: the viewport tags taken out of the whole text so far
// at every page after the first.
QString quadraticReference(const QStringList &pages)
{
    QString text;
    for (int i = 0; i < pages.size(); ++i) {
        if (!text.isEmpty())
            text += P::pageBreak;
        if (i > 0)
            text.remove(P::viewportTag);
        text += pages.at(i);
    }
    return text;
}

} // namespace

// Item printing and the full report: the selected or chosen items' preview pages as one file
// that the browser opens and prints.
class TestItemPrinting : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCollector> m_collector;
    std::unique_ptr<QTemporaryDir> m_dir;

    CCollector &c() { return *m_collector; }
    D &doc() { return *m_collector->datafile; }
    CDataGrid *grid() { return m_collector->listWidget->dataGrid; }

    int rowOf(const QString &name)
    {
        for (int row = 0; row < grid()->rowCount(); ++row) {
            const int index = doc().recordIndexById(grid()->item(row, 0)->data(GridRoles::ItemId).toInt());
            if (doc().fieldText(doc().doc.records.at(index), 0, true, false) == name)
                return row;
        }
        return -1;
    }
    void select(const QStringList &names)
    {
        grid()->setSelectionMode(QAbstractItemView::MultiSelection);
        for (const QString &name : names)
            grid()->item(rowOf(name), 0)->setSelected(true);
        grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    // The names in the order the text shows them; false when one is missing.
    static bool inOrder(const QString &text, const QStringList &names)
    {
        int from = 0;
        for (const QString &name : names) {
            const int at = text.indexOf(">" + name + "<", from);
            if (at < 0)
                return false;
            from = at + 1;
        }
        return true;
    }
    // Replaces the collection by one item per name, listed, sorted descending; with `notes` each
    // item also holds them in a Text field that the layout shows.
    void fill(const QStringList &names, const QString &notes = QString())
    {
        makeListedCollection(doc(), {D::FT_STRING, D::FT_TEXT});
        appendNamedRecords(doc(), names);
        for (D::slinedata *r : qAsConst(doc().doc.records))
            r->setStringValue(1, notes, D::FT_TEXT);
        doc().updateDocumentState();
        doc().filterId = 0;
        doc().storage->imageSettings.setImagesPath(m_dir->path() + "/images/");
        c().refillViews(false, false, QString());
        QCOMPARE(grid()->rowCount(), names.size());
        grid()->clearSelection();
        grid()->sortItems(0, Qt::DescendingOrder);
        // A layout that shows the name alone, on the built-in page (which carries the viewport tag).
        D::layoutType layout;
        layout.name = QStringLiteral("Print");
        layout.templateName = QStringLiteral("default");
        D::layoutItem e;
        e.area = 0;
        e.key = QStringLiteral("f0");
        e.titleColor = e.valueColor = Qt::black;
        e.titleFont = e.valueFont = QFont(QStringLiteral("Arial"), 12);
        e.titleVisible = false;
        e.valueVisible = true;
        e.namePosition = QStringLiteral("none");
        e.alignment = QStringLiteral("left");
        e.imageNamePosition = QStringLiteral("bottom");
        layout.fields.append(e);
        if (!notes.isEmpty()) {
            e.area = 1;
            e.key = QStringLiteral("f1");
            layout.fields.append(e);
        }
        c().itemPreview->OnTemplateChange(&layout);
    }
    // The text the report's file holds for the run's records: the pages joined whole.
    QString wholeText(bool fullReport = true)
    {
        QString text = P::itemPagesText(c().itemPreview, &doc(), c().reportRecords, fullReport);
        P::makePrintable(text);
        return P::pageFileText(text);
    }
    // Waits for the full report's hand-off, which the hidden page's loadFinished runs.
    bool waitForHandOff()
    {
        QElapsedTimer timer;
        timer.start();
        while (c().reportProgress && timer.elapsed() < kLoadTimeoutMs)
            QTest::qWait(20);
        return !c().reportProgress;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
        m_collector = makeShownController();
        QVERIFY(m_collector);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(m_dir->path() + "/images"));
        fill(kNames);
        c().reportPageFile.clear();
        QFile::remove(CCollector::itemPrintFile());
    }

    void cleanup() { m_dir.reset(); }

    void cleanupTestCase() { m_collector.reset(); }

    // The page file lies in the program's private temporary folder under its fixed name.
    void itemPrintFileIsPrivate()
    {
        const QString path = CCollector::itemPrintFile();
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(tempFolderPath()).absoluteFilePath());
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral(".zentarivelloma123131231231231.html"));
        QVERIFY(QFileInfo(tempFolderPath()).isDir());
    }

    // Three selected rows of the sorted grid: one file, the pages in the order shown, a break
    // between each two, printing on load without margins; its address goes to the browser.
    void printsTheSelectedRowsInTheOrderShown()
    {
        select(kNames);
        Requests requests;
        c().OnPrintPreview();
        QVERIFY(requests.asked.isEmpty());
        const QString path = CCollector::itemPrintFile();
        QCOMPARE(requests.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QCOMPARE(c().reportPageFile, path);
        const QString text = readUtf8(path);
        // The page made printable, with the content rules of a page for any browser first.
        QCOMPARE(text, wholeText(false));
        const int rules = text.indexOf("<meta http-equiv=\"Content-Security-Policy\"");
        QVERIFY(rules >= 0 && rules < text.indexOf("<body"));
        QVERIFY(inOrder(text, {"Charlie", "Bravo", "Alpha"}));
        QCOMPARE(text.count(P::pageBreak), 2);
        QCOMPARE(text.count(P::viewportTag), 3);
        QCOMPARE(text.count("<body"), 3);
        QCOMPARE(text.count(P::printScript), 3);
        QCOMPARE(text.count("</head>"), 3);
        QCOMPARE(text.count(P::pageMarginRule), 3);
        QCOMPARE(c().reportPosition, 1);
        QVERIFY(!c().reportProgress);
    }

    // Nothing selected, or a selected row that names no record: nothing written or opened.
    void printsNothingWithoutItems_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("broken");
        QTest::newRow("nothing selected") << QStringList() << QString();
        QTest::newRow("row without record") << kNames << "Bravo";
        QTest::newRow("id not a number") << QStringList{"Alpha"} << "Alpha";
    }
    void printsNothingWithoutItems()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, broken);
        select(selected);
        if (!broken.isEmpty()) {
            const QVariant id = selected.size() > 1 ? QVariant(987654) : QVariant(QStringLiteral("none"));
            grid()->item(rowOf(broken), 0)->setData(GridRoles::ItemId, id);
        }
        Requests requests;
        c().OnPrintPreview();
        QVERIFY(requests.asked.isEmpty());
        QVERIFY(requests.opened.isEmpty());
        QVERIFY(!QFile::exists(CCollector::itemPrintFile()));
        QVERIFY(!c().reportProgress);
    }

    // After an item print the report margins are those of a fresh A4 printer.
    void itemPrintTakesThePrintersMargins()
    {
        CAppSettings *s = c().settings;
        s->reportMarginLeft = s->reportMarginRight = s->reportMarginTop = s->reportMarginBottom = 31.0;
        select({"Alpha"});
        Requests requests;
        c().OnPrintPreview();
        QPrinter fresh(QPrinter::HighResolution);
        fresh.setPageSize(QPageSize(QPageSize::A4));
        const QMarginsF m = fresh.pageLayout().margins(QPageLayout::Millimeter);
        QCOMPARE(s->reportMarginLeft, m.left());
        QCOMPARE(s->reportMarginTop, m.top());
        QCOMPARE(s->reportMarginRight, m.right());
        QCOMPARE(s->reportMarginBottom, m.bottom());
    }

    // The full report asks for its file once, then writes there unasked; an item print in
    // between sends it to the item print's file.
    void fullReportRemembersItsFile()
    {
        Requests requests;
        requests.savePath = m_dir->path() + "/report.html";
        c().OnGenFullPDFReport();
        QVERIFY2(waitForHandOff(), "the first full report was not handed on");
        QCOMPARE(requests.asked, QStringList{"saveFile|Save file"});
        QCOMPARE(requests.opened, QList<QUrl>{QUrl::fromLocalFile(requests.savePath)});
        const QString first = readUtf8(requests.savePath);
        QVERIFY(inOrder(first, {"Charlie", "Bravo", "Alpha"}));
        QCOMPARE(first.count(P::pageBreak), 2);
        QCOMPARE(first.count(P::printScript), 3);
        QCOMPARE(first.count(P::pageMarginRule), 3);
        // Written a page at a time, it is the text the pages make joined whole.
        QCOMPARE(first, wholeText());

        QFile::remove(requests.savePath);
        c().OnGenFullPDFReport();
        QVERIFY2(waitForHandOff(), "the second full report was not handed on");
        QCOMPARE(requests.asked.size(), 1);
        QCOMPARE(readUtf8(requests.savePath), first);

        select({"Alpha"});
        c().OnPrintPreview();
        grid()->clearSelection();
        requests.opened.clear();
        c().OnGenFullPDFReport();
        QVERIFY2(waitForHandOff(), "the full report after an item print was not handed on");
        QCOMPARE(requests.asked.size(), 1);
        QCOMPARE(requests.opened, QList<QUrl>{QUrl::fromLocalFile(CCollector::itemPrintFile())});
        QCOMPARE(readUtf8(CCollector::itemPrintFile()), first);
    }

    // Of the pages' viewport tags only the last page's is left, right before its own body.
    void fullReportKeepsTheLastViewportTag()
    {
        Requests requests;
        requests.savePath = m_dir->path() + "/report.html";
        c().OnGenFullPDFReport();
        QVERIFY2(waitForHandOff(), "the full report was not handed on");
        const QString text = readUtf8(requests.savePath);
        QCOMPARE(text.count(P::viewportTag), 1);
        QVERIFY(text.indexOf(P::viewportTag) > text.lastIndexOf(P::pageBreak));
        QVERIFY(text.lastIndexOf(">Charlie<") < text.lastIndexOf(P::pageBreak));
    }

    // The full report asks which items when rows are selected; closing the question, or a
    // chosen row without a record, ends it without output.
    void fullReportChoice_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Selected") << 0 << QString() << QStringList{"Charlie", "Alpha"};
        QTest::newRow("Visible") << -1 << QString() << QStringList{"Charlie", "Bravo", "Alpha"};
        QTest::newRow("closed") << -2 << QString() << QStringList();
        QTest::newRow("row without record") << -1 << "Bravo" << QStringList();
    }
    void fullReportChoice()
    {
        QFETCH(int, answer);
        QFETCH(QString, broken);
        QFETCH(QStringList, expected);
        select({"Alpha", "Charlie"});
        if (!broken.isEmpty())
            grid()->item(rowOf(broken), 0)->setData(GridRoles::ItemId, 987654);
        Requests requests;
        requests.savePath = m_dir->path() + "/report.html";
        requests.scopeAnswer = answer;
        c().OnGenFullPDFReport();
        if (expected.isEmpty()) {
            QVERIFY(!c().reportProgress);
            QCOMPARE(requests.asked, QStringList{"printScope|Question"});
            QVERIFY(requests.opened.isEmpty());
        } else {
            QVERIFY2(waitForHandOff(), "the full report was not handed on");
            QCOMPARE(requests.asked, (QStringList{"printScope|Question", "saveFile|Save file"}));
            const QString text = readUtf8(requests.savePath);
            QVERIFY(inOrder(text, expected));
            QCOMPARE(text.count("<body"), expected.size());
        }
    }

    // Five records: the bar is at 0, 19.4, 38.8, 58.2 and 77.6 while the pages are built (the
    // bar shows whole numbers), with no decimals in its percent text.
    void fullReportProgress()
    {
        fill({"Echo", "Delta", "Charlie", "Bravo", "Alpha"});
        Requests requests;
        requests.savePath = m_dir->path() + "/report.html";
        QList<int> values;
        int decimals = -1;
        bool modal = false;
        bool held = false;
        // Runs inside the report's first wait, once its window is up.
        QTimer::singleShot(0, this, [&] {
            CProgressDialog *progress = c().reportProgress;
            if (!progress)
                return;
            // A collection handed over by a later start waits until the pages are built.
            held = c().isAutoSaveSuspended();
            modal = progress->windowModality() == Qt::WindowModal && progress->isVisible();
            values << progress->bar->value();
            connect(progress->bar, &QProgressBar::valueChanged, this, [&values, &decimals, progress](int v) {
                values << v;
                decimals = progress->percentDecimals;
            });
        });
        c().OnGenFullPDFReport();
        QVERIFY2(waitForHandOff(), "the full report was not handed on");
        QVERIFY(modal);
        QVERIFY(held);
        QVERIFY(!c().isAutoSaveSuspended());
        // The pages' values, then the hand-off's count of handed-on texts.
        QCOMPARE(values, (QList<int>{0, 19, 38, 58, 77, 1}));
        QCOMPARE(decimals, 0);
        QCOMPARE(c().reportPosition, 1);
    }

    // A large collection's report, or its print, is written a page at a time: while it runs the
    // program holds no more than a small part of the file's size (the whole text would be about
    // three times the file: the text, its UTF-8 copy and the copy with the rules), its bar moves
    // and the file is the whole text all the same.
    void fullReportIsWrittenInPieces_data()
    {
        QTest::addColumn<bool>("fullReport");
        QTest::newRow("full report") << true;
        QTest::newRow("Print") << false;
    }
    void fullReportIsWrittenInPieces()
    {
        QFETCH(bool, fullReport);
        const int count = 2000;
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("Stamp %1").arg(i, 5, 10, QLatin1Char('0'));
        fill(names, QString(4000, QLatin1Char('n')));
        Requests requests;
        c().reportPageFile = m_dir->path() + "/large.html";
        if (!fullReport)
            grid()->selectAll();
        malloc_trim(0);
        const qint64 before = heapInUse();
        qint64 peak = before;
        int moves = 0;
        QTimer::singleShot(0, this, [&] {
            if (CProgressDialog *progress = c().reportProgress)
                connect(progress->bar, &QProgressBar::valueChanged, this, [&] {
                    peak = qMax(peak, heapInUse());
                    ++moves;
                });
        });
        if (fullReport)
            c().OnGenFullPDFReport();
        else
            c().OnPrintPreview();
        QVERIFY2(waitForHandOff(), "the report was not handed on");
        const qint64 size = QFileInfo(c().reportPageFile).size();
        QVERIFY2(size > count * 4000, qPrintable(QString::number(size)));
        QVERIFY2(moves >= 90, qPrintable(QString::number(moves)));
        QVERIFY2(peak - before < size / 4, qPrintable(QString("%1 bytes more held while writing %2 bytes")
                                                           .arg(peak - before)
                                                           .arg(size)));
        QCOMPARE(requests.opened, QList<QUrl>{QUrl::fromLocalFile(c().reportPageFile)});
        QCOMPARE(readUtf8(c().reportPageFile), wholeText(fullReport));
    }

    // Cancel while the pages are written: no file is left, a file already there stays as it
    // was, nothing is opened or said, and the window closes.
    void fullReportCancel_data()
    {
        QTest::addColumn<bool>("fullReport");
        QTest::addColumn<QString>("before");
        QTest::newRow("new file") << true << QString();
        QTest::newRow("file already there") << true << QStringLiteral("the report before");
        QTest::newRow("Print, new file") << false << QString();
        QTest::newRow("Print, file already there") << false << QStringLiteral("the print before");
    }
    void fullReportCancel()
    {
        QFETCH(bool, fullReport);
        QFETCH(QString, before);
        QStringList names;
        for (int i = 0; i < 50; ++i)
            names << QStringLiteral("Stamp %1").arg(i);
        fill(names);
        Requests requests;
        // An item print writes into its own page file.
        const QString path = fullReport ? m_dir->path() + "/report.html" : CCollector::itemPrintFile();
        c().reportPageFile = path;
        if (!before.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before.toUtf8());
        }
        bool clicked = false;
        QTimer::singleShot(0, this, [&] {
            CProgressDialog *progress = c().reportProgress;
            if (!progress)
                return;
            // The window's own Cancel, after a few pages.
            connect(progress->bar, &QProgressBar::valueChanged, this, [&, progress](int value) {
                if (value < 10 || clicked)
                    return;
                for (QPushButton *b : progress->findChildren<QPushButton *>())
                    if (b->isVisible() && b->text() == QStringLiteral("Cancel")) {
                        clicked = true;
                        b->click();
                    }
            });
        });
        if (fullReport) {
            c().OnGenFullPDFReport();
        } else {
            grid()->selectAll();
            c().OnPrintPreview();
        }
        QVERIFY2(waitForHandOff(), "the cancelled report's window did not close");
        QVERIFY2(clicked, "the report's Cancel was never clicked");
        QVERIFY(requests.asked.isEmpty());
        QVERIFY(requests.opened.isEmpty());
        const QString name = QFileInfo(path).fileName();
        QCOMPARE(QDir(QFileInfo(path).path()).entryList({"*" + name + "*"}, QDir::Files | QDir::Hidden),
                 before.isNull() ? QStringList() : QStringList{name});
        if (!before.isNull())
            QCOMPARE(readUtf8(path), before);
    }

    // An empty answer to "Save file": nothing written or opened; the window closes all the same.
    void fullReportWithoutAFileName()
    {
        Requests requests;
        c().OnGenFullPDFReport();
        QVERIFY2(waitForHandOff(), "the full report was not handed on");
        QCOMPARE(requests.asked, QStringList{"saveFile|Save file"});
        QVERIFY(requests.opened.isEmpty());
        QVERIFY(c().reportPageFile.isEmpty());
        QCOMPARE(c().reportPosition, 1);
    }

    // A file that cannot be written is reported with the file and the system's reason, the
    // browser is not asked, and a file already under the name stays as it was.
    void unwritableFileIsReported_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("error");
        QTest::newRow("folder missing") << "missing/folder" << int(ENOENT);
        QTest::newRow("disk full") << "full" << int(ENOSPC);
    }
    void unwritableFileIsReported()
    {
        QFETCH(QString, folder);
        QFETCH(int, error);
        Requests requests;
        requests.savePath = m_dir->path() + "/" + folder + "/report.html";
        std::unique_ptr<RefusingDisk> disk;
        const QByteArray old("the user's own page");
        if (error == ENOSPC) {
            disk = std::make_unique<RefusingDisk>(m_dir->path() + "/" + folder, RefusingDisk::Full);
            QFile kept(requests.savePath);
            QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write(old) == old.size());
            kept.close();
            QVERIFY2(disk->refuse(), "the small file system never filled up");
        }
        c().OnGenFullPDFReport();
        QVERIFY2(waitForHandOff(), "the full report was not handed on");
        QCOMPARE(requests.asked, (QStringList{"saveFile|Save file", "info|Error"}));
        QCOMPARE(requests.texts,
                 QStringList{"Can't create file!\n" + requests.savePath + "\n" + qt_error_string(error)});
        QVERIFY(requests.opened.isEmpty());
        if (disk)
            QCOMPARE(readUtf8(requests.savePath).toUtf8(), old);
        else
            QVERIFY(!QFile::exists(requests.savePath));
    }

    // The item menu's "Print", the ribbon's Print and the Report list's "Full report" run their
    // commands.
    void entriesRunTheirCommands()
    {
        select({"Alpha"});
        Requests requests;
        QAction *print = nullptr;
        for (QAction *a : c().itemMenu->actions())
            if (a->text() == "Print")
                print = a;
        QVERIFY(print);
        print->trigger();
        QCOMPARE(requests.opened, QList<QUrl>{QUrl::fromLocalFile(CCollector::itemPrintFile())});
        c().ribbon->printButton()->setEnabled(true);
        c().ribbon->printButton()->click();
        QCOMPARE(requests.opened.size(), 2);
        QVERIFY(requests.asked.isEmpty());

        grid()->clearSelection();
        c().reportPageFile.clear();
        requests.savePath = m_dir->path() + "/report.html";
        QAction *full = c().reportActions.value(4);
        QVERIFY(full);
        QCOMPARE(full->text(), QStringLiteral("Full report (for all visible items)"));
        full->trigger();
        QVERIFY2(waitForHandOff(), "the full report was not handed on");
        QCOMPARE(requests.asked, QStringList{"saveFile|Save file"});
        QCOMPARE(requests.opened.size(), 3);
    }

    // Taking the tags out of each page but the last as it is appended gives the text that taking
    // them out of the whole text at every page gave.
    void strippingPerPageMatchesTheWholeText()
    {
        QStringList pages;
        for (int i = 0; i < 5; ++i) {
            pages << QStringLiteral("<html><head>%1<title>%2</title>%1</head><body>page %2</body></html>")
                         .arg(P::viewportTag)
                         .arg(i);
        }
        // A page without the tag, and an empty one, are joined alike.
        pages[2] = QStringLiteral("<html><head></head><body>plain</body></html>");
        pages[3] = QString();
        QString text;
        for (int i = 0; i < pages.size(); ++i)
            P::appendPage(text, pages.at(i), i == pages.size() - 1);
        QCOMPARE(text, quadraticReference(pages));
        QCOMPARE(text.count(P::viewportTag), 2);
    }
};

ZT_TEST_WIDGETS_MAIN(TestItemPrinting)
#include "tst_itemprinting.moc"
