/*
 * Exercises menu actions, the row widget that goes with each, and the glyph label, with no menu
 * involved. State is set on the action or through enter and leave events sent to the row, and read
 * back from label colours, style sheet text, signal spies or rendered pixels. Two tests drive a
 * bare label through turning and painting. The last two cover lifetime in both directions: an
 * action takes its row with it, while a row destroyed by its parent leaves the action usable.
 */
#include "ZtTestEnvironment.h"

#include "AweasomeAction.h"
#include "AweasomeActionComboBox.h"
#include "AweasomeLabel.h"
#include "AweasomeMenuActionWidget.h"
#include "HoverEvents.h"
#include "StyleSheetText.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

const int kGlyph = 0xF00C;
const QColor kIconGrey(171, 171, 171);

} // namespace

class TestMenuActions : public QObject
{
    Q_OBJECT
private slots:
    void iconLabelWidthFollowsScale_data();
    void iconLabelWidthFollowsScale();
    void glyphColourFollowsCheckAndHover_data();
    void glyphColourFollowsCheckAndHover();
    void hoverReplacesSheets();
    void checkedAndTrigger_data();
    void checkedAndTrigger();
    void triggeredSignalNeedsEmitFlag();
    void comboEntryConnectsOnce();
    void labelRotatesByQuarterTurns();
    void labelWithoutPaintFlagPaintsNothing();
    void actionDeletesItsRow();
    void actionSurvivesItsRowBeingDeleted();
};

void TestMenuActions::iconLabelWidthFollowsScale_data()
{
    // At scale 0.8 the widths are 39 and 7, one below the plain products 0.8 * 50 = 40 and 0.8 *
    // 10 = 8, so a change in rounding shows up here.
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("width");
    QTest::newRow("scale 1") << 1.0 << false << 50;
    QTest::newRow("scale 0.8") << 0.8 << false << 39;
    QTest::newRow("scale 0.8 compact") << 0.8 << true << 7;
    QTest::newRow("scale 1 compact") << 1.0 << true << 10;
}

void TestMenuActions::iconLabelWidthFollowsScale()
{
    QFETCH(double, scale);
    QFETCH(bool, compact);
    QFETCH(int, width);
    AweasomeAction action(scale, kGlyph, QStringLiteral("Entry"), QFont(), nullptr);
    AweasomeMenuActionWidget *row = action.menuWidget();
    QVERIFY(row);
    row->setCompact(compact);
    QCOMPARE(row->iconLabel()->maximumWidth(), width);
    QCOMPARE(action.iconSize().width(), width);
    QCOMPARE(row->iconLabel()->paintsGlyph(), !compact);
}

void TestMenuActions::glyphColourFollowsCheckAndHover_data()
{
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QColor>("normal");
    QTest::addColumn<QColor>("hovered");
    QTest::newRow("plain") << false << false << kIconGrey << QColor(Qt::white);
    QTest::newRow("checked") << true << true << kIconGrey << QColor(Qt::white);
    // At rest a white glyph cannot be seen on the row's white background; hover swaps the two
    // colours.
    QTest::newRow("unchecked") << true << false << QColor(Qt::white) << kIconGrey;
}

void TestMenuActions::glyphColourFollowsCheckAndHover()
{
    QFETCH(bool, checkable);
    QFETCH(bool, checked);
    QFETCH(QColor, normal);
    QFETCH(QColor, hovered);
    AweasomeAction action(kGlyph, QStringLiteral("Entry"), QFont(), nullptr);
    action.setCheckable(checkable);
    action.setChecked(checked);
    AweasomeMenuActionWidget *row = action.menuWidget();
    QCOMPARE(action.isChecked(), checked);

    // Sets the resting state outright, so the first comparison does not depend on the colour the
    // row was built with.
    row->setIconState(false);
    QCOMPARE(row->iconLabel()->color(), normal);
    sendEnter(row);
    QCOMPARE(row->iconLabel()->color(), hovered);
    sendLeave(row);
    QCOMPARE(row->iconLabel()->color(), normal);
}

