/*
 * Tests the tiles of the layout manager and the columns that hold them, without the dialog around
 * them. A tile writes itself into a byte stream when dragged, and the column it is dropped on
 * makes a new tile from those bytes while the source column deletes the old one. During a drag a
 * null entry in the target's list marks the gap where the tile would land. Columns sets up two
 * such columns, and the tests send them played drags, timer events and damaged payloads. The 24
 * pixel row and the 4 pixel offset of a tile within it run through the expected positions.
 */
#include <QtTest>

#include "../reports/FieldChipScene.h"
#include "CAppSettings.h"
#include "CLMContainer.h"
#include "CLMContainerWidget.h"
#include "CLMItem.h"
#include "ZtTestEnvironment.h"

#include <QPointer>

namespace {

// Two layout areas side by side as the layout manager places them, 180 x 190 each.
struct Columns
{
    QWidget window;
    CLMContainer *left;
    CLMContainer *right;

    // Tiles are added before the window is shown, so the columns are complete when they are first
    // laid out on screen.
    Columns(CAppSettings *settings, const QStringList &leftTiles, const QStringList &rightTiles)
    {
        window.resize(400, 210);
        left = new CLMContainer(settings, QStringLiteral("CLayoutManagerDlg"), &window);
        right = new CLMContainer(settings, QStringLiteral("CLayoutManagerDlg"), &window);
        left->setGeometry(10, 10, 180, 190);
        right->setGeometry(210, 10, 180, 190);
        for (const QString &c : leftTiles)
            addTile(left, c);
        for (const QString &c : rightTiles)
            addTile(right, c);
        window.show();
    }

    // Wires a tile by hand in the way a column needs it: a child of the content widget, its
    // selection signal connected, its pointer in `items`, and a new layout pass afterwards.
    // Without the connection a press would not reach the column. The caption must not be empty,
    // since its first character also gives the field index, 65 for "A".
    static CLMItem *addTile(CLMContainer *area, const QString &caption)
    {
        auto *tile = new CLMItem(area->owner, area->content);
        tile->caption = caption;
        tile->fieldIndex = caption.at(0).unicode();
        tile->resize(150, 22);
        tile->show();
        QObject::connect(tile, &FieldChip::itemSel, area->content, &FieldChipList::OnItemSel);
        area->content->items.append(tile);
        area->content->layoutItems();
        return tile;
    }
};

// Gives the middle of a row: row 0 is y = 12 and row 3 is y = 84. Rows beyond the last tile are
// allowed and stand for a drop below it.
QPoint rowPoint(int row)
{
    return QPoint(40, row * 24 + 12);
}

// A tile whose every carried member differs from a fresh one's.
void fillTile(CLMItem *tile)
{
    tile->fieldIndex = 12;
    tile->reserved = 0;
    tile->legacyValue = 77;
    tile->caption = QStringLiteral("Année & <Preis>");
    tile->titleFont = QFont(QStringLiteral("Courier"), 14, QFont::Bold, true);
    tile->valueFont = QFont(QStringLiteral("Times"), 9);
    tile->valueFont.setUnderline(true);
    tile->titleColor = QColor(10, 20, 30);
    tile->valueColor = QColor(200, 100, 50);
    tile->titleVisible = false;
    tile->valueVisible = true;
    tile->separator = QStringLiteral("above");
    tile->alignment = QStringLiteral("right");
    tile->imageNamePosition = QStringLiteral("top");
}

// Flattens the members a drag carries into a list of strings, so two tiles compare in one QCOMPARE
// and a failure names the index that differs. `selected` is left out because a drop does not carry
// it.
QStringList tileState(const CLMItem &t)
{
    return {QString::number(t.fieldIndex),     QString::number(t.reserved), QString::number(t.legacyValue),
            t.caption,                         t.titleFont.toString(),      t.valueFont.toString(),
            t.titleColor.name(),               t.valueColor.name(),         QString::number(t.titleVisible),
            QString::number(t.valueVisible),   t.separator,                 t.alignment,
            t.imageNamePosition};
}

} // namespace

class TestLMTiles : public QObject
{
    Q_OBJECT

    CAppSettings *settings = nullptr;

private slots:
    void initTestCase() { settings = new CAppSettings(this); }
    void cleanup() { DragSeam::install({}); }

