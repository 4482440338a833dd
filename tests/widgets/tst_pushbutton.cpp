/*
 * Checks a tool button's look by three kinds of evidence: the exact text of its style sheet, its
 * getters and icon, and pixels counted in a grabbed image. Sheet checks often use endsWith,
 * because the button puts the rule for its newest state last, where it overrides earlier rules of
 * equal weight. A new rule replaces an earlier one with the same selector and properties, which
 * keeps the sheet from growing; the tests of hovering, trimming and rule keys look at this from
 * three sides. Expected texts are compared character by character, so a change to a generated
 * rule's spacing or order has to be repeated in the helpers here.
 */
#include "ZtTestEnvironment.h"

#include "AweasomePushButton.h"
#include "CAppStyle.h"
#include "EmptySpace.h"
#include "HoverEvents.h"
#include "StyleRuleSet.h"
#include "StyleSheetText.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

namespace {

const int kCheckGlyph = 0xF00C;

// The pressed background is given as the expected text: the background's hue at HSV
// saturation 20 and value 200, worked out by hand for each colour used.
QString pressedRule(const QString &rgb)
{
    // The two spaces before the closing brace belong to the generated text and must stay, since
    // the whole sheet is compared.
    return QStringLiteral("QToolButton:pressed { background-color: ") + rgb + QStringLiteral(";  }");
}

QString backgroundRule(const QColor &c)
{
    return QStringLiteral("QToolButton { background-color: ") + rgbString(c) + QStringLiteral(";  }");
}

// Expected rule for the resting and the hover look. Text colour comes first and the last
// declaration has no semicolon, unlike the rule for the checked look, which starts with the
// background and ends with one.
QString plainStateRule(const QColor &text, const QColor &bg)
{
    return QStringLiteral("QToolButton { color: ") + rgbString(text) + QStringLiteral("; background-color: ")
        + rgbString(bg) + QStringLiteral(" }");
}

const QString kTooltipRule = QStringLiteral(
    "AweasomePushButton[AweasomePushButton_22=true]  QToolTip { color: #000; background-color: #fff; border: 1px solid gray; }");

// Counts exact matches of the colour and ignores alpha, as rgb() reports full opacity. Smoothed
// edges blend two colours and do not match, so callers compare the count with a low threshold and
// not with an expected area.
int countPixels(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                ++n;
    return n;
}
} // namespace

class TestPushButton : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order declared here. A slot ending in _data is not a
    // test of its own but is called first to fill the table for its namesake.
    void rgbText_data();
    void rgbText();
    void freshSheetHoldsItsRulesInOrder_data();
    void freshSheetHoldsItsRulesInOrder();
    void firstHoverRuleHasBlackTextUntilSet();
    void iconSizeIsBoundedByHeights_data();
    void iconSizeIsBoundedByHeights();
    void textWidensButNeverShrinks();
    void hoverRules_data();
    void hoverRules();
    void checkedSlotAppliesCheckedLook();
    void disablingReturnsToRestingLook_data();
    void disablingReturnsToRestingLook();
    void glyphIsPaintedOnlyForKnownAlignments_data();
    void glyphIsPaintedOnlyForKnownAlignments();
    void circleShowsPressedColourOnlyWhileDown_data();
    void circleShowsPressedColourOnlyWhileDown();
    void hoveringManyTimesKeepsSheetLength();
    void trimmedSheetLooksLikeFullSheet();
    void ruleKeys_data();
    void ruleKeys();
    void sheetSetFromOutsideIsKept();
    void copiedButtonTakesLookButNotCheckedColours();
    void styleGreysComeFromStyleObject_data();
    void styleGreysComeFromStyleObject();
    void pressSignals();
    void emptySpaceIsFixedAndPaintsBand();
};

void TestPushButton::rgbText_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("text");
    QTest::newRow("black") << QColor(0, 0, 0) << "rgb(0, 0, 0)";
    QTest::newRow("mixed") << QColor(255, 128, 7) << "rgb(255, 128, 7)";
    QTest::newRow("alpha ignored") << QColor(1, 2, 3, 4) << "rgb(1, 2, 3)";
    // An invalid colour has no error text; it comes out as black.
    QTest::newRow("invalid") << QColor() << "rgb(0, 0, 0)";
}

