#include <QtTest>

#include "CAppSettings.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CPageSetupDlg.h"
#include "CProgressDialog.h"
#include "ControllerTestSetup.h"
#include "GridCollection.h"
#include "GridRoles.h"
#include "ModalSeam.h"
#include "RefusingDisk.h"
#include "ReportRunAnswers.h"
#include "TestFiles.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

// Runs a poppler tool; its standard output, or a text that says what went wrong.
QString runTool(const QString &program, const QStringList &arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return program + " is missing (poppler-utils is installed by tools/setup.sh)";
    QProcess p;
    p.start(path, arguments);
    if (!p.waitForFinished(60000))
        return program + " did not finish within 60 s";
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The sizes (width x height) of the images pdfimages lists.
QStringList pdfImageSizes(const QString &file)
{
    QStringList sizes;
    for (const QString &line : runTool("pdfimages", {"-list", file}).split('\n')) {
        const QStringList cells = line.simplified().split(' ');
        if (cells.size() > 4 && cells.at(2) == "image")
            sizes << cells.at(3) + "x" + cells.at(4);
    }
    return sizes;
}

using RunAnswers = ReportRunAnswers;

// Page `page` of a PDF as pdftoppm draws it, in grey at 150 dpi; a null image when it could not.
QImage pdfPage(const QString &file, int page, const QString &folder)
{
    const QString prefix = folder + QStringLiteral("/page");
    runTool("pdftoppm", {"-r", "150", "-gray", "-png", "-singlefile", "-f", QString::number(page), "-l",
                         QString::number(page), file, prefix});
    return QImage(prefix + ".png");
}

// Whether the table's outer frame is closed at the foot of a drawn page: the rule at its left
// edge ends where a rule runs across the table to its right edge. `why` tells what was found.
bool frameClosed(const QImage &page, QString *why)
{
    const auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 200; };
    const auto darkInColumn = [&](int x) {
        int n = 0;
        for (int y = 0; y < page.height(); ++y)
            n += dark(x, y) ? 1 : 0;
        return n;
    };
    // The frame's sides are the outermost columns dark over a quarter of the page.
    int left = -1;
    int right = -1;
    for (int x = 0; x < page.width(); ++x) {
        if (darkInColumn(x) > page.height() / 4) {
            if (left < 0)
                left = x;
            right = x;
        }
    }
    if (left < 0 || right - left < page.width() / 2) {
        *why = QStringLiteral("no frame found");
        return false;
    }
    int bottom = page.height() - 1;
    while (bottom > 0 && !dark(left, bottom))
        --bottom;
    int across = 0;
    for (int x = left; x <= right; ++x)
        across += dark(x, bottom) ? 1 : 0;
    *why = QStringLiteral("the frame's left rule ends at y %1, where %2 of the %3 pixels across are dark")
               .arg(bottom).arg(across).arg(right - left + 1);
    return across > (right - left + 1) * 9 / 10;
}


// A picture of `size` in one colour.
QImage picture(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

const QString kHead = "<head><style type=\"text/css\">\r\ntd {\r\npadding: 4px 4px 4px 4px; }\r\n"
                      "th {\r\npadding: 4px 4px 4px 4px; } </style> </head> <body> <table rules=\"all\" "
                      "border=\"1\"> <thead>";

} // namespace