    void payloadKeepsTheDocumentedOrder()
    {
        CLMItem tile(settings);
        fillTile(&tile);
        const QByteArray data = tile.payload();

        // Read back by the documented order, not by the tile's own reader: other builds of the
        // program exchange these drags.
        QDataStream in(data);
        // Fonts and colours are written differently by different stream versions, so reader and
        // writer must agree on this one. Leaving it out would use the default of the Qt in use,
        // and the fields after the first font could be read from the wrong place.
        in.setVersion(QDataStream::Qt_4_6);
        qint32 index, reserved, legacy;
        QString caption, separator, alignment, namePos;
        QFont titleFont, valueFont;
        QColor titleColor, valueColor;
        bool titleVisible, valueVisible;
        in >> index >> reserved >> legacy >> caption >> titleFont >> valueFont >> titleColor >> titleVisible
            >> valueVisible >> separator >> valueColor >> alignment >> namePos;
        QCOMPARE(in.status(), QDataStream::Ok);
        // Together with the status check this fixes the length from both sides: no member is
        // missing and none has been added at the end.
        QVERIFY(in.atEnd());
        QCOMPARE(index, 12);
        QCOMPARE(reserved, 0);
        QCOMPARE(legacy, 77);
        QCOMPARE(caption, tile.caption);
        QCOMPARE(titleFont, tile.titleFont);
        QCOMPARE(valueFont, tile.valueFont);
        QCOMPARE(titleColor, tile.titleColor);
        QCOMPARE(titleVisible, false);
        QCOMPARE(valueVisible, true);
        QCOMPARE(separator, QStringLiteral("above"));
        QCOMPARE(valueColor, tile.valueColor);
        QCOMPARE(alignment, QStringLiteral("right"));
        QCOMPARE(namePos, QStringLiteral("top"));

        CLMItem copy(settings);
        QVERIFY(copy.readPayload(data));
        QCOMPARE(tileState(copy), tileState(tile));
    }

    void cutPayloadChangesNothing_data()
    {
        QTest::addColumn<int>("keep"); // bytes kept of a whole payload; -1 none, 0 all but the last
        QTest::newRow("empty") << -1;
        // The three leading integers take 4 bytes each, so 12 ends exactly before the caption. The
        // next row keeps 18: those 12, the 4 bytes of the string length and 2 for its first
        // character, so the length promises more text than follows.
        QTest::newRow("integers only") << 12;
        QTest::newRow("caption cut") << 18;
        QTest::newRow("last byte missing") << 0;
    }
    void cutPayloadChangesNothing()
    {
        QFETCH(int, keep);
        CLMItem source(settings);
        fillTile(&source);
        QByteArray data = source.payload();
        // The value 0 cannot mean "keep nothing", since -1 does; it becomes size - 1 and cuts into
        // the last string.
        data = keep < 0 ? QByteArray() : data.left(keep > 0 ? keep : data.size() - 1);

        CLMItem tile(settings);
        const QStringList before = tileState(tile);
        QVERIFY(!tile.readPayload(data));
        // Most of a payload may be read before the error shows, so the reader has to collect the
        // values first and assign them only when the whole stream was good. A fresh tile has the
        // field index -1, and must still have it.
        QCOMPARE(tileState(tile), before);
        QCOMPARE(tile.fieldIndex, -1);
    }

    // A drop from another program whose colour names a kind QColor does not have changes
    // nothing: the kind is read as a number before any colour is made of it.
    void colourOfNoKindChangesNothing_data()
    {
        QTest::addColumn<bool>("titleColour"); // else the value colour
        QTest::addColumn<int>("kind");
        QTest::newRow("title colour of kind 64") << true << 64;
        QTest::newRow("value colour of kind 6") << false << 6;
        QTest::newRow("value colour of kind -1") << false << -1;
    }
    void colourOfNoKindChangesNothing()
    {
        QFETCH(bool, titleColour);
        QFETCH(int, kind);
        CLMItem source(settings);
        fillTile(&source);
        QByteArray data = source.payload();
        QByteArray stored;
        {
            QDataStream out(&stored, QIODevice::WriteOnly);
            // Has to be the version the payload uses, or these bytes would not be found in it. The
            // two colours of the source tile differ, so the search hits the one that is meant.
            out.setVersion(QDataStream::Qt_4_6);
            out << (titleColour ? source.titleColor : source.valueColor);
        }
        const int at = data.indexOf(stored);
        QVERIFY(at > 0);
        // The first byte of a streamed QColor holds its kind. Only this byte is replaced, so the
        // payload keeps its length and the stream reads without an error: the refusal must come
        // from the value itself. The kind -1 becomes the byte 0xFF.
        data[at] = char(kind);

        CLMItem tile(settings);
        const QStringList before = tileState(tile);
        QVERIFY(!tile.readPayload(data));
        QCOMPARE(tileState(tile), before);
    }

