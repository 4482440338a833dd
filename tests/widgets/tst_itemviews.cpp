/*
 * Checks the scroll bar style sheets and the item views that use them. The sheet builders are
 * tested first as plain strings: a geometry part built from width and prefix, then a tint part
 * derived from the theme colour in the settings. Next come the functions that put those sheets on
 * bars, and the views that do so on construction. The last tests cover keyboard signals, lockable
 * checkbox items and the delayed click after arrow keys, using real key events and signal spies.
 */
#include <QtTest>

#include "AweasomeListWidget.h"
#include "AweasomeTableWidget.h"
#include "AweasomeTreeWidget.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CTreeWidget.h"
#include "CheckboxTreeWidgetItem.h"
#include "MessageCollector.h"
#include "ScrollArea.h"
#include "ScrollBarStyle.h"
#include "ZtTestEnvironment.h"

// QTreeWidgetItem is not a QObject, so its pointer type has to be declared before
// qRegisterMetaType and QSignalSpy can handle it as a signal argument.
Q_DECLARE_METATYPE(QTreeWidgetItem *)

#include <QKeyEvent>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// The tint rule expected for a theme without a hue. It starts with a space because it is appended
// straight after the geometry rules.
const char tintRuleOfWhite[] = " QScrollBar[scroll_idProperty=\"true\"] { background: rgb(254, 254, 254); border-radius: 0px;}";

// Counts the key presses that travel up from a child.
class KeyCountingParent : public QWidget
{
public:
    // Stays 0 as long as the child accepts its key events, since Qt passes only ignored ones on to
    // the parent.
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++presses; }
};

} // namespace