void TestPushButton::rgbText()
{
    QFETCH(QColor, colour);
    QFETCH(QString, text);
    QCOMPARE(rgbString(colour), text);
}

void TestPushButton::freshSheetHoldsItsRulesInOrder_data()
{
    QTest::addColumn<bool>("pressedRuleOn");
    QTest::newRow("with pressed rule") << true;
    QTest::newRow("without pressed rule") << false;
}

void TestPushButton::freshSheetHoldsItsRulesInOrder()
{
    QFETCH(bool, pressedRuleOn);
    const QColor bg(10, 20, 30); // hue 210
    AweasomePushButton b(nullptr, kCheckGlyph, Qt::red, bg, 1.0, false, pressedRuleOn);
    // Hue 210 lies halfway between cyan and blue. With value 200 blue is 200, saturation 20 of 255
    // puts red at 200 * (1 - 20 / 255), about 184, and green falls midway at 192. The order is
    // fixed too: pressed rule, background, tooltip.
    const QString expected = (pressedRuleOn ? pressedRule("rgb(184, 192, 200)") : QString()) + backgroundRule(bg)
        + kTooltipRule;
    QCOMPARE(b.styleSheet(), expected);
    // The tooltip rule selects on this property, so without it the rule would match nothing.
    QCOMPARE(b.property("AweasomePushButton_22").toBool(), true);
    QCOMPARE(b.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(b.font().pointSize(), 8);
}

void TestPushButton::firstHoverRuleHasBlackTextUntilSet()
{
    const QColor bg(200, 200, 200);
    AweasomePushButton b(nullptr, kCheckGlyph, Qt::red, bg, 1.0, false, true);
    sendEnter(&b);
    QVERIFY(b.isHovered());
    // No text colour has been set yet, so the rule falls back to black, and the hover background
    // is still the resting one. The same rule is therefore expected on entering and on leaving.
    QVERIFY(b.styleSheet().endsWith(plainStateRule(QColor(0, 0, 0), bg)));
    sendLeave(&b);
    QVERIFY(!b.isHovered());
    QVERIFY(b.styleSheet().endsWith(plainStateRule(QColor(0, 0, 0), bg)));

    // Both setters take the resting colour first and the hover colour second.
    b.setTextColors(Qt::blue, Qt::green);
    b.setBackgroundColors(bg, Qt::yellow);
    sendEnter(&b);
    QVERIFY(b.styleSheet().endsWith(plainStateRule(Qt::green, Qt::yellow)));
}

// The requested height of 40 is first capped by the maximum and then raised to the minimum, so the
// minimum wins when the two conflict: 40 becomes 30, then 35. The width in these rows is the final
// height plus 4, not the 50 asked for.
void TestPushButton::iconSizeIsBoundedByHeights_data()
{
    QTest::addColumn<int>("maxHeight");
    QTest::addColumn<int>("minHeight");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("capped by maximum") << 30 << 0 << QSize(34, 30);
    QTest::newRow("raised to minimum") << 30 << 35 << QSize(39, 35);
    QTest::newRow("within bounds") << 100 << 0 << QSize(44, 40);
}

void TestPushButton::iconSizeIsBoundedByHeights()
{
    QFETCH(int, maxHeight);
    QFETCH(int, minHeight);
    QFETCH(QSize, expected);
    AweasomePushButton b(nullptr, kCheckGlyph, Qt::red, 1.0, false, true);
    b.setMaximumIconHeight(maxHeight);
    b.setMinimumIconHeight(minHeight);
    b.setIconSize(50, 40);
    QCOMPARE(b.iconSize(), expected);
}

void TestPushButton::textWidensButNeverShrinks()
{
    AweasomePushButton b(nullptr, kCheckGlyph, Qt::red, 1.0, false, true);
    b.setTextWidthExtra(3);
    b.setButtonSize(40, 30);
    QCOMPARE(b.size(), QSize(40, 30));

    const QString wide = QStringLiteral("A caption much wider than forty pixels");
    b.setText(wide);
    // The width needed is the text's advance in the button's own font, plus 16 of fixed padding,
    // plus the 3 set as extra. The height stays at the 30 given to setButtonSize, and the icon
    // height follows it.
    const int expected = QFontMetrics(b.font()).horizontalAdvance(wide) + 16 + 3;
    QCOMPARE(b.width(), expected);
    QCOMPARE(b.height(), 30);
    QCOMPARE(b.iconSize().height(), 30);

    // A shorter text keeps the widened size, so a button whose caption changes does not jump back
    // and forth.
    b.setText(QStringLiteral("x"));
    QCOMPARE(b.width(), expected);
}

// Sheet and icon follow different conditions. The icon changes when the button is unchecked, even
// if it is disabled. The hover rule needs an enabled button that is either unchecked or set to
// hover when checked; a checked button without that setting keeps its checked rule.
void TestPushButton::hoverRules_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("hoverWhenChecked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("expectedTail"); // empty: no rule added
    QTest::addColumn<bool>("hoverIcon");

    const QColor checkedBg(1, 2, 3), checkedText(4, 5, 6);
    const QString checkedState = QStringLiteral(" QToolButton { background-color: ") + rgbString(checkedBg)
        + QStringLiteral("; color: ") + rgbString(checkedText) + QStringLiteral("; }");
    const QString hoverState = plainStateRule(QColor(7, 8, 9), QColor(10, 11, 12));

    QTest::newRow("checked keeps checked rule") << true << false << true << checkedState << false;
    QTest::newRow("checked with hover-when-checked") << true << true << true << hoverState << false;
    QTest::newRow("unchecked enabled") << false << false << true << hoverState << true;
    QTest::newRow("unchecked disabled gets nothing") << false << false << false << QString() << true;
}

void TestPushButton::hoverRules()
{
    QFETCH(bool, checked);
    QFETCH(bool, hoverWhenChecked);
    QFETCH(bool, enabled);
    QFETCH(QString, expectedTail);
    QFETCH(bool, hoverIcon);

    AweasomePushButton b(nullptr, kCheckGlyph, Qt::red, QColor(200, 200, 200), 1.0, false, true);
    b.setCheckedColorSet(QColor(1, 2, 3), Qt::blue, QColor(4, 5, 6));
    b.setTextColors(Qt::black, QColor(7, 8, 9));
    b.setBackgroundColors(QColor(200, 200, 200), QColor(10, 11, 12));
    b.setHoverWhenChecked(hoverWhenChecked);
    b.setCheckable(true);
    b.setChecked(checked);
    b.setEnabled(enabled);
    const QIcon before = b.icon();
    const QString sheetBefore = b.styleSheet();

    // Calls the button's own handler directly, so the disabled row tests its conditions without
    // depending on how events are delivered.
    b.enterEvent();
    // A row without an expected tail demands an unchanged sheet, which a look at the sheet's end
    // could not prove.
    if (expectedTail.isEmpty())
        QCOMPARE(b.styleSheet(), sheetBefore);
    else
        QVERIFY2(b.styleSheet().endsWith(expectedTail), qPrintable(b.styleSheet()));
    // QIcon has no equality operator. A copy shares its cache key with the original, so a
    // different key means the button was given another icon.
    QCOMPARE(b.icon().cacheKey() != before.cacheKey(), hoverIcon);
}

void TestPushButton::checkedSlotAppliesCheckedLook()
{
    AweasomePushButton b(nullptr, kCheckGlyph, Qt::red, QColor(200, 200, 200), 1.0, false, true);
    b.setCheckable(true);
    // This two-colour setter uses the second colour for both text and glyph, as the check on
    // currentGlyphColor shows. setCheckedColorSet, used in other tests, takes the icon colour
    // separately, between background and text.
    b.setCheckedColors(QColor(20, 30, 40), QColor(50, 60, 70));
    QSignalSpy spy(&b, &AweasomePushButton::checkedChangedSignal);

    b.setChecked(true);
    QVERIFY(b.isChecked());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toBool(), true);
    QVERIFY(b.styleSheet().endsWith(QStringLiteral("QToolButton { background-color: rgb(20, 30, 40); color: rgb(50, 60, 70); }")));
    QCOMPARE(b.currentGlyphColor(), QColor(50, 60, 70));

    b.setChecked(false);
    // takeFirst emptied the spy, so a count of 1 here is a new signal, sent for the unchecking.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(b.currentGlyphColor(), QColor(Qt::red));
    QVERIFY(b.styleSheet().endsWith(QStringLiteral("QToolButton { color: rgb(0, 0, 0); }")));
}

