/*
 * Checks the card picture that CManagerThumbnailDlg::slotPrintReport draws for one record from the
 * pages of a card creator window. The tests fill an emptied report through addPage, ask for an
 * image by record index and scale, and judge it by its size and by its white, dark or red pixels,
 * so no reference pictures are needed. Two records and a new window are set up for each test and
 * data row.
 */
#include <QtTest>

#include "../document/DocumentFixture.h"
#include "CManagerThumbnailDlg.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CReportPE.h"
#include "CardTestHelpers.h"
#include "DocumentEnv.h"
#include "ZtTestEnvironment.h"

#include <memory>

using D = CDataFile;

namespace {

const QColor kRed(220, 20, 20);

// The limits leave room around kRed (220, 20, 20) and exclude white, black and grey: with equal
// channels, red above 180 puts green and blue above 80 too.
int reddish(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 180 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
        }
    return n;
}

} // namespace

class TestCardImage : public QObject
{
    Q_OBJECT

    DocumentEnv env;
    std::unique_ptr<CReportCreatorWin> holder;

    CReportPE *report() const { return holder->body->view; }

    // A page of `side` × `side` units whose upper half shows the String field's value in large
    // letters; with `red`, a page that shows no data: only its red background.
    CREPage *addPage(double side, bool red)
    {
        CREPage *page = report()->addPage(QSizeF(side, side), red ? "cover" : "data");
        if (red) {
            page->pageBackground = background{kRed, QImage(), 0};
        } else {
            // For side 150 the field covers y 5 to 70 and ends above the middle at 75;
            // theRecordIsDrawn counts on the lower half staying blank.
            CREPageItem *value = addElement(page, REKindField, QRectF(5, 5, side - 10, side / 2 - 10));
            value->key = QStringLiteral("f0");
            QFont font(QStringLiteral("Arial"));
            font.setPointSize(28);
            font.setBold(true);
            value->setFont(font);
        }
        return page;
    }

private slots:
    void init()
    {
        env.doc.doc.docHeader = makeHeader({D::FT_STRING, D::FT_ICON});
        // The letter shapes differ, so the pictures of records 0 and 1 must differ too.
        for (const QString &name : {QStringLiteral("WWWW"), QStringLiteral("MMMM")}) {
            auto *record = new D::slinedata;
            env.doc.initRecordFields(record);
            record->setStringValue(0, name, D::FT_STRING);
            env.doc.doc.records.append(record);
        }
        env.doc.updateDocumentState();
        holder.reset(new CReportCreatorWin(&env.doc, &env.settings, nullptr, 1));
        // The "no page" row and the page order in the cover test need a report that starts empty.
        report()->clearReport();
    }
    void cleanup()
    {
        // The window was built on env.doc, so it goes before the document is emptied.
        holder.reset();
        env.doc.clear();
    }

    void nothingToDrawGivesTheWhiteSquare_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<bool>("withPage");
        // Two records exist, so 2 is the first index out of range.
        QTest::newRow("index = count") << 2 << true;
        QTest::newRow("beyond") << 7 << true;
        QTest::newRow("negative") << -1 << true;
        // Record 0 is valid, so here the missing page alone has to give the white square.
        QTest::newRow("no page") << 0 << false;
    }
    void nothingToDrawGivesTheWhiteSquare()
    {
        QFETCH(int, record);
        QFETCH(bool, withPage);
        if (withPage)
            report()->setCurrentPage(addPage(150, false));
        const QImage image = CManagerThumbnailDlg::slotPrintReport(record, &env.doc, holder.get());
        QCOMPARE(image.size(), QSize(10, 10));
        // White through and through: no card outline, no grid.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
        QCOMPARE(CManagerThumbnailDlg::slotPrintReport(0, &env.doc, nullptr).size(), QSize(10, 10));
        QCOMPARE(CManagerThumbnailDlg::slotPrintReport(0, nullptr, holder.get()).size(), QSize(10, 10));
    }

    void cardSizeFollowsPageAndScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("size");
        // The page is cut to whole pixels before scaling: 150 × 0.75 = 112.5 becomes 112, so scale
        // 2 gives 224 rather than 225, and scale 0.1 gives 11.
        QTest::newRow("scale 1") << 1.0 << QSize(112, 112);
        QTest::newRow("scale 2") << 2.0 << QSize(224, 224);
        QTest::newRow("scale 0.1") << 0.1 << QSize(11, 11);
    }
    void cardSizeFollowsPageAndScale()
    {
        QFETCH(double, scale);
        QFETCH(QSize, size);
        report()->setCurrentPage(addPage(150, false));
        const QImage image = CManagerThumbnailDlg::slotPrintReport(0, &env.doc, holder.get(), scale);
        QCOMPARE(image.size(), size);
    }

    void theRecordIsDrawn()
    {
        report()->setCurrentPage(addPage(150, false));
        const QImage first = CManagerThumbnailDlg::slotPrintReport(0, &env.doc, holder.get(), 2.0);
        const QImage second = CManagerThumbnailDlg::slotPrintReport(1, &env.doc, holder.get(), 2.0);
        const QRect upper(0, 0, first.width(), first.height() / 2);
        // At scale 2 the image is 224 high and this covers rows 117 to 223; the five rows just
        // below the middle are in neither count.
        const QRect lower(0, first.height() / 2 + 5, first.width(), first.height() / 2 - 5);
        QVERIFY(inkedPixels(first, upper) > 50);
        QCOMPARE(inkedPixels(first, lower), 0);
        QVERIFY(first != second);
    }

    void aCoverWithoutDataIsDrawnOver()
    {
        // The cover is output first and uses no record, so the walk goes on to the data page;
        // each instance starts on white, so nothing of the cover stays.
        report()->setCurrentPage(addPage(150, true));
        // Second in the report and not made current here, yet it is the page the image must end up
        // showing.
        addPage(150, false);
        const QImage image = CManagerThumbnailDlg::slotPrintReport(0, &env.doc, holder.get(), 2.0);
        QCOMPARE(image.size(), QSize(224, 224));
        QCOMPARE(reddish(image), 0);
        QVERIFY(inkedPixels(image, QRect(0, 0, 224, 112)) > 50);

        // A cover alone is still what the card shows.
        report()->clearReport();
        report()->setCurrentPage(addPage(150, true));
        // The image has 224 × 224 = 50176 pixels, so a small red part of it already passes 1000.
        QVERIFY(reddish(CManagerThumbnailDlg::slotPrintReport(0, &env.doc, holder.get(), 2.0)) > 1000);
    }
};

ZT_TEST_WIDGETS_MAIN(TestCardImage)
#include "tst_cardimage.moc"
