#include "ZtTestEnvironment.h"

#include "StatsFixture.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

// The statistics view as it draws fixed rows (no recalculation), looked at pixel by pixel. Places
// are given in the view's logical pixels; the painter is scaled by the interface scale. Text is
// never looked at: its font differs between machines. Set ZT_STATS_GRAB_DIR to keep the pictures
// of the cases for a look by eye.

namespace {

using F = StatsFixture;

// A pixel the test expects: the colour (within a tolerance) or anything but it. Background is
// whatever the view shows where nothing is drawn.
struct Probe
{
    QPointF at;
    bool equal = true;
    QRgb colour = 0;
    int tolerance = 0;
    QString what;
};

const QRgb kBackground = 0; // alpha 0: no colour of a drawing
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kDecadeLine = qRgb(0xCD, 0xCD, 0xCD);
const QRgb kPlotArea = qRgb(0xF2, 0xF2, 0xF2);
const QRgb kGridLine = qRgb(0xDA, 0xDA, 0xDA);
const QRgb kAxis = qRgb(0x4C, 0x4C, 0x4C);
const QRgb kPieColour = qRgb(0x30, 0x60, 0xA0);

Probe is(double x, double y, QRgb colour, const QString &what, int tolerance = 0)
{
    return Probe{QPointF(x, y), true, colour, tolerance, what};
}

Probe isNot(double x, double y, QRgb colour, const QString &what, int tolerance = 0)
{
    return Probe{QPointF(x, y), false, colour, tolerance, what};
}

struct Case
{
    QList<CStatResult> rows;
    // The current setting's data sets: their names and widths (charts take their title here).
    QList<int> setWidths;
    double scale = 1.0;
    int height = 300;
    QList<Probe> probes;
    int width = -1; // the view's width afterwards; -1: not looked at
    // A part of a chart's plot where nothing but the plot area and its grid lines may show,
    // apart from the part `except`.
    QRectF plain;
    QRectF except;
};

} // namespace

Q_DECLARE_METATYPE(Case)