void TestPushButton::disablingReturnsToRestingLook_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("checked");
    // QWidget::setEnabled is not virtual, so a call through a QWidget pointer passes by a method
    // of that name in the button. Disabling the parent disables the button with no call on it at
    // all. The look therefore has to follow the change of state and not one particular call.
    for (const char *route : {"button", "QWidget pointer", "setDisabled on a QWidget pointer", "parent",
                              "slot by name"})
        QTest::newRow(route) << QString(route) << false;
    QTest::newRow("QWidget pointer, checked") << "QWidget pointer" << true;
    QTest::newRow("parent, checked") << "parent" << true;
}

// Whichever way a hovered button is disabled, it drops the hover look for its resting one.
void TestPushButton::disablingReturnsToRestingLook()
{
    QFETCH(QString, route);
    QFETCH(bool, checked);
    QWidget parent;
    auto *b = new AweasomePushButton(&parent, kCheckGlyph, Qt::red, QColor(200, 200, 200), 1.0, false, true);
    b->setTextColors(Qt::black, QColor(7, 8, 9));
    b->setBackgroundColors(QColor(200, 200, 200), QColor(10, 11, 12));
    b->setCheckedColorSet(QColor(1, 2, 3), Qt::blue, QColor(4, 5, 6));
    // Lets the checked rows take on the hover look as well; without it the check before disabling
    // would not hold for them.
    b->setHoverWhenChecked(true);
    b->setCheckable(true);
    b->setChecked(checked);
    const QIcon restingIcon = b->icon();
    sendEnter(b);
    QVERIFY(b->isHovered());
    QVERIFY(b->styleSheet().endsWith(plainStateRule(QColor(7, 8, 9), QColor(10, 11, 12))));

    QWidget *widget = b;
    if (route == "button")
        b->setEnabled(false);
    else if (route == "QWidget pointer")
        widget->setEnabled(false);
    else if (route == "setDisabled on a QWidget pointer")
        widget->setDisabled(true);
    else if (route == "parent")
        parent.setEnabled(false);
    else
        QVERIFY(QMetaObject::invokeMethod(b, "setEnabled", Q_ARG(bool, false)));

    QVERIFY(!b->isEnabled());
    QVERIFY(!b->isHovered());
    const QString resting = checked ? QStringLiteral(" QToolButton { background-color: rgb(1, 2, 3); color: rgb(4, 5, 6); }")
                                    : plainStateRule(Qt::black, QColor(200, 200, 200));
    QVERIFY2(b->styleSheet().endsWith(resting), qPrintable(b->styleSheet()));
    // The same key means the button went back to the very icon it had before, since a newly drawn
    // one would have a key of its own.
    QCOMPARE(b->icon().cacheKey(), restingIcon.cacheKey());
}

