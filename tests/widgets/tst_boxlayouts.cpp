/*
 * Checks the box layout wrappers: their tight fixed size, their orientation, who owns the layout,
 * and the colours the styled one passes on. The styled wrapper keeps the colours given to its
 * setters and applies them to a button as it is added, so the tests set colours first, add second
 * and then read the button's style sheet and colours. Colours that were not set must leave the
 * button as it was made, which is why many checks compare with a state saved before the add.
 */
#include "ZtTestEnvironment.h"

#include "AweasomeBoxLayout.h"
#include "AweasomeDoubleButtonVertical.h"
#include "AweasomeFastSearch.h"
#include "AweasomeLineEdit.h"
#include "AweasomePushButton.h"
#include "AweasomeStyledBoxLayout.h"
#include "StyleSheetText.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

namespace {

const int kGlyph = 0xF00C;

// Given a parent, the button belongs to it; given null, it has no owner until the caller hands it
// on. The default of 30 by 20 is what the expected layout sizes are reckoned from.
AweasomePushButton *makeButton(QWidget *parent, int w = 30, int h = 20)
{
    auto *b = new AweasomePushButton(parent, kGlyph, QColor(Qt::darkGray), 1.0, false, true);
    b->setButtonSize(w, h);
    return b;
}

} // namespace

class TestBoxLayouts : public QObject
{
    Q_OBJECT
private slots:
    void tightFixedLayout_data();
    void tightFixedLayout();
    void factoriesFixOrientation();
    void layoutGoneWithItsWidget();
    void noColoursLeaveSheetsAlone();
    void textColourAddsOneRule();
    void eachColourOnlyWhenSet_data();
    void eachColourOnlyWhenSet();
    void hoverRulesComeLast();
    void nullsAreIgnored();
    void doubleButtonArrowHoverIsDarker_data();
    void doubleButtonArrowHoverIsDarker();
    void searchBoxSettingsButtonTakesHoverColours();
};

void TestBoxLayouts::tightFixedLayout_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<QSize>("expected");
    // Two buttons of 30 by 20 without gaps or margins: side by side 2 x 30 = 60 wide and 20 high,
    // stacked 30 wide and 2 x 20 = 40 high.
    QTest::newRow("row") << true << QSize(60, 20);
    QTest::newRow("column") << false << QSize(30, 40);
}

void TestBoxLayouts::tightFixedLayout()
{
    QFETCH(bool, horizontal);
    QFETCH(QSize, expected);
    QWidget host;
    AweasomeBoxLayout box(horizontal, &host);
    QCOMPARE(box.isHorizontal(), horizontal);
    QVERIFY(box.layout());
    // The wrapper installs its layout on the widget it is given; it does not merely keep one
    // beside it.
    QCOMPARE(host.layout(), box.layout());
    QCOMPARE(box.layout()->spacing(), 0);
    QCOMPARE(box.layout()->contentsMargins(), QMargins());
    QCOMPARE(box.layout()->sizeConstraint(), QLayout::SetFixedSize);
    QCOMPARE(box.layout()->alignment(), Qt::Alignment(Qt::AlignLeft));

    box.addWidget(makeButton(&host));
    box.addWidget(makeButton(&host));
    // The host is never shown and no events run, so the layout has to be told to compute and apply
    // the sizes now.
    box.layout()->activate();
    QCOMPARE(host.size(), expected);
    // A fixed-size layout also keeps the parent from stretching the widget.
    QCOMPARE(host.minimumSize(), expected);
    QCOMPARE(host.maximumSize(), expected);

    box.setAlignment(Qt::AlignTop);
    QCOMPARE(box.layout()->alignment(), Qt::Alignment(Qt::AlignTop));
}

void TestBoxLayouts::factoriesFixOrientation()
{
    QWidget h;
    QWidget v;
    AweasomeStyledBoxLayout row = AweasomeStyledBoxLayout::horizontal(&h);
    AweasomeStyledBoxLayout column = AweasomeStyledBoxLayout::vertical(&v);
    QVERIFY(row.isHorizontal());
    // The cast checks the real type of the layout, not just the wrapper's own answer.
    QVERIFY(qobject_cast<QHBoxLayout *>(h.layout()));
    QVERIFY(!column.isHorizontal());
    QVERIFY(qobject_cast<QVBoxLayout *>(v.layout()));
    QWidget p;
    // Without an orientation argument the layout is a row.
    AweasomeBoxLayout plain(&p);
    QVERIFY(plain.isHorizontal());
}

void TestBoxLayouts::layoutGoneWithItsWidget()
{
    // On the heap, so that it can be deleted while the wrapper still exists.
    auto *host = new QWidget;
    AweasomeStyledBoxLayout box(true, host);
    QVERIFY(box.layout());
    delete host;
    // Deleting the widget deletes its layout, and the wrapper must then report null rather than a
    // dangling pointer.
    QVERIFY(!box.layout());
    QWidget orphan;
    // With the layout gone both calls do nothing; the widget is not adopted and keeps no parent.
    box.addWidget(&orphan);
    box.setAlignment(Qt::AlignRight);
    QVERIFY(!orphan.parent());

    // Without a widget the record is the layout's only owner.
    QPointer<QBoxLayout> loose;
    {
        AweasomeBoxLayout free(false, nullptr);
        // A QPointer turns null when its object is destroyed, so after the inner scope it tells
        // whether the wrapper deleted the layout.
        loose = free.layout();
        QVERIFY(loose);
    }
    QVERIFY(!loose);
}

