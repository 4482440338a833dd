#include <QtTest>

#include "AweasomeComboBox.h"
#include "CAppSettings.h"
#include "CCollector.h"
#include "CCustomReport.h"
#include "CCustomReportWin.h"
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
#include "ReportTemplateFiles.h"
#include "TestTimeScale.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QtMath>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

const QStringList kIds{"ZT-101", "ZT-102", "ZT-103"};

// Runs a poppler or zbar tool; its standard output, or a text that says what went wrong.
QString runTool(const QString &program, const QStringList &arguments, bool *ok)
{
    *ok = false;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return program + " is missing (poppler-utils and zbar-tools are installed by tools/setup.sh)";
    // A render takes a few seconds of processor time, which a machine loaded to several times
    // its cores stretches tenfold on the clock; only a hang outlasts this, and it ends within
    // QtTest's bound of a case, so that the failure names the tool.
    constexpr int kToolHangMs = 180000;
    QProcess p;
    p.start(path, arguments);
    if (!p.waitForFinished(int(ztScaledMs(kToolHangMs))))
        return program + QStringLiteral(" did not finish within %1 s").arg(ztScaledMs(kToolHangMs) / 1000);
    *ok = p.exitStatus() == QProcess::NormalExit;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "Pages:" and "Page size:" of pdfinfo.
struct PdfInfo
{
    int pages = -1;
    QSizeF size; // points
};

PdfInfo pdfInfo(const QString &file)
{
    bool ok = false;
    const QString out = runTool("pdfinfo", {file}, &ok);
    PdfInfo info;
    for (const QString &line : out.split('\n')) {
        if (line.startsWith("Pages:"))
            info.pages = line.mid(6).trimmed().toInt();
        const QRegularExpression size("^Page size:\\s+([0-9.]+) x ([0-9.]+) pts");
        const QRegularExpressionMatch m = size.match(line);
        if (m.hasMatch())
            info.size = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return info;
}

// The pages rendered at `dpi`, in page order; with `topShare` below 1 only that share of each
// page's height from its top edge, the whole width (a fine render of a whole page costs poppler
// and zbar many seconds of processor time).
QStringList renderPages(const QString &file, const QString &prefix, int dpi = 100, double topShare = 1.0)
{
    bool ok = false;
    QStringList arguments{"-r", QString::number(dpi), "-png"};
    if (topShare < 1.0) {
        const QSizeF points = pdfInfo(file).size;
        arguments << "-x" << "0" << "-y" << "0" << "-W" << QString::number(qCeil(points.width() / 72.0 * dpi))
                  << "-H" << QString::number(qCeil(points.height() / 72.0 * dpi * topShare));
    }
    runTool("pdftoppm", arguments + QStringList{file, prefix}, &ok);
    QFileInfo info(prefix);
    QStringList pages = QDir(info.absolutePath()).entryList(QStringList{info.fileName() + "-*.png"}, QDir::Files);
    std::sort(pages.begin(), pages.end(), [](const QString &a, const QString &b) {
        const auto number = [](const QString &s) { return s.section('-', -1).section('.', 0, 0).toInt(); };
        return number(a) < number(b);
    });
    for (QString &p : pages)
        p = info.absolutePath() + "/" + p;
    return pages;
}

// The barcode each page carries, in page order ("" for a page without one); with `topShare`
// below 1, in that share of the page from its top.
QStringList barcodesOfPages(const QString &file, const QString &prefix, int dpi = 100, double topShare = 1.0)
{
    QStringList found;
    for (const QString &page : renderPages(file, prefix, dpi, topShare)) {
        bool ok = false;
        const QString out = runTool("zbarimg", {"--nodbus", "-q", "--raw", page}, &ok);
        found << out.trimmed();
    }
    return found;
}

// The widths of the page images pdfimages lists.
QList<int> imageWidths(const QString &file)
{
    bool ok = false;
    const QString out = runTool("pdfimages", {"-list", file}, &ok);
    QList<int> widths;
    for (const QString &line : out.split('\n')) {
        const QStringList cells = line.simplified().split(' ');
        if (cells.size() > 4 && cells.at(2) == "image")
            widths << cells.at(3).toInt();
    }
    return widths;
}

using RunAnswers = ReportRunAnswers;

} // namespace

// Printing a report template filled with the grid's items: pages, barcodes, orientation and
// margins read back from the PDF the run writes.
class TestReportPrint : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCollector> m_collector;
    std::unique_ptr<QTemporaryDir> m_dir;

    D &doc() { return *m_collector->datafile; }
    CDataGrid *grid() { return m_collector->listWidget->dataGrid; }
    QString folder() const { return m_dir->path() + "/images/"; }
    QString pdf() const { return m_dir->path() + "/out/report.pdf"; }

    // One data page (repeat 0) of `size` with a Code 128 of the item's "id" at its top left.
    bool writeBarcodeTemplate(const QSizeF &size = QSizeF(840, 1188))
    {
        return writeReportTemplate(folder() + "report1.ztr", &doc(), m_collector->settings, "Barcodes", size,
                                   [&](CREPage *page) {
                                       page->repeatCount = 0;
                                       CREPageItem *code = placeElement(page, REKindBarcode, QRectF(40, 40, 600, 200));
                                       code->key = QStringLiteral("id");
                                       code->barcodeType = Code128;
                                       code->alignment = 1;
                                   });
    }

    std::unique_ptr<CCustomReportWin> manager(bool withListPane = true)
    {
        auto win = std::make_unique<CCustomReportWin>(&doc(), m_collector->settings, m_collector.get());
        if (withListPane)
            win->body->listPane = m_collector->listWidget;
        return win;
    }

    int rowOfId(const QString &id)
    {
        for (int row = 0; row < grid()->rowCount(); ++row) {
            const int index = doc().recordIndexById(grid()->item(row, 0)->data(GridRoles::ItemId).toInt());
            if (doc().fieldText(doc().doc.records.at(index), 0, true, false) == id)
                return row;
        }
        return -1;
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
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(QDir().mkpath(m_dir->path() + "/out"));
        makeListedCollection(doc(), {D::FT_STRING, D::FT_STRING});
        doc().doc.docHeader[0].key = QStringLiteral("id");
        doc().doc.docName = QStringLiteral("Print test");
        for (const QString &id : kIds) {
            D::slinedata *r = appendRecord(doc());
            r->setStringValue(0, id, D::FT_STRING);
            r->setStringValue(1, "Stamp " + id, D::FT_STRING);
        }
        doc().updateDocumentState();
        doc().filterId = 0;
        doc().storage->imageSettings.setImagesPath(folder());
        m_collector->refillViews(false, false, QString());
        QCOMPARE(grid()->rowCount(), 3);
        grid()->clearSelection();
        CAppSettings *s = m_collector->settings;
        s->reportMarginLeft = s->reportMarginRight = s->reportMarginTop = s->reportMarginBottom = 5.0;
    }

    void cleanup()
    {
        // The view's own row order back to the table's.
        QHeaderView *rows = grid()->verticalHeader();
        for (int row = 0; row < rows->count(); ++row)
            rows->moveSection(rows->visualIndex(row), row);
        m_dir.reset();
    }

    void cleanupTestCase() { m_collector.reset(); }

    // One page a row, in the order the grid shows the rows, each with its item's barcode.
    void pagesInVisualOrder_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("sorted descending") << "sorted" << QStringList{"ZT-103", "ZT-102", "ZT-101"};
        QTest::newRow("row moved in the view") << "moved" << QStringList{"ZT-102", "ZT-103", "ZT-101"};
    }
    void pagesInVisualOrder()
    {
        QFETCH(QString, order);
        QFETCH(QStringList, expected);
        QVERIFY(writeBarcodeTemplate());
        if (order == "sorted") {
            grid()->sortItems(0, Qt::DescendingOrder);
        } else {
            grid()->sortItems(0, Qt::AscendingOrder);
            // The view shows the first table row last; the table keeps its order.
            grid()->verticalHeader()->moveSection(0, 2);
        }
        RunAnswers answers;
        answers.savePath = m_dir->path() + "/out/report"; // ".pdf" is added
        auto win = manager();
        win->body->printReport(ReportToPdf);

        QCOMPARE(answers.kinds, (QStringList{"saveFile", "pageSetup"}));
        QCOMPARE(answers.chooser, QStringLiteral("Save Report to PDF|PDF Files (*.pdf)"));
        QVERIFY(answers.boxes.isEmpty());
        QCOMPARE(answers.opened, QList<QUrl>{QUrl::fromLocalFile(pdf())});
        QCOMPARE(pdfInfo(pdf()).pages, 3);
        QCOMPARE(barcodesOfPages(pdf(), m_dir->path() + "/page"), expected);
        // The records printed stay with the manager.
        QCOMPARE(win->body->recordIndexes.size(), 3);
    }

    // A symbol at the size the creator's Bar Code tool gives a new item scans from the PDF; a
    // symbol of its own text that would not fit has been widened by the creator (as its
    // property sheet does), and one of a field's values that does not fit is marked on the
    // page instead of printed as a smear.
    void defaultSizeBarcodeScans_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ownText"); // the symbol's own text, sized by the creator; else the "id" field
        QTest::addColumn<QString>("scanned");
        const QString code = QStringLiteral("Yvert et Tellier 795");
        QTest::newRow("Code 128, 300 dpi") << int(Code128) << 300 << "GB-1234" << false << "GB-1234";
        QTest::newRow("Code 128, 600 dpi") << int(Code128) << 600 << "GB-1234" << false << "GB-1234";
        QTest::newRow("Code 39, 300 dpi") << int(Code39) << 300 << "GB-1234" << false << "GB-1234";
        QTest::newRow("QR Code, 300 dpi") << int(QrCode) << 300 << "GB-1234" << false << "GB-1234";
        QTest::newRow("Code 128 of a catalogue code, sized by the creator, 300 dpi")
            << int(Code128) << 300 << code << true << code;
        QTest::newRow("Code 128 of a catalogue code, sized by the creator, 600 dpi")
            << int(Code128) << 600 << code << true << code;
        QTest::newRow("Code 128 of a field's catalogue code: marked") << int(Code128) << 300 << code << false << "";
    }
    void defaultSizeBarcodeScans()
    {
        QFETCH(int, type);
        QFETCH(int, dpi);
        QFETCH(QString, text);
        QFETCH(bool, ownText);
        QFETCH(QString, scanned);
        doc().doc.records[0]->setStringValue(0, text, D::FT_STRING);
        bool marked = false;
        QVERIFY(writeReportTemplate(folder() + "report1.ztr", &doc(), m_collector->settings, "Barcodes",
                                    QSizeF(840, 1188), [&](CREPage *page) {
                                        page->repeatCount = 0;
                                        CREPageItem *code = placeElement(page, REKindBarcode, QRectF(40, 40, 120, 25));
                                        code->barcodeType = type;
                                        if (ownText) {
                                            code->setText(text);
                                            code->frameItem->growToFitBarcode();
                                        } else {
                                            code->key = QStringLiteral("id");
                                            code->setText(text);
                                        }
                                        marked = code->frameItem->barcodeTooNarrow();
                                    }));
        QCOMPARE(marked, scanned.isEmpty());
        RunAnswers answers;
        answers.savePath = pdf();
        auto win = manager(false);
        win->body->recordIndexes = {0};
        win->body->printReport(ReportToPdf);
        // The symbol and its mark lie in the page's top quarter, and nothing else is on the page:
        // only that quarter is rendered.
        QCOMPARE(barcodesOfPages(pdf(), m_dir->path() + "/page", dpi, 0.25), QStringList{scanned});
        // The page is printed as a picture: the mark is its red, which no symbol has.
        const QImage page(m_dir->path() + "/page-1.png");
        QVERIFY(!page.isNull());
        int red = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width() / 2; ++x) {
                const QColor c = page.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 90 && c.blue() < 90;
            }
        }
        QCOMPARE(red > 0, scanned.isEmpty());
    }

    // With nothing on the system to read PDFs the user is told where the written file is.
    void noViewerSaysWhereTheFileIs()
    {
        QVERIFY(writeBarcodeTemplate());
        RunAnswers answers;
        answers.savePath = m_dir->path() + "/out/report";
        answers.desktopTakesIt = false;
        auto win = manager();
        win->body->printReport(ReportToPdf);
        QCOMPARE(answers.opened, QList<QUrl>{QUrl::fromLocalFile(pdf())});
        QCOMPARE(pdfInfo(pdf()).pages, 3);
        QCOMPARE(answers.boxes, QStringList{"Message|Nothing on this system could open\r\n" + pdf()});
    }

    // With rows selected the run asks which items: the selected, all, or none when closed.
    void printScope_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Selected") << 0 << QStringList{"ZT-103", "ZT-101"};
        QTest::newRow("Visible") << -1 << QStringList{"ZT-103", "ZT-102", "ZT-101"};
        QTest::newRow("box closed") << -2 << QStringList();
    }
    void printScope()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, expected);
        QVERIFY(writeBarcodeTemplate());
        grid()->sortItems(0, Qt::DescendingOrder);
        // A selected cell of another column does not select its row.
        grid()->setSelectionMode(QAbstractItemView::MultiSelection);
        grid()->item(rowOfId("ZT-101"), 0)->setSelected(true);
        grid()->item(rowOfId("ZT-103"), 0)->setSelected(true);
        grid()->item(rowOfId("ZT-102"), 1)->setSelected(true);
        RunAnswers answers;
        answers.savePath = pdf();
        answers.scope = answer;
        auto win = manager();
        win->body->printReport(ReportToPdf);
        grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);

        QVERIFY(answers.kinds.contains("printScope"));
        if (expected.isEmpty()) {
            QVERIFY(!QFile::exists(pdf()));
            QVERIFY(answers.opened.isEmpty());
            QVERIFY(!answers.kinds.contains("pageSetup"));
            return;
        }
        QCOMPARE(pdfInfo(pdf()).pages, expected.size());
        QCOMPARE(barcodesOfPages(pdf(), m_dir->path() + "/page"), expected);
    }

    // A list of the items (three references to a block whose line is a Code 128 of the item's
    // "id", one below the other) with a QR code of the "id" beside it on the page: the QR code
    // shows the sheet's first item, and the list still holds every item from the first on.
    void listBesideAPageBarcodeHoldsEveryItem()
    {
        CReportPE view(&doc(), m_collector->settings);
        view.title = QStringLiteral("Checklist");
        CREPage *page = view.currentPage();
        QVERIFY(page);
        page->setSize(QSizeF(840, 1188));
        page->repeatCount = 0;
        CREPage *block = view.addBlock(QSizeF(700, 160), QStringLiteral("block"));
        QVERIFY(block);
        CREPageItem *line = placeElement(block, REKindBarcode, QRectF(10, 10, 600, 130));
        line->key = QStringLiteral("id");
        line->barcodeType = Code128;
        line->alignment = 1;
        // View points at the editor's zoom of 0.75 from its page origin (10, 10): page units
        // 40, 240 and 440 down.
        for (int y : {40, 190, 340})
            QVERIFY(view.addBlockItem(block, QPoint(40, y)));
        CREPageItem *qr = placeElement(page, REKindBarcode, QRectF(40, 760, 320, 320));
        qr->key = QStringLiteral("id");
        qr->barcodeType = QrCode;
        {
            QSaveFile file(folder() + "report1.ztr");
            QVERIFY(file.open(QIODevice::WriteOnly));
            QDataStream stream(&file);
            stream.setVersion(QDataStream::Qt_4_6);
            QCOMPARE(view.save(stream), 0);
            QVERIFY(file.commit());
        }

        RunAnswers answers;
        answers.savePath = pdf();
        auto win = manager();
        win->body->printReport(ReportToPdf);
        QCOMPARE(pdfInfo(pdf()).pages, 1);
        const QStringList pages = renderPages(pdf(), m_dir->path() + "/page");
        QCOMPARE(pages.size(), 1);
        bool ok = false;
        QStringList found = runTool("zbarimg", {"--nodbus", "-q", "--raw", pages.first()}, &ok)
                                .split('\n', Qt::SkipEmptyParts);
        found.sort();
        QCOMPARE(found, (QStringList{"ZT-101", "ZT-101", "ZT-102", "ZT-103"}));
    }

    // A row whose item cannot be found ends the run before anything is drawn.
    void unresolvableRow()
    {
        QVERIFY(writeBarcodeTemplate());
        grid()->item(1, 0)->setData(GridRoles::ItemId, 987654);
        RunAnswers answers;
        answers.savePath = pdf();
        auto win = manager();
        win->body->printReport(ReportToPdf);
        QVERIFY(!QFile::exists(pdf()));
        QVERIFY(answers.opened.isEmpty());
        QCOMPARE(answers.kinds, QStringList{"saveFile"});
    }

    // An opener without a list pane prints the records it preset, in its order.
    void presetRecords()
    {
        QVERIFY(writeBarcodeTemplate());
        RunAnswers answers;
        answers.savePath = pdf();
        auto win = manager(false);
        win->body->recordIndexes = {2, 0};
        grid()->selectRow(1);
        win->body->printReport(ReportToPdf);
        QVERIFY(!answers.kinds.contains("printScope"));
        QCOMPARE(barcodesOfPages(pdf(), m_dir->path() + "/page"), (QStringList{"ZT-103", "ZT-101"}));
    }

    // The first page's shape chooses the orientation.
    void orientation_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("1200 x 800") << QSizeF(1200, 800) << true;
        QTest::newRow("800 x 1200") << QSizeF(800, 1200) << false;
        QTest::newRow("square") << QSizeF(1000, 1000) << false;
    }
    void orientation()
    {
        QFETCH(QSizeF, page);
        QFETCH(bool, landscape);
        QVERIFY(writeBarcodeTemplate(page));
        RunAnswers answers;
        answers.savePath = pdf();
        QPageLayout::Orientation offered = QPageLayout::Portrait;
        answers.onSetup = [&](QPrinter *printer) { offered = printer->pageLayout().orientation(); };
        auto win = manager();
        win->body->printReport(ReportToPdf);
        QCOMPARE(offered, landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        const PdfInfo info = pdfInfo(pdf());
        QCOMPARE(info.pages, 3);
        QCOMPARE(info.size.width() > info.size.height(), landscape);
    }

    // The page set-up offers the template's own paper, turned as its first page, and the
    // remembered margins; its Ok writes the PDF on that paper.
    void pageSetupOffersTheTemplatesPaper_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<int>("orientation"); // the form's entry: 0 portrait, 1 landscape
        QTest::addColumn<QSizeF>("points");
        QTest::newRow("Letter") << QSizeF(863.6, 1117.6) << "Letter / ANSI A (215.9 x 279.4 mm)" << 0
                                << QSizeF(612, 792);
        QTest::newRow("Letter turned") << QSizeF(1117.6, 863.6) << "Letter / ANSI A (215.9 x 279.4 mm)" << 1
                                       << QSizeF(792, 612);
        QTest::newRow("A4") << QSizeF(840, 1188) << "A4 (210.0 x 297.0 mm)" << 0 << QSizeF(595.3, 841.9);
        QTest::newRow("a size of its own") << QSizeF(400, 600) << "Custom (100.0 x 150.0 mm)" << 0
                                           << QSizeF(283.5, 425.2);
    }
    void pageSetupOffersTheTemplatesPaper()
    {
        QFETCH(QSizeF, page);
        QFETCH(QString, paper);
        QFETCH(int, orientation);
        QFETCH(QSizeF, points);
        QVERIFY(writeBarcodeTemplate(page));
        CAppSettings *s = m_collector->settings;
        s->reportMarginLeft = 12;
        s->reportMarginRight = 13;
        s->reportMarginTop = 14;
        s->reportMarginBottom = 15;
        RunAnswers answers;
        answers.savePath = pdf();
        QString shownPaper;
        int shownOrientation = -1;
        QList<double> shownMargins;
        answers.onSetupForm = [&](CPageSetupDlg *form) {
            shownPaper = form->paperCombo->currentText();
            shownOrientation = form->orientationCombo->currentIndex();
            shownMargins = {form->leftSpin->value(), form->rightSpin->value(), form->topSpin->value(),
                            form->bottomSpin->value()};
            form->OnOk();
        };
        auto win = manager();
        win->body->printReport(ReportToPdf);
        QCOMPARE(shownPaper, paper);
        QCOMPARE(shownOrientation, orientation);
        QCOMPARE(shownMargins, (QList<double>{12, 13, 14, 15}));
        const PdfInfo info = pdfInfo(pdf());
        QCOMPARE(info.pages, 3);
        QVERIFY2(qAbs(info.size.width() - points.width()) < 1 && qAbs(info.size.height() - points.height()) < 1,
                 qPrintable(QString("%1 x %2 pts").arg(info.size.width()).arg(info.size.height())));
    }

    // What is chosen in the page set-up's form is the PDF's page and the next run's margins.
    void pageSetupFormChoices()
    {
        QVERIFY(writeBarcodeTemplate());
        RunAnswers answers;
        answers.savePath = pdf();
        answers.onSetupForm = [&](CPageSetupDlg *form) {
            form->paperCombo->setCurrentIndex(form->paperCombo->findText("A5 (148.0 x 210.0 mm)"));
            form->orientationCombo->setCurrentIndex(1);
            form->leftSpin->setValue(10);
            form->rightSpin->setValue(11);
            form->topSpin->setValue(12);
            form->bottomSpin->setValue(13);
            // No margin takes more than leaves a page: the A5's half width less 5 mm.
            QCOMPARE(form->leftSpin->maximum(), 100.0);
            form->OnOk();
        };
        auto win = manager();
        win->body->printReport(ReportToPdf);
        const PdfInfo info = pdfInfo(pdf());
        QVERIFY2(qAbs(info.size.width() - 595.3) < 1 && qAbs(info.size.height() - 419.5) < 1,
                 qPrintable(QString("%1 x %2 pts").arg(info.size.width()).arg(info.size.height())));
        CAppSettings *s = m_collector->settings;
        QCOMPARE(QList<double>({s->reportMarginLeft, s->reportMarginRight, s->reportMarginTop, s->reportMarginBottom}),
                 (QList<double>{10, 11, 12, 13}));
    }

    // Margins chosen in the page set-up are kept as left, right, top, bottom and used by the
    // next run; the page image shrinks to the printable area and sits inside the margins.
    void marginsFromThePageSetup()
    {
        QVERIFY(writeBarcodeTemplate());
        CAppSettings *s = m_collector->settings;
        RunAnswers answers;
        answers.savePath = pdf();
        auto win = manager();
        win->body->recordIndexes.clear();
        win->body->printReport(ReportToPdf);
        const QList<int> before = imageWidths(pdf());
        QCOMPARE(before.size(), 3);

        answers.onSetup = [](QPrinter *printer) {
            printer->setPageMargins(QMarginsF(20, 21, 22, 23), QPageLayout::Millimeter);
        };
        win->body->printReport(ReportToPdf);
        QCOMPARE(s->reportMarginLeft, 20.0);
        QCOMPARE(s->reportMarginRight, 22.0);
        QCOMPARE(s->reportMarginTop, 21.0);
        QCOMPARE(s->reportMarginBottom, 23.0);

        QMarginsF offered;
        answers.onSetup = [&](QPrinter *printer) { offered = printer->pageLayout().margins(QPageLayout::Millimeter); };
        win->body->printReport(ReportToPdf);
        QCOMPARE(offered, QMarginsF(20, 21, 22, 23));
        const QList<int> after = imageWidths(pdf());
        QCOMPARE(after.size(), 3);
        QVERIFY2(after.first() < before.first(), qPrintable(QString("%1 %2").arg(after.first()).arg(before.first())));

        // The page is drawn from the margins' corner: the barcode, 40 of the page's 840 units
        // from its left edge, starts that share of the printable width right of the left margin
        // (100 dpi: 3.937 pixels a mm). Placed a margin further in, the page's right part would
        // be cut off at the right margin.
        const QStringList pages = renderPages(pdf(), m_dir->path() + "/sheet");
        QVERIFY(!pages.isEmpty());
        const QImage sheet(pages.first());
        QRect ink;
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x)
                if (qGray(sheet.pixel(x, y)) < 100)
                    ink |= QRect(x, y, 1, 1);
        const double mm = 100 / 25.4;
        const double printableWidth = sheet.width() / mm - 20 - 22;
        const double expectedLeft = (20 + 40.0 / 840 * printableWidth) * mm;
        const QString where = QString("ink %1,%2 %3x%4 on %5x%6, left expected at %7")
                                  .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                  .arg(sheet.width()).arg(sheet.height()).arg(expectedLeft);
        QVERIFY2(!ink.isNull(), "nothing drawn on the first sheet");
        QVERIFY2(qAbs(ink.left() - expectedLeft) <= 3, qPrintable(where));
        QVERIFY2(ink.top() >= 21 * mm - 2, qPrintable(where));
    }

    // Cancel as soon as the progress window takes events: no file is left and nothing opened.
    void cancelAtTheFirstEvents()
    {
        QVERIFY(writeBarcodeTemplate());
        RunAnswers answers;
        answers.savePath = pdf();
        auto win = manager();
        bool clicked = false;
        QSize progressSize;
        QRect cancelGeometry;
        Qt::WindowModality modality = Qt::NonModal;
        bool closeButton = false;
        QString label;
        answers.onSetup = [&](QPrinter *) {
            // Runs when the run first lets events through, once its progress window is up.
            QTimer::singleShot(0, [&] {
                auto *progress = win->body->findChild<CProgressDialog *>();
                if (!progress)
                    return;
                progressSize = progress->size();
                modality = progress->windowModality();
                closeButton = progress->windowFlags().testFlag(Qt::WindowCloseButtonHint);
                label = progress->label->text();
                for (QPushButton *b : progress->findChildren<QPushButton *>()) {
                    if (b != progress->cancelButton && b->text() == "Cancel") {
                        cancelGeometry = b->geometry();
                        b->click();
                        clicked = true;
                    }
                }
            });
        };
        win->body->printReport(ReportToPdf);
        QVERIFY2(clicked, "the progress window's Cancel was not there at the first events");
        QVERIFY(win->body->stopRequested);
        QVERIFY(!QFile::exists(pdf()));
        QVERIFY(answers.opened.isEmpty());
        QCOMPARE(progressSize, QSize(250, 80));
        QCOMPARE(cancelGeometry, QRect(160, 55, 80, 20));
        QCOMPARE(modality, Qt::WindowModal);
        QVERIFY(closeButton);
        QCOMPARE(label, QStringLiteral("Generating report..."));
    }

    // The print dialog's printer pointed at a file gives the same pages as the PDF run.
    void printerIntoAFile()
    {
        QVERIFY(writeBarcodeTemplate());
        grid()->sortItems(0, Qt::DescendingOrder);
        RunAnswers answers;
        const QString file = m_dir->path() + "/out/printed.pdf";
        answers.onPrint = [&](QPrinter *printer) { printer->setOutputFileName(file); };
        auto win = manager();
        win->body->printReport(ReportToPrinter);
        QCOMPARE(answers.kinds, QStringList{"print"});
        QCOMPARE(answers.titles, QStringList{"Print Report"});
        QVERIFY(answers.opened.isEmpty());
        QCOMPARE(pdfInfo(file).pages, 3);
        QCOMPARE(barcodesOfPages(file, m_dir->path() + "/page"), (QStringList{"ZT-103", "ZT-102", "ZT-101"}));
    }

    // Texts print in every box: a typed text in the 120 x 25 box the creator used to give a
    // 16-point text, and typed texts, field values and field names in boxes lower than one line,
    // which print their first line cut at the box's bottom. The sheets are pictures, so the
    // PDF's page is looked at: each of the four boxes, far apart down the page, holds ink.
    void textsInLowBoxesPrint()
    {
        const QList<double> tops{40, 200, 360, 520};
        QVERIFY(writeReportTemplate(folder() + "report1.ztr", &doc(), m_collector->settings, "Texts", QSizeF(840, 1188),
                                    [&tops](CREPage *page) {
                                        page->repeatCount = 0;
                                        const auto typed = [page](const QString &text, const QRectF &box) {
                                            CREPageItem *t = placeElement(page, REKindLabel, box);
                                            t->key = QStringLiteral("#text");
                                            t->literalText = true;
                                            t->setText(text);
                                        };
                                        typed(QStringLiteral("Walk notes"), QRectF(40, tops.at(0), 120, 25));
                                        typed(QStringLiteral("Low box"), QRectF(40, tops.at(1), 120, 12));
                                        CREPageItem *value = placeElement(page, REKindField, QRectF(40, tops.at(2), 300, 12));
                                        value->key = QStringLiteral("f1");
                                        CREPageItem *name = placeElement(page, REKindLabel, QRectF(40, tops.at(3), 300, 12));
                                        name->key = QStringLiteral("f1");
                                        name->fixedContent = true;
                                    }));
        RunAnswers answers;
        answers.savePath = pdf();
        auto win = manager();
        win->body->printReport(ReportToPdf);
        QCOMPARE(pdfInfo(pdf()).pages, 3);
        const QStringList pages = renderPages(pdf(), m_dir->path() + "/page");
        QVERIFY(!pages.isEmpty());
        const QImage sheet(pages.first());
        QVERIFY(!sheet.isNull());
        // The A4 page fitted into the 200 x 287 mm inside the margins of 5 mm, centred.
        const double s = std::min(200.0 / 210, 287.0 / 297);
        const double pxPerMm = sheet.height() / 297.0;
        const auto inkBetween = [&](double fromMm, double toMm) {
            int ink = 0;
            for (int y = int(fromMm * pxPerMm); y < int(toMm * pxPerMm) && y < sheet.height(); ++y)
                for (int x = 0; x < sheet.width(); ++x)
                    ink += qGray(sheet.pixel(x, y)) < 128 ? 1 : 0;
            return ink;
        };
        for (double top : tops) {
            const double mm = 5 + (287 - 297 * s) / 2 + top / 4 * s;
            QVERIFY2(inkBetween(mm - 1, mm + 7) > 20, qPrintable(QStringLiteral("nothing printed at %1 mm").arg(mm)));
        }
    }

    // A Number field's value prints on a card as stored: every digit, no exponent. The sheets
    // are pictures, so the card is read back by its look: the PDF of the Number field's card
    // is the PDF of the same card with a text field that holds the expected text.
    void numbersPrintWhole_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a million and cents") << 1234567.89 << "1234567.89";
        QTest::newRow("a million") << 1000000.0 << "1000000";
    }
    void numbersPrintWhole()
    {
        QFETCH(double, stored);
        QFETCH(QString, shown);
        const auto printCard = [&](int type, const QString &name) {
            makeListedCollection(doc(), {D::FT_STRING, type});
            doc().doc.docHeader[0].key = QStringLiteral("id");
            D::slinedata *r = appendRecord(doc());
            r->setStringValue(0, kIds.first(), D::FT_STRING);
            if (type == D::FT_NUMBER)
                r->setNumberValue(1, stored);
            else
                r->setStringValue(1, shown, D::FT_STRING);
            doc().updateDocumentState();
            doc().filterId = 0;
            m_collector->refillViews(false, false, QString());
            if (grid()->rowCount() != 1)
                return QImage();
            const bool written = writeReportTemplate(folder() + "report1.ztr", &doc(), m_collector->settings, "Card",
                                                     QSizeF(840, 1188), [](CREPage *page) {
                                                         page->repeatCount = 0;
                                                         CREPageItem *value =
                                                             placeElement(page, REKindField, QRectF(40, 40, 700, 60));
                                                         value->key = QStringLiteral("f1");
                                                     });
            if (!written)
                return QImage();
            RunAnswers answers;
            answers.savePath = m_dir->path() + "/out/" + name + ".pdf";
            auto win = manager();
            win->body->printReport(ReportToPdf);
            if (!answers.boxes.isEmpty())
                return QImage();
            const QStringList pages = renderPages(answers.savePath, m_dir->path() + "/" + name, 150);
            return pages.size() == 1 ? QImage(pages.first()) : QImage();
        };
        const QImage typed = printCard(D::FT_STRING, "typed");
        QVERIFY2(!typed.isNull(), "the card of the text field did not print one page");
        const QImage number = printCard(D::FT_NUMBER, "number");
        QVERIFY2(!number.isNull(), "the card of the Number field did not print one page");
        int ink = 0;
        for (int y = 0; y < typed.height(); ++y)
            for (int x = 0; x < typed.width(); ++x)
                ink += qGray(typed.pixel(x, y)) < 128 ? 1 : 0;
        QVERIFY2(ink > 20, "the typed text printed no ink");
        QVERIFY2(number == typed, qPrintable("the Number field's card does not read \"" + shown + "\""));
    }

    // A file that cannot be written is said so, with the file and the system's reason where
    // the program writes it; nothing is opened and a file already under the name stays.
    void unwritableTarget_data()
    {
        QTest::addColumn<int>("output");
        QTest::addColumn<QString>("where");
        QTest::newRow("PDF, folder missing") << int(ReportToPdf) << "missing";
        QTest::newRow("PDF, disk full") << int(ReportToPdf) << "full";
        QTest::newRow("printer into a file, folder missing") << int(ReportToPrinter) << "missing";
    }
    void unwritableTarget()
    {
        QFETCH(int, output);
        QFETCH(QString, where);
        QVERIFY(writeBarcodeTemplate());
        RunAnswers answers;
        const QString folder = m_dir->path() + (where == "full" ? "/full" : "/missing/folder");
        const QString target = folder + "/report.pdf";
        std::unique_ptr<RefusingDisk> disk;
        const QByteArray old("the user's own report");
        int error = ENOENT;
        if (where == "full") {
            disk = std::make_unique<RefusingDisk>(folder, RefusingDisk::Full);
            error = disk->error();
            QVERIFY(writeBytes(target, old));
            QVERIFY2(disk->refuse(), "the small file system never filled up");
        }
        answers.savePath = target;
        answers.onPrint = [&](QPrinter *printer) { printer->setOutputFileName(target); };
        auto win = manager();
        win->body->printReport(ReportOutput(output));
        const QString expected = output == ReportToPdf
            ? "Error|Can't create file!\n" + target + "\n" + qt_error_string(error)
            : QString("Error|Can't create file!");
        QCOMPARE(answers.boxes, QStringList{expected});
        QVERIFY(answers.opened.isEmpty());
        if (where == "full") {
            QCOMPARE(readBytes(target), old);
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter("report"), QStringList{"report.pdf"});
        } else {
            QVERIFY(!QFile::exists(target));
        }
    }

    // Runs that end silently: set-up rejected, no file chosen, a template that no longer reads.
    void silentEnds_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("page set-up rejected") << "setup";
        QTest::newRow("no file chosen") << "nofile";
        QTest::newRow("template damaged since listed") << "damaged";
        QTest::newRow("template gone since listed") << "gone";
    }
    void silentEnds()
    {
        QFETCH(QString, what);
        QVERIFY(writeBarcodeTemplate());
        RunAnswers answers;
        answers.savePath = what == "nofile" ? QString() : pdf();
        answers.acceptSetup = what != "setup";
        auto win = manager();
        if (what == "damaged")
            QVERIFY(writeBytes(folder() + "report1.ztr",
                               templateHead("ZentariVellomaReportFile-<", 262, "Barcodes", QImage())));
        if (what == "gone")
            QVERIFY(QFile::remove(folder() + "report1.ztr"));
        win->body->printReport(ReportToPdf);
        QVERIFY(answers.boxes.isEmpty());
        QVERIFY(answers.opened.isEmpty());
        QVERIFY(!QFile::exists(pdf()));
        if (what == "damaged" || what == "gone")
            QVERIFY(!answers.kinds.contains("pageSetup"));
    }

    // An empty grid still writes the PDF and opens it.
    void emptyGrid()
    {
        QVERIFY(writeBarcodeTemplate());
        grid()->setRowCount(0);
        RunAnswers answers;
        answers.savePath = pdf();
        auto win = manager();
        win->body->printReport(ReportToPdf);
        QVERIFY(QFile::exists(pdf()));
        QCOMPARE(answers.opened, QList<QUrl>{QUrl::fromLocalFile(pdf())});
        QVERIFY(win->body->recordIndexes.isEmpty());
    }
};

ZT_TEST_WIDGETS_MAIN(TestReportPrint)
#include "tst_reportprint.moc"
