/*
 * Checks how CFastEdit keeps its size and position, both as a child of another widget and on its
 * own. Each sizing row names one call to make, whether free resizing is on, and the size that must
 * result. The test first sets up a floor of 400 x 300 and then makes that single call. The
 * remaining tests cover a panel that has no floor yet and moves to either side of the parent's
 * left edge.
 */
#include <QtTest>

#include "CFastEdit.h"
#include "ZtTestEnvironment.h"

#include <QApplication>

class TestFastEdit : public QObject
{
    Q_OBJECT

private slots:
    // Free resizing off takes the minimum size of that moment as the floor; below it nothing
    // shrinks the panel, while free resizing on applies any size.
    void sizeKeeping_data()
    {
        QTest::addColumn<bool>("free");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("expected");

        QTest::newRow("resize narrower") << false << "resize" << QSize(350, 500) << QSize(400, 500);
        QTest::newRow("resize lower") << false << "resize" << QSize(500, 100) << QSize(500, 300);
        QTest::newRow("resize smaller both ways") << false << "resize" << QSize(10, 10) << QSize(400, 300);
        QTest::newRow("resize larger") << false << "resize" << QSize(700, 800) << QSize(700, 800);
        QTest::newRow("minimum size narrower") << false << "minimumSize" << QSize(350, 500) << QSize(400, 500);
        // The minimumWidth rows compare widths alone; their 0 heights are not read.
        QTest::newRow("minimum width below the floor") << false << "minimumWidth" << QSize(200, 0) << QSize(400, 0);
        QTest::newRow("free: resize") << true << "resize" << QSize(350, 20) << QSize(350, 20);
        QTest::newRow("free: minimum size") << true << "minimumSize" << QSize(10, 20) << QSize(10, 20);
        QTest::newRow("free: minimum width") << true << "minimumWidth" << QSize(200, 0) << QSize(200, 0);
    }
    void sizeKeeping()
    {
        QFETCH(bool, free);
        QFETCH(QString, op);
        QFETCH(QSize, asked);
        QFETCH(QSize, expected);

        QWidget parent;
        auto *panel = new CFastEdit(&parent);
        panel->setMinimumSize(400, 300);
        panel->setFreeResize(false);
        QCOMPARE(panel->floorSize(), QSize(400, 300));
        // Drops the ordinary Qt minimum so that only the floor can hold a size up. With 400 x 300
        // still in force QWidget would clamp the resize itself, and a free row such as 350 x 20
        // could not pass.
        panel->setMinimumSize(0, 0);
        if (free) {
            // Switching back on keeps the floor for the next switch-off to replace.
            panel->setFreeResize(true);
            QCOMPARE(panel->floorSize(), QSize(400, 300));
        }

        if (op == QLatin1String("resize")) {
            panel->resizeClamped(asked);
            QCOMPARE(panel->size(), expected);
        } else if (op == QLatin1String("minimumSize")) {
            panel->setMinimumSizeClamped(asked.width(), asked.height());
            QCOMPARE(panel->minimumSize(), expected);
        } else {
            panel->setMinimumWidth(asked.width());
            QCOMPARE(panel->minimumWidth(), expected.width());
        }
    }

    void noFloorBeforeFirstSwitchOff()
    {
        CFastEdit panel;
        QVERIFY(panel.isFreeResize());
        // An invalid QSize has a negative side, which tells "no floor yet" apart from a floor of 0
        // x 0.
        QVERIFY(!panel.floorSize().isValid());
        panel.resizeClamped(20, 30);
        QCOMPARE(panel.size(), QSize(20, 30));
    }

    // The panel never moves right of its parent's left edge; a move left stays.
    void moveKeepsLeftEdge_data()
    {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("right of the edge") << QPoint(15, 7) << QPoint(0, 7);
        QTest::newRow("left of the edge") << QPoint(-20, 7) << QPoint(-20, 7);
        QTest::newRow("on the edge") << QPoint(0, -3) << QPoint(0, -3);
    }
    void moveKeepsLeftEdge()
    {
        QFETCH(QPoint, to);
        QFETCH(QPoint, expected);
        QWidget parent;
        parent.resize(300, 200);
        auto *panel = new CFastEdit(&parent);
        parent.show();
        // pos() is relative to the parent, so x 15 has to come back as 0 while y 7 passes through.
        panel->move(to);
        QCOMPARE(panel->pos(), expected);
    }
};

// Q_OBJECT in a .cpp file needs the moc output included after the class, as on the next line.
ZT_TEST_WIDGETS_MAIN(TestFastEdit)
#include "tst_fastedit.moc"