void TestBoxLayouts::noColoursLeaveSheetsAlone()
{
    QWidget host;
    AweasomeStyledBoxLayout box(true, &host);
    AweasomePushButton *b = makeButton(&host);
    // Taken before the add, since a new button may already carry a sheet of its own.
    const QString before = b->styleSheet();
    box.addButton(b);
    box.addButtonWrapper(makeButton(&host));
    QCOMPARE(b->styleSheet(), before);
    QCOMPARE(box.layout()->count(), 2);
}

void TestBoxLayouts::textColourAddsOneRule()
{
    QWidget host;
    AweasomeStyledBoxLayout box(true, &host);
    box.setTextColor(QColor(QStringLiteral("#123456")));
    AweasomePushButton *b = makeButton(&host);
    const QString before = b->styleSheet();
    box.addButton(b);
    const QString rule = QStringLiteral("QToolButton { color: ") + rgbString(QColor(QStringLiteral("#123456")))
        + QStringLiteral("; }");
    // The rule is appended to the existing sheet, and the exact comparison rules out any further
    // one.
    QCOMPARE(b->styleSheet(), before + rule);
}

void TestBoxLayouts::eachColourOnlyWhenSet_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("disabled icon") << 0;
    QTest::newRow("icon") << 1;
    QTest::newRow("text") << 2;
    QTest::newRow("disabled text") << 3;
    QTest::newRow("hover") << 4;
}

// The row number picks one setter, and each check below expects the new colour just for the rows
// where that setter matters and the default for the others.
void TestBoxLayouts::eachColourOnlyWhenSet()
{
    QFETCH(int, which);
    const QColor c(QStringLiteral("#3366CC"));
    // The three colours differ, so a hover colour handed to the wrong property would be noticed.
    const QColor hoverText(QStringLiteral("#FFEEDD"));
    const QColor hoverBack(QStringLiteral("#112233"));
    QWidget host;
    AweasomeStyledBoxLayout box(true, &host);
    switch (which) {
    case 0: box.setIconDisabledColor(c); break;
    case 1: box.setIconColor(c); break;
    case 2: box.setTextColor(c); break;
    case 3: box.setDisabledTextColor(c); break;
    case 4: box.setHoverColors(c, hoverText, hoverBack); break;
    }
    AweasomePushButton *b = makeButton(&host);
    // Built with the same arguments but never added to the box, it supplies the defaults that
    // unset colours must leave in place.
    AweasomePushButton reference(nullptr, kGlyph, QColor(Qt::darkGray), 1.0, false, true);
    box.addButton(b);

    QCOMPARE(box.iconDisabledColor(), which == 0 ? c : QColor());
    QCOMPARE(box.disabledTextColor(), which == 3 ? c : QColor());

    const QString sheet = b->styleSheet();
    QCOMPARE(sheet.contains(QStringLiteral("QToolButton { color: ") + rgbString(c)), which == 2);
    QCOMPARE(sheet.contains(QStringLiteral("[enabled=\"false\"] { color: ") + rgbString(c)), which == 3);
    // The icon colour and the hover icon colour both end up as the active icon colour.
    QCOMPARE(b->activeIconColor(), which == 1 || which == 4 ? c : reference.activeIconColor());
    QCOMPARE(b->hoverBackgroundColor(), which == 4 ? hoverBack : reference.hoverBackgroundColor());
    // A plain text colour is the hover text colour too.
    QCOMPARE(b->hoverTextColor(), which == 4 ? hoverText : (which == 2 ? c : reference.hoverTextColor()));
    b->setEnabled(false);
    // The plain icon colour also serves the disabled state when no disabled colour was set. Text
    // and hover colours do not reach it, so the dark grey from the constructor stays.
    QCOMPARE(b->currentGlyphColor(), which == 0 ? c : (which == 1 ? c : QColor(Qt::darkGray)));
}

void TestBoxLayouts::hoverRulesComeLast()
{
    QWidget host;
    AweasomeStyledBoxLayout box(true, &host);
    box.setHoverColors(Qt::red, Qt::green, Qt::blue);
    box.setTextColor(Qt::black);
    // A second call replaces all three hover colours of the first.
    box.setHoverColors(Qt::yellow, Qt::cyan, Qt::magenta);
    QCOMPARE(box.hoverColors(), (QList<QColor>{Qt::yellow, Qt::cyan, Qt::magenta}));
    AweasomePushButton *b = makeButton(&host);
    box.addButton(b);
    // The hover step re-applies the normal text colour with the hover one, after the text step.
    QCOMPARE(b->hoverTextColor(), QColor(Qt::cyan));
    QCOMPARE(b->hoverBackgroundColor(), QColor(Qt::magenta));
    const QString sheet = b->styleSheet();
    // Of two equally specific style rules the later one wins, so the position matters here, not
    // just the presence: the background rule must follow the last plain text rule.
    QVERIFY(sheet.lastIndexOf(QStringLiteral("background-color: ") + rgbString(b->backgroundColor()))
            > sheet.lastIndexOf(QStringLiteral("QToolButton { color: ") + rgbString(Qt::black)));
}

