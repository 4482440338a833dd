/*
 * Drives the list widgets and their check rows from outside, with key presses, mouse clicks, drag
 * events and rendered images, and compares the signals, states and pixels that come back. A test
 * with a _data partner runs once per row of that table. Tests that need lists build their own, on
 * one settings object made before the first test and deleted after the last. Check rows come from
 * fill(), which depends on unlocking, setting and locking in that order, and row() hands them back
 * as check items. ProbeList opens two protected parts of the list to the tests: its cursor moves
 * and its drag payload.
 */
#include <QtTest>

#include "AweasomeListWidgetItemCheckbox.h"
#include "AwesomeGlyphs.h"
#include "ButtonsWgt.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CEListWidget.h"
#include "CheckBoxCEListWidget.h"
#include "CheckboxListWidgetItem.h"
#include "ZtTestEnvironment.h"

#include <QLineEdit>
#include <QMimeData>

namespace {

// Records which cursor moves the usual key handling asked for, so a swallowed key shows.
class ProbeList : public CEListWidget
{
public:
    using CEListWidget::CEListWidget;
    // Kept in call order. gridNavigation() clears it right before the key press, so whatever it
    // holds afterwards was asked for by that key.
    QList<CursorAction> moves;
    // mimeData() is protected in QListWidget, so this passes it on. The caller owns the returned
    // object; editedAndMoved() puts it in a unique_ptr.
    QMimeData *payload(const QList<QListWidgetItem *> &items) const { return mimeData(items); }

protected:
    // The item view asks for a cursor move here when a cursor key reaches its normal handling. The
    // base class still works out the target, so the probe does not alter navigation.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        moves << action;
        return CEListWidget::moveCursor(action, modifiers);
    }
};

} // namespace

class TestListEditors : public QObject
{
    Q_OBJECT

    CAppSettings *m_settings = nullptr;

