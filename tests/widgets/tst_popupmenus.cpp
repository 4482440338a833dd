/*
 * Covers the columnar menu, which places its row widgets itself, and the one-column menu, which is
 * styled by a generated sheet. Layout tests set a known space below the menu with anchorAbove,
 * call arrangeColumns without showing anything and compare widths, heights and row positions with
 * numbers worked out from item height and margin. Tests that call showMenu hold the real window
 * against the screen, its parent window or its own earlier size. The rest deal with checking by
 * click, sheet texts, the lifetime of entries and colours passed on to rows.
 */
#include "ZtTestEnvironment.h"

#include "AweasomeAction.h"
#include "AweasomeActionComboBox.h"
#include "AweasomeLabel.h"
#include "AweasomeMenuActionWidget.h"
#include "AweasomePopupMenu.h"
#include "AweasomePopupMenuColumnar.h"
#include "StyleSheetText.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QtTest>

namespace {

const int kGlyph = 0xF00C;

// Anchors the menu so that the space measured below it is `space` pixels whatever the
// screen's size.
void anchorAbove(AweasomePopupMenuColumnar &menu, int space)
{
    // The menu keeps 20 pixels free at the bottom of the screen, so they are taken off here too:
    // on a screen 800 high a space of 300 gives y = 480, and 800 - 480 - 20 = 300.
    menu.setFixedPosition(QPoint(0, menu.screenSize().height() - 20 - space));
}

} // namespace

class TestPopupMenus : public QObject
{
    Q_OBJECT
private slots:
    void emptyColumnarMenuHasDefaultWidth();
    void entriesSpreadOverColumns();
    void separatorRowsAreOnePixelHigh();
    void littleSpaceStillGivesRows_data();
    void littleSpaceStillGivesRows();
    void maxHeightIsWholeRows_data();
    void maxHeightIsWholeRows();
    void popupStaysOnScreen();
    void shownMenuKeepsItsSizeThroughChanges_data();
    void shownMenuKeepsItsSizeThroughChanges();
    void longMenuStaysAboveTheScreenBottom_data();
    void longMenuStaysAboveTheScreenBottom();
    void menuStaysInsideItsWindow();
    void disabledEntriesLookDisabled();
    void choosingEntryChecks_data();
    void choosingEntryChecks();
    void oneColumnSheet_data();
    void oneColumnSheet();
    void oneColumnEntries();
    void refreshDeletesClearForgets();
    void frameStyleRuleIsReplaced();
    void selectionColourReachesRows();
};

void TestPopupMenus::emptyColumnarMenuHasDefaultWidth()
{
    AweasomePopupMenuColumnar menu;
    anchorAbove(menu, 300);
    menu.arrangeColumns();
    // Without entries there is still one column, 100 pixels wide.
    QCOMPARE(menu.width(), 100 + 2 * menu.margin());
    QCOMPARE(menu.columnWidths(), QList<int>{100});
}

void TestPopupMenus::entriesSpreadOverColumns()
{
    AweasomePopupMenuColumnar menu;
    QCOMPARE(menu.itemHeight(), 40);
    for (int i = 0; i < 10; ++i)
        menu.addAction(kGlyph, QStringLiteral("Entry %1").arg(i));
    anchorAbove(menu, 300);
    QCOMPARE(menu.spaceToEndOfScreen(), 300);
    const int savedMax = menu.maxHeight();
    // Of the 300 pixels 50 are held back and whole rows fill the rest: 250 / 40 gives 6, so ten
    // entries split into 6 and 4, and the height is 6 * 40 = 240 plus the margins.
    menu.arrangeColumns();
    // The limit worked out for this layout must not replace the menu's own maximum height.
    QCOMPARE(menu.maxHeight(), savedMax);
    QVERIFY(menu.isLaidOut());

    const int m = menu.margin();
    QCOMPARE(menu.columnWidths().size(), 2);
    QCOMPARE(menu.height(), 240 + 2 * m);
    QCOMPARE(menu.width(), menu.columnWidths().at(0) + menu.columnWidths().at(1) + 2 * m);
    const QList<AweasomeAction *> e = menu.entries();
    QCOMPARE(e.at(0)->menuWidget()->pos(), QPoint(m, m));
    QCOMPARE(e.at(5)->menuWidget()->pos(), QPoint(m, 5 * 40 + m));
    // Entry 6 opens the second column: x moves by the first column's width and y starts again at
    // the margin.
    QCOMPARE(e.at(6)->menuWidget()->pos(), QPoint(m + menu.columnWidths().at(0), m));
    QCOMPARE(e.at(9)->menuWidget()->width(), menu.columnWidths().at(1));

    const int widest = e.at(0)->textWidth();
    // The labels differ in one digit, so entry 0 serves as the widest. A text of 60 and an icon of
    // 50 would give int(60 + 1.2 * 50) = 120.
    QCOMPARE(menu.columnWidths().at(0), int(widest + 1.2 * e.at(0)->iconSize().width()));
}