// Alignments 0 and 1 draw the glyph, and 2 draws none. The last row also turns off the standard
// painting, and then the styled background has to be missing as well.
void TestPushButton::glyphIsPaintedOnlyForKnownAlignments_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("standardPainting");
    QTest::addColumn<bool>("glyphPainted");
    QTest::newRow("centred") << 0 << true << true;
    QTest::newRow("right") << 1 << true << true;
    QTest::newRow("alignment 2") << 2 << true << false;
    QTest::newRow("alignment 2, no standard painting") << 2 << false << false;
}

void TestPushButton::glyphIsPaintedOnlyForKnownAlignments()
{
    QFETCH(int, alignment);
    QFETCH(bool, standardPainting);
    QFETCH(bool, glyphPainted);

    // Glyph and background share no colour channel, so pixels of one cannot be counted as the
    // other.
    const QColor glyphColour(250, 0, 0);
    const QColor bg(0, 0, 250);
    AweasomePushButton b(nullptr, kCheckGlyph, glyphColour, bg, 1.0, false, true);
    b.setButtonSize(60, 60);
    b.setGlyphAlignment(alignment);
    b.setFourthOptionFlag(standardPainting);
    // Without a border the styled background is one flat colour.
    b.appendStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    b.setAutoFillBackground(false);
    // Together with the line above, this keeps Qt from filling the widget before it paints, so
    // background pixels in the image come from the button's own painting.
    b.setAttribute(Qt::WA_NoSystemBackground);
    const QImage image = b.grab().toImage();

    QCOMPARE(countPixels(image, glyphColour) > 20, glyphPainted);
    QCOMPARE(countPixels(image, bg) > 100, standardPainting);
}

