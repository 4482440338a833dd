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
        QTest::newRow("bottom edge beyond") << QPoint(10, a.bottom() - a.y() + 5 - 80) << QSize(100, 80)
                                            << QPoint(10, a.bottom() - a.y() - 80);
        QTest::newRow("left of the area") << QPoint(-40, 10) << QSize(100, 80) << QPoint(0, 10);
        QTest::newRow("above the area") << QPoint(10, -15) << QSize(100, 80) << QPoint(10, 0);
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
        w.move(a.topLeft() + offset);
        ::keepWidgetOnScreen(&w);
        QCOMPARE(w.pos(), a.topLeft() + expectedOffset);
    }

    void keepWidgetOnScreenIgnoresNull() { ::keepWidgetOnScreen(nullptr); }

    void uiScalePercent_data()
    {
        QTest::addColumn<int>("physical"); // fraction of the Qt width, in percent; 0 = nothing recorded
        QTest::addColumn<int>("percent");
        QTest::newRow("same width") << 100 << 100;
        QTest::newRow("desktop scaled to 75%") << 400 << 25;
        QTest::newRow("wider physical screen") << 200 << 50;
        QTest::newRow("nothing recorded") << 0 << 100;
    }

    void uiScalePercent()
    {
        QFETCH(int, physical);
        QFETCH(int, percent);
        const int qtWidth = QGuiApplication::primaryScreen()->geometry().width();
        PlatformScreen::setPhysicalScreenWidth(qtWidth * physical / 100);
        QCOMPARE(::uiScalePercent(), percent);
        PlatformScreen::setPhysicalScreenWidth(0);
    }

    void uiScalePercentTruncates()
    {
        const int qtWidth = QGuiApplication::primaryScreen()->geometry().width();
        PlatformScreen::setPhysicalScreenWidth(qtWidth * 3);
        QCOMPARE(::uiScalePercent(), 33);
        PlatformScreen::recordPhysicalScreenWidth();
        QCOMPARE(PlatformScreen::physicalScreenWidth(), qtWidth); // device-pixel ratio 1 here
        PlatformScreen::setPhysicalScreenWidth(-5);
        QCOMPARE(::uiScalePercent(), 100);
    }

    void elideTextLeavesShortTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("fits") << "Country" << 1000;
        QTest::newRow("one character, no room") << "C" << 0;
        // Width of "..." alone (-1): n = 1 is the first to overflow, and 1 + 1 is not less than 2.
        QTest::newRow("two characters, room for the dots") << "Co" << -1;
    }

    void elideTextLeavesShortTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        if (width < 0)
            width = QFontMetrics(QFont()).horizontalAdvance("...");
        QCOMPARE(::elideText(text, width, QFont()), text);
    }

    void elideTextCutsAtTheFirstOverflow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::newRow("caption, 40 px") << "Catalogue number and year of issue" << 40;
        QTest::newRow("caption, 100 px") << "Catalogue number and year of issue" << 100;
        QTest::newRow("nothing fits") << "Country" << 0;
        QTest::newRow("two characters, no room") << "Co" << 0; // "..." alone overflows already
    }

    void elideTextCutsAtTheFirstOverflow()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        const QFont font("Arial", 10);
        const QFontMetrics fm(font);
        const QString out = ::elideText(text, width, font);
        QVERIFY2(out.endsWith("..."), qPrintable(out));
        const QString kept = out.left(out.size() - 3);
        QVERIFY(text.startsWith(kept));
        QVERIFY(kept.size() + 1 < text.size());
        // The first n whose text with dots overflows: one character fewer still fits.
        QVERIFY(fm.horizontalAdvance(out) > width);
        if (!kept.isEmpty())
            QVERIFY(fm.horizontalAdvance(kept.left(kept.size() - 1) + "...") <= width);
    }
};

ZT_TEST_WIDGETS_MAIN(TestScreenHelpers)
#include "tst_screenhelpers.moc"
