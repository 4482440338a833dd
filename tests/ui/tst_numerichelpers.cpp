/*
 * Table-driven checks of three calculations: rounding to decimals, the angle between two rays, and
 * fitting a picture into an area. Each _data function supplies the rows for the test of the same
 * name. The functions get plain values and return plain values, so the tests share no state, run
 * in any order and need no window.
 */
#include <QtTest>

#include "NumericHelpers.h"
#include "ZtTestEnvironment.h"

class TestNumericHelpers : public QObject
{
    Q_OBJECT
private slots:
    void rounding_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("expected");
        QTest::newRow("half rounds up") << 2.5 << 0 << 3.0;
        // Halves go up, not away from zero: floor(-2.5 + 0.5) is -2, where std::round would give
        // -3.
        QTest::newRow("negative half toward plus infinity") << -2.5 << 0 << -2.0;
        // Negative decimals round to the left of the point: 1234 / 100 is 12.34, which gives 12
        // and then 1200.
        QTest::newRow("hundreds down") << 1234.0 << -2 << 1200.0;
        QTest::newRow("hundreds half up") << 1250.0 << -2 << 1300.0;
        QTest::newRow("one decimal") << 7.25 << 1 << 7.3;
        QTest::newRow("two decimals") << 3.14159 << 2 << 3.14;
        QTest::newRow("negative value") << -7.26 << 1 << -7.3;
        QTest::newRow("zero") << 0.0 << 3 << 0.0;
    }
    void rounding()
    {
        QFETCH(double, x);
        QFETCH(int, decimals);
        QFETCH(double, expected);
        // For doubles QCOMPARE allows a tiny relative error, so the last bits of 7.3 do not
        // matter.
        QCOMPARE(roundToDecimals(x, decimals), expected);
    }

    void angle_data()
    {
        QTest::addColumn<QPointF>("vertex");
        QTest::addColumn<QPointF>("first");
        QTest::addColumn<QPointF>("second");
        QTest::addColumn<double>("expected");
        const QPointF o(0, 0);
        // Angles count from the positive y axis towards positive x. Down is 0 and right is 90, so
        // this turn is 90 - 0; the next row is 0 - 90 = -90, plus 360.
        QTest::newRow("down to right") << o << QPointF(0, 1) << QPointF(1, 0) << 90.0;
        QTest::newRow("right to down") << o << QPointF(1, 0) << QPointF(0, 1) << 270.0;
        QTest::newRow("opposite rays") << o << QPointF(0, 1) << QPointF(0, -1) << 180.0;
        QTest::newRow("same ray") << o << QPointF(3, 4) << QPointF(3, 4) << 0.0;
        // A ray of no length has no direction, so the answer is 0. A bare atan2 difference would
        // give 90 here and 270 in the next row.
        QTest::newRow("first is the vertex") << o << o << QPointF(1, 0) << 0.0;
        QTest::newRow("second is the vertex") << o << QPointF(1, 0) << o << 0.0;
        QTest::newRow("shifted vertex") << QPointF(10, 10) << QPointF(10, 20) << QPointF(20, 10) << 90.0;
        // -179.9 degrees to 179.8 degrees is a turn of 359.7, which rounds to a full 360;
        // the other way round it is -359.7, rounded to -360, plus 360.
        const double deg = 3.141592653589793 / 180.0;
        const QPointF nearlyUp(std::sin(-179.9 * deg), std::cos(-179.9 * deg));
        const QPointF nearlyUpOtherSide(std::sin(179.8 * deg), std::cos(179.8 * deg));
        // Rounding comes before the wrap, and only a negative turn gets 360 added, so both 0 and
        // 360 can be returned.
        QTest::newRow("just short of a full turn") << o << nearlyUp << nearlyUpOtherSide << 360.0;
        QTest::newRow("just short of a full turn back") << o << nearlyUpOtherSide << nearlyUp << 0.0;
        QTest::newRow("rounds to whole degrees") << o << QPointF(0, 1) << QPointF(std::sin(0.5236), std::cos(0.5236))
                                                 << 30.0;
    }
    void angle()
    {
        QFETCH(QPointF, vertex);
        QFETCH(QPointF, first);
        QFETCH(QPointF, second);
        QFETCH(double, expected);
        QCOMPARE(angleAtVertex(vertex, first, second), expected);
    }

    void fit_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPoint>("offset");
        // The smaller ratio wins: min(100/200, 100/100) = 0.5. The picture becomes 100 x 50, and
        // half of the 50 left over is the y offset of 25.
        QTest::newRow("wide source") << QSize(200, 100) << QSize(100, 100) << 0.5 << QPoint(0, 25);
        QTest::newRow("tall source") << QSize(100, 200) << QSize(100, 100) << 0.5 << QPoint(25, 0);
        QTest::newRow("enlarges") << QSize(50, 50) << QSize(200, 100) << 2.0 << QPoint(50, 0);
        // 300/640 = 0.46875 makes the height 225; (300 - 225) / 2 = 37.5 is cut to 37.
        QTest::newRow("offset truncated") << QSize(640, 480) << QSize(300, 300) << 0.46875 << QPoint(0, 37);
        QTest::newRow("same shape") << QSize(40, 30) << QSize(80, 60) << 2.0 << QPoint(0, 0);
        QTest::newRow("empty target") << QSize(40, 30) << QSize(0, 0) << 0.0 << QPoint(0, 0);
        // A picture that failed to load has no size; nothing may be divided by it.
        QTest::newRow("zero source width") << QSize(0, 100) << QSize(100, 100) << 0.0 << QPoint(0, 0);
        QTest::newRow("zero source height") << QSize(100, 0) << QSize(100, 100) << 0.0 << QPoint(0, 0);
        QTest::newRow("null source") << QSize(0, 0) << QSize(100, 100) << 0.0 << QPoint(0, 0);
        QTest::newRow("negative source") << QSize(-5, 10) << QSize(100, 100) << 0.0 << QPoint(0, 0);
    }
    void fit()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QFETCH(double, scale);
        QFETCH(QPoint, offset);
        // A value no row expects, so the test notices if the offsets are left unwritten when the
        // scale is 0.
        int x = -99;
        int y = -99;
        const double s = aspectFitScale(source.width(), source.height(), target.width(), target.height(), &x, &y);
        QCOMPARE(s, scale);
        QCOMPARE(QPoint(x, y), offset);
        QVERIFY(std::isfinite(s));
    }

    void fitWithoutOffsets()
    {
        QCOMPARE(aspectFitScale(1600, 800, 800, 800), 0.5);
        QCOMPARE(aspectFitScale(0, 800, 800, 800), 0.0);
        int x = -1;
        // Either offset pointer may be null on its own. The picture is 50 wide in 100, so x is 25.
        QCOMPARE(aspectFitScale(100, 200, 100, 100, &x, nullptr), 0.5);
        QCOMPARE(x, 25);
    }
};

ZT_TEST_GUILESS_MAIN(TestNumericHelpers)
#include "tst_numerichelpers.moc"
