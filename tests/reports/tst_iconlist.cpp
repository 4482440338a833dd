/*
 * Exercises the tile list, its gliding tiles and the panel that holds two such lists, with a
 * scripted pointer in place of the real mouse. Most drag tests build a DragScene, press a tile
 * with a synthetic event and then advance the list by calling its poll step by hand. The list
 * reads position and button state from the shared FakePointer, so these must be set before the
 * poll that is meant to see them. Glide steps are counted by sending timer events directly, while
 * panelPollsBothLists leaves the panel's own timer running and waits for the signals.
 */
#include <QtTest>

#include "CAppSettings.h"
#include "CILContainer.h"
#include "CILContainerWidget.h"
#include "CILItem.h"
#include "CIconList.h"
#include "CReportPEPages.h"
#include "ZtTestEnvironment.h"

#include <QPushButton>
#include <QScopedPointer>

namespace {

// Stands in for the cursor and the left button, which an offscreen platform cannot hold down.
struct FakePointer
{
    QPoint pos;
    bool down = false;

    // The returned source captures this and reads pos and down anew at each call, so a test
    // changes the fields and need not install the source again. The FakePointer therefore has to
    // stay at its address for as long as a list may still poll.
    PointerSource source()
    {
        return PointerSource([this] {
            PointerSource::State s;
            s.globalPos = pos;
            s.leftDown = down;
            return s;
        });
    }
};

// One glide step delivered by hand, so the steps can be counted without waiting on the clock.
void glideOnce(CILItem *tile)
{
    // The event carries the id of the tile's running timer, since a timer handler can tell its own
    // timer from others only by that id. Callers check that timerId is not -1 first.
    QTimerEvent tick(tile->timerId);
    // sendEvent delivers synchronously, so the new position can be read as soon as this returns.
    QCoreApplication::sendEvent(tile, &tick);
}

// A null entry in tiles is the gap that a drag holds open, written here as "-". With B dragged
// over its own row the result is A, -, C; with the pointer away from the list there is no gap and
// only A, C remain.
QStringList tileTexts(const CIconList &list)
{
    QStringList texts;
    for (CILItem *t : list.containers.first()->tiles)
        texts << (t ? t->text : QStringLiteral("-"));
    return texts;
}

// A window standing in for the creator: it is the drag surface and holds one list with three
// tiles A, B, C.
struct DragScene
{
    QWidget surface;
    // Belongs to surface through the widget parent, so it is not deleted here.
    CIconList *list;
    FakePointer pointer;
    QStringList events;

    explicit DragScene(CAppSettings *settings)
    {
        surface.resize(400, 600);
        list = new CIconList(nullptr, settings, &surface);
        list->setGeometry(10, 10, 100, 400);
        list->setPointerSource(pointer.source());
        for (const char *t : {"A", "B", "C"})
            list->addItem(QString::fromLatin1(t), 0, 0);
        // The log keeps signals in the order they were emitted, which lets a test check that the
        // report with the point comes before the final "drop".
        QObject::connect(list, &CIconList::itemSelected, [this](CILItem *t) { events << "selected " + t->text; });
        QObject::connect(list, &CIconList::itemDropped, [this](CILItem *t, QPoint p) {
            events << QStringLiteral("dropped %1 %2,%3").arg(t->text).arg(p.x()).arg(p.y());
        });
        QObject::connect(list, &CIconList::signalItemDrop, [this] { events << "drop"; });
        surface.show();
    }

    CILItem *tile(int i) const { return list->containers.first()->tiles.at(i); }
    CILContainerWidget *content() const { return list->containers.first()->content; }

    // The global point at (x, y) of the list's content, where row r spans y = 64 r .. 64 r + 63.
    QPoint inContent(int x, int y) const { return content()->mapToGlobal(QPoint(x, y)); }