void TestPushButton::circleShowsPressedColourOnlyWhileDown_data()
{
    QTest::addColumn<bool>("fifthOption");
    QTest::newRow("pressed colour on") << true;
    QTest::newRow("pressed colour off") << false;
}

void TestPushButton::circleShowsPressedColourOnlyWhileDown()
{
    QFETCH(bool, fifthOption);
    // The white glyph is drawn over the circle and matches neither circle colour, so it adds
    // nothing to the count below.
    AweasomePushButton b(nullptr, kCheckGlyph, Qt::white, 1.0, false, true);
    b.setButtonSize(40, 40);
    const QColor normal(0, 0, 200), hover(0, 240, 0);
    b.setCircleOptions(true, normal, hover);
    b.setFifthOptionFlag(fifthOption);
    // The hover colour at HSV value 200.
    const QColor pressed(0, 200, 0);

    QCOMPARE(b.currentCircleColor(), normal);
    QTest::mousePress(&b, Qt::LeftButton);
    // Compared as RGB: the derived colour is held in HSV form.
    QCOMPARE(b.currentCircleColor().rgb(), (fifthOption ? pressed : normal).rgb());
    QTest::mouseRelease(&b, Qt::LeftButton);
    QCOMPARE(b.currentCircleColor(), normal);

    // The painted circle uses that colour too.
    QTest::mousePress(&b, Qt::LeftButton);
    const QImage image = b.grab().toImage();
    QCOMPARE(countPixels(image, pressed) > 20, fifthOption);
    QTest::mouseRelease(&b, Qt::LeftButton);
}

void TestPushButton::hoveringManyTimesKeepsSheetLength()
{
    AweasomePushButton b(nullptr, kCheckGlyph, Qt::red, QColor(200, 200, 200), 1.0, false, true);
    b.setTextColors(Qt::black, Qt::white);
    b.setBackgroundColors(QColor(200, 200, 200), QColor(8, 8, 8));
    sendEnter(&b);
    // The two lengths are taken separately because the rules differ in their number of digits:
    // white on (8, 8, 8) against black on (200, 200, 200). Each must come back on every later
    // pass; a sheet that was merely appended to would grow by one rule per event.
    const int enteredLength = b.styleSheet().size();
    sendLeave(&b);
    const int leftLength = b.styleSheet().size();
    for (int i = 0; i < 10000; ++i) {
        sendEnter(&b);
        // A plain if with QFAIL builds the message only when the length is wrong, not 20,000 times
        // over.
        if (b.styleSheet().size() != enteredLength)
            QFAIL(qPrintable(QStringLiteral("sheet grew on enter %1").arg(i)));
        sendLeave(&b);
        if (b.styleSheet().size() != leftLength)
            QFAIL(qPrintable(QStringLiteral("sheet grew on leave %1").arg(i)));
    }
    QVERIFY(b.styleSheet().endsWith(plainStateRule(Qt::black, QColor(200, 200, 200))));
}

// Two plain tool buttons, one given every rule in full and one given the trimmed sheet,
// must render alike in the normal and the pressed state.
void TestPushButton::trimmedSheetLooksLikeFullSheet()
{
    // The last four rules repeat the selector and properties of the first four, in another order
    // and with other colours. The trimmed sheet thus needs just those last four, and the order
    // among them still decides which colour wins.
    const QStringList rules = {
        pressedRule("rgb(200, 184, 184)"),
        backgroundRule(QColor(200, 10, 10)),
        QStringLiteral("QToolButton { color: rgb(0, 0, 255); }"),
        plainStateRule(QColor(0, 255, 0), QColor(9, 9, 9)),
        QStringLiteral("QToolButton { background-color: rgb(30, 40, 50) }"),
        pressedRule("rgb(184, 200, 184)"),
        plainStateRule(QColor(255, 255, 0), QColor(60, 70, 80)),
        QStringLiteral("QToolButton { color: rgb(255, 0, 255); }"),
    };
    QString full;
    // The set remembers what it has appended, so one object has to go with one sheet through the
    // whole series.
    StyleRuleSet set;
    QString trimmed;
    for (const QString &r : rules) {
        full += r;
        trimmed = set.append(trimmed, r);
    }
    QVERIFY(trimmed.size() < full.size());

    // Both buttons share text, size and state, so a difference in the images can come only from
    // their sheets. setDown brings on the pressed state without a mouse.
    for (bool down : {false, true}) {
        QToolButton a, b;
        for (QToolButton *t : {&a, &b}) {
            t->setText(QStringLiteral("Abc"));
            t->resize(60, 30);
            t->setDown(down);
        }
        a.setStyleSheet(full);
        b.setStyleSheet(trimmed);
        QCOMPARE(a.grab().toImage(), b.grab().toImage());
    }
}