// The PDF list report: the grid printed as one table, as the grid shows it.
class TestPdfListReport : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCollector> m_collector;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The HTML of the last run, as the document was about to get it.
    QString m_html;
    int m_htmlCount = 0;

    CCollector &c() { return *m_collector; }
    D &doc() { return *m_collector->datafile; }
    CDataGrid *grid() { return m_collector->listWidget->dataGrid; }
    QString out(const QString &name) const { return m_dir->path() + "/out/" + name; }

    int rowOf(const QString &name)
    {
        for (int row = 0; row < grid()->rowCount(); ++row) {
            const QTableWidgetItem *first = grid()->item(row, 0);
            if (first && first->text() == name)
                return row;
        }
        return -1;
    }

    // Gives record `index` the thumbnails made from `pictures`, as the item commands do.
    void setThumbnails(int index, const QList<QImage> &pictures)
    {
        CStorage *store = c().m_pStorage;
        QList<idNameImg> images;
        for (const QImage &p : pictures)
            images << store->addImage(p, QString());
        QList<QImage> icons;
        store->loadThumbIcon(index, icons, 0, images, false, false, -1);
    }

    // The fixture grid: fields 0 to 4 (String, String, Rating, String, Icon "thumb"), the second
    // column hidden and the third moved first, rows sorted by the first field.
    void makeFixture()
    {
        makeListedCollection(doc(), {D::FT_STRING, D::FT_STRING, D::FT_RATING, D::FT_STRING, D::FT_ICON});
        doc().doc.docHeader[3].caption = "Notes & <remarks>";
        doc().doc.docHeader[4].key = "thumb";
        struct Row
        {
            QString name;
            int rating;
            QString notes;
        };
        const QList<Row> rows{{"Alpha", 3, "<b>&"}, {"", 0, "Plain"}, {"Gamma", 1, "gone"}, {"Zulu", 2, "lost"}};
        for (const Row &row : rows) {
            D::slinedata *r = appendRecord(doc());
            r->setStringValue(0, row.name, D::FT_STRING);
            r->setStringValue(1, "hidden " + row.name, D::FT_STRING);
            r->setRatingValue(2, row.rating);
            r->setStringValue(3, row.notes, D::FT_STRING);
        }
        doc().updateDocumentState();
        doc().filterId = 0;
        c().refillViews(false, false, QString());
        QCOMPARE(grid()->rowCount(), 4);
        setThumbnails(0, {picture({160, 80}, Qt::red), picture({160, 80}, Qt::blue)});
        setThumbnails(3, {picture({160, 80}, Qt::green)});
        grid()->sortItems(0, Qt::AscendingOrder);
        grid()->horizontalHeader()->setSectionHidden(1, true);
        grid()->horizontalHeader()->moveSection(grid()->horizontalHeader()->visualIndex(2), 0);
        // No cell item for Gamma's notes; Zulu's row names an item that does not exist.
        delete grid()->takeItem(rowOf("Gamma"), 3);
        grid()->item(rowOf("Zulu"), 0)->setData(GridRoles::ItemId, 987654);
        grid()->clearSelection();
    }

    // A grid of `count` named rows, no pictures.
    void makeNamedRows(int count)
    {
        makeListedCollection(doc(), {D::FT_STRING});
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QString("Item %1").arg(i, 2, 10, QChar('0'));
        appendNamedRecords(doc(), names);
        doc().updateDocumentState();
        doc().filterId = 0;
        c().refillViews(false, false, QString());
        grid()->sortItems(0, Qt::AscendingOrder);
        grid()->clearSelection();
    }

    void run()
    {
        m_html.clear();
        m_htmlCount = 0;
        c().genPDFReport();
        QVERIFY(!c().listReportDocument);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
        m_collector = makeShownController();
        QVERIFY(m_collector);
        catchHtml();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(m_dir->path() + "/images"));
        QVERIFY(QDir().mkpath(m_dir->path() + "/cache"));
        QVERIFY(QDir().mkpath(m_dir->path() + "/out"));
        CStorage::sImageSettings &images = c().m_pStorage->imageSettings;
        images.setImagesPath(m_dir->path() + "/images/");
        images.setCachePath(m_dir->path() + "/cache/");
        images.thumbsPerRecord = 12;
        c().m_pStorage->clearCaches();
        CAppSettings *s = c().settings;
        s->reportMarginLeft = s->reportMarginRight = s->reportMarginTop = s->reportMarginBottom = 5.0;
    }

    void cleanup()
    {
        QHeaderView *columns = grid()->horizontalHeader();
        for (int c = 0; c < columns->count(); ++c) {
            columns->setSectionHidden(c, false);
            columns->moveSection(columns->visualIndex(c), c);
        }
        QList<int> all;
        for (int i = 0; i < doc().doc.records.size(); ++i)
            all << i;
        c().m_pStorage->removeItems(all);
        m_dir.reset();
    }

    void cleanupTestCase()
    {
        m_collector->listReportHook = nullptr;
        m_collector.reset();
    }

    // The table's text: visible columns in the shown order, escaped texts, white stars, the
    // pictures of the Icon column at half their 80-pixel box; the file asked first, then the
    // page set-up, then the PDF opened.
    void htmlOfTheGrid()
    {
        makeFixture();
        RunAnswers answers;
        answers.savePath = out("list");
        run();

        const QString img = "<img border=\"1\" width=\"40\" height=\"20\" src=\"mydata://i0_%1.jpg\" />";
        const QString expected =
            kHead + "<tr><th>Field 2</th><th>Field 0</th><th>Notes &amp; &lt;remarks&gt;</th><th>Field 4</th></tr>"
            + "</thead><tbody>" + "<tr><td>&nbsp;</td><td>&nbsp;</td><td>Plain</td><td></td></tr>"
            + "<tr><td>&#9734;&#9734;&#9734;</td><td>Alpha</td><td>&lt;b&gt;&amp;</td><td>" + img.arg(0)
            + img.arg(1) + "</td></tr>" + "<tr><td>&#9734;</td><td>Gamma</td><td>&nbsp;</td><td></td></tr>"
            + "<tr><td>&#9734;&#9734;</td><td>Zulu</td><td>lost</td><td></td></tr>" + "</tbody></table>";
        QCOMPARE(m_htmlCount, 1);
        QCOMPARE(m_html, expected);
        QCOMPARE(answers.kinds, (QStringList{"saveFile", "pageSetup"}));
        QCOMPARE(answers.chooser, QStringLiteral("Save Report to PDF|PDF Files (*.pdf)"));
        QCOMPARE(answers.chooserFolder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        QVERIFY(answers.boxes.isEmpty());
        QCOMPARE(answers.opened, QList<QUrl>{QUrl::fromLocalFile(out("list.pdf"))});
    }

    // With nothing on the system to read PDFs the user is told where the written file is.
    void noViewerSaysWhereTheFileIs()
    {
        makeFixture();
        RunAnswers answers;
        answers.savePath = out("list");
        answers.desktopTakesIt = false;
        run();
        QCOMPARE(answers.opened, QList<QUrl>{QUrl::fromLocalFile(out("list.pdf"))});
        QVERIFY(QFileInfo(out("list.pdf")).size() > 0);
        QCOMPARE(answers.boxes, QStringList{"Message|Nothing on this system could open\r\n" + out("list.pdf")});
    }

    // The same grid in the PDF: the columns third, first, fourth, fifth; the stars and the
    // markup-like value as text; the two pictures of the found record, none of the lost one.
    void printedTable()
    {
        makeFixture();
        RunAnswers answers;
        answers.savePath = out("list.pdf");
        run();
        QVERIFY(QFile::exists(out("list.pdf")));
        const QString text = runTool("pdftotext", {"-layout", out("list.pdf"), "-"});
        const QStringList lines = text.split('\n');
        QString header;
        for (const QString &line : lines) {
            if (line.contains("Field 0"))
                header = line;
        }
        QVERIFY2(!header.isEmpty(), qPrintable(text));
        const int third = header.indexOf("Field 2"), first = header.indexOf("Field 0"),
                  fourth = header.indexOf("Notes & <remarks>"), fifth = header.indexOf("Field 4");
        QVERIFY2(third >= 0 && third < first && first < fourth && fourth < fifth, qPrintable(header));
        QVERIFY2(!text.contains("Field 1") && !text.contains("hidden"), qPrintable(text));
        QVERIFY2(text.contains(QString::fromUtf8("☆☆☆")), qPrintable(text));
        QVERIFY2(!text.contains(QString::fromUtf8("★")), qPrintable(text));
        QVERIFY2(text.contains("<b>&"), qPrintable(text));
        // The lost record keeps its texts.
        QVERIFY2(text.contains("Zulu") && text.contains("lost"), qPrintable(text));
        QCOMPARE(pdfImageSizes(out("list.pdf")).size(), 2);
    }

    // ".pdf" is added only to a name without a suffix.
    void fileSuffix_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("written");
        QTest::newRow("list") << "list" << "list.pdf";
        QTest::newRow("list.PDF") << "list.PDF" << "list.PDF";
        QTest::newRow("list.pdf") << "list.pdf" << "list.pdf";
    }
    void fileSuffix()
    {
        QFETCH(QString, answer);
        QFETCH(QString, written);
        makeNamedRows(3);
        RunAnswers answers;
        answers.savePath = out(answer);
        run();
        QCOMPARE(QDir(m_dir->path() + "/out").entryList(QDir::Files | QDir::Hidden), QStringList{written});
        QCOMPARE(answers.opened, QList<QUrl>{QUrl::fromLocalFile(out(written))});
    }

    // Runs that end before printing write nothing and open nothing: no file chosen, the
    // "Print Items:" box closed, Cancel during the rows, the page set-up rejected.
    void endsWithoutFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("no file") << "no file" << QStringList{"saveFile"};
        QTest::newRow("question closed") << "question closed" << QStringList{"saveFile", "printScope"};
        QTest::newRow("Cancel after two rows") << "cancel" << QStringList{"saveFile"};
        QTest::newRow("window cancelled") << "canceled" << QStringList{"saveFile"};
        QTest::newRow("page set-up rejected") << "rejected" << QStringList{"saveFile", "pageSetup"};
    }
    void endsWithoutFile()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, asked);
        makeNamedRows(12);
        RunAnswers answers;
        answers.savePath = how == "no file" ? QString() : out("list.pdf");
        answers.acceptSetup = how != "rejected";
        answers.scope = -2;
        if (how == "question closed")
            grid()->item(0, 0)->setSelected(true);
        int valuesSeen = 0;
        // The progress window is built after the file is chosen: look for it once events flow
        // (not after this case, when the run ended before any did).
        QObject thisCase;
        answers.onSave = [&]() {
            QTimer::singleShot(0, &thisCase, [&]() {
                CProgressDialog *window = nullptr;
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *p = qobject_cast<CProgressDialog *>(w); p && p->isVisible())
                        window = p;
                }
                if (!window)
                    return;
                QCOMPARE(window->windowModality(), Qt::ApplicationModal);
                valuesSeen = window->value();
                if (how == "canceled") {
                    emit window->canceled();
                    return;
                }
                for (QPushButton *b : window->findChildren<QPushButton *>()) {
                    if (b != window->cancelButton && how == "cancel")
                        b->click();
                }
            });
        };
        run();
        QCOMPARE(answers.kinds, asked);
        QVERIFY(answers.opened.isEmpty());
        QVERIFY(answers.boxes.isEmpty());
        QCOMPARE(QDir(m_dir->path() + "/out").entryList(QDir::Files | QDir::Hidden), QStringList());
        if (how == "cancel" || how == "canceled") {
            // Stopped after the row under way when Cancel came: after the second of twelve.
            QCOMPARE(valuesSeen, 8);
            QCOMPARE(m_htmlCount, 0);
            QVERIFY(c().stopRequested);
        }
        if (how == "rejected")
            QCOMPARE(m_htmlCount, 1);
    }

    // The rows a run takes: the selected ones when the question says so, else every row, in
    // the grid's order.
    void chosenRows_data()
    {
        QTest::addColumn<bool>("select");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no selection") << false << -1 << QStringList{"Item 02", "Item 01", "Item 00"};
        QTest::newRow("Selected") << true << 0 << QStringList{"Item 02", "Item 00"};
        QTest::newRow("Visible") << true << 1 << QStringList{"Item 02", "Item 01", "Item 00"};
    }
    void chosenRows()
    {
        QFETCH(bool, select);
        QFETCH(int, answer);
        QFETCH(QStringList, expected);
        makeNamedRows(3);
        grid()->sortItems(0, Qt::DescendingOrder);
        if (select) {
            grid()->setSelectionMode(QAbstractItemView::MultiSelection);
            grid()->item(rowOf("Item 00"), 0)->setSelected(true);
            grid()->item(rowOf("Item 02"), 0)->setSelected(true);
            grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
        RunAnswers answers;
        answers.savePath = out("list.pdf");
        answers.scope = answer;
        run();
        QCOMPARE(answers.kinds.contains("printScope"), select);
        QStringList rows;
        QRegularExpression cell("<tr><td>([^<]*)</td></tr>");
        for (auto it = cell.globalMatch(m_html); it.hasNext();)
            rows << it.next().captured(1);
        QCOMPARE(rows, expected);
    }

    // A grid without rows prints its header line alone.
    void emptyGrid()
    {
        makeNamedRows(0);
        QCOMPARE(grid()->rowCount(), 0);
        RunAnswers answers;
        answers.savePath = out("list.pdf");
        run();
        QCOMPARE(m_html, kHead + "<tr><th>Field 0</th></tr></thead><tbody></tbody></table>");
        QVERIFY(QFile::exists(out("list.pdf")));
        QCOMPARE(answers.opened.size(), 1);
    }

    // Margins chosen in the page set-up are kept as left, right, top, bottom and offered as
    // left, top, right, bottom the next time; the orientation chosen is the PDF's.
    void marginsFromThePageSetup()
    {
        makeNamedRows(3);
        CAppSettings *s = c().settings;
        RunAnswers answers;
        answers.savePath = out("list.pdf");
        QMarginsF offered;
        answers.onSetup = [&](QPrinter *printer) {
            offered = printer->pageLayout().margins(QPageLayout::Millimeter);
            printer->setPageOrientation(QPageLayout::Landscape);
            printer->setPageMargins(QMarginsF(20, 21, 22, 23), QPageLayout::Millimeter);
        };
        run();
        QCOMPARE(offered, QMarginsF(5, 5, 5, 5));
        QCOMPARE(s->reportMarginLeft, 20.0);
        QCOMPARE(s->reportMarginRight, 22.0);
        QCOMPARE(s->reportMarginTop, 21.0);
        QCOMPARE(s->reportMarginBottom, 23.0);
        const QString info = runTool("pdfinfo", {out("list.pdf")});
        const QRegularExpressionMatch size =
            QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+) pts").match(info);
        QVERIFY2(size.hasMatch(), qPrintable(info));
        QVERIFY2(size.captured(1).toDouble() > size.captured(2).toDouble(), qPrintable(info));

        answers.onSetup = [&](QPrinter *printer) { offered = printer->pageLayout().margins(QPageLayout::Millimeter); };
        QList<double> shown;
        answers.onSetupForm = [&](CPageSetupDlg *form) {
            shown = {form->leftSpin->value(), form->rightSpin->value(), form->topSpin->value(),
                     form->bottomSpin->value()};
        };
        run();
        QCOMPARE(offered, QMarginsF(20, 21, 22, 23));
        QCOMPARE(shown, (QList<double>{20, 22, 21, 23}));
    }

    // The page set-up says nothing on the terminal (Qt's own set-up warned about every printer
    // that is not the system's, the PDF writer among them).
    void pageSetupIsQuiet()
    {
        makeNamedRows(3);
        RunAnswers answers;
        answers.savePath = out("list.pdf");
        static QStringList printed;
        printed.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { printed << text; });
        run();
        qInstallMessageHandler(previous);
        QVERIFY(QFile::exists(out("list.pdf")));
        for (const QString &text : qAsConst(printed))
            QVERIFY2(!text.contains("printer", Qt::CaseInsensitive) && !text.contains("PageSetup"), qPrintable(text));
    }

    // Record 1's picture 10 and record 11's picture 0 are two resources, each its own picture.
    void pictureNamesApart()
    {
        makeListedCollection(doc(), {D::FT_STRING, D::FT_ICON});
        doc().doc.docHeader[1].key = "thumb";
        QStringList names;
        for (int i = 0; i < 12; ++i)
            names << QString("Item %1").arg(i, 2, 10, QChar('0'));
        appendNamedRecords(doc(), names);
        doc().updateDocumentState();
        doc().filterId = 0;
        c().refillViews(false, false, QString());
        QList<QImage> eleven;
        for (int i = 0; i < 11; ++i)
            eleven << picture({100, 100}, i == 10 ? Qt::red : Qt::gray);
        setThumbnails(1, eleven);
        setThumbnails(11, {picture({100, 100}, Qt::blue)});
        grid()->sortItems(0, Qt::AscendingOrder);
        grid()->clearSelection();

        RunAnswers answers;
        answers.savePath = out("list.pdf");
        run();
        QVERIFY(m_html.contains("src=\"mydata://i1_10.jpg\""));
        QVERIFY(m_html.contains("src=\"mydata://i11_0.jpg\""));
        QVERIFY(!m_html.contains("mydata://i110.jpg"));
        // In the PDF's order: record 1's ten grey pictures and its red one, then record 11's blue.
        const QString prefix = m_dir->path() + "/picture";
        runTool("pdfimages", {"-png", out("list.pdf"), prefix});
        QStringList colours;
        for (int i = 0; i < 12; ++i) {
            const QImage image(QString("%1-%2.png").arg(prefix).arg(i, 3, 10, QChar('0')));
            const QColor colour = image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
            colours << (colour.red() > 200 && colour.blue() < 60    ? "red"
                        : colour.blue() > 200 && colour.red() < 60 ? "blue"
                                                                   : "other");
        }
        QCOMPARE(colours.mid(10), (QStringList{"red", "blue"}));
        QCOMPARE(colours.count("other"), 10);
    }

    // A report of some thousands of rows holds every row once, page after page; Cancel while
    // the pages are written stops the run and leaves no file, neither the report nor a part.
    void longReport_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("written whole") << false;
        QTest::newRow("Cancel while writing") << true;
    }
    void longReport()
    {
        QFETCH(bool, cancel);
        const int count = 3000;
        makeListedCollection(doc(), {D::FT_STRING, D::FT_STRING});
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QString("Item %1").arg(i, 4, 10, QChar('0'));
        appendNamedRecords(doc(), names);
        for (int i = 0; i < count; i += 97)
            doc().doc.records[i]->setStringValue(1, "a longer note in the second column of this row", D::FT_STRING);
        doc().updateDocumentState();
        doc().filterId = 0;
        c().refillViews(false, false, QString());
        grid()->sortItems(0, Qt::AscendingOrder);
        grid()->clearSelection();

        RunAnswers answers;
        answers.savePath = out("list.pdf");
        // Once the page set-up is answered the bar starts again with the writing: Cancel when
        // it has moved on but not to the end.
        QObject thisCase;
        int cancelledAt = -1;
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, &thisCase, [&]() {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *p = qobject_cast<CProgressDialog *>(w);
                if (!p || !p->isVisible() || p->value() <= 0 || p->value() >= 50)
                    continue;
                for (QPushButton *b : p->findChildren<QPushButton *>()) {
                    if (b != p->cancelButton && cancelledAt < 0) {
                        cancelledAt = p->value();
                        b->click();
                    }
                }
            }
        });
        if (cancel)
            answers.onSetup = [&](QPrinter *) { watch.start(); };
        doc().modified = false;
        run();
        watch.stop();
        QVERIFY(answers.boxes.isEmpty());
        // A report changes nothing: no mark of unsaved changes, no question on closing.
        QVERIFY(!doc().modified);
        if (cancel) {
            QVERIFY2(cancelledAt > 0, "the writing's progress was never seen between 0 and 50");
            QVERIFY(c().stopRequested);
            QVERIFY(answers.opened.isEmpty());
            QCOMPARE(QDir(m_dir->path() + "/out").entryList(QDir::Files | QDir::Hidden), QStringList());
            return;
        }
        QCOMPARE(answers.opened, QList<QUrl>{QUrl::fromLocalFile(out("list.pdf"))});
        const QString text = runTool("pdftotext", {out("list.pdf"), "-"});
        QHash<QString, int> seen;
        QRegularExpression item("Item (\\d{4})");
        for (auto it = item.globalMatch(text); it.hasNext();)
            ++seen[it.next().captured(1)];
        QStringList wrong;
        for (int i = 0; i < count; ++i) {
            const QString n = QString("%1").arg(i, 4, 10, QChar('0'));
            if (seen.value(n) != 1)
                wrong << QString("%1 x%2").arg(n).arg(seen.value(n));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 20).join(", ")));
        const QString info = runTool("pdfinfo", {out("list.pdf")});
        const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
        QVERIFY2(pages > 20, qPrintable(info));
        // The last page's number is printed at its foot.
        const QString lastPage = runTool("pdftotext", {"-f", QString::number(pages), "-l", QString::number(pages),
                                                       out("list.pdf"), "-"});
        QVERIFY2(lastPage.split(QRegularExpression("\\s+")).contains(QString::number(pages)), qPrintable(lastPage));
    }

    // A table of many rows and narrow columns on the printable width: every column header and
    // every word stays whole, and each row stands on one page, its picture included.
    void rowsAndWordsStayWhole()
    {
        makeListedCollection(doc(), {D::FT_ICON, D::FT_STRING, D::FT_INTEGER, D::FT_STRING, D::FT_STRING,
                                     D::FT_STRING, D::FT_INTEGER, D::FT_STRING, D::FT_STRING});
        const QStringList captions{"Thumbnail", "Title", "Date", "Category", "Code", "Condition", "Quantity",
                                   "Denomination", "Catalogue value in the collector's own currency"};
        for (int i = 0; i < captions.size(); ++i)
            doc().doc.docHeader[i].caption = captions.at(i);
        doc().doc.docHeader[0].key = "thumb";
        const int items = 60;
        for (int i = 0; i < items; ++i) {
            D::slinedata *r = appendRecord(doc());
            const QString n = QString("%1").arg(i, 2, 10, QChar('0'));
            // Each cell begins and ends with its row's marks, so that a row cut by a page shows.
            r->setStringValue(1, QString("a%1 Australia Definitives 1948, 15 c, Commonwealth issue z%1").arg(n),
                              D::FT_STRING);
            r->setIntValue(2, 1900 + i, D::FT_INTEGER);
            r->setStringValue(3, QString("b%1 Awards/Medals y%1").arg(n), D::FT_STRING);
            r->setStringValue(4, QString("c%1 Yvert et Tellier 795 x%1").arg(n), D::FT_STRING);
            r->setStringValue(5, QString("d%1 MINT-LP w%1").arg(n), D::FT_STRING);
            r->setIntValue(6, i, D::FT_INTEGER);
            r->setStringValue(7, QString("e%1 10 c v%1").arg(n), D::FT_STRING);
            r->setStringValue(8, QString("f%1 Stanley Gibbons u%1").arg(n), D::FT_STRING);
        }
        doc().updateDocumentState();
        doc().filterId = 0;
        c().refillViews(false, false, QString());
        for (int i = 0; i < items; i += 3)
            setThumbnails(i, {picture({100, 70}, Qt::darkCyan)});
        grid()->sortItems(1, Qt::AscendingOrder);
        grid()->clearSelection();

        RunAnswers answers;
        answers.savePath = out("list.pdf");
        run();
        const QString shots = qEnvironmentVariable("ZT_SCREENSHOT_DIR");
        if (!shots.isEmpty() && QDir().mkpath(shots)) {
            QFile::remove(shots + "/list-report.pdf");
            QFile::copy(out("list.pdf"), shots + "/list-report.pdf");
        }
        // The PDF writes "fi" as its ligature.
        const QString all = runTool("pdftotext", {out("list.pdf"), "-"}).normalized(QString::NormalizationForm_KC);
        // Words in the order of reading: a word broken in its column comes out as two.
        const QStringList words = all.simplified().split(' ');
        for (const QString &caption : captions)
            for (const QString &word : caption.split(' '))
                QVERIFY2(words.contains(word), qPrintable(word + " is not whole in:\n" + all.left(2000)));
        for (const char *word : {"Australia", "Definitives", "Commonwealth", "Tellier", "Stanley", "Gibbons"})
            QVERIFY2(words.contains(word), qPrintable(QString(word) + " is not whole"));

        const QString info = runTool("pdfinfo", {out("list.pdf")});
        const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
        QVERIFY2(pages >= 2, qPrintable(info));
        QStringList pageTexts;
        for (int page = 1; page <= pages; ++page)
            pageTexts << runTool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), out("list.pdf"), "-"})
                             .simplified();
        const auto pageOf = [&](const QString &mark) {
            QList<int> on;
            for (int page = 0; page < pageTexts.size(); ++page)
                if (pageTexts.at(page).split(' ').contains(mark))
                    on << page + 1;
            return on;
        };
        for (int i = 0; i < items; ++i) {
            const QString n = QString("%1").arg(i, 2, 10, QChar('0'));
            const QList<int> first = pageOf("a" + n);
            QVERIFY2(first.size() == 1, qPrintable(QString("row %1 starts on pages %2").arg(i).arg(first.size())));
            for (const char *mark : {"z", "b", "y", "c", "x", "d", "w", "e", "v", "f", "u"})
                QVERIFY2(pageOf(mark + n) == first,
                         qPrintable(QString("row %1: %2 is not on page %3").arg(i).arg(mark + n).arg(first.first())));
        }
        // The pictures came along.
        QCOMPARE(pdfImageSizes(out("list.pdf")).size(), items / 3);
    }

    // A table over several pages: each page's part of it is closed at its foot by the frame's
    // bottom rule, the last, partly filled page too.
    void frameClosedOnEveryPage()
    {
        makeNamedRows(150);
        RunAnswers answers;
        answers.savePath = out("list.pdf");
        run();
        const QString info = runTool("pdfinfo", {out("list.pdf")});
        const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
        QVERIFY2(pages >= 3, qPrintable(info));
        for (int page = 1; page <= pages; ++page) {
            const QImage drawn = pdfPage(out("list.pdf"), page, m_dir->path());
            QVERIFY2(!drawn.isNull(), qPrintable(QString("page %1 was not drawn").arg(page)));
            QString why;
            QVERIFY2(frameClosed(drawn, &why), qPrintable(QString("page %1: %2").arg(page).arg(why)));
        }
    }

    // A PDF that cannot be written: "Can't create file!" titled "Error" with the file and the
    // system's reason, nothing opened, and a file already under the name stays as it was.
    void unwritableTarget_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("room"); // what a full disk still takes
        QTest::newRow("folder missing") << "missing/list.pdf" << int(ENOENT) << 0;
        QTest::newRow("name of a folder") << "folder.pdf" << int(EISDIR) << 0;
        QTest::newRow("read-only disk") << "readonly/list.pdf" << int(EROFS) << 0;
        QTest::newRow("full disk") << "full/list.pdf" << int(ENOSPC) << 0;
        QTest::newRow("disk full part way") << "full/list.pdf" << int(ENOSPC) << 8192;
        // A refusal the disk's free room does not show: the system's own words for it.
        QTest::newRow("quota reached part way") << "quota/list.pdf" << int(EDQUOT) << 0;
    }
    void unwritableTarget()
    {
        QFETCH(QString, target);
        QFETCH(int, error);
        QFETCH(int, room);
        makeNamedRows(room > 0 ? 200 : 3);
        QVERIFY(QDir().mkpath(out("folder.pdf")));
        QFile kept(out("folder.pdf/kept.txt"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write("kept");
        kept.close();
        const QString folder = QFileInfo(out(target)).path();
        std::unique_ptr<RefusingDisk> disk;
        if (error == ENOSPC || error == EROFS)
            disk = std::make_unique<RefusingDisk>(folder, error == EROFS ? RefusingDisk::ReadOnly : RefusingDisk::Full);
        if (error == ENOSPC)
            QVERIFY(writeAll(out(target), "old report"));
        if (disk)
            QVERIFY2(disk->refuse(room), "the small file system never filled up");
        CheckedFileWriter::StepHook previous;
        int writes = 0;
        if (error == EDQUOT) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(writeAll(out(target), "old report"));
            previous = CheckedFileWriter::setStepHook([&writes](CheckedFileWriter::Step step, const QString &) {
                return step == CheckedFileWriter::StepWrite && ++writes > 3 ? EDQUOT : 0;
            });
        }
        RunAnswers answers;
        answers.savePath = out(target);
        run();
        if (error == EDQUOT)
            CheckedFileWriter::setStepHook(previous);
        QCOMPARE(answers.boxes, QStringList{"Error|Can't create file!\n" + out(target) + "\n" + qt_error_string(error)});
        QVERIFY(answers.opened.isEmpty());
        QVERIFY(QFileInfo(out("folder.pdf")).isDir());
        QCOMPARE(QDir(out("folder.pdf")).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.txt"});
        QCOMPARE(QDir(m_dir->path() + "/out").entryList(QDir::Files | QDir::Hidden), QStringList());
        if (error == ENOSPC || error == EDQUOT) {
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter("list"), QStringList{"list.pdf"});
            QCOMPARE(readAll(out(target)), QByteArray("old report"));
        }
    }

    // A report written over an older one replaces it whole.
    void replacesOlderReport()
    {
        makeNamedRows(3);
        QFile old(out("list.pdf"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old report");
        old.close();
        RunAnswers answers;
        answers.savePath = out("list.pdf");
        run();
        QFile written(out("list.pdf"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.read(5) == "%PDF-");
        QCOMPARE(QDir(m_dir->path() + "/out").entryList(QDir::Files | QDir::Hidden), QStringList{"list.pdf"});
    }

private:
    void catchHtml()
    {
        c().listReportHook = [this](CCollector::ListReportStage stage, const QString &html) {
            if (stage == CCollector::ListReportHtmlBuilt) {
                m_html = html;
                ++m_htmlCount;
            }
        };
    }
};

ZT_TEST_WIDGETS_MAIN(TestPdfListReport)
#include "tst_pdflistreport.moc"