void TestMenuActions::hoverReplacesSheets()
{
    // Family and size are fixed because both are written into the sheet texts compared below.
    QFont font(QStringLiteral("DejaVu Sans"), 11);
    AweasomeAction action(kGlyph, QStringLiteral("Entry"), font, nullptr);
    AweasomeMenuActionWidget *row = action.menuWidget();
    row->setHoverBackgroundColor(QColor(1, 2, 3));
    const QString normalRow = QStringLiteral(" border: none;  background: rgb(255, 255, 255);");
    // Disabled, the text fades two thirds of the way into the white background.
    const QString normalText = QStringLiteral("QLabel { color: rgb(51, 51, 51); font-family: 'DejaVu Sans'; "
                                              "font-size: 11pt; } QLabel:disabled { color: rgb(187, 187, 187); }");
    QCOMPARE(row->styleSheet(), normalRow);
    // The disabled grey comes from 51 + (255 - 51) * 2 / 3 = 187.
    QCOMPARE(row->textLabel()->styleSheet(), normalText);

    // Repeated rounds show that a hover sheet takes the place of the resting one: appended text
    // would make the strings grow.
    for (int i = 0; i < 3; ++i) {
        sendEnter(row);
        QVERIFY(row->isHovered());
        QCOMPARE(row->styleSheet(), QStringLiteral(" border: none;  background: rgb(1, 2, 3); "));
        QCOMPARE(row->textLabel()->styleSheet(),
                 QStringLiteral("QLabel { color: rgb(255, 255, 255); font-family: 'DejaVu Sans'; font-size: 11pt; } "
                                "QLabel:disabled { color: rgb(187, 187, 187); }"));
        sendLeave(row);
        QCOMPARE(row->styleSheet(), normalRow);
        QCOMPARE(row->textLabel()->styleSheet(), normalText);
    }
}

void TestMenuActions::checkedAndTrigger_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("trigger");
    QTest::addColumn<int>("emitted");
    // One signal is expected only when the call both checks the action and asks for a trigger;
    // unchecking stays silent.
    QTest::newRow("check and trigger") << true << true << 1;
    QTest::newRow("uncheck and trigger") << false << true << 0;
    QTest::newRow("check quietly") << true << false << 0;
}

void TestMenuActions::checkedAndTrigger()
{
    QFETCH(bool, checked);
    QFETCH(bool, trigger);
    QFETCH(int, emitted);
    AweasomeAction action(kGlyph, QStringLiteral("Entry"), QFont(), nullptr);
    action.setCheckable(true);
    // Starts from the opposite state so the call under test is a real change, and before the spy
    // so this one is not counted.
    action.setCheckedAndTrigger(!checked, false);
    QSignalSpy spy(&action, &QAction::triggered);
    action.setCheckedAndTrigger(checked, trigger);
    QCOMPARE(spy.count(), emitted);
    // triggered carries false although the action ends up checked, so the new state cannot be
    // taken from its argument.
    if (emitted)
        QCOMPARE(spy.at(0).at(0).toBool(), false);
    QCOMPARE(action.isChecked(), checked);
    QCOMPARE(action.menuWidget()->iconLabel()->paintsGlyph(), checked);
}

// trigger() alone leaves triggeredSignal silent; with the flag set it is emitted once and carries
// the action itself.
void TestMenuActions::triggeredSignalNeedsEmitFlag()
{
    AweasomeAction action(QStringLiteral("Entry"), QFont(), nullptr);
    QSignalSpy spy(&action, &AweasomeAction::triggeredSignal);
    action.trigger();
    QCOMPARE(spy.count(), 0);
    action.setEmitTriggered(true);
    action.trigger();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<AweasomeAction *>(), &action);
}