namespace {

CStatResult valueRow(double value, int style = 0, int width = 15, int colorIndex = 0)
{
    CStatResult r;
    r.chartFlag = 0;
    r.kind = CStats::KindItems;
    r.value = value;
    r.name = QStringLiteral("Items");
    r.text = QString::number(value);
    r.style = style;
    r.width = width;
    r.colorIndex = colorIndex;
    return r;
}

CStatResult chartRow(int kind, const QList<double> &values, int style = 0, int width = 30, int colorIndex = 0)
{
    CStatResult r;
    r.chartFlag = 1;
    r.kind = kind;
    r.style = style;
    r.width = width;
    r.colorIndex = colorIndex;
    for (int i = 0; i < values.size(); ++i) {
        r.entries.append(CStatEntry{QStringLiteral("G%1").arg(i), values.at(i)});
        r.total += values.at(i);
        r.maximum = qMax(r.maximum, values.at(i));
    }
    return r;
}

QList<int> widthsOf(const QList<CStatResult> &rows)
{
    QList<int> widths;
    for (const CStatResult &r : rows)
        widths.append(r.width);
    return widths;
}

// The left edge of column t's 60-pixel slot.
int columnX(const QList<int> &widths, int t)
{
    int before = 0;
    for (int i = 0; i < t; ++i)
        before += widths.at(i);
    return t * 60 + 15 * (t + 1) + before + widths.at(t) + before;
}

int shiftOf(double scale)
{
    return scale == 1.5 ? 60 : scale == 2.0 ? 120 : 0;
}

// The base line of the bars and charts, and their top.
int baseLine(int height, double scale)
{
    return height / 2 + 75 - 20 - shiftOf(scale);
}

QRgb rgbOf(const quint8 *c)
{
    return qRgb(c[0], c[1], c[2]);
}

QRgb lightOf(int colorIndex)
{
    return rgbOf(CStats::colorTable[size_t(colorIndex)].light);
}

QRgb darkOf(int colorIndex)
{
    return rgbOf(CStats::colorTable[size_t(colorIndex)].dark);
}

// A flat bar's colour at logical y: its gradient runs from 95 above the view's middle to 55
// below it, light to dark, at every scale.
QRgb flatBarColour(int colorIndex, int height, double y)
{
    const double top = height / 2 - 95;
    const double t = qBound(0.0, (y - top) / 150.0, 1.0);
    const QRgb a = lightOf(colorIndex), b = darkOf(colorIndex);
    const auto mix = [t](int u, int v) { return int(std::lround(u + (v - u) * t)); };
    return qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString hex(QRgb c)
{
    return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// Puts the rows into the view as a recalculation would leave them and paints it: the first
// paint sizes the view to its content, the second is the picture.
QImage paintRows(F &f, const Case &c)
{
    f.settings.uiScale = c.scale;
    f.view.resize(400, c.height);
    CStatSetting setting;
    setting.name = QStringLiteral("Test");
    for (int i = 0; i < c.setWidths.size(); ++i) {
        CStatDataSet d;
        d.name = QStringLiteral("Set %1").arg(i);
        d.width = c.setWidths.at(i);
        setting.dataSets.append(d);
    }
    f.view.settingsList = {setting};
    f.view.currentSetting = 0;
    f.view.rows = c.rows;
    f.view.busy = false;
    (void)f.view.viewport()->grab();
    return f.view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void addCase(const char *name, const QList<CStatResult> &rows, const QList<Probe> &probes, double scale = 1.0,
             int height = 300, int width = -1)
{
    Case c;
    c.rows = rows;
    c.setWidths = widthsOf(rows);
    c.scale = scale;
    c.height = height;
    c.probes = probes;
    c.width = width;
    QTest::newRow(name) << c;
}

} // namespace

class TestStatsChart : public QObject
{
    Q_OBJECT

    // Every probe of the case, all failures reported at once.
    static void checkCase()
    {
        QFETCH(Case, c);
        F f;
        f.view.pieColors = {kPieColour};
        const QImage image = paintRows(f, c);
        QVERIFY(!image.isNull());
        const QByteArray dir = qgetenv("ZT_STATS_GRAB_DIR");
        if (!dir.isEmpty())
            QVERIFY(image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/')
                               + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));
        const QRgb background = image.pixel(1, 1);
        QStringList failures;
        for (const Probe &p : c.probes) {
            const QPoint device(int(std::floor(p.at.x() * c.scale)), int(std::floor(p.at.y() * c.scale)));
            if (!image.rect().contains(device)) {
                failures.append(p.what + QStringLiteral(": outside the picture"));
                continue;
            }
            const QRgb seen = image.pixel(device);
            const QRgb wanted = p.colour == kBackground ? background : p.colour;
            if (near(seen, wanted, p.tolerance) != p.equal) {
                failures.append(QStringLiteral("%1 at (%2, %3): %4, %5 %6")
                                    .arg(p.what)
                                    .arg(p.at.x())
                                    .arg(p.at.y())
                                    .arg(hex(seen),
                                         p.equal ? QStringLiteral("expected") : QStringLiteral("must not be"),
                                         p.colour == kBackground ? QStringLiteral("the background") : hex(wanted)));
            }
        }
        if (!c.plain.isNull()) {
            const QRect plain(c.plain.topLeft().toPoint() * c.scale, c.plain.size().toSize() * c.scale);
            const QRect except(c.except.topLeft().toPoint() * c.scale, c.except.size().toSize() * c.scale);
            for (int y = plain.top(); y <= plain.bottom(); ++y) {
                for (int x = plain.left(); x <= plain.right(); ++x) {
                    const QRgb seen = image.pixel(x, y);
                    if (!except.contains(x, y) && seen != kPlotArea && seen != kGridLine) {
                        failures.append(
                            QStringLiteral("drawn in the plain plot at (%1, %2): %3").arg(x).arg(y).arg(hex(seen)));
                        y = plain.bottom();
                        break;
                    }
                }
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("\n"))));
        if (c.width >= 0)
            QCOMPARE(f.view.width(), c.width);
    }

private slots:
    void edgeCases_data()
    {
        QTest::addColumn<Case>("c");
        const int B = baseLine(300, 1.0); // 205

        // Column 0 of width 15 starts at 30. The value 100 gives a bar of 29.9999 pixels: 29
        // high from B - 30, and one decade line (two need 30 pixels).
        addCase("value 100: a bar 29 high and one decade line", {valueRow(29.9999, 2)},
                {is(60, B - 31, kBackground, "above the bar"), is(60, B - 30, kBlack, "the top edge"),
                 isNot(60, B - 20, kBackground, "the bar", 0), is(60, B - 15, kDecadeLine, "the decade line"),
                 isNot(60, B - 14, kDecadeLine, "below the decade line"), is(60, B - 1, kBlack, "the bottom edge"),
                 is(60, B, kBackground, "below the bar")});

        // Width 30: the column at 45; the pie in (30, 113, 95, 95), the legend square at (15, 95).
        CStatResult emptyPie = chartRow(CStats::KindPie, {0, 0});
        addCase("a pie of no positive group draws only its title", {emptyPie},
                {is(77, 160, kBackground, "the pie's middle"), is(50, 125, kBackground, "the pie's upper left"),
                 is(20, 100, kBackground, "a legend square"), is(20, 85, kBackground, "a second legend square")});

        // Width 30: x0 = 43, the plot 92 wide. Group values 10 and 5 with maximum 10: unit 2,
        // 10 pixels per unit. One group: its point at (88, 105). Two: points at (65, 105) and
        // (111, 155), the line between them through (88, 129.5).
        addCase("a line chart of one group: its point and no line", {chartRow(CStats::KindLine, {10})},
                {isNot(88, 105, kPlotArea, "the point", 20), is(88, 129, kPlotArea, "where a line would pass"),
                 is(88, 130, kPlotArea, "where a line would pass")});
        // Only the point and its value (centred above it) inside the plot.
        QTest::addRow("a line chart of one group: the plot plain but for the point") << [] {
            Case c;
            c.rows = {chartRow(CStats::KindLine, {10})};
            c.setWidths = {30};
            c.plain = QRectF(44, 56, 90, 148);
            c.except = QRectF(60, 80, 60, 32);
            return c;
        }();
        addCase("a line chart of two groups: the line between their points", {chartRow(CStats::KindLine, {10, 5})},
                {isNot(65, 105, kPlotArea, "the first point", 20), isNot(111, 155, kPlotArea, "the second point", 20),
                 isNot(88, 129, kPlotArea, "the line", 20), isNot(88, 130, kPlotArea, "the line", 20)});

        // Width 10: x0 = 43, 52 pixels for groups, the step at least 20: groups 0 and 1 fit,
        // group 2 (its bar from 88 to 98, inside the clip up to 95) does not.
        addCase("a bar chart of more groups than fit draws the first ones",
                {chartRow(CStats::KindBar, {10, 10, 10, 10, 10}, 0, 10)},
                {isNot(53, 150, kPlotArea, "group 0's bar", 10), isNot(73, 150, kPlotArea, "group 1's bar", 10),
                 is(91, 150, kPlotArea, "group 2 does not fit")});

        // A full bar in a view 600 high: at scale 1 from 205 to 355, at 1.5 60 logical pixels
        // higher, at 2 120 higher. Its gradient stays where it is at scale 1 (light above 205,
        // a sixth of the way to dark at 230), so the higher bars begin in plain light.
        const QList<QPair<double, int>> tops{{1.0, 205}, {1.5, 145}, {2.0, 85}};
        for (const auto &scaled : tops) {
            const double scale = scaled.first;
            const int top = scaled.second;
            const QByteArray name = "a full flat bar at scale " + QByteArray::number(scale);
            addCase(name.constData(), {valueRow(150)},
                    {is(60, top - 1.5, kBackground, "above the bar"),
                     is(60, top + 3, flatBarColour(0, 600, top + 3), "the bar's top", 3),
                     is(60, 230, flatBarColour(0, 600, 230), "the bar at 230", 3),
                     is(60, top + 147, flatBarColour(0, 600, top + 147), "the bar's bottom", 3),
                     is(60, top + 151.5, kBackground, "below the bar")},
                    scale, 600);
        }

        Case none;
        none.width = 15;
        QTest::newRow("a setting without data sets: 15 wide") << none;
        none.scale = 2.0;
        none.width = 30;
        QTest::newRow("a setting without data sets at scale 2: 30 wide") << none;

        // Width 30: x0 = 43, the plot from (43, 55) 92 wide and 150 high, grid lines every 20
        // pixels up from 205, ticks 5 long left of the axis.
        for (int kind : {int(CStats::KindLine), int(CStats::KindBar)}) {
            const QByteArray name = QByteArray(kind == CStats::KindLine ? "line" : "bar") + " chart without groups";
            addCase(name.constData(), {chartRow(kind, {})},
                    {is(80, 195, kPlotArea, "the plot area"), is(80, 185, kGridLine, "a grid line"),
                     is(43, 150, kAxis, "the vertical axis"), is(80, 205, kAxis, "the horizontal axis"),
                     is(39, 185, kAxis, "a scale tick"), is(41, 180, kAxis, "a minor tick"),
                     is(134, 195, kPlotArea, "the plot's right end"), is(137, 195, kBackground, "right of the plot")});
        }
    }
    void edgeCases() { checkCase(); }

    void drawing_data()
    {
        QTest::addColumn<Case>("c");
        const int B = baseLine(300, 1.0); // 205; a full bar from 55

        // Top and bottom of a full bar in the colour pair, light above, dark below; an index
        // outside the table paints with entry 0.
        for (int index : {0, 14, 99}) {
            const int pair = index < 18 ? index : 0;
            const QByteArray name = "gradient of colour " + QByteArray::number(index);
            addCase(name.constData(), {valueRow(150, 0, 15, index)},
                    {is(60, 56, lightOf(pair), "the top of the bar", 4),
                     is(60, 204, darkOf(pair), "the bottom of the bar", 4)});
        }

        // Columns of widths 0, 30 and 100 in two orders: each bar's two edges at X_t and
        // X_t + 60, nothing just outside them, and the view as wide as the columns' room.
        for (const QList<int> &widths : {QList<int>{0, 30, 100}, QList<int>{100, 0, 30}}) {
            QList<CStatResult> rows;
            QList<Probe> probes;
            for (int t = 0; t < widths.size(); ++t) {
                rows.append(valueRow(150, 0, widths.at(t)));
                const int x = columnX(widths, t);
                const QString column = QStringLiteral("column %1").arg(t);
                probes << is(x - 1, 100, kBackground, column + QStringLiteral(" left of the bar"))
                       << is(x, 100, kBlack, column + QStringLiteral(" left edge"))
                       << isNot(x + 30, 100, kBackground, column + QStringLiteral(" bar"))
                       << is(x + 60, 100, kBlack, column + QStringLiteral(" right edge"))
                       << is(x + 61, 100, kBackground, column + QStringLiteral(" right of the bar"));
            }
            QByteArray name = "columns of widths";
            for (int w : widths)
                name += ' ' + QByteArray::number(w);
            addCase(name.constData(), rows, probes, 1.0, 300, 500);
        }

        // A solid bar has a top face above it and a side face right of it; a flat bar neither.
        addCase("a solid bar", {valueRow(150, 1)},
                {isNot(60, 50, kBackground, "the top face"), isNot(95, 100, kBackground, "the side face")});
        addCase("a flat bar", {valueRow(150, 0)},
                {is(60, 50, kBackground, "no top face"), is(95, 100, kBackground, "no side face")});
        addCase("decade lines on a solid bar", {valueRow(150, 3)},
                {is(60, B - 15, kDecadeLine, "the first line"), is(60, B - 135, kDecadeLine, "the ninth line")});
        addCase("no decade lines on style 1", {valueRow(150, 1)}, {isNot(60, B - 15, kDecadeLine, "no line")});

        // A damaged number summed into a group: the scale has no size and the bar stays on the
        // axis instead of reaching for a place no integer holds.
        addCase("a bar chart of an infinite group",
                {chartRow(CStats::KindBar, {std::numeric_limits<double>::infinity()})},
                {is(89, 150, kPlotArea, "no bar above the axis"), is(43, 150, kAxis, "the vertical axis")});

        // One group filling the pie, width 30: the column at 45. Flat: a circle in
        // (30, 113, 95, 95); stacked: seven ellipses in (25, 125 - k, 100, 80), the highest
        // reaching 119; the ring: the flat circle with a white disc in (53, 136, 49, 49).
        const QList<double> whole{5};
        addCase("a flat pie", {chartRow(CStats::KindPie, whole, 0)},
                {is(20, 100, kPieColour, "the legend square"), isNot(77, 118, kBackground, "the circle's top"),
                 isNot(77, 160, kWhite, "the middle", 10), is(27, 162, kBackground, "left of the circle"),
                 is(120, 190, kBackground, "outside the circle")});
        addCase("a stacked pie", {chartRow(CStats::KindPie, whole, 1)},
                {is(20, 100, kPieColour, "the legend square"), is(75, 116, kBackground, "above the stack"),
                 isNot(75, 121, kBackground, "the stack above the first ellipse"),
                 isNot(27, 162, kBackground, "left of the flat circle"), is(75, 207, kBackground, "below the stack")});
        addCase("a ring", {chartRow(CStats::KindPie, whole, 2)},
                {isNot(77, 118, kBackground, "the ring's top"), is(77, 160, kWhite, "the white middle"),
                 is(20, 100, kPieColour, "the legend square")});
        addCase("a pie of an unknown style shows its legend only", {chartRow(CStats::KindPie, whole, 3)},
                {is(20, 100, kPieColour, "the legend square"), is(77, 160, kBackground, "no slice")});
        // The legend grows upwards, 15 pixels a group.
        addCase("a pie legend of three groups", {chartRow(CStats::KindPie, {1, 1, 1})},
                {isNot(20, 100, kBackground, "the first square"), isNot(20, 85, kBackground, "the second square"),
                 isNot(20, 70, kBackground, "the third square"), is(20, 55, kBackground, "no fourth square")});
    }
    void drawing() { checkCase(); }

    // The scale of a line or bar chart: the unit raised to one significant digit above 1, the
    // eight labels, cut after one decimal up to a maximum of 20 and at the point above.
    void chartScale_data()
    {
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("unit");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("16") << 16.0 << 3.0 << QStringList{"0", "3", "6", "9", "12", "15", "18", "21"};
        QTest::newRow("no groups") << 0.0 << 0.0 << QStringList{"0", "0", "0", "0", "0", "0", "0", "0"};
        QTest::newRow("3: one decimal") << 3.0 << 0.4
                                        << QStringList{"0", "0.4", "0.8", "1.2", "1.6", "2", "2.4", "2.8"};
        QTest::newRow("2: cut after one decimal")
            << 2.0 << 2.0 / 7.5 << QStringList{"0", "0.2", "0.5", "0.8", "1.0", "1.3", "1.6", "1.8"};
        QTest::newRow("15: the unit 2 is kept")
            << 15.0 << 2.0 << QStringList{"0", "2", "4", "6", "8", "10", "12", "14"};
        QTest::newRow("100: 13.3 raised to 20")
            << 100.0 << 20.0 << QStringList{"0", "20", "40", "60", "80", "100", "120", "140"};
        QTest::newRow("7.5: the unit 1 is kept") << 7.5 << 1.0 << QStringList{"0", "1", "2", "3", "4", "5", "6", "7"};
        // The six-digit form of 9.9999987 is "10": read from it, the unit would fall to 2.
        QTest::newRow("74.99999: raised to 10")
            << 74.99999 << 10.0 << QStringList{"0", "10", "20", "30", "40", "50", "60", "70"};
        // Large units are written with an exponent, which is kept whole.
        QTest::newRow("1.6e8: exponent labels")
            << 1.6e8 << 3e7 << QStringList{"0", "3e+07", "6e+07", "9e+07", "1.2e+08", "1.5e+08", "1.8e+08", "2.1e+08"};
    }
    void chartScale()
    {
        QFETCH(double, maximum);
        QFETCH(double, unit);
        QFETCH(QStringList, labels);
        QCOMPARE(CStats::chartScaleUnit(maximum), unit);
        QStringList seen;
        for (int i = 0; i < 8; ++i)
            seen.append(CStats::chartScaleLabel(i * CStats::chartScaleUnit(maximum), maximum));
        QCOMPARE(seen, labels);
    }

    // Pie colours come from the view's random source when first needed and stay: the same
    // seed gives the same colours, a repaint keeps them, and the legend shows them.
    void pieColoursSeeded()
    {
        Case c;
        c.rows = {chartRow(CStats::KindPie, {3, 2, 1})};
        c.setWidths = {30};
        QList<quint32> first;
        for (int run = 0; run < 2; ++run) {
            F f;
            QRandomGenerator source(4711);
            f.view.pieRandom = &source;
            QImage image = paintRows(f, c);
            QCOMPARE(f.view.pieColors.size(), 3);
            for (quint32 colour : f.view.pieColors) {
                QCOMPARE(qAlpha(colour), 255);
                QVERIFY(qRed(colour) <= 254 && qGreen(colour) <= 254 && qBlue(colour) <= 254);
            }
            if (run == 0)
                first = f.view.pieColors;
            else
                QCOMPARE(f.view.pieColors, first);

            const QList<quint32> before = f.view.pieColors;
            image = paintRows(f, c);
            QCOMPARE(f.view.pieColors, before);
            // The legend squares, from 35 above the middle upwards: the first group lowest.
            for (int g = 0; g < 3; ++g)
                QCOMPARE(hex(image.pixel(20, 100 - 15 * g)), hex(before.at(g)));
        }

        F other;
        QRandomGenerator source(4712);
        other.view.pieRandom = &source;
        (void)paintRows(other, c);
        QVERIFY(other.view.pieColors != first);
    }

    // A legend line wider than its column keeps its value: the name is shortened with an
    // ellipsis so that the line ends inside the column instead of being cut at its edge.
    void longPieLegendEndsInsideTheColumn()
    {
        Case c;
        c.rows = {chartRow(CStats::KindPie, {3})};
        c.rows[0].entries[0].name = QString(40, QLatin1Char('W'));
        c.setWidths = {30};
        F f;
        f.view.pieColors = {kPieColour};
        const QImage image = paintRows(f, c);
        // Width 30: the column at 45 and its clip from 15 to 140; the legend line's text runs
        // from x 30 in the rows of the square at y 95 to 105.
        const int clipRight = 45 + 65 + 30;
        for (int y = 90; y <= 110; ++y) {
            for (int x = clipRight - 4; x < clipRight; ++x)
                QVERIFY2(qGray(image.pixel(x, y)) > 160,
                         qPrintable(QStringLiteral("legend ink at the column's edge (%1, %2)").arg(x).arg(y)));
        }
        const QFontMetrics metrics(f.view.font());
        const QString line = CStats::pieLegendText(QString(40, QLatin1Char('W')), 3, metrics, 110);
        QVERIFY2(line.endsWith(QStringLiteral("\u2026 (3)")), qPrintable(line));
        QVERIFY(metrics.horizontalAdvance(line) <= 110);
        QCOMPARE(CStats::pieLegendText(QStringLiteral("Italy"), 12, metrics, 110), QStringLiteral("Italy (12)"));
    }

    // A data set's value in its legend keeps every whole digit of an amount of a million and
    // more, never the six-digit exponent form that loses them.
    void pieLegendValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1234567.89") << 1234567.89 << "Total (1234567.89)";
        QTest::newRow("1000000") << 1000000.0 << "Total (1000000)";
        QTest::newRow("sum cut to cents") << 2469135.781234 << "Total (2469135.78)";
        QTest::newRow("small fraction") << 0.125 << "Total (0.125)";
        QTest::newRow("12.5") << 12.5 << "Total (12.5)";
    }
    void pieLegendValue()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        F f;
        const QFontMetrics metrics(f.view.font());
        QCOMPARE(CStats::pieLegendText(QStringLiteral("Total"), value, metrics, 1000), shown);
    }

    // While busy the view draws nothing and keeps its width.
    void busyPaintsNothing()
    {
        F f;
        Case c;
        c.rows = {valueRow(150), chartRow(CStats::KindPie, {1, 2}), chartRow(CStats::KindBar, {1, 2})};
        c.setWidths = widthsOf(c.rows);
        f.view.busy = true;
        const QImage blank = f.view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        f.view.rows = c.rows;
        const int width = f.view.width();
        const QImage image = f.view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image, blank);
        QCOMPARE(f.view.width(), width);
        QVERIFY(f.view.pieColors.isEmpty());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != image.pixel(0, 0))
                    QFAIL(qPrintable(QStringLiteral("drawn at (%1, %2)").arg(x).arg(y)));
            }
        }
    }
};

ZT_TEST_WIDGETS_MAIN(TestStatsChart)
#include "tst_statschart.moc"