    // A failed QVERIFY returns from this helper only: the failure is recorded, but the calling
    // test runs on.
    static void show(QWidget *w)
    {
        w->resize(240, 200);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    // Three check rows, the middle one checked.
    void fill(CheckBoxCEListWidget &list, bool clearText = true)
    {
        for (int i = 0; i < 3; ++i) {
            auto *item = new CheckboxListWidgetItem(QString("value %1").arg(i));
            // A new item is locked and ignores setCheckState(), so without this the middle row
            // would stay unchecked. Locking again below gives the tests rows in the state they
            // later check for.
            item->setLocked(false);
            item->setCheckState(i == 1 ? Qt::Checked : Qt::Unchecked);
            item->setLocked(true);
            // With clearText true the item's text() is empty after this call and the string is
            // found through rowText(); with false, text() keeps it as well.
            list.addCheckItem(item, clearText);
        }
    }

    static CheckboxListWidgetItem *row(CheckBoxCEListWidget &list, int i)
    {
        // Null for a plain QListWidgetItem and for an index outside the list, so callers use it
        // only on rows that fill() made.
        return dynamic_cast<CheckboxListWidgetItem *>(list.item(i));
    }

private slots:
    void initTestCase() { m_settings = new CAppSettings; }
    void cleanupTestCase() { delete m_settings; }

    void gridNavigation_data()
    {
        // perRow of -1 or 0 stands for a plain list. An empty signal means neither signal may
        // come, and gridRow is then not compared. A column of -1 is what currentColumn() gives
        // when neither Up nor Down has set it.
        QTest::addColumn<int>("perRow");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("gridRow");
        QTest::addColumn<int>("column");

        const int right = Qt::Key_Right, down = Qt::Key_Down, up = Qt::Key_Up;
        // Rows count from 0, so with 4 per row the last column holds rows 3, 7 and 11: (7 + 1) % 4
        // is 0. Row 4 starts the next grid row and may move right.
        QTest::newRow("4 per row, last column: Right swallowed") << 4 << 3 << right << false << "" << 0 << -1;
        QTest::newRow("4 per row, row 7: Right swallowed") << 4 << 7 << right << false << "" << 0 << -1;
        QTest::newRow("4 per row, row 4: Right moves") << 4 << 4 << right << true << "" << 0 << -1;
        // With 1 per row each item is in the last column, yet Right on row 0 must still move: row
        // 0 is exempt from the swallowing.
        QTest::newRow("row 0: Right moves") << 1 << 0 << right << true << "" << 0 << -1;
        QTest::newRow("plain list: Right moves") << -1 << 3 << right << true << "" << 0 << -1;
        QTest::newRow("Down on row 0") << 4 << 0 << down << true << "down" << 0 << 0;
        // The expected numbers fit counting up from the current row to the next multiple of
        // perRow. From 5 that is one step to 6, so the column is 1 and the grid row 6 / 3 = 2. Row
        // 3 is a multiple already: column 0, grid row 1.
        QTest::newRow("3 per row, Down on row 5") << 3 << 5 << down << true << "down" << 2 << 1;
        QTest::newRow("3 per row, Down on row 3") << 3 << 3 << down << true << "down" << 1 << 0;
        // The column value as the design works it out: rows 6, 7, 8 give 0, 2, 1.
        QTest::newRow("3 per row, Up on row 6") << 3 << 6 << up << true << "up" << 2 << 0;
        // Up follows the same count: 7 needs two steps to 9, giving column 2 and grid row 9 / 3 =
        // 3.
        QTest::newRow("3 per row, Up on row 7") << 3 << 7 << up << true << "up" << 3 << 2;
        QTest::newRow("3 per row, Up on row 8") << 3 << 8 << up << true << "up" << 3 << 1;
        QTest::newRow("plain list: Down sends nothing") << -1 << 5 << down << true << "" << 0 << -1;
        // A count of 0 would never leave the stepping loops; it makes a plain list.
        QTest::newRow("0 per row: plain list") << 0 << 5 << right << true << "" << 0 << -1;
    }
    void gridNavigation()
    {
        QFETCH(int, perRow);
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(bool, moves);
        QFETCH(QString, signal);
        QFETCH(int, gridRow);
        QFETCH(int, column);

        ProbeList list(m_settings, "Dlg");
        for (int i = 0; i < 12; ++i)
            list.addItem(QString::number(i));
        list.setItemsPerRow(perRow);
        list.setCurrentRow(row);
        // The spies start after the row is set, so they count only what the key press causes.
        QSignalSpy downs(&list, &CEListWidget::signalSelectedRowDown);
        QSignalSpy ups(&list, &CEListWidget::signalSelectedRowUp);
        list.moves.clear();
        QTest::keyClick(&list, Qt::Key(key));
        QCOMPARE(!list.moves.isEmpty(), moves);
        // Both spies are compared in each row, so a signal in the wrong direction or a second one
        // fails too.
        QCOMPARE(downs.count(), signal == "down" ? 1 : 0);
        QCOMPARE(ups.count(), signal == "up" ? 1 : 0);
        // For an empty signal this refers to the Up spy, which is empty then; the check below
        // keeps first() from being called on it.
        QSignalSpy &sent = signal == "down" ? downs : ups;
        if (!signal.isEmpty())
            QCOMPARE(sent.first().first().toInt(), gridRow);
        QCOMPARE(list.currentColumn(), column);
    }

    void pressReleaseAndPaintFlags()
    {
        CEListWidget list(m_settings, "Dlg");
        list.addItems({"a", "b"});
        show(&list);
        QSignalSpy pressed(&list, &CEListWidget::mousePressedSignal);
        QSignalSpy released(&list, &CEListWidget::mouseReleasedSignal);
        // visualItemRect() answers in viewport coordinates, which is why the clicks go to the
        // viewport and not to the list.
        const QPoint at = list.visualItemRect(list.item(0)).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        // Both signals are off until asked for. The spies are not cleared afterwards, so the
        // counts of 1 further down also confirm that this first click added nothing.
        QCOMPARE(pressed.count() + released.count(), 0);
        list.setEmitMousePressed(true);
        list.setEmitMouseReleased(true);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(released.count(), 1);

        // Only the viewport's background is left while painting is off: no row text.
        auto darkPixels = [&list] {
            // Starting from white means that a pixel nobody paints counts as light.
            QImage img(list.viewport()->size(), QImage::Format_ARGB32);
            img.fill(Qt::white);
            list.viewport()->render(&img);
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    n += qGray(img.pixel(x, y)) < 128;
            return n;
        };
        list.setPaintDisabled(true);
        QCOMPARE(darkPixels(), 0);
        list.setPaintDisabled(false);
        // The same count with painting on again shows that the 0 came from the flag and not from a
        // render that never draws text.
        QVERIFY(darkPixels() > 0);
    }

    void styleHooks()
    {
        CEListWidget list(m_settings, "Dlg");
        // The style rule selects on this dynamic property, so the rule matches only while the
        // property is true.
        QCOMPARE(list.property("CEListWidget_").toBool(), true);
        // The comparison is exact, including the two leading spaces and the one at the end; the
        // name given to the constructor becomes the ancestor part of the selector.
        QVERIFY(list.styleSheet().endsWith("  Dlg CEListWidget[CEListWidget_=true]::item:selected { color: black; } "));
        // The last argument goes in front of the extra rule as it is, so it has to bring its own
        // trailing space.
        CheckBoxCEListWidget checks(m_settings, "Dlg", nullptr, "CInfoDlg ");
        QCOMPARE(checks.property("CheckBoxCEListWidget_").toBool(), true);
        QVERIFY(checks.extraStyleRule().startsWith(
            "CInfoDlg CheckBoxCEListWidget[CheckBoxCEListWidget_=true]::item:hover { background: rgb("));
        const QString before = checks.styleSheet();
        // A further call appends the rule to the sheet already set instead of replacing it.
        checks.applyStyleSheet();
        QCOMPARE(checks.styleSheet(), before + checks.extraStyleRule());
    }

    // Only a change the user made in a row's editor is an edit; only a drag dropped back into
    // the list is a move. Relayouts and removed children are neither.
    void editedAndMoved_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("edited");
        QTest::addColumn<int>("moved");
        QTest::newRow("row text edited") << "edit" << 1 << 0;
        QTest::newRow("editor closed unchanged") << "editSame" << 0 << 0;
        QTest::newRow("text set by code") << "setText" << 0 << 0;
        QTest::newRow("drag inside the list") << "dragInside" << 0 << 1;
        QTest::newRow("drop from another list") << "dropForeign" << 0 << 0;
        QTest::newRow("relayout alone") << "relayout" << 0 << 0;
        QTest::newRow("child widget removed") << "removeChild" << 0 << 0;
    }
    void editedAndMoved()
    {
        QFETCH(QString, action);
        QFETCH(int, edited);
        QFETCH(int, moved);

        ProbeList list(m_settings, "Img");
        // Holds the same four names as the first list, so a foreign drop carries the same text as
        // an inside drag and only the list that made the payload differs.
        ProbeList other(m_settings, "Img");
        for (const char *t : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
            auto *item = new QListWidgetItem(t, &list);
            // Items are not editable by default, and editItem() would open no editor. Constructing
            // the item with the list as parent has already appended it.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            other.addItem(t);
        }
        list.setDragDropMode(QAbstractItemView::DragDrop);
        list.setDefaultDropAction(Qt::MoveAction);
        show(&list);
        // Filling and showing the list are done by now, so none of that is counted.
        QSignalSpy editedSpy(&list, &CEListWidget::signalEdited);
        QSignalSpy movedSpy(&list, &CEListWidget::signalMoved);

        if (action.startsWith("edit")) {
            list.editItem(list.item(1));
            // The delegate creates its line edit as a child of the viewport, which is how it can
            // be found here.
            auto *editor = list.viewport()->findChild<QLineEdit *>();
            QVERIFY(editor);
            if (action == "edit")
                editor->setText("renamed.jpg");
            // Return commits the text in both edit cases. For "editSame" the commit carries the
            // old text, and that must not count as an edit.
            QTest::keyClick(editor, Qt::Key_Return);
            // A closed editor is hidden first and deleted later, so either state will do. When it
            // is already gone the first half is true and the old pointer is not touched.
            QTRY_VERIFY(!list.viewport()->findChild<QLineEdit *>() || !editor->isVisible());
            QCOMPARE(list.item(1)->text(), action == "edit" ? QString("renamed.jpg") : QString("b.jpg"));
        } else if (action == "setText") {
            list.item(1)->setText("x.jpg");
        } else if (action == "dragInside" || action == "dropForeign") {
            ProbeList &from = action == "dragInside" ? list : other;
            // The drag events only point at the data and do not own it, so it has to live until
            // the drop has been handled.
            std::unique_ptr<QMimeData> data(from.payload({from.item(0)}));
            const QPoint at = list.visualItemRect(list.item(3)).center();
            const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
            // Enter, move and drop arrive in the order of a real drag. No QDrag is running, so the
            // events' source() is null for both lists and cannot tell them apart.
            QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list.viewport(), &enter);
            QDragMoveEvent move(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list.viewport(), &move);
            QDropEvent e(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list.viewport(), &e);
        } else if (action == "relayout") {
            // Three separate causes of a relayout: a new size, a direct call and a layout request
            // event.
            list.resize(300, 150);
            list.doItemsLayout();
            QEvent request(QEvent::LayoutRequest);
            QApplication::sendEvent(&list, &request);
            QApplication::processEvents();
        } else {
            // Adding and deleting a plain child sends the list child events like those of a
            // closing editor, without any edit behind them.
            delete new QWidget(&list);
            QApplication::processEvents();
        }
        QCOMPARE(editedSpy.count(), edited);
        QCOMPARE(movedSpy.count(), moved);
    }

    void lockedItemIgnoresSetCheckState()
    {
        CheckboxListWidgetItem item("tag");
        // Locked is the starting state, so code that fills a list has to unlock before it sets a
        // state.
        QVERIFY(item.isLocked());
        item.setCheckState(Qt::Checked);
        QVERIFY(!item.isChecked());
        item.setLocked(false);
        item.setCheckState(Qt::Checked);
        QVERIFY(item.isChecked());
        // The list draws no check box of its own.
        QVERIFY(!item.data(Qt::CheckStateRole).isValid());
        QCOMPARE(item.rowText(), QString("tag"));
    }

    void addCheckItem()
    {
        CheckBoxCEListWidget list(m_settings, "Dlg");
        fill(list);
        QCOMPARE(list.count(), 3);
        for (int i = 0; i < 3; ++i) {
            CheckboxListWidgetItem *item = row(list, i);
            QVERIFY(item->rowWidget());
            QCOMPARE(list.itemWidget(item), item->rowWidget());
            // fill() set the state before the item was in a list, so adding it must carry that
            // state over to the new row widget.
            QCOMPARE(item->rowWidget()->value(), i == 1);
            QCOMPARE(item->text(), QString());
            QCOMPARE(item->rowText(), QString("value %1").arg(i));
            QVERIFY(!item->data(Qt::CheckStateRole).isValid());
        }
        CheckBoxCEListWidget keeps(m_settings, "Dlg");
        fill(keeps, false);
        QCOMPARE(row(keeps, 2)->text(), QString("value 2"));

        // A row widget the list deleted leaves no dangling pointer behind.
        list.removeItemWidget(list.item(0));
        // removeItemWidget() only schedules the deletion. Sending the deferred deletes makes it
        // happen now; otherwise the widget would still exist when the pointer is checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(row(list, 0)->rowWidget(), nullptr);
        // An item without a row widget must still take a new state.
        row(list, 0)->setLocked(false);
        row(list, 0)->setCheckState(Qt::Checked);
        QVERIFY(row(list, 0)->isChecked());
    }

    void setAllChecked_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("notify");
        QTest::addColumn<int>("emitted");
        // fill() leaves a mixed list, so both rows have work to do: checking changes rows 0 and 2,
        // clearing changes row 1.
        QTest::newRow("check all, silent") << true << false << 0;
        QTest::newRow("clear all, notified once") << false << true << 1;
    }
    void setAllChecked()
    {
        QFETCH(bool, checked);
        QFETCH(bool, notify);
        QFETCH(int, emitted);
        CheckBoxCEListWidget list(m_settings, "Dlg");
        fill(list);
        QSignalSpy changed(&list, &CheckBoxCEListWidget::valuesCustomChanged);
        list.setAllChecked(checked, notify);
        QCOMPARE(changed.count(), emitted);
        for (int i = 0; i < list.count(); ++i) {
            QCOMPARE(row(list, i)->isChecked(), checked);
            QCOMPARE(row(list, i)->rowWidget()->value(), checked);
            // Each row must be locked again after the call, or a later setCheckState() would get
            // through.
            QVERIFY(row(list, i)->isLocked());
        }
    }

    void clickToggles()
    {
        CheckBoxCEListWidget list(m_settings, "Dlg");
        fill(list);
        show(&list);
        QList<bool> enabledWhileChanging;
        // The lambda runs inside the signal, so it records whether the list was enabled at that
        // very moment; the length of the record doubles as a count of signals.
        connect(&list, &CheckBoxCEListWidget::valuesCustomChanged, this,
                [&] { enabledWhileChanging << list.isEnabled(); });
        // The click lands on the painted row and reaches the list through it.
        AweasomeListWidgetItemCheckbox *painted = row(list, 0)->rowWidget();
        QTest::mouseClick(painted, Qt::LeftButton, {}, QPoint(10, painted->height() / 2));
        QVERIFY(row(list, 0)->isChecked());
        QVERIFY(painted->value());
        // The list is disabled while listeners handle the change and enabled again once the click
        // is done.
        QCOMPARE(enabledWhileChanging, QList<bool>{false});
        QVERIFY(list.isEnabled());
        QVERIFY(row(list, 0)->isLocked());
        QTest::mouseClick(painted, Qt::LeftButton, {}, QPoint(10, painted->height() / 2));
        QVERIFY(!row(list, 0)->isChecked());
        QCOMPARE(enabledWhileChanging.size(), 2);
        QVERIFY(row(list, 1)->isChecked());

        // A disabled list stays disabled.
        list.setEnabled(false);
        // Called directly because a disabled widget takes no mouse clicks. The toggle must restore
        // the earlier enabled state, not simply switch the list on.
        list.theItemClicked(row(list, 2));
        QVERIFY(row(list, 2)->isChecked());
        QVERIFY(!list.isEnabled());
        // Plain rows have no state to toggle.
        auto *plain = new QListWidgetItem("plain", &list);
        list.theItemClickedWrapper(plain);
        // Two clicks and the direct call make three signals; the plain row adds none.
        QCOMPARE(enabledWhileChanging.size(), 3);
    }

    void paintedRow_data()
    {
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QColor>("background");
        QTest::newRow("hovered, unchecked") << true << false << QColor("#E5F3FF");
        QTest::newRow("hovered, checked") << true << true << QColor("#E5F3FF");
        QTest::newRow("plain, checked") << false << true << QColor(Qt::white);
    }
    void paintedRow()
    {
        QFETCH(bool, hovered);
        QFETCH(bool, checked);
        QFETCH(QColor, background);
        QVERIFY(!awesomeGlyph(0xF00C).isEmpty());
        AweasomeListWidgetItemCheckbox painted(nullptr);
        QCOMPARE(painted.sizeValue(), 20);
        QCOMPARE(painted.markColor(), QColor("#A8A8A9"));
        painted.resize(160, 24);
        painted.setHovered(hovered);
        painted.setValue(checked, false);
        QImage img(painted.size(), QImage::Format_ARGB32);
        // Red is in neither the expected background nor the mark, so any red left over shows a
        // spot the row did not paint.
        img.fill(Qt::red);
        painted.render(&img);

        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                colours.insert(img.pixel(x, y));
        QVERIFY(colours.contains(background.rgb()));
        QVERIFY(!colours.contains(QColor(Qt::red).rgb()));
        // The mark sits in the square at the left end; outside it the row is plain background.
        const QRect mark(0, 0, painted.height(), painted.height());
        // At the 160 x 24 used here the square spans x and y from 0 to 23.
        bool marked = false;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                if (img.pixel(x, y) == background.rgb())
                    continue;
                QVERIFY2(mark.contains(x, y), "paint outside the mark's square");
                marked = true;
            }
        // An unchecked row must not differ from its background in a single pixel.
        QCOMPARE(marked, checked);
        // Edge pixels may be blended with the background, so one pixel in the pure mark colour is
        // enough.
        if (checked)
            QVERIFY(colours.contains(QColor("#A8A8A9").rgb()));
    }

    void hoverFollowsThePointer()
    {
        AweasomeListWidgetItemCheckbox painted(m_settings);
        QVERIFY(painted.hasMouseTracking());
        // sendEvent() delivers at once, so the result does not depend on where the real pointer
        // is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&painted, &enter);
        QVERIFY(painted.isHovered());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&painted, &leave);
        QVERIFY(!painted.isHovered());
    }

    void buttonsHolder()
    {
        QWidget strip;
        auto *holder = new QWidget(&strip);
        auto *button = new AweasomePushButton(holder, 0xF067, QColor("#B6B6B6"), 0.5, false, false);
        // Given both parts, the constructor marks the holder and styles it. The form below takes
        // only a button, finds the holder as its parent and leaves it unmarked.
        ButtonsWgt full(holder, button);
        QCOMPARE(full.wgt, holder);
        QCOMPARE(full.button, button);
        QCOMPARE(holder->property("buttons_wgt").toBool(), true);
        QCOMPARE(holder->styleSheet(), QString("QWidget[buttons_wgt=true] { border: none; border-radius: 0px; "
                                               "background-color: transparent; }"));
        auto *other = new QWidget(&strip);
        auto *second = new AweasomePushButton(other, 0xF068, QColor("#B6B6B6"), 0.5, false, false);
        ButtonsWgt fromButton(second);
        QCOMPARE(fromButton.wgt, other);
        // An invalid value means the property was never set, which is stricter than reading it as
        // false.
        QVERIFY(!other->property("buttons_wgt").isValid());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after it, or
// the meta-object code would be missing at link time.
ZT_TEST_WIDGETS_MAIN(TestListEditors)
#include "tst_listeditors.moc"
