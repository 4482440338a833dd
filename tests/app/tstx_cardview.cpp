// The sample stamp collection shown as cards in a real window: opened by the controller, its
// grid filled, the cards rebuilt from the grid and painted at 100 % and 150 %. With
// ZT_SCREENSHOT_DIR set, the two views are also written there as pictures. Also the grid's last
// row beside the status line.
#include "CListView.h"
#include "CStatusWidget.h"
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

    // With status lines on show, the grid's last row, scrolled into view, is whole and above
    // them at every interface scale: the lines stand in a strip of their own under the grid.
    void statusLineLeavesTheLastRowFree_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("Normal") << 1.0;
        QTest::newRow("Large") << 1.5;
        QTest::newRow("Big") << 2.0;
    }

    void statusLineLeavesTheLastRowFree()
    {
        QFETCH(double, scale);
        Seam seam;
        CCollector c(nullptr);
        // Back before the controller stores its settings: the other cases read the scale.
        const auto normal = qScopeGuard([&c] { c.settings->uiScale = 1.0; });
        c.settings->uiScale = scale;
        m_fixture.openSample(c);
        if (QTest::currentTestFailed())
            return;
        c.applyStyle();
        c.refillViews(true, false, QString());
        CDataGrid *grid = c.listWidget->dataGrid;
        QVERIFY(grid->rowCount() > 0);

        // The lines stand still while the places are compared: by the clock they would climb
        // and fade after three seconds, which a loaded machine spends in one turn of the events.
        c.stat->setSelfTicking(false);
        c.stat->addMessage("Auto saving...");
        c.stat->addMessage("Item added");
        grid->scrollToBottom();
        QCoreApplication::processEvents();
        QVERIFY(c.stat->isVisible());
        // The start posted lines of its own; the newest two are whole.
        const QVector<QRect> lines = c.stat->lineRects();
        QVERIFY(lines.size() >= 2);
        for (int i = 0; i < 2; ++i) {
            const QRect line = lines.at(i);
            const CStatusWidget::Entry &entry = c.stat->entries().at(i);
            QVERIFY2(c.stat->rect().contains(line),
                     qPrintable(QString("status line %1 at %2,%3 %4x%5 is cut in the strip of %6x%7 (%8 ms old, "
                                        "standing %9 ms)")
                                    .arg(i).arg(line.x()).arg(line.y()).arg(line.width()).arg(line.height())
                                    .arg(c.stat->width()).arg(c.stat->height()).arg(entry.age).arg(entry.hold)));
        }

        const int last = grid->rowCount() - 1;
        const QRect row(0, grid->rowViewportPosition(last), grid->viewport()->width(), grid->rowHeight(last));
        QVERIFY2(grid->viewport()->rect().contains(row), "the last row is not whole in view");
        const QRect shownRow(grid->viewport()->mapTo(&c, row.topLeft()), row.size());
        const QRect status = c.stat->geometry();
        QVERIFY2(!status.intersects(shownRow),
                 qPrintable(QString("status line %1,%2 %3x%4 over the last row %5,%6 %7x%8")
                                .arg(status.x()).arg(status.y()).arg(status.width()).arg(status.height())
                                .arg(shownRow.x()).arg(shownRow.y()).arg(shownRow.width()).arg(shownRow.height())));
    }
};

ZT_TEST_WIDGETS_MAIN(TestCardViewWindow)
#include "tstx_cardview.moc"