void TestBoxLayouts::nullsAreIgnored()
{
    QWidget host;
    AweasomeStyledBoxLayout box(true, &host);
    // Colours are set so that the styling steps, too, would have work to do if a null got past the
    // check.
    box.setTextColor(Qt::black);
    box.setHoverColors(Qt::red, Qt::green, Qt::blue);
    box.addButton(nullptr);
    box.addButtonWrapper(nullptr);
    box.addDoubleButton(nullptr);
    box.addFastSearch(nullptr);
    box.addWidget(nullptr);
    QCOMPARE(box.layout()->count(), 0);
}

void TestBoxLayouts::doubleButtonArrowHoverIsDarker_data()
{
    QTest::addColumn<QColor>("hover");
    QTest::addColumn<QColor>("expected");
    // The arrow's value is 50 lower, with hue and saturation kept: 230 gives 180 and grey 200
    // gives 150. For the dark row 30 - 50 would be -20, so 0 is expected.
    QTest::newRow("light") << QColor::fromHsv(200, 80, 230) << QColor::fromHsv(200, 80, 180);
    QTest::newRow("grey") << QColor(200, 200, 200) << QColor(150, 150, 150);
    // Darker than the step: held at black rather than handed on invalid.
    QTest::newRow("dark") << QColor::fromHsv(10, 120, 30) << QColor::fromHsv(10, 120, 0);
}

void TestBoxLayouts::doubleButtonArrowHoverIsDarker()
{
    QFETCH(QColor, hover);
    QFETCH(QColor, expected);
    QWidget host;
    AweasomeStyledBoxLayout box(true, &host);
    box.setHoverColors(Qt::white, Qt::white, hover);
    // The buttons come without a parent; only the double button gets the host as its parent.
    auto *d = new AweasomeDoubleButtonVertical(makeButton(nullptr), makeButton(nullptr), &host);
    box.addDoubleButton(d);
    QCOMPARE(d->upperButton()->hoverBackgroundColor(), hover);
    // Compared as rgb() because QColor's == also compares the colour model, and one colour may be
    // held as HSV and the other as RGB.
    QCOMPARE(d->lowerButton()->hoverBackgroundColor().rgb(), expected.rgb());
    QCOMPARE(d->lowerButton()->activeIconColor(), QColor(Qt::white));
    QCOMPARE(box.layout()->count(), 1);
    QCOMPARE(d->parentWidget(), &host);
}

void TestBoxLayouts::searchBoxSettingsButtonTakesHoverColours()
{
    QWidget host;
    AweasomeStyledBoxLayout box(true, &host);
    // Made without a parent; adding it to the box puts it under the host.
    auto *plain = new AweasomeFastSearch;
    QVERIFY(plain->settingsButton());
    // The settings button sits left of the text field.
    QCOMPARE(plain->layout()->indexOf(plain->settingsButton()), 0);
    QCOMPARE(plain->layout()->indexOf(plain->textField()), 1);
    QCOMPARE(plain->layout()->indexOf(plain->clearButton()), 2);
    const QString before = plain->settingsButton()->styleSheet();
    box.addFastSearch(plain);
    // No colours are set yet, so the add must leave the settings button's sheet untouched.
    QCOMPARE(plain->settingsButton()->styleSheet(), before);

    box.setTextColor(QColor(QStringLiteral("#123456")));
    box.setHoverColors(Qt::red, Qt::green, Qt::blue);
    auto *search = new AweasomeFastSearch;
    // Both values are saved before the add, to compare with afterwards.
    const QString clearBefore = search->clearButton()->styleSheet();
    const QColor textBefore = search->settingsButton()->hoverTextColor();
    box.addFastSearch(search);
    QCOMPARE(box.layout()->count(), 2);
    QCOMPARE(search->parentWidget(), &host);
    AweasomePushButton *settings = search->settingsButton();
    QCOMPARE(settings->activeIconColor(), QColor(Qt::red));
    QCOMPARE(settings->hoverTextColor(), QColor(Qt::green));
    QCOMPARE(settings->hoverBackgroundColor(), QColor(Qt::blue));
    // Makes sure that green was not the button's hover text colour from the start, which would
    // make the check above prove nothing.
    QVERIFY(textBefore != QColor(Qt::green));
    // Only the hover colours: the text colour is not applied, the clear button is left alone.
    QVERIFY(!settings->styleSheet().contains(rgbString(QColor(QStringLiteral("#123456")))));
    QCOMPARE(search->clearButton()->styleSheet(), clearBefore);
}

ZT_TEST_WIDGETS_MAIN(TestBoxLayouts)
#include "tst_boxlayouts.moc"