void TestPopupMenus::separatorRowsAreOnePixelHigh()
{
    AweasomePopupMenuColumnar menu;
    menu.addAction(QStringLiteral("First"));
    AweasomeAction *sep = menu.addSeparator();
    AweasomeAction *last = menu.addAction(QStringLiteral("Last"));
    QVERIFY(sep->isSeparator());
    QCOMPARE(sep->menuWidget()->height(), 1);
    anchorAbove(menu, 500);
    menu.arrangeColumns();

    const int m = menu.margin();
    QCOMPARE(menu.columnWidths().size(), 1);
    // Two rows of 40 and one separator of 1 make 81. The separator takes 39 less than a full row,
    // so the last entry moves up from 80 + m to 41 + m.
    QCOMPARE(menu.height(), 81 + 2 * m);
    QCOMPARE(sep->menuWidget()->y(), 40 + m);
    QCOMPARE(last->menuWidget()->y(), 2 * 40 + m - 39);
}

void TestPopupMenus::littleSpaceStillGivesRows_data()
{
    QTest::addColumn<int>("space");
    QTest::addColumn<int>("itemHeight");
    // After the 50 pixels held back, the first three cases leave 10, -50 and -550, less than one
    // row. The last has space enough but an item height of 0, which cannot serve as a divisor.
    QTest::newRow("less than a row") << 60 << 40;
    QTest::newRow("none") << 0 << 40;
    QTest::newRow("anchor below the screen") << -500 << 40;
    QTest::newRow("zero item height") << 300 << 0;
}

void TestPopupMenus::littleSpaceStillGivesRows()
{
    QFETCH(int, space);
    QFETCH(int, itemHeight);
    AweasomePopupMenuColumnar menu;
    menu.setItemHeight(itemHeight);
    for (int i = 0; i < 4; ++i)
        menu.addAction(QStringLiteral("Entry %1").arg(i));
    menu.addSeparator();
    anchorAbove(menu, space);
    menu.arrangeColumns();

    QVERIFY(menu.height() >= 2 * menu.margin());
    QVERIFY(!menu.columnWidths().isEmpty());
    // Every entry is placed inside the menu.
    for (AweasomeAction *a : menu.entries()) {
        const QRect r = a->menuWidget()->geometry();
        QVERIFY2(r.left() >= 0 && r.top() >= 0 && r.right() < menu.width(),
                 qPrintable(QStringLiteral("%1,%2 in %3x%4").arg(r.x()).arg(r.y()).arg(menu.width()).arg(menu.height())));
    }
    // When not even one row fits, each column still gets one: four entries make four columns, and
    // the separator adds none.
    if (itemHeight > 0 && space - 50 < itemHeight) {
        QCOMPARE(menu.columnWidths().size(), 4);
        QCOMPARE(menu.height(), itemHeight + 2 * menu.margin());
    }
}

void TestPopupMenus::maxHeightIsWholeRows_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("expected");
    // With the default item height of 40, 250 is cut to 6 * 40 = 240, while a request below one
    // row, negative ones included, is raised to 40.
    QTest::newRow("rounded down") << 250 << 240;
    QTest::newRow("exact") << 400 << 400;
    QTest::newRow("below one row") << 30 << 40;
    QTest::newRow("negative") << -70 << 40;
}

