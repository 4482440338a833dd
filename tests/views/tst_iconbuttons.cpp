/*
 * Checks the size, hover circle and glyph offset that styleIconButtons() gives bare icon buttons
 * for several button scales, screen percentages and screen widths. Each data row sets the
 * percentage and the screen width before any button exists, then styles two buttons in one call
 * and expects the same result from both.
 */
#include <QtTest>

#include "AweasomePushButton.h"
#include "ButtonStripStyle.h"
#include "PlatformScreen.h"
#include "ScreenHelpers.h"
#include "ScreenScale.h"
#include "ZtTestEnvironment.h"

// The bare icon buttons: box and icon follow the scale they are given, the glyph the scale
// the strip is drawn at, and the circle shows only under the pointer.
class TestIconButtons : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row, also after one that failed, so a screen size set by
    // one row does not carry over into the next.
    void cleanup()
    {
        setPrimaryScreenOverride(QSize());
        PlatformScreen::setPhysicalScreenWidth(0);
    }

    void styled_data()
    {
        // The side is 25 pixels times the scale, as a whole number: 0.77 gives 19.25 and so 19,
        // 2.0 gives 50.
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("circleScale");
        QTest::addColumn<double>("offsetY");
        // 0.77 on a 75 % screen is drawn as 1.5; the box keeps 0.77.
        QTest::newRow("0.77 at 75 %") << 0.77 << 75 << 1920 << 19 << 0.4 << 0.0;
        QTest::newRow("0.77 at 100 %") << 0.77 << 100 << 1920 << 19 << 0.8 << -1.0;
        QTest::newRow("1 at 100 %") << 1.0 << 100 << 1920 << 25 << 0.55 << 0.0;
        QTest::newRow("2 on a 1366 px screen") << 2.0 << 100 << 1366 << 50 << 0.55 << -1.0;
    }

    void styled()
    {
        QFETCH(double, scale);
        QFETCH(int, percent);
        QFETCH(int, screenWidth);
        QFETCH(int, side);
        QFETCH(double, circleScale);
        QFETCH(double, offsetY);
        QVERIFY(forceUiScalePercent(percent));
        setPrimaryScreenOverride(QSize(screenWidth, 1000));

        QWidget holder;
        auto *a = new AweasomePushButton(&holder, 0xF002, Qt::black, 1.0, false, true);
        auto *b = new AweasomePushButton(&holder, 0xF0AC, Qt::black, 1.0, false, true);
        // The null entry between the two buttons must be skipped, and the button after it still
        // styled.
        styleIconButtons({a, nullptr, b}, scale);
        for (AweasomePushButton *button : {a, b}) {
            QCOMPARE(button->size(), QSize(side, side));
            QCOMPARE(button->circleScale(), circleScale);
            QCOMPARE(button->glyphOffset(), offsetY);
            QCOMPARE(button->circleColor(), QColor(Qt::transparent));
            QCOMPARE(button->circleHoverColor(), QColor("#ECECEC"));
            QVERIFY(button->styleSheet().contains("AweasomePushButton { border: none; }"));
        }
    }
};

ZT_TEST_WIDGETS_MAIN(TestIconButtons)

#include "tst_iconbuttons.moc"