class TestItemViews : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the other tests, so the spies on itemClicked can record the item argument.
    void initTestCase() { qRegisterMetaType<QTreeWidgetItem *>(); }

    void geometrySheetPlacesWidthAndPrefix_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("kit width, named") << 12 << "CEntryDlg";
        // With an empty prefix the sheet begins with the space that precedes the first selector,
        // so the comparisons below hold for both rows.
        QTest::newRow("wider, no name") << 20 << "";
    }
    void geometrySheetPlacesWidthAndPrefix()
    {
        QFETCH(int, width);
        QFETCH(QString, prefix);
        const QString sheet = scrollBarGeometrySheet(width, prefix);
        // The horizontal rule is two pixels narrower than the width asked for: 12 gives "width:
        // 10px", while the vertical rule below uses the full 12 as its height.
        QVERIFY(sheet.startsWith(prefix + " QScrollBar:horizontal { border: 0px;    width: "
                                 + QString::number(width - 2) + "px; margin: 0px 0px 0px 0px ;"));
        QVERIFY(sheet.contains(prefix + " QScrollBar:vertical { border: 0px;    background: white; height: "
                               + QString::number(width) + "px;"));
        // Each arrow rule names the prefix twice, once per selector.
        QVERIFY(sheet.contains(prefix + "  QScrollBar:up-arrow:vertical, " + prefix
                               + " QScrollBar::down-arrow:vertical { border-radius: 0px; } "));
        QVERIFY(sheet.endsWith(prefix + "  QScrollBar:up-arrow:horizontal, " + prefix
                               + " QScrollBar::down-arrow:horizontal { border-radius: 0px; } "));
    }

    void tintFollowsThemeHue_data()
    {
        QTest::addColumn<QColor>("theme");
        QTest::addColumn<int>("hue");
        QTest::newRow("white") << QColor(Qt::white) << -1;
        // Qt reports hue -1 for colours without saturation, so any grey is expected to end up with
        // the same neutral tint as white.
        QTest::newRow("grey has no hue") << QColor(120, 120, 120) << -1;
        QTest::newRow("red") << QColor(Qt::red) << 0;
        QTest::newRow("beige") << QColor(233, 213, 192) << QColor(233, 213, 192).hsvHue();
    }
    void tintFollowsThemeHue()
    {
        QFETCH(QColor, theme);
        QFETCH(int, hue);
        CAppSettings settings;
        settings.appstyle->themeColor = theme;
        const QColor tint = scrollBarTint(&settings);
        QCOMPARE(tint.alpha(), 255);
        // Only the hue of the theme survives. Saturation and value are fixed at 20 and 254, so
        // pure red (hue 0) becomes a very pale red, and a theme without hue becomes rgb(254, 254,
        // 254).
        if (hue < 0) {
            QCOMPARE(tint.rgb(), qRgb(254, 254, 254));
        } else {
            QCOMPARE(tint.hsvHue(), hue);
            QCOMPARE(tint.hsvSaturation(), 20);
            QCOMPARE(tint.value(), 254);
        }
        QCOMPARE(styleColorString(&settings),
                 QStringLiteral("rgb(%1, %2, %3)").arg(tint.red()).arg(tint.green()).arg(tint.blue()));
    }

    void tintWithoutSettingsIsNeutral()
    {
        // A null settings pointer is accepted and gives the same tint as a white theme, so callers
        // may style bars before they have settings.
        QCOMPARE(scrollBarTint(nullptr).rgb(), qRgb(254, 254, 254));
        QVERIFY(scrollBarStyleSheet(nullptr, "X").endsWith(QLatin1String(tintRuleOfWhite)));
    }

    void tintRuleCarriesNoPrefix()
    {
        CAppSettings settings;
        const QString sheet = scrollBarStyleSheet(&settings, "CCollector");
        // Freshly built settings must yield the neutral tint for this to hold. The prefix appears
        // in the geometry rules only; the tint rule picks its bars by the marker property instead.
        QCOMPARE(sheet, scrollBarGeometrySheet(12, "CCollector") + QLatin1String(tintRuleOfWhite));
        QCOMPARE(buildScrollBarPropertyStyle(QColor(1, 2, 3), 8, "myProp", "P"),
                 scrollBarGeometrySheet(8, "P") + " QScrollBar[myProp=\"true\"] { background: rgb(1, 2, 3); border-radius: 0px;}");
    }

    void colouredSheetUsesBothColours()
    {
        // The first colour goes to the bar's background and the second to its handle; hex 88 is
        // 136, hence rgb(136, 136, 136) below.
        const QString sheet = buildScrollBarStyleSheet(Qt::white, QColor("#888888"), 12, "DbList");
        QVERIFY(sheet.startsWith(scrollBarGeometrySheet(12, "DbList")));
        QVERIFY(sheet.contains("DbList QScrollBar:vertical {background: rgb(255, 255, 255); border-radius: 0px;}"));
        QVERIFY(sheet.contains("DbList QScrollBar::handle:horizontal { background: rgb(136, 136, 136); border: none;"));
    }

    void sheetsParse_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("kit bars") << scrollBarStyleSheet(nullptr, "CEntryDlg");
        // A stray closing brace in this sheet would make Qt drop the whole of it.
        QTest::newRow("coloured bars") << buildScrollBarStyleSheet(Qt::white, QColor("#888888"), 12, "DbList");
    }
    void sheetsParse()
    {
        QFETCH(QString, sheet);
        QScrollBar bar(Qt::Vertical);
        // Set before polishing, because Qt does not re-evaluate property selectors by itself when
        // a dynamic property changes later.
        bar.setProperty("scroll_idProperty", true);
        bar.setStyleSheet(sheet);
        // Qt reports a sheet it cannot parse as a warning while polishing, so the collector must
        // exist before ensurePolished().
        MessageCollector warnings;
        bar.ensurePolished();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.text()));
    }

    // The free functions style any Qt scroll area, item view or bar, not only the kit's own:
    // the bars take the marker and the sheet, the widget's own sheet stays. Given no widget
    // they do nothing, and say nothing either.
    void applyStylesPlainQtWidgets_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("scroll area") << 0;
        QTest::newRow("item view") << 1;
        QTest::newRow("one bar") << 2;
    }
    void applyStylesPlainQtWidgets()
    {
        QFETCH(int, kind);
        CAppSettings settings;
        settings.appstyle->themeColor = QColor(Qt::red);
        const QString ownSheet = QStringLiteral("QAbstractScrollArea { border: none; }");
        QScrollArea area;
        QListWidget list;
        QScrollBar bar(Qt::Horizontal);
        QList<QScrollBar *> styled;
        QList<QScrollBar *> untouched;
        MessageCollector warnings;
        if (kind < 2) {
            QAbstractScrollArea *view = kind == 0 ? static_cast<QAbstractScrollArea *>(&area) : &list;
            // The view that is not styled serves as a control: its bars must come out without
            // marker or sheet.
            QAbstractScrollArea *other = kind == 0 ? static_cast<QAbstractScrollArea *>(&list) : &area;
            view->setStyleSheet(ownSheet);
            if (kind == 0) {
                applyScrollAreaStyle(&area, &settings, "Pane");
                // The null calls run while the collector is listening, so a warning from them
                // would fail the check at the end.
                applyScrollAreaStyle(nullptr, &settings, "Pane");
            } else {
                applyItemViewScrollStyle(&list, &settings, "Pane");
                applyItemViewScrollStyle(nullptr, &settings, "Pane");
            }
            styled = {view->verticalScrollBar(), view->horizontalScrollBar()};
            untouched = {other->verticalScrollBar(), other->horizontalScrollBar()};
            // The styling belongs on the two bars; the view's own sheet must come through
            // unchanged.
            QCOMPARE(view->styleSheet(), ownSheet);
        } else {
            applyScrollBarStyle(&bar, &settings, "Pane");
            applyScrollBarStyle(nullptr, &settings, "Pane");
            styled = {&bar};
            untouched = {list.verticalScrollBar(), area.horizontalScrollBar()};
        }
        for (QScrollBar *b : styled) {
            QCOMPARE(b->property(scrollBarPropertyName()), QVariant(true));
            QCOMPARE(b->styleSheet(), scrollBarStyleSheet(&settings, "Pane"));
        }
        for (QScrollBar *b : untouched) {
            // property() returns an invalid QVariant for a dynamic property that was never set,
            // which differs from one set to false.
            QVERIFY(!b->property(scrollBarPropertyName()).isValid());
            QVERIFY(b->styleSheet().isEmpty());
        }
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.text()));
    }

    void viewsStyleBothBars_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("scroll area") << 0 << "CEntryDlg";
        QTest::newRow("scroll area, no name") << 0 << "";
        QTest::newRow("list") << 1 << "CImageList";
        QTest::newRow("table") << 2 << "CGrid";
        QTest::newRow("tree") << 3 << "CTags";
        QTest::newRow("debounced tree") << 4 << "CCategories";
    }
    void viewsStyleBothBars()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        CAppSettings settings;
        // Declared after the settings, so the view is destroyed first and the settings outlive it.
        QScopedPointer<QAbstractScrollArea> view;
        switch (kind) {
        case 0: view.reset(new ScrollArea(&settings, name)); break;
        case 1: view.reset(new AweasomeListWidget(&settings, name)); break;
        case 2: view.reset(new AweasomeTableWidget(&settings, name)); break;
        case 3: view.reset(new AweasomeTreeWidget(&settings, name)); break;
        default: view.reset(new CTreeWidget(&settings, name)); break;
        }
        // The constructors alone must have styled both bars, as no apply function is called here.
        // The marker is spelled out as a literal, so renaming the property on one side would show
        // up.
        for (QScrollBar *bar : {view->verticalScrollBar(), view->horizontalScrollBar()}) {
            QCOMPARE(bar->property("scroll_idProperty"), QVariant(true));
            QCOMPARE(bar->styleSheet(), scrollBarStyleSheet(&settings, name));
            QVERIFY(bar->styleSheet().startsWith(name + " QScrollBar:horizontal { border: 0px;    width: "));
        }
    }

    void styleReplacesBarSheet()
    {
        CAppSettings settings;
        QScrollBar bar(Qt::Horizontal);
        // Unlike a view's own sheet, a sheet already on the bar is overwritten and not extended.
        bar.setStyleSheet("QScrollBar { background: red; }");
        applyScrollBarStyle(&bar, &settings, "A");
        QCOMPARE(bar.styleSheet(), scrollBarStyleSheet(&settings, "A"));
    }

    void appendedSheetsOnlyGrow()
    {
        CAppSettings settings;
        ScrollArea area(&settings, "Preview");
        QCOMPARE(area.name(), QStringLiteral("Preview"));
        // The pieces are joined with no separator: "A{}" followed by "B{}" gives "A{}B{}".
        area.setStyleSheet("A{}");
        area.appendStyleSheet("B{}");
        QCOMPARE(area.styleSheet(), QStringLiteral("A{}B{}"));

        AweasomeListWidget list(&settings, "L");
        list.appendStyleSheet("B{}");
        list.appendStyleSheet("C{}");
        QCOMPARE(list.styleSheet(), QStringLiteral("B{}C{}"));
        // setStyleSheet() drops the appended pieces from the current sheet, but the list still
        // remembers them. Reapplying puts them behind the new sheet in the order they were added:
        // "New{}" + "B{}" + "C{}".
        list.setStyleSheet("New{}");
        list.reapplyStyleSheet();
        QCOMPARE(list.styleSheet(), QStringLiteral("New{}B{}C{}"));
    }

    void scrollAreaKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("emitAll");
        QTest::addColumn<QStringList>("signalsEmitted");
        const QStringList none;
        QTest::newRow("left") << int(Qt::Key_Left) << false << QStringList{"arrow"};
        QTest::newRow("up") << int(Qt::Key_Up) << false << QStringList{"arrow"};
        QTest::newRow("right") << int(Qt::Key_Right) << false << QStringList{"arrow"};
        QTest::newRow("down") << int(Qt::Key_Down) << false << QStringList{"arrow"};
        QTest::newRow("return") << int(Qt::Key_Return) << false << QStringList{"enter"};
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << false << QStringList{"enter"};
        QTest::newRow("delete") << int(Qt::Key_Delete) << false << QStringList{"delete"};
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << false << none;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << false << none;
        QTest::newRow("letter") << int(Qt::Key_A) << false << none;
        // Emitting all keys adds the general signal to the specific one and does not replace it.
        // The lists are compared in order, so the specific signal has to come first.
        QTest::newRow("page down, all keys") << int(Qt::Key_PageDown) << true << QStringList{"any"};
        QTest::newRow("down, all keys") << int(Qt::Key_Down) << true << QStringList{"arrow", "any"};
        QTest::newRow("delete, all keys") << int(Qt::Key_Delete) << true << QStringList{"delete", "any"};
    }
    void scrollAreaKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, emitAll);
        QFETCH(QStringList, signalsEmitted);
        CAppSettings settings;
        KeyCountingParent parent;
        auto *area = new ScrollArea(&settings, "Area", &parent);
        area->resize(100, 100);
        auto *content = new QWidget;
        // Much larger than the 100 by 100 area, so both bars get a range; without one, setting
        // them to 10 would be clamped to 0.
        content->resize(1000, 1000);
        area->setWidget(content);
        area->setEmitAllKeys(emitAll);
        area->verticalScrollBar()->setValue(10);
        area->horizontalScrollBar()->setValue(10);

        QStringList seen;
        QList<int> reportedKeys;
        // The event lives only as long as its delivery, so the key code is copied here and the
        // pointer is not kept.
        connect(area, &ScrollArea::signalKeyPressed, [&](QKeyEvent *e) { seen << "arrow"; reportedKeys << e->key(); });
        connect(area, &ScrollArea::enterPressedSignal, [&] { seen << "enter"; });
        connect(area, &ScrollArea::deletePressedSignal, [&] { seen << "delete"; });
        connect(area, &ScrollArea::keyPressEventSignal, [&](QKeyEvent *e) { seen << "any"; reportedKeys << e->key(); });

        QTest::keyClick(area, Qt::Key(key));
        QCOMPARE(seen, signalsEmitted);
        // Enter and delete signals are connected without an event, so in those rows the list is
        // empty and the loop checks nothing.
        for (int k : reportedKeys)
            QCOMPARE(k, key);
        // Arrow and page keys are reported but must not scroll, so both bars keep the 10 they
        // started with.
        QCOMPARE(area->verticalScrollBar()->value(), 10);
        QCOMPARE(area->horizontalScrollBar()->value(), 10);
        // Keys that emit nothing, such as a letter, must be accepted by the area too, or they
        // would reach the parent.
        QCOMPARE(parent.presses, 0);
    }

    void checkboxItemLock()
    {
        CAppSettings settings;
        AweasomeTreeWidget tree(&settings, "Tags");
        auto *item = new CheckboxTreeWidgetItem(&tree, {"Rare"});
        QVERIFY(!item->isChecked());

        // A new item is locked, so this write is dropped. The role stays an invalid QVariant,
        // meaning that no state was stored at all, not even Unchecked.
        item->setCheckState(0, Qt::Checked);
        QVERIFY(!item->isChecked());
        QCOMPARE(item->data(0, Qt::CheckStateRole), QVariant());

        // This gets past the lock for one change and leaves the item locked.
        item->setCheckedUnlocked(true);
        QVERIFY(item->isChecked());
        QCOMPARE(item->checkState(0), Qt::Checked);
        // Still locked afterwards.
        item->setCheckState(0, Qt::Unchecked);
        QVERIFY(item->isChecked());

        // The tags dialog's way of setting a new item's state.
        item->setLocked(false);
        item->setCheckState(0, Qt::PartiallyChecked);
        item->setLocked(true);
        // Anything other than Unchecked counts as checked here, so code that has to tell partial
        // from full must ask checkState().
        QVERIFY(item->isChecked());
        QCOMPARE(item->checkState(0), Qt::PartiallyChecked);
        item->setLocked(false);
        item->setCheckState(0, Qt::Unchecked);
        QVERIFY(!item->isChecked());
    }

    void clickSlotTogglesCheckboxItems()
    {
        CAppSettings settings;
        AweasomeTreeWidget tree(&settings, "Tags");
        auto *item = new CheckboxTreeWidgetItem(&tree, {"Rare"});
        auto *plain = new QTreeWidgetItem(&tree, QStringList{"Group"});
        // The slot has to toggle the item although it is locked, as a plain setCheckState() would
        // have no effect.
        tree.itemClickedSlot(item, 0);
        QVERIFY(item->isChecked());
        QCOMPARE(item->checkState(0), Qt::Checked);
        // The clicked column does not matter: a click in column 1 still toggles the state held in
        // column 0.
        tree.itemClickedSlot(item, 1);
        QVERIFY(!item->isChecked());
        QCOMPARE(item->checkState(0), Qt::Unchecked);
        // Ordinary items and a null item are ignored; the plain item must not gain a check state,
        // which would make Qt draw a checkbox on it.
        tree.itemClickedSlot(plain, 0);
        tree.itemClickedSlot(nullptr, 0);
        QCOMPARE(plain->data(0, Qt::CheckStateRole), QVariant());
    }

    void keyMovesGiveOneDelayedClick()
    {
        CAppSettings settings;
        CTreeWidget tree(&settings, "Categories");
        for (int i = 0; i < 5; ++i)
            new QTreeWidgetItem(&tree, QStringList{QString::number(i)});
        tree.setCurrentItem(tree.topLevelItem(0));
        // Attached after the starting item is set, so only what follows the key presses is
        // counted.
        QSignalSpy clicks(&tree, &QTreeWidget::itemClicked);
        QList<QTreeWidgetItem *> clickedItems;
        QList<int> clickedColumns;
        connect(&tree, &QTreeWidget::itemClicked, [&](QTreeWidgetItem *item, int column) {
            clickedItems << item;
            clickedColumns << column;
        });

        // Three steps down from item 0 end on item 3, and that is the one item the click may name.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&tree, Qt::Key_Down);
        QCOMPARE(tree.currentItem(), tree.topLevelItem(3));
        // The moves are handled synchronously, the click comes later, once, for where they ended.
        QCOMPARE(clicks.count(), 0);

        // The ten seconds are only an upper limit for slow machines; the check passes as soon as
        // the click arrives.
        QTRY_COMPARE_WITH_TIMEOUT(clicks.count(), 1, 10000);
        QCOMPARE(clickedItems, QList<QTreeWidgetItem *>{tree.topLevelItem(3)});
        QCOMPARE(clickedColumns, QList<int>{0});
        // wait() returns false when no signal comes in time, so this rules out a second, late
        // click for one of the earlier moves.
        QVERIFY(!clicks.wait(300));
        QCOMPARE(clicks.count(), 1);
    }

    void otherKeysAndEmptySelectionGiveNoClick()
    {
        CAppSettings settings;
        CTreeWidget tree(&settings, "Categories");
        for (int i = 0; i < 3; ++i)
            new QTreeWidgetItem(&tree, QStringList{QString::number(i)});
        tree.setCurrentItem(tree.topLevelItem(0));
        QSignalSpy clicks(&tree, &QTreeWidget::itemClicked);
        // End also moves the current item in a Qt tree view, but it must not lead to a click.
        QTest::keyClick(&tree, Qt::Key_End);
        QVERIFY(!clicks.wait(300));

        // clearSelection() leaves the current item alone. The Up key selects a row again, so the
        // selection is cleared a second time before control returns to the event loop, and the
        // delayed click then finds nothing selected.
        tree.clearSelection();
        QTest::keyClick(&tree, Qt::Key_Up);
        tree.clearSelection();
        QVERIFY(!clicks.wait(300));
        QCOMPARE(clicks.count(), 0);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included below, after the
// class definition.
ZT_TEST_WIDGETS_MAIN(TestItemViews)
#include "tst_itemviews.moc"