void TestPopupMenus::maxHeightIsWholeRows()
{
    QFETCH(int, requested);
    QFETCH(int, expected);
    AweasomePopupMenuColumnar menu;
    menu.setMaxHeight(requested);
    QCOMPARE(menu.maxHeight(), expected);
}

void TestPopupMenus::popupStaysOnScreen()
{
    QWidget anchor;
    const QSize screen = AweasomePopupMenuColumnar().screenSize();
    // Just 40 pixels lie between the anchor's left side and the screen's right edge, fewer than
    // the long entries need, so the menu has to shift left.
    anchor.setGeometry(screen.width() - 40, 10, 30, 20);
    AweasomePopupMenuColumnar menu(&anchor);
    // The offscreen platform gives framed windows a frame; a menu has none.
    menu.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    for (int i = 0; i < 3; ++i)
        menu.addAction(QStringLiteral("A rather long entry %1").arg(i));
    // This position does not decide the outcome: showMenu(true) puts the menu under its anchor.
    menu.setFixedPosition(QPoint(0, 0));
    menu.showMenu(true);
    QVERIFY(menu.isVisible());
    QCOMPARE(menu.x(), screen.width() - menu.width());
    QCOMPARE(menu.y(), anchor.mapToGlobal(QPoint(0, anchor.height())).y());
    menu.close();
}

void TestPopupMenus::shownMenuKeepsItsSizeThroughChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("style sheet of the button it hangs from") << "parent style";
    QTest::newRow("its own style sheet") << "own style";
    QTest::newRow("font") << "font";
}

// A menu that is open keeps the size its rows were arranged in when a change of style or font
// reaches it (a button restyled under the pointer does so); it does not shrink to nothing.
void TestPopupMenus::shownMenuKeepsItsSizeThroughChanges()
{
    QFETCH(QString, change);
    QWidget button;
    button.setGeometry(50, 50, 60, 60);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    AweasomePopupMenuColumnar menu(&button);
    menu.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    menu.addAction(0.8, kGlyph, QStringLiteral("Manager  "));
    menu.showMenu(true);
    QVERIFY(menu.isVisible());
    // Read after showMenu has arranged the rows. The size check that follows keeps an already
    // collapsed menu from passing as unchanged.
    const QSize arranged = menu.size();
    QVERIFY(arranged.width() > 50 && arranged.height() > 15);

    if (change == "parent style")
        button.setStyleSheet(QStringLiteral("QWidget { color: red; }"));
    else if (change == "own style")
        menu.setStyleSheet(QStringLiteral("QMenu { background: white; }"));
    else
        menu.setFont(QFont(QStringLiteral("Sans"), 17));
    // Style and font changes can post events; the size is compared once those are handled.
    QCoreApplication::processEvents();
    QVERIFY(menu.isVisible());
    QCOMPARE(menu.size(), arranged);
    menu.close();
}

void TestPopupMenus::longMenuStaysAboveTheScreenBottom_data()
{
    QTest::addColumn<int>("anchorFromBottom");
    QTest::addColumn<int>("entries");
    QTest::newRow("high anchor, long list") << 700 << 60;
    QTest::newRow("low anchor, long list") << 120 << 60;
    // The button is 40 high, so 120 pixels from its top to the screen's bottom leave 80 below it.
    // Twelve entries of 40 need 480 and have to spread as well.
    QTest::newRow("low anchor, short list") << 120 << 12;
}