    // Sets the fake pointer before sending the event, so that the press and the next poll agree on
    // the position. Later offsets from pointer.pos are thus distances from the pressed point.
    void press(CILItem *t)
    {
        pointer.pos = t->mapToGlobal(QPoint(20, 20));
        pointer.down = true;
        QTest::mousePress(t, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    }
    // Performs one drag step and hands over the surface on which the floating tile is placed, so a
    // test decides exactly how many polls take place.
    void poll() { list->dragStep(&surface); }
    void moveTo(QPoint global)
    {
        pointer.pos = global;
        poll();
    }
    // No mouse release event is sent: the list learns of the release from the pointer source at
    // the poll, and that is the path under test.
    void release()
    {
        pointer.down = false;
        poll();
    }
};

} // namespace

class TestIconList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // QSignalSpy can record only argument types known to the meta-type system, and
        // panelPollsBothLists spies on signals that carry a CILItem pointer.
        qRegisterMetaType<CILItem *>();
        settings = new CAppSettings(this);
    }

    // Each step covers half of the remaining distance, with a fraction rounded away from zero, so
    // the last pixel is reached too. The sequence for 128 is 64, 32, 16, 8, 4, 2, 1 and a final 1,
    // which sums to 128.
    void glideHalvesTheRemainingDistance_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("steps");
        const QList<int> down{64, 32, 16, 8, 4, 2, 1, 1};
        QList<int> up;
        for (int s : down)
            up << -s;
        QTest::newRow("down 128") << 4 << 132 << down;
        QTest::newRow("up 128") << 132 << 4 << up;
        QTest::newRow("one pixel") << 10 << 11 << QList<int>{1};
        // Half of 3 is 1.5, taken as 2; half of the remaining 1 is 0.5, taken as 1. Rounding
        // toward zero would give 1 and then stop short.
        QTest::newRow("three pixels back") << 10 << 7 << QList<int>{-2, -1};
    }
    void glideHalvesTheRemainingDistance()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, steps);
        QWidget parent;
        // Declared after parent, the tile is destroyed first and takes itself out of the parent's
        // children, so the parent does not delete a stack object.
        CILItem tile(settings, &parent);
        // The first placement is immediate and needs no timer.
        tile.moveTo(3, from);
        QCOMPARE(tile.pos(), QPoint(3, from));
        QCOMPARE(tile.timerId, -1);

        // A later move glides from where the tile stands, with the full sequence of steps.
        tile.moveTo(3, to);
        QCOMPARE(tile.pos(), QPoint(3, from));
        QVERIFY(tile.timerId != -1);
        QList<int> seen;
        // The guard ends the loop after 20 steps, so a glide that never arrives fails the
        // comparison below instead of hanging the test.
        for (int guard = 0; guard < 20 && tile.timerId != -1; ++guard) {
            const int before = tile.y();
            glideOnce(&tile);
            seen << tile.y() - before;
        }
        QCOMPARE(seen, steps);
        QCOMPARE(tile.pos(), QPoint(3, to));
        QCOMPARE(tile.timerId, -1); // arrived: the tile no longer wakes up

        // And again after it arrived: the next move keeps the same steps.
        tile.moveTo(3, from);
        QVERIFY(tile.timerId != -1);
        seen.clear();
        while (tile.timerId != -1 && seen.size() < 20) {
            const int before = tile.y();
            glideOnce(&tile);
            // The way back runs in the opposite direction, so the difference is taken the other
            // way round and the same list of steps applies.
            seen << before - tile.y();
        }
        QCOMPARE(seen, steps);
    }

    void glideRunsOnItsOwnTimerAndStops()
    {
        QWidget parent;
        CILItem tile(settings, &parent);
        tile.moveTo(3, 4);
        tile.moveTo(3, 132);
        // Spins the event loop until the tile's own timer has brought it there; the ten seconds
        // are only an upper limit for slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(tile.pos(), QPoint(3, 132), 10000);
        QCOMPARE(tile.timerId, -1);
        // A held tile (being dragged) does not glide, and its timer stops.
        tile.held = true;
        tile.move(0, -100);
        // While held is set, moveTo must leave the position alone, because the holder decides it.
        // A glide started here would pull a dragged tile's original back into view.
        tile.moveTo(3, 4);
        QCOMPARE(tile.timerId, -1);
        QCOMPARE(tile.pos(), QPoint(0, -100));
    }

    void contentHeightFollowsTheTiles_data()
    {
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("listHeight");
        QTest::addColumn<int>("expected"); // 0: the container's height
        QTest::newRow("empty") << 0 << 300 << 0;
        // The content has one row more than there are tiles: 6 * 64 = 384. A 300 pixel list gives
        // a container of 292, so 384 wins; a 600 pixel list gives 592, and the content fills the
        // container instead.
        QTest::newRow("five tiles, six rows") << 5 << 300 << 6 * 64;
        QTest::newRow("five tiles, tall container") << 5 << 600 << 0;
        QTest::newRow("one tile") << 1 << 300 << 0;
    }
    void contentHeightFollowsTheTiles()
    {
        QFETCH(int, tiles);
        QFETCH(int, listHeight);
        QFETCH(int, expected);
        CIconList list(nullptr, settings);
        list.resize(100, listHeight);
        list.show();
        for (int i = 0; i < tiles; ++i)
            list.addItem(QString::number(i), i, 0);
        list.relayout();
        CILContainer *c = list.containers.first();
        // The container keeps 4 pixels free on each side: 100 - 8 = 92 wide.
        QCOMPARE(c->geometry(), QRect(4, 4, 92, listHeight - 8));
        QCOMPARE(c->content->height(), expected ? expected : c->height());
        QCOMPARE(c->content->width(), 78);
        for (int i = 0; i < tiles; ++i) {
            // A row is 64 pixels: the 60 of the tile and 4 above it. The third tile, for example,
            // sits at 2 * 64 + 4 = 132.
            QCOMPARE(c->tiles.at(i)->pos(), QPoint(3, i * 64 + 4));
            QCOMPARE(c->tiles.at(i)->size(), QSize(70, 60));
        }
    }

    void addedTileCarriesTheOwnersValues()
    {
        CIconList list(nullptr, settings);
        int owner = 0;
        CILItem *t = list.addItem("Page 1", 7, 9);
        t->userData = &owner;
        QCOMPARE(t->text, QString("Page 1"));
        QCOMPARE(t->tagA, 7);
        QCOMPARE(t->tagB, 9);
        // Comparing addresses, not pixels: tiles refer to the picture held by the list, which is
        // why one setTileImage call below changes them.
        QCOMPARE(t->image, &list.tileImage);
        QCOMPARE(t->parentWidget(), list.containers.first()->content);
        QVERIFY(!t->isHidden());
        // The owner's picture replaces the style's for every tile, which points at the list's copy.
        QImage red(70, 60, QImage::Format_RGB32);
        red.fill(Qt::red);
        list.setTileImage(red);
        QCOMPARE(*t->image, red);
    }

    // Two things are tracked separately: the pressed tile and the selected flag of a tile.
    // selectByData finds the tile whose userData equals the given pointer, always moves the
    // pressed tile and touches the selection only when its second argument is true.
    void selectionFollowsTheOwner()
    {
        CIconList list(nullptr, settings);
        // Only the addresses of these variables matter, as distinct values for userData.
        int a = 0, b = 0, c = 0;
        CILItem *ta = list.addItem("A", 0, 0);
        CILItem *tb = list.addItem("B", 0, 0);
        CILItem *tc = list.addItem("C", 0, 0);
        ta->userData = &a;
        tb->userData = &b;
        tc->userData = &c;

        list.selectByData(&b, true);
        QCOMPARE(list.selectedItem(), tb);
        QCOMPARE(list.pressedTile.data(), tb);
        list.selectByData(&c, true);
        QVERIFY(!tb->selected);
        QCOMPARE(list.selectedItem(), tc);

        // Without select only the pressed tile changes.
        list.selectByData(&a, false);
        QCOMPARE(list.pressedTile.data(), ta);
        QCOMPARE(list.selectedItem(), tc);

        // A null pointer only clears.
        list.selectByData(nullptr, true);
        QCOMPARE(list.selectedItem(), nullptr);
        QVERIFY(list.pressedTile.isNull());

        // A tile of another list is not taken.
        CIconList other(nullptr, settings);
        CILItem *foreign = other.addItem("X", 0, 0);
        list.markPressed(foreign, true);
        QVERIFY(list.pressedTile.isNull());
        QVERIFY(!foreign->selected);

        // Gives clear something to forget; without it the checks below would hold even if clear
        // left the pressed tile as it was.
        list.markPressed(ta, true);
        list.clear();
        QVERIFY(list.pressedTile.isNull());
        QVERIFY(list.containers.first()->tiles.isEmpty());
        QCOMPARE(list.selectedItem(), nullptr);
    }

    void clickIsReportedOnceAtTheNextPoll()
    {
        DragScene s(settings);
        CILItem *b = s.tile(1);
        s.press(b);
        QCOMPARE(s.list->pressedTile.data(), b);
        s.poll(); // still held: nothing yet
        QVERIFY(s.events.isEmpty());
        s.pointer.down = false;
        QVERIFY(s.events.isEmpty()); // the release is seen only at the poll
        s.poll();
        QCOMPARE(s.events, QStringList{"selected B"});
        QVERIFY(b->selected);
        // Further polls with the button up must not repeat the report, since a timer may tick
        // again after the click.
        s.poll();
        s.poll();
        QCOMPARE(s.events, QStringList{"selected B"});
        QCOMPARE(tileTexts(*s.list), (QStringList{"A", "B", "C"}));
    }

    // The distance is the sum of the horizontal and vertical offsets, and it must exceed 10. (5,
    // 5) gives 10 and is still a click; (6, -5) gives 11 and drags, although its straight-line
    // length is below 8.
    void dragStartsBeyondTenPixels_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("drags");
        QTest::newRow("10 right") << QPoint(10, 0) << false;
        QTest::newRow("10 up") << QPoint(0, -10) << false;
        QTest::newRow("5 and 5") << QPoint(5, 5) << false;
        QTest::newRow("11 right") << QPoint(11, 0) << true;
        QTest::newRow("6 and -5") << QPoint(6, -5) << true;
        QTest::newRow("11 left") << QPoint(-11, 0) << true;
    }
    void dragStartsBeyondTenPixels()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, drags);
        DragScene s(settings);
        CILItem *b = s.tile(1);
        s.press(b);
        s.moveTo(s.pointer.pos + offset);
        QCOMPARE(s.list->dragging, drags);
        QCOMPARE(!s.list->dragTile.isNull(), drags);
        if (drags) {
            QCOMPARE(tileTexts(*s.list), (QStringList{"A", "-", "C"})); // the gap is under the pointer
            QVERIFY(b->held);
            // The original tile is parked above the visible content instead of being deleted,
            // because it is the one put back at the drop.
            QCOMPARE(b->pos(), QPoint(0, -100));
            // What follows the pointer is a second tile with the same text and size. It is a child
            // of the surface, so the list's edges do not clip it.
            CILItem *f = s.list->dragTile;
            QCOMPARE(f->parentWidget(), &s.surface);
            QCOMPARE(f->text, QString("B"));
            QCOMPARE(f->size(), b->size());
            QVERIFY(f->held);
        }
        s.release();
        // Without a drag the release is a click; with one it is a drop back into the gap.
        QCOMPARE(s.events, drags ? QStringList{"drop"} : QStringList{"selected B"});
        QCOMPARE(tileTexts(*s.list), (QStringList{"A", "B", "C"}));
    }

    void dropInsideReorders_data()
    {
        QTest::addColumn<int>("y"); // in the content, while B is out
        QTest::addColumn<QStringList>("during");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("row");
        // The row comes from y / 64: 32 falls in row 0, 96 in row 1 and 160 in row 2. 330 would be
        // row 5, but with A and C left the gap can go no further than index 2.
        QTest::newRow("before A") << 32 << QStringList{"-", "A", "C"} << QStringList{"B", "A", "C"} << 0;
        QTest::newRow("between A and C") << 96 << QStringList{"A", "-", "C"} << QStringList{"A", "B", "C"} << 1;
        QTest::newRow("after C") << 160 << QStringList{"A", "C", "-"} << QStringList{"A", "C", "B"} << 2;
        QTest::newRow("far below the last") << 330 << QStringList{"A", "C", "-"} << QStringList{"A", "C", "B"} << 2;
    }
    void dropInsideReorders()
    {
        QFETCH(int, y);
        QFETCH(QStringList, during);
        QFETCH(QStringList, after);
        QFETCH(int, row);
        DragScene s(settings);
        CILItem *b = s.tile(1);
        s.press(b);
        // 30 pixels pass the threshold while the pointer is still within B's own row, so the drag
        // begins before the tested position is applied by the next poll.
        s.moveTo(s.pointer.pos + QPoint(0, 30));
        QVERIFY(s.list->dragging);
        s.moveTo(s.inContent(30, y));
        QCOMPARE(tileTexts(*s.list), during);
        // The tiles make room: each is sent to its row, the gap's row stays empty.
        const QList<CILItem *> tiles = s.list->containers.first()->tiles;
        // Compares the target and not the current position, because the tiles may still be gliding
        // there.
        for (int i = 0; i < tiles.size(); ++i) {
            if (tiles.at(i))
                QCOMPARE(tiles.at(i)->targetY, i * 64 + 4);
        }

        s.release();
        QCOMPARE(tileTexts(*s.list), after);
        QCOMPARE(s.events, QStringList{"drop"});
        QCOMPARE(b->pos(), QPoint(3, row * 64 + 4)); // placed at once, no glide in from afar
        QCOMPARE(b->parentWidget(), s.content());
        QVERIFY(!b->held);
        QVERIFY(!b->isHidden());
        QVERIFY(s.list->dragTile.isNull());
        QVERIFY(!s.list->dragging);
        QVERIFY(!s.list->pressed);
        QVERIFY(s.list->pressedTile.isNull());
        // The search is recursive and would find a leftover floating tile as a fourth, so it has
        // to be gone as soon as the drop is handled.
        QCOMPARE(s.surface.findChildren<CILItem *>().size(), 3);
    }

    void dropOutsideRestoresAndReportsThePoint()
    {
        DragScene s(settings);
        CILItem *b = s.tile(1);
        s.press(b);
        s.moveTo(s.inContent(30, 32)); // over A first: a gap opens there
        QCOMPARE(tileTexts(*s.list), (QStringList{"-", "A", "C"}));
        const QPoint outside = s.surface.mapToGlobal(QPoint(300, 250));
        s.moveTo(outside);
        // Outside the list the gap closes completely, leaving two entries and no null.
        QCOMPARE(tileTexts(*s.list), (QStringList{"A", "C"}));
        s.release();
        // B returns to index 1, where it was picked up, and not to index 0, where the gap was last
        // open.
        QCOMPARE(tileTexts(*s.list), (QStringList{"A", "B", "C"}));
        QCOMPARE(s.events, (QStringList{QStringLiteral("dropped B %1,%2").arg(outside.x()).arg(outside.y()), "drop"}));
        QVERIFY(!b->held);
        QVERIFY(s.list->dragTile.isNull());
        // It glides back from where it waited.
        QCOMPARE(b->targetY, 68);
        QTRY_COMPARE_WITH_TIMEOUT(b->pos(), QPoint(3, 68), 10000);
    }

    void ownerMayRefillFromTheDropSignals()
    {
        DragScene s(settings);
        // Runs inside the emission, while the list is still handling the drop, and deletes the
        // very tile the signal carries. The logging slot was connected earlier and so has already
        // read the tile's text. After emitting, the list must not use the tile again.
        QObject::connect(s.list, &CIconList::itemDropped, s.list, [&](CILItem *, QPoint) {
            s.list->clear();
            s.list->addItem("fresh", 0, 0);
        });
        s.press(s.tile(2));
        s.moveTo(s.surface.mapToGlobal(QPoint(300, 300)));
        s.release();
        QCOMPARE(tileTexts(*s.list), QStringList{"fresh"});
        // The closing signal still follows, even though the owner has replaced the tiles in
        // between.
        QCOMPARE(s.events.last(), QString("drop"));
        QVERIFY(!s.list->dragging);
    }

    void floatingTileFollowsThePointerWithinTheSurface_data()
    {
        QTest::addColumn<QPoint>("at"); // in the surface (400 x 600)
        QTest::addColumn<QPoint>("expected");
        // The tile is 70 x 60, so its top left is the pointer minus (35, 30): 200 - 35 = 165 and
        // 300 - 30 = 270.
        QTest::newRow("centred on the pointer") << QPoint(200, 300) << QPoint(165, 270);
        QTest::newRow("top left corner") << QPoint(5, 5) << QPoint(0, 0);
        // 399 - 35 = 364 would stick out on the right, so x is limited to 400 - 70 = 330.
        QTest::newRow("right edge") << QPoint(399, 300) << QPoint(330, 270);
        // The bottom bound keeps the tile's top inside only.
        QTest::newRow("below the bottom") << QPoint(200, 700) << QPoint(165, 600);
    }
    void floatingTileFollowsThePointerWithinTheSurface()
    {
        QFETCH(QPoint, at);
        QFETCH(QPoint, expected);
        DragScene s(settings);
        s.press(s.tile(0));
        s.moveTo(s.surface.mapToGlobal(at));
        QVERIFY(s.list->dragging);
        QCOMPARE(s.list->dragTile->pos(), expected);
    }

    void clearDuringADragEndsIt()
    {
        DragScene s(settings);
        // QPointer turns null when the tile is deleted. While dragged out, B is not among the
        // container's tiles, so clear has to delete it separately from the others.
        QPointer<CILItem> b = s.tile(1);
        s.press(b);
        s.moveTo(s.surface.mapToGlobal(QPoint(300, 300)));
        QVERIFY(s.list->dragging);
        s.list->clear();
        QVERIFY(b.isNull());
        QVERIFY(s.list->dragTile.isNull());
        QVERIFY(!s.list->dragging);
        QVERIFY(s.surface.findChildren<CILItem *>().isEmpty());
        // The press must be forgotten as well, or this release would be taken for a click or a
        // drop on a deleted tile.
        s.release();
        QVERIFY(s.events.isEmpty());
    }

    void dragSurvivesTheOwnerClearingTheSelection()
    {
        DragScene s(settings);
        s.press(s.tile(1));
        s.moveTo(s.inContent(30, 32));
        s.list->clearSelection(); // forgets the pressed tile mid-drag
        s.release();
        // The drop depends on the tile being dragged and not on the pressed tile, so B still lands
        // in the gap at row 0.
        QCOMPARE(tileTexts(*s.list), (QStringList{"B", "A", "C"}));
        QCOMPARE(s.events, QStringList{"drop"});
    }

    void panelLayout()
    {
        QWidget window;
        CReportPEPages panel(nullptr, settings, &window);
        panel.resize(120, 470);
        window.show();
        // Each list with its buttons takes half of the height, 470 / 2 = 235: a list of 200, a
        // space of 5, buttons of 20 and 10 below them. The second half repeats this from y = 235,
        // which puts its buttons at 440.
        QCOMPARE(panel.pagesList->geometry(), QRect(0, 0, 120, 200));
        QCOMPARE(panel.blocksList->geometry(), QRect(0, 235, 120, 200));
        const QList<QPushButton *> pages{panel.addPagesButton, panel.deletePagesButton, panel.pagesPropertiesButton};
        const QList<QPushButton *> blocks{panel.addBlockButton, panel.deleteBlockButton, panel.blockPropertiesButton};
        const QStringList pageTips{"Add Pages", "Delete Pages", "Pages Properties"};
        const QStringList blockTips{"Add Block", "Delete Block", "Block Properties"};
        const QList<int> glyphs{0xF067, 0xF068, 0xF013};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(pages.at(i)->geometry(), QRect(25 * i, 205, 20, 20));
            QCOMPARE(blocks.at(i)->geometry(), QRect(25 * i, 440, 20, 20));
            QCOMPARE(pages.at(i)->toolTip(), pageTips.at(i));
            QCOMPARE(blocks.at(i)->toolTip(), blockTips.at(i));
            QCOMPARE(pages.at(i)->text(), QString(QChar(glyphs.at(i))));
            QCOMPARE(blocks.at(i)->text(), QString(QChar(glyphs.at(i))));
            // The style sheet rule checked below selects buttons by this dynamic property, so a
            // button without it would not get the font that draws its glyph.
            QCOMPARE(pages.at(i)->property("reload_font").toBool(), true);
        }
        QVERIFY(panel.styleSheet().contains("CReportPEPages QPushButton[reload_font=true] { font-family: '"));
        QVERIFY2(panel.timerId == -1, "the panel polls with nothing pressed");
    }

    // The surface is the third ancestor of the panel, the topmost one if there are fewer, or the
    // panel itself if it has no parent. With four ancestors index 2 is taken and the outermost is
    // left aside.
    void panelDragSurface_data()
    {
        QTest::addColumn<int>("depth"); // ancestors above the panel
        QTest::addColumn<int>("surface"); // which of them is the surface; -1: the panel itself
        QTest::newRow("creator three up") << 4 << 2;
        QTest::newRow("exactly three") << 3 << 2;
        QTest::newRow("only a window") << 1 << 0;
        QTest::newRow("two ancestors") << 2 << 1;
        QTest::newRow("no parent") << 0 << -1;
    }
    void panelDragSurface()
    {
        QFETCH(int, depth);
        QFETCH(int, surface);
        // chain[0] is the panel's parent, chain[1] its parent, and so on.
        QList<QWidget *> chain;
        QScopedPointer<QWidget> top;
        QWidget *above = nullptr;
        // Builds from the outermost widget inward and prepends each, so the last one made, the
        // panel's parent, ends up at index 0.
        for (int i = 0; i < depth; ++i) {
            auto *w = new QWidget(above);
            // Only the outermost widget is held by a smart pointer; it deletes the others, and a
            // parented panel, as its children.
            if (!above)
                top.reset(w);
            chain.prepend(w);
            above = w;
        }
        QScopedPointer<CReportPEPages> own;
        CReportPEPages *panel = new CReportPEPages(nullptr, settings, depth ? chain.first() : nullptr);
        // A panel without a parent has no one to delete it. With a parent, own stays empty, as
        // otherwise both would claim the panel.
        if (!depth)
            own.reset(panel);
        QWidget *expected = surface < 0 ? panel : chain.at(surface);
        QCOMPARE(panel->dragSurface.data(), expected);
    }

    void panelPollsBothLists()
    {
        QWidget window;
        window.resize(300, 500);
        auto *panel = new CReportPEPages(nullptr, settings, &window);
        panel->resize(120, 470);
        window.show();
        // Both lists read this one pointer, so a poll of the panel shows each the same button
        // state; only the list that was pressed may react.
        FakePointer pointer;
        panel->pagesList->setPointerSource(pointer.source());
        panel->blocksList->setPointerSource(pointer.source());
        CILItem *page = panel->pagesList->addItem("Page", 0, 0);
        CILItem *block = panel->blocksList->addItem("Block", 0, 0);
        QSignalSpy pageClicks(panel->pagesList, &CIconList::itemSelected);
        QSignalSpy blockDrops(panel->blocksList, &CIconList::itemDropped);

        pointer.pos = page->mapToGlobal(QPoint(10, 10));
        pointer.down = true;
        QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QVERIFY2(panel->timerId != -1, "a press did not start the poll");
        pointer.down = false;
        QTRY_COMPARE_WITH_TIMEOUT(pageClicks.count(), 1, 10000);
        QVERIFY2(panel->timerId == -1, "the poll runs on after the click");

        // A block dragged out over the window and released there is reported with the point.
        pointer.pos = block->mapToGlobal(QPoint(10, 10));
        pointer.down = true;
        QTest::mousePress(block, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        // Moved only after the press and with the button still down, so the panel's timer has to
        // notice the distance and start the drag.
        pointer.pos = window.mapToGlobal(QPoint(250, 50));
        QTRY_VERIFY_WITH_TIMEOUT(panel->blocksList->dragging, 10000);
        QCOMPARE(panel->blocksList->dragTile->parentWidget(), &window);
        pointer.down = false;
        QTRY_COMPARE_WITH_TIMEOUT(blockDrops.count(), 1, 10000);
        QCOMPARE(blockDrops.first().at(1).toPoint(), window.mapToGlobal(QPoint(250, 50)));
        // The block's drag must not count as a second click in the pages list.
        QCOMPARE(pageClicks.count(), 1);
        QVERIFY2(panel->timerId == -1, "the poll runs on after the drop");
    }

private:
    // Created once in initTestCase as a child of the test object and shared by the tests, which
    // pass it on without owning it.
    CAppSettings *settings = nullptr;
};

ZT_TEST_WIDGETS_MAIN(TestIconList)
#include "tst_iconlist.moc"
