/*
 * Checks the helpers that keep a window inside the screen, work out an interface scale and a zoom
 * from the screen's size, and shorten text to a pixel width. Expected values are computed from the
 * real screen and font where they depend on them, so the rows hold on different machines. The
 * recorded physical width and the primary screen override are shared by the whole process and
 * carry over into the next test unless they are neutralised. The slots are named like the
 * functions they test, so the calls need the leading "::".
 */
#include <QtTest>

#include <QScreen>
#include <QWidget>

#include "PlatformScreen.h"
#include "ScreenHelpers.h"
#include "TextHelpers.h"
#include "ZtTestEnvironment.h"

class TestScreenHelpers : public QObject
{
    Q_OBJECT
private slots:
    void keepWidgetOnScreen_data()
    {
        // Positions relative to the available area A; sizes in pixels.
        QTest::addColumn<QPoint>("offset"); // from A's top-left
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expectedOffset"); // -1 in a coordinate: computed from A below
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::newRow("inside") << QPoint(10, 10) << QSize(100, 80) << QPoint(10, 10);
        // x + w lies 30 beyond A.right(): the window moves 30 to the left.
        QTest::newRow("right edge beyond") << QPoint(a.right() - a.x() + 30 - 100, 10) << QSize(100, 80)
                                           << QPoint(a.right() - a.x() - 100, 10);
        // QRect::bottom() is y + height - 1. With an area 1080 high at 0 it is 1079, so the window
        // starts at 1004, ends 5 beyond and moves up to 999.
        QTest::newRow("bottom edge beyond") << QPoint(10, a.bottom() - a.y() + 5 - 80) << QSize(100, 80)
                                            << QPoint(10, a.bottom() - a.y() - 80);
        QTest::newRow("left of the area") << QPoint(-40, 10) << QSize(100, 80) << QPoint(0, 10);
        QTest::newRow("above the area") << QPoint(10, -15) << QSize(100, 80) << QPoint(10, 0);
        // Pulling the right edge in would push the left edge out of the area. The left edge wins,
        // so its correction has to come after the one for the right; the next row asks the same of
        // top and bottom.
        QTest::newRow("wider than the area") << QPoint(50, 10) << QSize(a.width() + 200, 80) << QPoint(0, 10);
        QTest::newRow("taller than the area") << QPoint(10, 20) << QSize(100, a.height() + 50) << QPoint(10, 0);
    }

    void keepWidgetOnScreen()
    {
        QFETCH(QPoint, offset);
        QFETCH(QSize, size);
        QFETCH(QPoint, expectedOffset);
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget w;
        w.resize(size);
        // The widget is never shown, so no window manager can move it and pos() gives back exactly
        // what was set.
        w.move(a.topLeft() + offset);
        ::keepWidgetOnScreen(&w);
        QCOMPARE(w.pos(), a.topLeft() + expectedOffset);
    }

    // Passes if the call returns: a null widget must be left alone.
    void keepWidgetOnScreenIgnoresNull() { ::keepWidgetOnScreen(nullptr); }

    void uiScalePercent_data()
    {
        QTest::addColumn<int>("physical"); // fraction of the Qt width, in percent; 0 = nothing recorded
        QTest::addColumn<int>("percent");
        QTest::newRow("same width") << 100 << 100;
        QTest::newRow("desktop scaled to 75%") << 400 << 25;
        // The percentage is Qt's width over the physical width: a physical screen twice as wide
        // gives 50.
        QTest::newRow("wider physical screen") << 200 << 50;
        // Zero stands for no recorded width and must give 100 instead of being divided by.
        QTest::newRow("nothing recorded") << 0 << 100;
    }

    void uiScalePercent()
    {
        QFETCH(int, physical);
        QFETCH(int, percent);
        const int qtWidth = QGuiApplication::primaryScreen()->geometry().width();
        PlatformScreen::setPhysicalScreenWidth(qtWidth * physical / 100);
        QCOMPARE(::uiScalePercent(), percent);
        // The width outlives this test, so it is set back to "nothing recorded".
        PlatformScreen::setPhysicalScreenWidth(0);
    }

    void uiScalePercentTruncates()
    {
        const int qtWidth = QGuiApplication::primaryScreen()->geometry().width();
        PlatformScreen::setPhysicalScreenWidth(qtWidth * 3);
        // 100 / 3 = 33.33, cut to 33.
        QCOMPARE(::uiScalePercent(), 33);
        // Replaces the tripled width set above with the one measured from the screen.
        PlatformScreen::recordPhysicalScreenWidth();
        QCOMPARE(PlatformScreen::physicalScreenWidth(), qtWidth); // device-pixel ratio 1 here
        // A negative width counts as nothing recorded, like 0.
        PlatformScreen::setPhysicalScreenWidth(-5);
        QCOMPARE(::uiScalePercent(), 100);
    }