// A rule replaces an earlier one when selector and set of property names agree; values, spacing,
// order and a missing last semicolon do not matter.
void TestPushButton::ruleKeys_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("replaces");
    QTest::newRow("same selector and properties") << "QToolButton { color: rgb(1, 2, 3); }"
                                                  << " QToolButton {color: rgb(4, 5, 6)}" << true;
    QTest::newRow("properties in another order")
        << "QToolButton { color: red; background-color: blue }"
        << "QToolButton { background-color: rgb(1, 1, 1); color: rgb(2, 2, 2); }" << true;
    QTest::newRow("other property") << "QToolButton { color: red; }" << "QToolButton { background-color: red; }"
                                    << false;
    // The earlier rule must stay, as it also sets a background that the later one does not
    // mention.
    QTest::newRow("subset of properties") << "QToolButton { color: red; background-color: blue }"
                                          << "QToolButton { color: red; }" << false;
    QTest::newRow("other state") << "QToolButton { color: red; }" << "QToolButton:pressed { color: red; }" << false;
    // Text with more than one block is replaced only by an identical text; with other colours both
    // are kept.
    QTest::newRow("two blocks, same text") << "A { color: red; } B { color: red; }"
                                           << "A { color: red; } B { color: red; }" << true;
    QTest::newRow("two blocks, other colour") << "A { color: red; } B { color: red; }"
                                              << "A { color: blue; } B { color: blue; }" << false;
    // An important declaration outranks a later ordinary one, so dropping it would change the
    // look.
    QTest::newRow("important") << "A { color: red !important; }" << "A { color: blue; }" << false;
    QTest::newRow("comment") << "A { color: red; /*x*/ }" << "A { color: blue; }" << false;
}

void TestPushButton::ruleKeys()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, replaces);
    StyleRuleSet set;
    QString sheet = set.append(QString(), first);
    sheet = set.append(sheet, second);
    // When nothing is replaced, the sheet is the plain joining of both texts, with no separator
    // added.
    QCOMPARE(sheet, replaces ? second : first + second);
}

void TestPushButton::sheetSetFromOutsideIsKept()
{
    AweasomePushButton b(nullptr, kCheckGlyph, Qt::red, 1.0, false, true);
    const QString outside = QStringLiteral("QToolButton { border: 1px solid red; }");
    b.setStyleSheet(outside);
    b.setTextColor(Qt::blue);
    b.setTextColor(Qt::green);
    // Setting the sheet discards the constructor's rules, so the foreign text stands first and
    // unchanged. Of the two colour rules only the second is left, which shows that replacement
    // still works on rules added after it.
    QCOMPARE(b.styleSheet(), outside + QStringLiteral("QToolButton { color: rgb(0, 255, 0); }"));
}

void TestPushButton::copiedButtonTakesLookButNotCheckedColours()
{
    // Each role gets its own grey, so a colour copied into the wrong place shows up by its number.
    AweasomePushButton source(nullptr, kCheckGlyph, QColor(1, 1, 1), QColor(2, 2, 2), 0.5, false, true);
    source.setButtonSize(70, 44);
    source.setIconColors(QColor(1, 1, 1), QColor(3, 3, 3));
    source.setTextColors(QColor(4, 4, 4), QColor(5, 5, 5));
    source.setBackgroundColors(QColor(2, 2, 2), QColor(6, 6, 6));
    source.setCheckedColors(QColor(7, 7, 7), QColor(8, 8, 8));
    source.setCircleOptions(true, QColor(9, 9, 9), QColor(10, 10, 10));

    AweasomePushButton copy(&source, QStringLiteral("Hi"), 0xF00D, nullptr);
    QCOMPARE(copy.glyph(), 0xF00D);
    QCOMPARE(copy.text(), QStringLiteral("Hi"));
    QCOMPARE(copy.size(), QSize(70, 44));
    QCOMPARE(copy.iconScale(), 0.5);
    QCOMPARE(copy.activeIconColor(), QColor(3, 3, 3));
    QCOMPARE(copy.hoverTextColor(), QColor(5, 5, 5));
    QCOMPARE(copy.backgroundColor(), QColor(2, 2, 2));
    QCOMPARE(copy.hoverBackgroundColor(), QColor(6, 6, 6));
    QCOMPARE(copy.circleColor(), QColor(9, 9, 9));
    QCOMPARE(copy.circleHoverColor(), QColor(10, 10, 10));
    // The checked colours start afresh: white for the background, not the source's 7, and the
    // source's resting icon colour 1 for the checked icon, not its 8.
    QCOMPARE(copy.checkedBackgroundColor(), QColor(Qt::white));
    QCOMPARE(copy.checkedIconColor(), QColor(1, 1, 1));
}