    void glideCoversHalfTheRestEachTick_data()
    {
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<QList<QPoint>>("steps");
        // Each tick covers half of what is left, rounded up: from 4 to 28 the steps are 12, 6, 3,
        // 2 and 1. Without rounding up, the last pixel would never be covered. The next row shows
        // the same rule for negative distances and for both axes at once: x goes 6, 3, 2, 1 and y
        // goes 4, 2, 1.
        QTest::newRow("one row down") << QPoint(6, 28) << QList<QPoint>{{6, 16}, {6, 22}, {6, 25}, {6, 27}, {6, 28}};
        QTest::newRow("up and left") << QPoint(1, 1) << QList<QPoint>{{3, 2}, {2, 1}, {1, 1}};
        QTest::newRow("one pixel") << QPoint(6, 5) << QList<QPoint>{{6, 5}};
        QTest::newRow("where it is") << QPoint(6, 4) << QList<QPoint>{};
    }
    void glideCoversHalfTheRestEachTick()
    {
        QFETCH(QPoint, target);
        QFETCH(QList<QPoint>, steps);
        QWidget column;
        CLMItem tile(settings, &column);
        tile.moveAnimated(6, 4);
        // The first call places the tile and the later ones only set a target, so a tile does not
        // glide in from the corner when it is created.
        QCOMPARE(tile.pos(), QPoint(6, 4)); // the first placement is immediate
        QVERIFY(tile.timerId != -1);
        tile.moveAnimated(target.x(), target.y());
        QCOMPARE(tile.pos(), QPoint(6, 4));
        QList<QPoint> seen;
        // Timer events are sent by hand, so the test neither waits nor depends on the real
        // interval. Twelve ticks are more than the longest glide needs; the surplus ones show that
        // the tile stays put once it has arrived, since only changes of position are recorded.
        for (int tick = 0; tick < 12; ++tick) {
            QTimerEvent event(tile.timerId);
            QCoreApplication::sendEvent(&tile, &event);
            if ((seen.isEmpty() ? QPoint(6, 4) : seen.last()) != tile.pos())
                seen.append(tile.pos());
        }
        QCOMPARE(seen, steps);
    }

    // The coordinates -1000, -1000 lie outside the column and ask for no gap. A column is one row
    // taller than its entries, so twelve tiles need 13 * 24 = 312 pixels, and a gap counts as an
    // entry and makes it 336. When that is less than the viewport, as with three tiles, the column
    // fills the viewport instead.
    void gapAndHeight_data()
    {
        QTest::addColumn<int>("tiles");
        QTest::addColumn<QPoint>("at"); // where the gap is asked for
        QTest::addColumn<int>("gapRow"); // -1: no gap
        QTest::addColumn<int>("height"); // 0: the viewport's

        QTest::newRow("empty column") << 0 << QPoint(-1000, -1000) << -1 << 0;
        QTest::newRow("three tiles fit the viewport") << 3 << QPoint(-1000, -1000) << -1 << 0;
        QTest::newRow("twelve tiles") << 12 << QPoint(-1000, -1000) << -1 << 13 * 24;
        QTest::newRow("gap on row 0") << 12 << QPoint(40, 1) << 0 << 14 * 24;
        // The row is y / 24, so y = 24 is already row 1. The next entry gives 150 / 24 = 6, which
        // is limited to 3, the position after the last tile. The edges themselves count as
        // outside: x has to be greater than 0 and less than the width of 158.
        QTest::newRow("gap on row 1") << 3 << QPoint(40, 24) << 1 << 0;
        QTest::newRow("below the last tile appends") << 3 << QPoint(40, 150) << 3 << 0;
        QTest::newRow("top edge is outside") << 3 << QPoint(40, 0) << -1 << 0;
        QTest::newRow("left edge is outside") << 3 << QPoint(0, 30) << -1 << 0;
        QTest::newRow("right edge is outside") << 3 << QPoint(158, 30) << -1 << 0;
    }
    void gapAndHeight()
    {
        QFETCH(int, tiles);
        QFETCH(QPoint, at);
        QFETCH(int, gapRow);
        QFETCH(int, height);
        QStringList captions;
        for (int i = 0; i < tiles; ++i)
            captions << QString(QChar('A' + i));
        Columns scene(settings, captions, {});
        CLMContainerWidget *column = scene.left->content;
        column->setDropGap(at.x(), at.y());
        // The gap changes the number of entries, so the layout pass comes after it; height and
        // targets are only then up to date.
        column->layoutItems();

        QCOMPARE(column->items.indexOf(nullptr), gapRow);
        QCOMPARE(column->width(), 158);
        QCOMPARE(column->height(), height ? height : scene.left->viewport()->height());
        for (int row = 0; row < column->items.size(); ++row) {
            // The gap has no tile but keeps its row, so the tiles after it are expected one row
            // further down.
            if (CLMItem *tile = column->tile(row))
                QCOMPARE(tile->targetY(), row * 24 + 4);
        }
        column->setDropGap(-1000, -1000);
        QVERIFY(!column->items.contains(nullptr));
    }