// A drop-down hangs from its button's bottom; all of it lies on the screen, with long lists
// spread over columns rather than running off the bottom.
void TestPopupMenus::longMenuStaysAboveTheScreenBottom()
{
    QFETCH(int, anchorFromBottom);
    QFETCH(int, entries);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget holder;
    holder.setWindowFlags(Qt::FramelessWindowHint);
    holder.setGeometry(100, qMax(0, screen.height() - anchorFromBottom), 200, 40);
    auto *button = new QWidget(&holder);
    button->setGeometry(0, 0, 200, 40);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    AweasomePopupMenuColumnar menu(button);
    menu.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    menu.setItemHeight(40);
    for (int i = 0; i < entries; ++i)
        menu.addAction(QStringLiteral("Sort entry %1").arg(i));
    menu.showMenu(true);
    QVERIFY(menu.isVisible());
    const QRect shown = menu.geometry();
    QVERIFY2(screen.contains(shown), qPrintable(QStringLiteral("menu %1,%2 %3x%4 on a screen of %5x%6")
                                                    .arg(shown.x())
                                                    .arg(shown.y())
                                                    .arg(shown.width())
                                                    .arg(shown.height())
                                                    .arg(screen.width())
                                                    .arg(screen.height())));
    menu.close();
}

// A drop-down of a window lower than the screen (the ribbon's sort list) stays inside the
// window, with more columns, as long as they fit its width.
void TestPopupMenus::menuStaysInsideItsWindow()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    // Half the screen's height makes the window the tighter limit. On a screen 800 high, 360 of
    // its 400 pixels lie below the button, while 40 entries of 20 need 800, hence at least three
    // columns.
    window.setGeometry(0, 0, qMin(760, screen.width()), screen.height() / 2);
    auto *button = new QWidget(&window);
    button->setGeometry(40, 10, 120, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    AweasomePopupMenuColumnar menu(button);
    menu.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    menu.setItemHeight(20);
    for (int i = 0; i < 40; ++i)
        menu.addAction(QStringLiteral("Sort %1").arg(i));
    menu.showMenu(true);
    QVERIFY(menu.isVisible());
    const QRect shown = menu.geometry();
    QVERIFY2(window.geometry().contains(shown),
             qPrintable(QStringLiteral("menu %1,%2 %3x%4 in a window of %5x%6")
                            .arg(shown.x())
                            .arg(shown.y())
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(window.width())
                            .arg(window.height())));
    // The menu has to fit by adding columns, not by sliding up over its button.
    QCOMPARE(shown.top(), button->mapToGlobal(QPoint(0, button->height())).y());
    menu.close();
}

// Enabled entries are dark on the menu's white, disabled ones clearly paler.
void TestPopupMenus::disabledEntriesLookDisabled()
{
    AweasomePopupMenuColumnar menu;
    AweasomeAction *enabled = menu.addAction(QStringLiteral("WWWW"));
    AweasomeAction *disabled = menu.addAction(QStringLiteral("WWWW"));
    menu.setMenuTextColor(QColor(0x55, 0x55, 0x55));
    disabled->setEnabled(false);
    anchorAbove(menu, 500);
    menu.arrangeColumns();
    const auto darkest = [](AweasomeAction *a) {
        const QImage shot = a->menuWidget()->grab().toImage();
        int gray = 255;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                gray = qMin(gray, qGray(shot.pixel(x, y)));
        return gray;
    };
    QVERIFY(!disabled->menuWidget()->isEnabled());
    const int ink = darkest(enabled);
    const int faded = darkest(disabled);
    QVERIFY2(ink < 128, qPrintable(QString::number(ink)));
    // With the enabled text at its full 0x55 = 85, the disabled one has to be paler than 145.
    QVERIFY2(faded - ink > 60, qPrintable(QStringLiteral("enabled %1, disabled %2").arg(ink).arg(faded)));
}

void TestPopupMenus::choosingEntryChecks_data()
{
    QTest::addColumn<bool>("exclusive");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QList<bool>>("expected");
    // Entry 0 starts checked, and entry 1 too when the menu is not exclusive. There a click
    // toggles just the clicked entry, while in an exclusive menu that entry ends as the only
    // checked one, even if it was so before.
    QTest::newRow("exclusive, checked entry stays checked") << true << 0 << QList<bool>{true, false, false};
    QTest::newRow("exclusive, other entry") << true << 2 << QList<bool>{false, false, true};
    QTest::newRow("not exclusive, checked entry unchecks") << false << 0 << QList<bool>{false, true, false};
    QTest::newRow("not exclusive, other entry") << false << 2 << QList<bool>{true, true, true};
}