void TestPushButton::styleGreysComeFromStyleObject_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QColor>("normal");
    QTest::addColumn<QColor>("hover");
    QTest::newRow("Silver: plain greys") << 0 << QColor(170, 170, 170) << QColor(136, 136, 136);
    // The greys' lightness in the hue of (200, 220, 255), worked out by hand.
    QTest::newRow("Blue: tinted greys") << 1 << QColor(152, 165, 188) << QColor(110, 129, 162);
}

void TestPushButton::styleGreysComeFromStyleObject()
{
    QFETCH(int, scheme);
    QFETCH(QColor, normal);
    QFETCH(QColor, hover);
    CAppStyle style(QStringLiteral("/nonexistent/"));
    style.setScheme(scheme);
    AweasomePushButton b(nullptr, kCheckGlyph, Qt::red, 1.0, false, true);
    b.updateBackgroundColorStyle(&style);
    QCOMPARE(b.backgroundColor().rgb(), normal.rgb());
    QCOMPARE(b.hoverBackgroundColor().rgb(), hover.rgb());
    // Without a style object the colours stay.
    b.updateBackgroundColorStyle(nullptr);
    QCOMPARE(b.backgroundColor().rgb(), normal.rgb());
}

void TestPushButton::pressSignals()
{
    AweasomePushButton b(nullptr, kCheckGlyph, Qt::red, 1.0, false, true);
    b.setButtonSize(30, 30);
    int presses = 0;
    // Counted in a lambda because the event pointer is good only while the press is being handled
    // and must not be kept.
    connect(&b, &AweasomePushButton::mousePressEventSignal, this, [&presses](QMouseEvent *) { ++presses; });
    QSignalSpy click(&b, &AweasomePushButton::clickSignal);
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(presses, 1);
    // clickSignal stays silent until the sixth option is switched on, although the press signal is
    // sent without it.
    QCOMPARE(click.count(), 0);
    b.setSixthOptionFlag(true);
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(click.count(), 1);
    QCOMPARE(click.at(0).at(0).value<AweasomePushButton *>(), &b);
}

void TestPushButton::emptySpaceIsFixedAndPaintsBand()
{
    EmptySpace plain(10, 20);
    QCOMPARE(plain.size(), QSize(10, 20));
    QCOMPARE(plain.minimumSize(), QSize(10, 20));
    // Minimum and maximum both equal the size, so a layout can neither stretch nor squeeze the
    // space. A later change of height has to move these limits too.
    QCOMPARE(plain.maximumSize(), QSize(10, 20));
    plain.setSpaceHeight(7);
    QCOMPARE(plain.maximumSize(), QSize(10, 7));
    QVERIFY(!plain.isFilled());

    EmptySpace band(QColor(0, 200, 0), 6, 12);
    QVERIFY(band.isFilled());
    const QImage image = band.grab().toImage();
    // Grabbing paints the widget without showing it. The point lies near the left edge at about
    // half the height of 12, so the check covers that spot and not the band's full extent.
    QCOMPARE(image.pixelColor(1, 5), QColor(0, 200, 0));
}

// The include after this line has to follow the class: moc writes the code for a Q_OBJECT class
// defined in a .cpp file into that .moc file, which needs the full definition.
ZT_TEST_WIDGETS_MAIN(TestPushButton)
#include "tst_pushbutton.moc"
