/*
 * Checks a pair of stacked push buttons that behaves as one control, and its variant whose lower
 * half is an arrow that opens a popup menu. The tests follow what passes between the halves: size,
 * look, checked state going from upper to lower, and hover going both ways until a press on the
 * lower one interrupts it. In the menu variant, a press on the arrow toggles the menu and the
 * menu's hide signal clears the arrow's hover state. The last tests take away menus and buttons
 * and require that calls still return.
 */
#include "ZtTestEnvironment.h"

#include "AweasomeDoubleButtonVertical.h"
#include "AweasomeDoubleButtonVertical_PopupMenu.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "HoverEvents.h"
#include "PlatformScreen.h"
#include "ScreenHelpers.h"
#include "ScreenScale.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

namespace {

const int kGlyph = 0xF00A;
// Compared verbatim against the lower button's sheet, including the two blanks between the rules.
const QString kLowerRule = QStringLiteral(
    "AweasomePushButton { padding-top: -7px; }  AweasomePopupMenu { background-color: white; }");

// The button has no parent yet. The pair it is handed to becomes its parent and deletes it, so the
// tests never delete a button themselves.
AweasomePushButton *makeButton()
{
    return new AweasomePushButton(nullptr, kGlyph, QColor(Qt::darkGray), 1.0, false, true);
}

} // namespace

class TestDoubleButtons : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void fixedSizeSplitsHeight_data();
    void fixedSizeSplitsHeight();
    void upperPaddingFollowsScale_data();
    void upperPaddingFollowsScale();
    void lowerButtonLook();
    void checkGoesDownOnly();
    void hoverActsAsOne();
    void pressOnLowerPausesHoverLink();
    void arrowButtonOpensAndClosesMenu();
    void menuHideRestoresArrow();
    void menuSettingsAndReplacement();
    void missingButtonsAreSurvived();
};

// Qt Test calls this after every test function and data row, failed ones included, so a screen
// width set for one row does not carry over to the next.
void TestDoubleButtons::cleanup()
{
    PlatformScreen::setPhysicalScreenWidth(0);
}

// The upper button gets four fifths of the height, rounded down: 33 gives 26.4 and so 26.
void TestDoubleButtons::fixedSizeSplitsHeight_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("upperHeight");
    QTest::newRow("60x50") << QSize(60, 50) << 40;
    QTest::newRow("40x33 truncates") << QSize(40, 33) << 26;
}

void TestDoubleButtons::fixedSizeSplitsHeight()
{
    QFETCH(QSize, size);
    QFETCH(int, upperHeight);
    AweasomeDoubleButtonVertical d(makeButton(), makeButton());
    d.setFixedSize(size);
    QCOMPARE(d.upperButton()->size(), QSize(size.width(), upperHeight));
    // The lower button gets the remainder, not a rounded fifth of its own, so the two heights add
    // up exactly: 33 less 26 leaves 7.
    QCOMPARE(d.lowerButton()->size(), QSize(size.width(), size.height() - upperHeight));
    QCOMPARE(d.size(), size);
    QCOMPARE(d.upperButton()->parentWidget(), &d);
    QCOMPARE(d.lowerButton()->parentWidget(), &d);
    // Stacked with nothing between them.
    d.layout()->activate();
    // The pair is never shown, so the positions are valid only because the layout was activated by
    // hand just before.
    QCOMPARE(d.lowerButton()->y(), d.upperButton()->y() + upperHeight);
}

// The padding is tied to particular scales and does not grow with them: -2% at 100, -1% at both 75
// and 125, and no rule at 110.
void TestDoubleButtons::upperPaddingFollowsScale_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("rule");
    QTest::newRow("100") << 100 << QStringLiteral("AweasomePushButton { padding-bottom: -2%; }");
    QTest::newRow("75") << 75 << QStringLiteral("AweasomePushButton { padding-bottom: -1%; }");
    QTest::newRow("125") << 125 << QStringLiteral("AweasomePushButton { padding-bottom: -1%; }");
    QTest::newRow("110") << 110 << QString();
}

void TestDoubleButtons::upperPaddingFollowsScale()
{
    QFETCH(int, percent);
    QFETCH(QString, rule);
    // The scale is forced before the pair is built, and the result is checked, so a row cannot run
    // at a scale other than its own.
    QVERIFY(forceUiScalePercent(percent));
    AweasomeDoubleButtonVertical d(makeButton(), makeButton());
    QCOMPARE(d.upperPadding(), rule);
    const QString sheet = d.upperButton()->styleSheet();
    // An empty rule needs its own check, since endsWith() with an empty string is true for any
    // sheet. A rule that exists must come last, where it wins over earlier ones of equal weight.
    if (rule.isEmpty())
        QVERIFY(!sheet.contains(QStringLiteral("padding-bottom")));
    else
        QVERIFY(sheet.endsWith(rule));
    QVERIFY(!d.lowerButton()->styleSheet().contains(QStringLiteral("padding-bottom")));
}