    // s is the screen measured against 1776 x 1080 at 216 dots per inch by its tighter side;
    // with a resolution of 100 the shorter side S gives s = S / 500 exactly.
    void recommendedZoomPercent_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("percent");
        // The short side gives 1080/1080 * 216/96 = 2.25 and the long side 1920/1776 * 216/96 =
        // 2.43; the smaller one counts.
        QTest::newRow("1920 x 1080 at 96: s = 2.25") << QSize(1920, 1080) << 96.0 << 125.0;
        QTest::newRow("1920 x 1080 at 144: s = 1.5") << QSize(1920, 1080) << 144.0 << 200.0;
        QTest::newRow("portrait counts its longer side as L") << QSize(1080, 1920) << 96.0 << 125.0;
        QTest::newRow("2560 x 1440 at 96: s = 3 exactly") << QSize(2560, 1440) << 96.0 << 100.0;
        QTest::newRow("s = 2.0 exactly") << QSize(1700, 1000) << 100.0 << 150.0;
        // 851 / 500 = 1.702 is still above the 1.7 limit, which itself is excluded: 850 in the
        // next row gives exactly 1.7 and the next larger zoom.
        QTest::newRow("s just above 1.7") << QSize(1500, 851) << 100.0 << 175.0;
        QTest::newRow("s = 1.7 exactly falls through") << QSize(1500, 850) << 100.0 << 200.0;
        QTest::newRow("s = 1.33 exactly") << QSize(1200, 665) << 100.0 << 225.0;
        // The zoom grows as s shrinks, but below the last step it drops back to 100.
        QTest::newRow("s = 1.2: below the table") << QSize(1100, 600) << 100.0 << 100.0;
        // Wide screens have a table of their own: s is 2.25 as in the first row, yet the zoom is
        // 100 and not 125.
        QTest::newRow("wide, 3840 x 1080 at 96") << QSize(3840, 1080) << 96.0 << 100.0;
        QTest::newRow("wide, s just above 1.7") << QSize(1702, 851) << 100.0 << 125.0;
        // A ratio of exactly 2 already counts as wide. With the same s of 1.7, the 1500 x 850
        // screen above gets 200.
        QTest::newRow("wide, L/S = 2 and s = 1.7 exactly") << QSize(1700, 850) << 100.0 << 150.0;
        QTest::newRow("wide, s = 1.2") << QSize(1200, 600) << 100.0 << 175.0;
        QTest::newRow("wide, s = 1.0") << QSize(1000, 500) << 100.0 << 200.0;
        // A default QSize is -1 x -1, so it is no usable screen and the plain 100 is returned.
        QTest::newRow("no screen") << QSize() << 96.0 << 100.0;
        QTest::newRow("no resolution") << QSize(1920, 1080) << 0.0 << 100.0;
    }

    void recommendedZoomPercent()
    {
        QFETCH(QSize, screen);
        QFETCH(double, dpi);
        QFETCH(double, percent);
        QCOMPARE(::recommendedZoomPercent(screen, dpi), percent);
        // The primary screen's form asks the same of the screen it is given.
        setPrimaryScreenOverride(screen, dpi);
        // An empty size is also what clears the override below, so the rows without a usable
        // screen are left out here.
        if (!screen.isEmpty() && dpi > 0)
            QCOMPARE(::recommendedZoomPercent(), percent);
        setPrimaryScreenOverride(QSize());
    }

    // The width is given as the width of a sample text in the font, so that the cases hold
    // whatever font the system substitutes.
    void elideText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("widthOf");
        QTest::addColumn<int>("extra");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString() << 0 << QString();
        // The width has to hold the text together with its dots for this row to be a plain fit.
        QTest::newRow("fits") << "Canada" << "Canada..." << 0 << "Canada";
        QTest::newRow("room for two letters and dots") << "Canada" << "Ca..." << 0 << "Ca...";
        QTest::newRow("room for three letters and dots") << "Canada" << "Can..." << 0 << "Can...";
        // With no room at all the dots are still returned, so the result can be wider than asked.
        QTest::newRow("nothing fits") << "Canada" << QString() << 0 << "...";
        QTest::newRow("only the dots fit") << "Canada" << "..." << 0 << "...";
        // The first overflow is at the last character: the text stays whole.
        QTest::newRow("all but the last letter fit") << "Canada" << "Canad..." << -1 << "Canada";
        // Dots in place of a single letter would shorten nothing, so the letter stays.
        QTest::newRow("one letter, no room") << "C" << QString() << 0 << "C";
        // "C..." is the first start that is too wide, and it is only one letter short of the whole
        // text, so the text is kept.
        QTest::newRow("two letters, room for the dots") << "Co" << "..." << 0 << "Co";
        QTest::newRow("two letters, no room") << "Co" << QString() << 0 << "...";
    }

    void elideText()
    {
        QFETCH(QString, text);
        QFETCH(QString, widthOf);
        QFETCH(int, extra);
        QFETCH(QString, expected);
        const QFont font("Arial", 10);
        // Measured in the same font that elideText gets; an extra of -1 makes the width just too
        // small for the sample.
        const int width = QFontMetrics(font).horizontalAdvance(widthOf) + extra;
        const QString out = ::elideText(text, width, font);
        QCOMPARE(out, expected);
        // A shortened text fits, unless not even the dots do.
        if (out != text && QFontMetrics(font).horizontalAdvance("...") <= width)
            QVERIFY(QFontMetrics(font).horizontalAdvance(out) <= width);
    }

    void elideTextCutsLongCaptionsToFit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        // Where the cut falls depends on the font, so these rows give no expected text and the
        // test checks the properties of the result.
        QTest::newRow("caption, 40 px") << "Catalogue number and year of issue" << 40;
        QTest::newRow("caption, 100 px") << "Catalogue number and year of issue" << 100;
    }

    void elideTextCutsLongCaptionsToFit()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        const QFont font("Arial", 10);
        const QFontMetrics fm(font);
        const QString out = ::elideText(text, width, font);
        QVERIFY2(out.endsWith("..."), qPrintable(out));
        // Takes off the three dots, leaving the part that came from the text.
        const QString kept = out.left(out.size() - 3);
        QVERIFY(text.startsWith(kept));
        // The longest start that fits with its dots: one character more would not.
        QVERIFY(fm.horizontalAdvance(out) <= width);
        QVERIFY(fm.horizontalAdvance(text.left(kept.size() + 1) + "...") > width);
    }
};

ZT_TEST_WIDGETS_MAIN(TestScreenHelpers)
#include "tst_screenhelpers.moc"