    void dropPlacesTheTile_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("row 0 shifts the others down") << 0 << QStringList{"B", "X", "Y"};
        QTest::newRow("below the last appends") << 6 << QStringList{"X", "Y", "B"};
    }
    void dropPlacesTheTile()
    {
        QFETCH(int, row);
        QFETCH(QStringList, order);
        Columns scene(settings, {"A", "B", "C"}, {"X", "Y"});
        CLMItem *dragged = scene.left->content->tile(1);
        fillTile(dragged);
        // fillTile() has overwritten the caption, and the order of the columns is compared by
        // caption.
        dragged->caption = QStringLiteral("B");
        dragged->selected = true;
        // Taken before the drag, because the dragged tile is destroyed by it and can no longer be
        // read afterwards.
        const QStringList carried = tileState(*dragged);
        QPointer<CLMItem> watch(dragged);
        QSignalSpy leftDropped(scene.left, &CLMContainer::signalDroped);
        QSignalSpy rightDropped(scene.right, &CLMContainer::signalDroped);
        QSignalSpy rightSel(scene.right->content, &FieldChipList::itemSel);

        QCOMPARE(dragChip(dragged, scene.right->content, rowPoint(row)), Qt::MoveAction);

        QVERIFY(watch.isNull());
        QCOMPARE(captions(scene.left->content), (QStringList{"A", "C"}));
        QCOMPARE(captions(scene.right->content), order);
        CLMItem *made = scene.right->content->tile(order.indexOf("B"));
        QCOMPARE(tileState(*made), carried);
        // The position is checked here and not only the target: a new tile stands in its row at
        // once, while the tiles it pushed down may still be on their way.
        QCOMPARE(made->pos(), QPoint(6, order.indexOf("B") * 24 + 4)); // no glide for the new tile
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(scene.right->content->tile(i)->targetY(), i * 24 + 4);
        QCOMPARE(scene.left->content->tile(1)->targetY(), 28); // "C" moved up a row

        // The move ends once, at the column it started from; the target reports no selection.
        QCOMPARE(leftDropped.count(), 1);
        QCOMPARE(rightDropped.count(), 0);
        QCOMPARE(rightSel.count(), 1);
        // The one signal carries a null tile: the drop clears the selection in the target column.
        // That is also why the new tile is not selected, although the dragged one was.
        QCOMPARE(rightSel.at(0).at(0).value<void *>(), static_cast<void *>(nullptr));
        QVERIFY(!made->selected);

        // The new tile is wired like the others: a press selects it through its column.
        pullChip(made, 0);
        QCOMPARE(rightSel.count(), 2);
        QCOMPARE(rightSel.at(1).at(0).value<void *>(), static_cast<void *>(made));
    }

    void onlyTileDroppedOnItsOwnColumn()
    {
        Columns scene(settings, {"A"}, {});
        QSignalSpy dropped(scene.left, &CLMContainer::signalDroped);

        // Source and target are the same column here. The drop makes a new tile while the old one
        // is still due for removal, so deleting the wrong one would empty the column and deleting
        // none would leave two. Row 3 is limited to the end of the column, which is row 0 once the
        // tile has been moved.
        QCOMPARE(dragChip(scene.left->content->tile(0), scene.left->content, rowPoint(3)), Qt::MoveAction);

        QCOMPARE(captions(scene.left->content), QStringList{"A"});
        // Counts the child widgets and not the list, so an old tile that was taken out of `items`
        // but never deleted is noticed.
        QCOMPARE(scene.left->content->findChildren<CLMItem *>().size(), 1);
        QCOMPARE(scene.left->content->tile(0)->pos(), QPoint(6, 4));
        QCOMPARE(dropped.count(), 1);
    }

    void dragInAndOutLeavesNoGap()
    {
        Columns scene(settings, {"A", "B", "C"}, {"X"});
        CLMItem *a = scene.left->content->tile(0);
        CLMContainerWidget *right = scene.right->content;
        QSignalSpy dropped(scene.left, &CLMContainer::signalDroped);
        QStringList hovering;
        PlayedDrags played([&](QDrag *drag, Qt::DropActions actions) {
            // Plays the events Qt sends while the pointer crosses a column, first the source and
            // then its neighbour. The captions are read between move and leave, while the gap is
            // open; captions() writes a gap as "-".
            for (CLMContainerWidget *column : {scene.left->content, right}) {
                QDragEnterEvent enter(rowPoint(0), actions, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(column, &enter);
                QDragMoveEvent move(rowPoint(0), actions, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(column, &move);
                hovering << captions(column).join(QLatin1Char(','));
                QDragLeaveEvent leave;
                QApplication::sendEvent(column, &leave);
            }
            return Qt::IgnoreAction; // let go outside every column
        });
        pullChip(a, QApplication::startDragDistance());

        // In its own column the dragged tile is out of the list while the drag lasts: the gap
        // stands in row 0, followed only by "B" and "C". After the refused drag "A" has to return
        // to its old row and the gaps must be gone from both columns.
        QCOMPARE(hovering, (QStringList{"-,B,C", "-,X"}));
        QCOMPARE(captions(scene.left->content), (QStringList{"A", "B", "C"}));
        QCOMPARE(captions(right), QStringList{"X"});
        QVERIFY(a->isVisible());
        for (int row = 0; row < 3; ++row)
            QCOMPARE(scene.left->content->tile(row)->targetY(), row * 24 + 4);
        QCOMPARE(right->tile(0)->targetY(), 4);
        // The end of a drag is reported even if nothing was moved, and again only by the column it
        // started from.
        QCOMPARE(dropped.count(), 1);
    }

    void shortMoveStartsNothing_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("drags");
        // Pins the limit itself: the distance from QApplication starts a drag, one pixel less is
        // still a click. The second column is the number of drags, and of end signals, that are
        // expected.
        QTest::newRow("one pixel short") << QApplication::startDragDistance() - 1 << 0;
        QTest::newRow("the start distance") << QApplication::startDragDistance() << 1;
    }
    void shortMoveStartsNothing()
    {
        QFETCH(int, distance);
        QFETCH(int, drags);
        Columns scene(settings, {"A"}, {});
        int started = 0;
        PlayedDrags played([&](QDrag *, Qt::DropActions) {
            ++started;
            return Qt::IgnoreAction;
        });
        QSignalSpy dropped(scene.left, &CLMContainer::signalDroped);
        pullChip(scene.left->content->tile(0), distance);
        QCOMPARE(started, drags);
        QCOMPARE(dropped.count(), drags);
        QCOMPARE(captions(scene.left->content), QStringList{"A"});
    }

    void dropsOfOtherKindsAreRefused()
    {
        // A field chip of the card creator carries the same type name but is no layout tile.
        Columns scene(settings, {"A"}, {"X"});
        FieldChipScene<CTSContainer, CTSItem> cards(settings, {"Title"}, {"Placed"});
        QSignalSpy rightSel(scene.right->content, &FieldChipList::itemSel);

        // The type name alone would let this chip in, so the column has to look further before it
        // accepts. A refused drop must leave no gap and must not clear the selection, hence no
        // signal.
        QCOMPARE(dragChip(cards.target->content->items.at(0), scene.right->content, rowPoint(0)),
                 Qt::IgnoreAction);
        QCOMPARE(captions(scene.right->content), QStringList{"X"});
        QCOMPARE(rightSel.count(), 0);
        QCOMPARE(captions(cards.target->content), QStringList{"Placed"});

        // The same in the other direction: a layout tile is refused by the card creator's column,
        // and since the action is IgnoreAction the source column keeps its tile.
        QCOMPARE(dragChip(scene.left->content->tile(0), cards.target->content, QPoint(40, 40)), Qt::IgnoreAction);
        QCOMPARE(captions(scene.left->content), QStringList{"A"});
        QCOMPARE(captions(cards.target->content), QStringList{"Placed"});
    }
};

ZT_TEST_WIDGETS_MAIN(TestLMTiles)
#include "tst_lmtiles.moc"