void TestDoubleButtons::lowerButtonLook()
{
    AweasomePushButton *upper = makeButton();
    // Set before the pair is built, because the lower button has taken over these colours by the
    // time the constructor returns. The order is background, icon, text.
    upper->setCheckedColorSet(Qt::red, Qt::green, Qt::blue);
    AweasomeDoubleButtonVertical d(upper, makeButton());
    AweasomePushButton *lower = d.lowerButton();
    QVERIFY(lower->styleSheet().contains(kLowerRule));
    // makeButton() gives both buttons a scale of 1.0, so the pair itself has reduced the lower
    // one.
    QCOMPARE(lower->iconScale(), 0.65);
    QCOMPARE(lower->checkedBackgroundColor(), QColor(Qt::red));
    QCOMPARE(lower->checkedIconColor(), QColor(Qt::green));
    QCOMPARE(lower->checkedTextColor(), QColor(Qt::blue));
    QCOMPARE(upper->iconScale(), 1.0);
}

// The checked state is copied from the upper button to the lower one and never back, so the halves
// can differ after a change on the lower button.
void TestDoubleButtons::checkGoesDownOnly()
{
    AweasomeDoubleButtonVertical d(makeButton(), makeButton());
    d.upperButton()->setCheckable(true);
    d.lowerButton()->setCheckable(true);
    QSignalSpy upperSpy(d.upperButton(), &AweasomePushButton::checkedChangedSignal);
    QSignalSpy lowerSpy(d.lowerButton(), &AweasomePushButton::checkedChangedSignal);

    d.upperButton()->setChecked(true);
    QVERIFY(d.lowerButton()->isChecked());
    QCOMPARE(lowerSpy.count(), 1);
    QCOMPARE(upperSpy.count(), 1);

    d.lowerButton()->setChecked(false);
    QVERIFY(d.upperButton()->isChecked());
    QCOMPARE(upperSpy.count(), 1);

    d.upperButton()->setChecked(false);
    QVERIFY(!d.lowerButton()->isChecked());
    // The second signal came from the lower button's own change. The third comes although that
    // button was already off, so a receiver must not take the signal as proof of a new state.
    QCOMPARE(lowerSpy.count(), 3);
}

void TestDoubleButtons::hoverActsAsOne()
{
    AweasomeDoubleButtonVertical d(makeButton(), makeButton());
    AweasomePushButton *upper = d.upperButton();
    AweasomePushButton *lower = d.lowerButton();

    sendEnter(upper);
    QVERIFY(upper->isHovered());
    QVERIFY(lower->isHovered());
    sendLeave(upper);
    QVERIFY(!upper->isHovered());
    QVERIFY(!lower->isHovered());

    sendEnter(lower);
    QVERIFY(upper->isHovered());
    QVERIFY(lower->isHovered());
    sendLeave(lower);
    QVERIFY(!upper->isHovered());
    QVERIFY(!lower->isHovered());
}