void TestMenuActions::comboEntryConnectsOnce()
{
    AweasomeActionComboBox entry(QStringLiteral("Choice"), QFont(), nullptr);
    QSignalSpy spy(&entry, &AweasomeActionComboBox::signalTriggered_);
    QCOMPARE(entry.connectionState(), -1);
    entry.setEmitTriggered(true);
    // A second call must not add a connection, or the single trigger below would be counted twice.
    entry.setEmitTriggered(true);
    QCOMPARE(entry.connectionState(), 2423);
    entry.trigger();
    QCOMPARE(spy.count(), 1);
    entry.setEmitTriggered(false);
    QCOMPARE(entry.connectionState(), -1);
    entry.trigger();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(entry.text(), QStringLiteral("Choice"));
}

void TestMenuActions::labelRotatesByQuarterTurns()
{
    AweasomeLabel label;
    label.resize(30, 30);
    QList<int> angles;
    for (int i = 0; i < 5; ++i) {
        label.rotate();
        angles << label.angle();
    }
    // A full turn stays 360 and the next step gives 90, so the sequence does not pass through 0.
    QCOMPARE(angles, (QList<int>{90, 180, 270, 360, 90}));

    // It turns while shown; hidden, it keeps no timer running.
    label.setRotationInterval(5);
    QVERIFY2(!label.isRotating(), "a label never shown turns");
    label.show();
    QVERIFY2(label.isRotating(), "the shown label does not turn");
    // The loop above left the angle at 90, so another value proves that the timer ticked; polling
    // runs the event loop it needs.
    QTRY_VERIFY(label.angle() != 90);
    label.hide();
    QVERIFY2(!label.isRotating(), "the hidden label still turns");
    label.show();
    QVERIFY2(label.isRotating(), "the label shown again does not turn");
    label.setRotationInterval(0);
    // Waiting 20 ms spans four of the former 5 ms intervals, enough for a timer left running to
    // show.
    const int stopped = label.angle();
    QTest::qWait(20);
    QCOMPARE(label.angle(), stopped);
    label.setRotationInterval(-3);
    QCOMPARE(label.angle(), stopped);
}

void TestMenuActions::labelWithoutPaintFlagPaintsNothing()
{
    AweasomeLabel label;
    label.setGlyph(0xF111);
    label.setColor(QColor(250, 0, 0));
    label.resize(40, 40);
    // Counts pixels of exactly the label's colour; blended edges are left out. The first count
    // shows that the glyph is drawn at all, which gives the later 0 its meaning.
    auto count = [&label]() {
        QImage image(label.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == QColor(250, 0, 0);
        return n;
    };
    QVERIFY(count() > 20);
    label.setPaintGlyph(false);
    QCOMPARE(count(), 0);
}

void TestMenuActions::actionDeletesItsRow()
{
    auto *action = new AweasomeAction(QStringLiteral("Entry"), QFont(), nullptr);
    // QPointer turns null when its object is destroyed, so the row's end can be tested without
    // touching it.
    QPointer<AweasomeMenuActionWidget> row = action->menuWidget();
    QVERIFY(row);
    delete action;
    QVERIFY(!row);
}

// A menu that adopts rows as children deletes them with itself; the action must not
// touch the row afterwards.
void TestMenuActions::actionSurvivesItsRowBeingDeleted()
{
    AweasomeAction action(QStringLiteral("Entry"), QFont(), nullptr);
    auto *owner = new QWidget;
    action.menuWidget()->setParent(owner);
    delete owner;
    QVERIFY(!action.menuWidget());
    // Without a row these fall back to an empty string, 0 and an invalid size, while the checked
    // state still works because the action holds it.
    QCOMPARE(action.text(), QString());
    QCOMPARE(action.textWidth(), 0);
    QVERIFY(!action.iconSize().isValid());
    action.setCheckable(true);
    action.setChecked(true);
    QVERIFY(action.isChecked());
    // These two have no result to compare: returning without reaching for the deleted row is the
    // test.
    action.setMinimumHeight(10);
    action.hideRow();
}

ZT_TEST_WIDGETS_MAIN(TestMenuActions)
#include "tst_menuactions.moc"