void TestPopupMenus::choosingEntryChecks()
{
    QFETCH(bool, exclusive);
    QFETCH(int, clicked);
    QFETCH(QList<bool>, expected);
    AweasomePopupMenuColumnar menu;
    menu.setExclusiveCheck(exclusive);
    QList<AweasomeAction *> actions;
    for (int i = 0; i < 3; ++i) {
        AweasomeAction *a = menu.addAction(kGlyph, QStringLiteral("Entry %1").arg(i));
        a->setCheckable(true);
        actions << a;
    }
    actions[0]->setChecked(true);
    actions[1]->setChecked(!exclusive);
    anchorAbove(menu, 500);
    menu.arrangeColumns();

    // triggeredSignal needs its emit flag, which is not set here, so the menu itself has to have
    // switched it on for its entries.
    QSignalSpy chosen(actions[clicked], &AweasomeAction::triggeredSignal);
    // The menu is never shown; the click goes straight to the row widget, which has to pass it on
    // to the action.
    QTest::mouseClick(actions[clicked]->menuWidget(), Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    QList<bool> states;
    for (AweasomeAction *a : actions)
        states << a->isChecked();
    QCOMPARE(states, expected);

    // The connection is made again: a second choice is handled as well.
    QTest::mouseClick(actions[clicked]->menuWidget(), Qt::LeftButton);
    // In the exclusive menu this click meets an entry already checked and must still be reported.
    QCOMPARE(chosen.count(), 2);
}

void TestPopupMenus::oneColumnSheet_data()
{
    QTest::addColumn<bool>("checkMode");
    QTest::addColumn<QString>("itemPart");
    // Sheets are compared character by character, so this gap and the blanks around the closing
    // braces count. Besides those blanks the two modes differ in the left padding, 40 or 15
    // pixels.
    const QString gap(22, QLatin1Char(' '));
    QTest::newRow("icon column")
        << false
        << QString("QMenu::item{  padding-left: 40px;  font-family: 'Myriad Pro'; height: 40px;   icon-size: 45px; "
                   "background-color: white; }" + gap + "QMenu::item:selected { color: white; background-color: "
                   "rgb(1, 2, 3);} ");
    QTest::newRow("check mode")
        << true
        << QString("QMenu::item{  padding-left: 15px;  font-family: 'Myriad Pro'; height: 40px;   icon-size: 45px; "
                   "background-color: white;}" + gap + "QMenu::item:selected { color: white; background-color: "
                   "rgb(1, 2, 3);}");
}

void TestPopupMenus::oneColumnSheet()
{
    QFETCH(bool, checkMode);
    QFETCH(QString, itemPart);
    AweasomePopupMenu menu;
    menu.setSelectionColor(QColor(1, 2, 3));
    menu.setCheckMode(checkMode);
    const QString gap(22, QLatin1Char(' '));
    const QString expected = " QMenu {  font-size: 10pt;  color: #333333; icon-size: 45px;   }" + gap + itemPart
        + "QMenu::separator { background: gray; height: 1px; margin-left: -5px; margin-right: -5px; } "
          "QMenu { padding: 1px; border: 1px;}";
    QCOMPARE(menu.styleSheet(), expected);
}

void TestPopupMenus::oneColumnEntries()
{
    AweasomePopupMenu menu;
    // Three overloads give three kinds of entry: glyph and text make an action listed in
    // entries(), text alone an AweasomeActionComboBox that is left out of it, and an icon with
    // text a plain QAction. actions() holds all three in the order of adding.
    AweasomeAction *entry = menu.addAction(kGlyph, QStringLiteral("Open"));
    AweasomeAction *choice = menu.addAction(QStringLiteral("Choice"));
    QAction *plain = menu.addAction(QIcon(), QStringLiteral("Plain"));
    QCOMPARE(menu.entries(), QList<AweasomeAction *>{entry});
    QVERIFY(qobject_cast<AweasomeActionComboBox *>(choice));
    QCOMPARE(menu.actions(), (QList<QAction *>{entry, choice, plain}));
    QCOMPARE(entry->menuWidget()->minimumHeight(), menu.itemHeight());
    const int w = QFontMetrics(QFont(QStringLiteral("Myriad Pro"), 10)).horizontalAdvance(QStringLiteral("Choice")) + 65;
    QVERIFY(menu.minimumWidth() >= w);

    AweasomePopupMenu copy;
    menu.setItemHeight(25);
    menu.setCheckMode(true);
    copy.copySettings(&menu);
    QCOMPARE(copy.itemHeight(), 25);
    QVERIFY(copy.checkMode());
    // The 15-pixel padding belongs to check mode, so finding it shows that copying also rebuilt
    // the sheet.
    QVERIFY(copy.styleSheet().contains(QStringLiteral("padding-left: 15px;")));
}

void TestPopupMenus::refreshDeletesClearForgets()
{
    AweasomePopupMenuColumnar menu;
    QPointer<AweasomeAction> a = menu.addAction(kGlyph, QStringLiteral("One"));
    QPointer<AweasomeAction> b = menu.addAction(kGlyph, QStringLiteral("Two"));
    // clearActions empties the list and hides the rows but leaves the actions alive, so the same
    // objects can be added again.
    menu.clearActions();
    QCOMPARE(menu.actionCount(), 0);
    QVERIFY(a && b);
    QVERIFY(a->menuWidget()->isHidden());

    menu.addAweasomeAction(a);
    menu.addAweasomeAction(b);
    delete b.data(); // deleted elsewhere: refresh must skip it
    // A destroyed entry keeps its place in the count until refreshActions, which deletes the
    // living ones and empties the list.
    QCOMPARE(menu.actionCount(), 2);
    menu.refreshActions();
    QCOMPARE(menu.actionCount(), 0);
    QVERIFY(!a);
}

void TestPopupMenus::frameStyleRuleIsReplaced()
{
    AweasomePopupMenuColumnar menu;
    const QString before = menu.styleSheet();
    menu.setFrameStyle(QColor(5, 6, 7));
    menu.setFrameStyle(QColor(8, 9, 10));
    // One rule, the later one, follows the original sheet: setFrameStyle takes out its former rule
    // before it adds the new, so repeated calls do not pile up.
    QCOMPARE(menu.styleSheet(), before + QStringLiteral(" QMenu { background-color: white; padding: 1px;border: 1px solid "
                                                        "rgb(8, 9, 10); border-radius: 0px;}"));
    QCOMPARE(menu.frameColor(), QColor(8, 9, 10));
}

void TestPopupMenus::selectionColourReachesRows()
{
    AweasomePopupMenuColumnar menu;
    AweasomeAction *entry = menu.addAction(QStringLiteral("One"));
    AweasomeAction *sep = menu.addSeparator();
    AweasomeAction *check = menu.addAction(QStringLiteral("Two"));
    check->setCheckable(true);
    menu.setSelectionColor(QColor(20, 30, 40));
    QCOMPARE(entry->menuWidget()->hoverBackgroundColor(), QColor(20, 30, 40));
    QCOMPARE(entry->menuWidget()->backgroundColor(), QColor(Qt::white));
    // A separator shows the selection colour as its background, while an ordinary row keeps white
    // and holds the colour for hovering.
    QCOMPARE(sep->menuWidget()->backgroundColor(), QColor(20, 30, 40));
    QVERIFY(!check->menuWidget()->iconLabel()->paintsGlyph());

    menu.setCheckMode(true);
    QVERIFY(entry->menuWidget()->isCompact());
    // Glyph mode has to reach the entries but leave separators out.
    menu.setShowIcons(true);
    QVERIFY(entry->menuWidget()->glyphMode());
    QVERIFY(!sep->menuWidget()->glyphMode());
}

ZT_TEST_WIDGETS_MAIN(TestPopupMenus)
#include "tst_popupmenus.moc"