// A press on the lower button drops the upper one's hover and cuts the link in both directions.
// Entering either button then lights only that one until the link returns.
void TestDoubleButtons::pressOnLowerPausesHoverLink()
{
    AweasomeDoubleButtonVertical d(makeButton(), makeButton());
    AweasomePushButton *upper = d.upperButton();
    AweasomePushButton *lower = d.lowerButton();
    // Splits into 40 and 10 pixels of height, so the point 5, 5 lies inside the lower button.
    d.setFixedSize(40, 50);
    sendEnter(lower);
    QVERIFY(upper->isHovered());

    QTest::mousePress(lower, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!upper->isHovered());
    QTest::mouseRelease(lower, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    sendLeave(lower);
    QVERIFY(!upper->isHovered());
    sendEnter(upper);
    QVERIFY(!lower->isHovered());
    sendLeave(upper);

    // The link comes back by itself once the menu has had the pointer for a moment.
    const auto enterLightsBoth = [upper, lower] {
        sendEnter(upper);
        const bool linked = lower->isHovered();
        sendLeave(upper);
        return linked;
    };
    // The macro repeats the call and runs the event loop in between, which lets a pending timer
    // fire. The ten seconds are only an upper limit.
    QTRY_VERIFY_WITH_TIMEOUT(enterLightsBoth(), 10000);
}

void TestDoubleButtons::arrowButtonOpensAndClosesMenu()
{
    AweasomePushButton *upper = makeButton();
    upper->setText(QStringLiteral("Details"));
    // Given only the upper button, this variant creates the lower one and the menu itself.
    AweasomeDoubleButtonVertical_PopupMenu d(upper);
    d.move(0, 0);
    d.setFixedSize(60, 50);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));

    AweasomePushButton *lower = d.lowerButton();
    QVERIFY(lower && lower != upper);
    QCOMPARE(lower->glyph(), 0xF0D7);
    QVERIFY(lower->text().isEmpty());
    QVERIFY(d.menu());
    // The menu is a child of the upper button, so it is deleted together with it.
    QCOMPARE(d.menu()->parentWidget(), upper);
    QVERIFY(!d.menu()->isVisible());
    d.menu()->addAction(QStringLiteral("One"));

    QTest::mousePress(lower, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(d.menu()->isVisible());
    // Anchored under the pair, not under the upper button it belongs to (the platform may
    // add a window frame's few pixels).
    QVERIFY(d.menu()->y() >= d.mapToGlobal(QPoint(0, d.height())).y());
    // The lower button is 10 pixels high here, so the menu's top may lie 0 to 9 pixels below the
    // pair's bottom edge.
    QVERIFY(d.menu()->y() < d.mapToGlobal(QPoint(0, d.height())).y() + lower->height());
    QTest::mouseRelease(lower, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

    QTest::mousePress(lower, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!d.menu()->isVisible());
    QTest::mouseRelease(lower, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

void TestDoubleButtons::menuHideRestoresArrow()
{
    AweasomeDoubleButtonVertical_PopupMenu d(makeButton());
    AweasomePushButton *lower = d.lowerButton();
    // Hover is set by a direct call and the signal emitted by hand, so the wiring is tested
    // without opening the menu.
    lower->enterEvent();
    QVERIFY(lower->isHovered());
    emit d.menu()->signalHide();
    QVERIFY(!lower->isHovered());
}

void TestDoubleButtons::menuSettingsAndReplacement()
{
    AweasomePushButton *upper = makeButton();
    AweasomeDoubleButtonVertical_PopupMenu d(upper);
    d.setMenuSelectionColor(QColor(QStringLiteral("#E8E8E8")));
    QCOMPARE(d.menu()->selectionColor(), QColor(QStringLiteral("#E8E8E8")));

    QPointer<AweasomePopupMenuColumnar> first = d.menu();
    auto *second = new AweasomePopupMenuColumnar(upper);
    d.setMenu(second);
    // The old menu is gone as soon as setMenu() returns, so pointers to it must not be kept across
    // the call.
    QVERIFY(!first);
    QCOMPARE(d.menu(), second);
    // Setting the current menu again must not delete it, as a replacement would delete the old
    // one.
    d.setMenu(second);
    QCOMPARE(d.menu(), second);

    // The replacement is wired like the first: its hiding restores the arrow.
    d.lowerButton()->enterEvent();
    emit second->signalHide();
    QVERIFY(!d.lowerButton()->isHovered());

    // From here on the menu has been deleted from outside. There is nothing to compare: the
    // setters and the press only have to return without touching it.
    delete second;
    d.setMenuOffset(30);
    d.setMenuSelectionColor(Qt::red);
    QTest::mousePress(d.lowerButton(), Qt::LeftButton);
}

// Without an upper button there is neither a lower one nor a menu, and the calls must do nothing.
// Most of this test has no result to check, so a failure shows as a crash.
void TestDoubleButtons::missingButtonsAreSurvived()
{
    AweasomeDoubleButtonVertical_PopupMenu noUpper(nullptr);
    QVERIFY(!noUpper.upperButton());
    QVERIFY(!noUpper.lowerButton());
    QVERIFY(!noUpper.menu());
    noUpper.setFixedSize(40, 40);
    noUpper.setMenuOffset(30);
    noUpper.processEnterMouse();
    noUpper.processChecked(true);
    noUpper.downButtonClick(nullptr);
    noUpper.downButtonLeaveEvent();

    // Here the upper button exists and its check has no partner to go to.
    AweasomeDoubleButtonVertical half(makeButton(), nullptr);
    half.processLeaveMouseOne();
    half.processLeaveMouseTwo();
    half.upperButton()->setChecked(true);
}

ZT_TEST_WIDGETS_MAIN(TestDoubleButtons)
#include "tst_doublebuttons.moc"
