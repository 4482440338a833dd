#include <QtTest>

#include "StatsFixture.h"

#include "CSDLContainer.h"
#include "CSDLContainerWidget.h"
#include "CSDLItem.h"
#include "CStatsDlg.h"
#include "CStatsDlgWin.h"
#include "TestTimeScale.h"
#include "ZtTestEnvironment.h"

#include <QProcess>
#include <QStandardPaths>

// A real drag under a real X server: xdotool moves the pointer and holds the button, so the
// platform's own drag loop carries the "Pie Chart" template into the Statistic Manager's field
// order, and the statistics view computes the new chart.
class TestStatsManagerX : public QObject
{
    Q_OBJECT
private slots:
    void pieChartDraggedIntoTheFieldOrder()
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QVERIFY2(!xdotool.isEmpty(), "xdotool is missing; tools/setup.sh installs it");

        StatsFixture f;
        f.addFields({"grade:8:a|b", "price:0"});
        f.addRecords({"a;10", "b;20", "a;5"});
        f.doc.doc.statVersion = QStringLiteral("1");
        f.doc.doc.statSettings = QStringList{"0", "Counts[NAM]" + StatsFixture::set("Items", 0)};
        f.view.move(700, 40);
        f.view.loadSettings();

        CStatsDlgWin win(&f.doc, &f.settings, &f.view, nullptr);
        win.move(40, 40);
        win.show();
        win.raise();
        win.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        CStatsDlg *b = win.body;
        CSDLContainer *available = b->lists.at(CStatsDlg::AvailableList);
        FieldChipList *order = b->lists.at(CStatsDlg::FieldOrderList)->content;
        auto *pie = qobject_cast<CSDLItem *>(available->content->items.at(CStats::KindPie));
        QVERIFY(pie);
        QCOMPARE(pie->name, QStringLiteral("Pie Chart"));
        // The template lies below the list's fold: the list is scrolled to it first.
        QTRY_COMPARE(pie->pos(), QPoint(6, CStats::KindPie * 48 + 4));
        available->ensureWidgetVisible(pie);

        const QPoint from = pie->mapToGlobal(pie->rect().center());
        // Below the one tile of the field order.
        const QPoint to = order->mapToGlobal(QPoint(60, 48 + 24));
        const auto at = [](QPoint p, int dx = 0, int dy = 0) {
            return QStringList{QStringLiteral("mousemove"), QString::number(p.x() + dx), QString::number(p.y() + dy),
                               QStringLiteral("sleep"), QStringLiteral("0.2")};
        };
        QStringList args;
        args << at(from) << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("sleep")
             << QStringLiteral("0.2");
        // Small steps first, so the press is followed by moves past the start distance.
        args << at(from, -4) << at(from, -12) << at(from, -30) << at(to, 10) << at(to) << at(to, 0, 2);
        args << QStringLiteral("mouseup") << QStringLiteral("1");

        QProcess pointer;
        pointer.start(xdotool, args);
        QVERIFY2(pointer.waitForStarted(int(ztScaledMs(10000))), qPrintable(pointer.errorString()));
        // The drag's own event loop runs inside these waits while xdotool holds the button.
        QTRY_VERIFY_WITH_TIMEOUT(pointer.state() == QProcess::NotRunning, int(ztScaledMs(30000)));
        QCOMPARE(pointer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(pointer.exitCode(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(order->items.size(), 2, int(ztScaledMs(10000)));
        auto *copy = qobject_cast<CSDLItem *>(order->items.at(1));
        QVERIFY(copy && copy != pie);
        QCOMPARE(copy->name, QStringLiteral("Pie Chart"));
        QVERIFY(!copy->isTemplate);
        QCOMPARE(available->content->items.at(CStats::KindPie), pie);

        // The setting holds the chart and the view has drawn it.
        const QList<CStatDataSet> &sets = f.view.settingsList.at(f.view.currentSetting).dataSets;
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets.at(1).kind, static_cast<int>(CStats::KindPie));
        QCOMPARE(f.view.rows.size(), 2);
        QCOMPARE(f.view.rows.at(1).chartFlag, 1);
        QVERIFY(!b->currentTile);

        // Cancel forgets it again.
        b->OnExit();
        QCOMPARE(f.view.rows.size(), 1);
    }
};

ZT_TEST_WIDGETS_MAIN(TestStatsManagerX)
#include "tstx_statsmanager.moc"
