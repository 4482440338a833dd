// The sample stamp collection shown as cards in a real window: opened by the controller, its
// grid filled, the cards rebuilt from the grid and painted at 100 % and 150 %. With
// ZT_SCREENSHOT_DIR set, the two views are also written there as pictures.
#include "CListView.h"
#include "GridRoles.h"
#include "OpenDocFixture.h"
#include "viewListItemData.h"
#include "viewListModel.h"

namespace {

// Pixels of a card cell that are neither white nor the view's background: what the card's
// template drew.
int inkIn(const QImage &image, const QRect &cell)
{
    int ink = 0;
    const QRect r = cell.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
    return ink;
}

} // namespace

class TestCardViewWindow : public QObject
{
    Q_OBJECT

    OpenDocFixture m_fixture;

private slots:
    void initTestCase() { OpenDocFixture::checkEnvironment(); }
    void init() { m_fixture.begin(); }
    void cleanup() { m_fixture.end(); }

    void sampleCollectionAsCards()
    {
        Seam seam;
        CCollector c(nullptr);
        m_fixture.openSample(c);
        if (QTest::currentTestFailed())
            return;
        CDataGrid *grid = c.listWidget->dataGrid;
        QVERIFY(grid->rowCount() > 0);

        CListWidget *pane = c.listWidget;
        pane->updateThumbs(c.datafile);
        grid->hide();
        c.listWidget->wvbkg->hide();
        pane->thumbview->show();
        QCOMPARE(pane->model()->rowCount(), grid->rowCount());
        // The cards keep the grid's order.
        for (int row = 0; row < grid->rowCount(); ++row)
            QCOMPARE(pane->model()->items.at(row)->itemId, grid->item(row, 0)->data(GridRoles::ItemId).toInt());

        const QString shots = qEnvironmentVariable("ZT_SCREENSHOT_DIR");
        QSize previousCell;
        for (int percent : {100, 150}) {
            *pane->cardScale = percent / 100.0;
            pane->thumbview->reset();
            const QRect first = pane->thumbview->visualRect(pane->model()->index(0, 0));
            const double uiScale = c.settings->uiScale;
            QCOMPARE(first.size(), QSize(int(*pane->cardWidth * percent / 100.0 * uiScale),
                                         int(*pane->cardHeight * percent / 100.0 * uiScale)));
            if (previousCell.isValid())
                QVERIFY(first.width() > previousCell.width());
            previousCell = first.size();

            QTest::qWait(50);
            const QImage shown = pane->thumbview->viewport()->grab().toImage();
            QVERIFY2(inkIn(shown, first) > 50, qPrintable(QString("card 1 at %1 %").arg(percent)));
            if (!shots.isEmpty()) {
                QDir().mkpath(shots);
                QVERIFY(c.grab().save(shots + QStringLiteral("/cards-%1.png").arg(percent)));
            }
        }
    }
};

ZT_TEST_WIDGETS_MAIN(TestCardViewWindow)
#include "tstx_cardview.moc"
