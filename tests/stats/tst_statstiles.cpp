/*
 * Tests the draggable statistics tiles and the lists that hold them, with drags played inside the
 * process rather than by a real pointer. Many cases build a TileScene; those about drags drop a
 * tile through dragChip() or a PlayedDrags handler and compare the resulting action, the names in
 * row order and the signals sent. A dropped tile is not handed over as an object: payload() turns
 * its values into bytes, and the target list gets a new tile with the same values. The cases share
 * the settings made in initTestCase(), and cleanup() resets the drag hook between them.
 */
#include <QtTest>

#include "../reports/FieldChipScene.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CSDLContainer.h"
#include "CSDLContainerWidget.h"
#include "CSDLItem.h"
#include "ScrollBarStyle.h"
#include "ZtTestEnvironment.h"

#include <QPainter>
#include <QScrollBar>

namespace {

// The Statistic Manager's three lists as it lays them out: templates (no drops), "Field order"
// and "Trash".
struct TileScene
{
    // Parent of the three lists, which are destroyed with it, so the pointers below need no
    // delete.
    QWidget window;
    CSDLContainer *available;
    CSDLContainer *order;
    CSDLContainer *trash;

    // A template's kind is its index and has nothing to do with its name: in {"Items in DB", "Pie
    // Chart"} the pie gets kind 1. Placed tiles all get kind 11.
    TileScene(CAppSettings *settings, const QStringList &templates, const QStringList &placed = {})
    {
        window.resize(600, 340);
        // The last argument decides whether a list takes drops: true for the order and the trash,
        // false for the templates.
        order = new CSDLContainer(settings, QStringLiteral("CStatsDlg"), &window, true);
        available = new CSDLContainer(settings, QStringLiteral("CStatsDlg"), &window, false);
        trash = new CSDLContainer(settings, QStringLiteral("CStatsDlg"), &window, true);
        order->setGeometry(16, 26, 178, 298);
        available->setGeometry(206, 26, 178, 298);
        trash->setGeometry(396, 26, 178, 298);
        for (int i = 0; i < templates.size(); ++i)
            addTile(available, templates.at(i), i, true);
        for (int i = 0; i < placed.size(); ++i)
            addTile(order, placed.at(i), 11, false);
        window.show();
        // The height layoutItems() gives a list depends on its viewport (see layoutRows), so the
        // lists are laid out again once the window is shown.
        for (CSDLContainer *list : {available, order, trash})
            list->content->layoutItems();
    }

    // A tile as the Manager makes one: every member set apart, so a copy shows what it took.
    static CSDLItem *addTile(CSDLContainer *list, const QString &name, int kind, bool isTemplate)
    {
        auto *tile = new CSDLItem(list->owner, list->content);
        tile->name = name;
        tile->kind = kind;
        // Kinds 8 to 10 get the chart flag, so a template needs at least eight others before it to
        // carry one.
        tile->chartFlag = kind >= 8 && kind <= 10 ? 1 : 0;
        tile->colorIndex = 4;
        tile->groupKey = QStringLiteral("group");
        tile->width = 30;
        tile->sourceKey = QStringLiteral("price");
        tile->quantityKey = QStringLiteral("qty");
        tile->outputFormat = 1;
        tile->script = QStringLiteral("DB.outRes(1);");
        tile->style = 2;
        tile->sorting = 3;
        tile->carriedA = 0;
        tile->carriedB = isTemplate ? 1 : 0;
        tile->isTemplate = isTemplate;
        tile->resize(CSDLItem::tileWidth, CSDLItem::tileHeight);
        tile->show();
        // Being a child of the content widget is not enough: rows and drops go by items, whose
        // order is the order of the rows.
        list->content->items.append(tile);
        list->content->layoutItems();
        return tile;
    }
};

// Names in row order. A null entry, which is an open drop gap, gives "-" and a chip of another
// class gives "chip", so a gap left behind after a drop makes a comparison fail.
QStringList names(const FieldChipList *list)
{
    QStringList out;
    for (const FieldChip *chip : list->items) {
        const auto *tile = qobject_cast<const CSDLItem *>(chip);
        out << (tile ? tile->name : chip ? QStringLiteral("chip") : QStringLiteral("-"));
    }
    return out;
}

// A point well inside row r of a tile list.
QPoint rowPoint(int row)
{
    // With a pitch of 48, row 1 gives y = 72, inside the tile that spans 52 to 95. Rows beyond the
    // last tile are valid too and point at the free space below.
    return QPoint(40, row * CSDLContainerWidget::tileMetrics.rowPitch + 24);
}

// Compares what the payload carries. The flags selected and isTemplate are left out on purpose,
// because a copy starts without them; the tests check those on their own.
bool sameDataSet(const CSDLItem *a, const CSDLItem *b)
{
    return a->name == b->name && a->kind == b->kind && a->chartFlag == b->chartFlag
        && a->colorIndex == b->colorIndex && a->groupKey == b->groupKey && a->width == b->width
        && a->sourceKey == b->sourceKey && a->quantityKey == b->quantityKey && a->outputFormat == b->outputFormat
        && a->script == b->script && a->style == b->style && a->sorting == b->sorting && a->carriedA == b->carriedA
        && a->carriedB == b->carriedB;
}

// Draws onto a transparent image, so that whatever has an alpha above 0 afterwards was painted by
// the tile.
QImage drawn(CSDLItem *tile)
{
    QImage image(tile->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    tile->drawTile(&p, false);
    return image;
}

// The bounding box of the pixels an image does not leave transparent.
QRect inkBox(const QImage &image)
{
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. A blank
    // image therefore returns a null box, which drawing() relies on for tiles without an icon.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

// The Statistic Manager's data-set tiles and their lists: what a tile carries through a drag,
// how it is drawn, the lists' rows, and which drags they take.
class TestStatsTiles : public QObject
{
    Q_OBJECT

    CAppSettings *settings = nullptr;

private slots:
    void initTestCase()
    {
        // Owned by the test object and shared by the tests. Should a check below fail, Qt Test
        // skips the test functions.
        settings = new CAppSettings(this);
        QVERIFY(settings->appstyle);
        // The tile's picture is drawn at the tile's size.
        QCOMPARE(settings->appstyle->tileItemBig.size(), QSize(150, 44));
    }

    // Runs after each data row, even when a failed check has returned early, so a drag handler
    // cannot leak into the next test.
    void cleanup() { DragSeam::install({}); }

    void payloadIsTheDocumentedStream()
    {
        CSDLItem tile(settings);
        tile.kind = 8;
        tile.carriedA = 0;
        tile.carriedB = 1;
        tile.name = QStringLiteral("Pie");
        tile.chartFlag = 1;
        tile.colorIndex = 3;
        tile.groupKey = QStringLiteral("k");
        tile.width = 30;
        tile.sourceKey = QStringLiteral("s");
        tile.quantityKey = QStringLiteral("");
        tile.outputFormat = 2;
        tile.script = QString(); // null: written as the length 0xffffffff
        tile.style = 1;
        tile.sorting = 3;
        // Neither this flag nor isTemplate has a place in the bytes below. Both are set to show
        // that a copy read from the stream still has them false.
        tile.selected = true;
        tile.isTemplate = true;
        // Integers and UTF-16 texts, big-endian, as Qt 4.6 streams them.
        const QByteArray bytes = QByteArray::fromHex("00000008" "00000000" "00000001"
                                                     "00000006" "0050" "0069" "0065"
                                                     "00000001" "00000003"
                                                     "00000002" "006b"
                                                     "0000001e"
                                                     "00000002" "0073"
                                                     "00000000"
                                                     "00000002"
                                                     "ffffffff"
                                                     "00000001" "00000003");
        // The order is kind, carriedA, carriedB, name, chartFlag, colorIndex, groupKey, width,
        // sourceKey, quantityKey, outputFormat, script, style, sorting. A text follows its length
        // in bytes, not characters: "Pie" is written with length 6. Reordering the fields breaks
        // both directions.
        QCOMPARE(tile.payload(), bytes);
        QCOMPARE(QString::fromLatin1(FieldChip::mimeType()), QStringLiteral("int/x-lm-item"));

        CSDLItem copy(settings);
        QVERIFY(copy.readPayload(bytes));
        QVERIFY(sameDataSet(&copy, &tile));
        QVERIFY(!copy.selected);
        QVERIFY(!copy.isTemplate);
    }

    void everyValueSurvivesARoundTrip()
    {
        TileScene scene(settings, {"Script"});
        auto *tile = static_cast<CSDLItem *>(scene.available->content->items.first());
        // Less common values: a high kind, a name with a character beyond ASCII, and a negative
        // width, which must come back with its sign.
        tile->kind = 14;
        tile->name = QStringLiteral("A [NAM] name \u00e9");
        tile->colorIndex = 17;
        tile->width = -3;
        CSDLItem copy(settings);
        QVERIFY(copy.readPayload(tile->payload()));
        QVERIFY(sameDataSet(&copy, tile));
        QCOMPARE(copy.dataSet().script, QStringLiteral("DB.outRes(1);"));
    }

    void malformedPayloadIsRefused_data()
    {
        QTest::addColumn<int>("keep"); // bytes of a whole payload kept
        QTest::newRow("empty") << 0;
        // Kind, carriedA and carriedB take four bytes each, so the data end where the length of
        // the name should follow.
        QTest::newRow("integers only") << 12;
        // 12 bytes of integers, 4 of length and 2 of text: one of the nine letters the length
        // promises for "Pie Chart".
        QTest::newRow("name cut short") << 18;
        // A negative value counts from the end: -4 removes the whole last integer, -1 leaves three
        // of its four bytes.
        QTest::newRow("no sorting") << -4;
        QTest::newRow("sorting cut short") << -1;
    }
    void malformedPayloadIsRefused()
    {
        QFETCH(int, keep);
        TileScene scene(settings, {"Pie Chart"});
        const QByteArray whole = scene.available->content->items.first()->payload();
        const QByteArray data = keep >= 0 ? whole.left(keep) : whole.left(whole.size() + keep);

        CSDLItem tile(settings);
        tile.name = QStringLiteral("kept");
        QVERIFY(!tile.readPayload(data));
        QCOMPARE(tile.name, QStringLiteral("kept"));
        // The payload starts with kind 0 and most rows keep those bytes, so -1 shows that a failed
        // read leaves nothing half filled in.
        QCOMPARE(tile.kind, -1);

        // Dropped onto a list, such data add nothing and the drag is refused.
        Qt::DropAction result = Qt::MoveAction;
        // The result starts as MoveAction, so the check for IgnoreAction also fails if this
        // handler is not run.
        PlayedDrags played([&](QDrag *drag, Qt::DropActions actions) {
            result = playDrop(drag, actions, scene.order->content, rowPoint(0));
            return result;
        });
        // The drag is built by hand because a tile would only produce a whole payload. The drag
        // takes ownership of its mime data.
        auto *drag = new QDrag(scene.available->content);
        drag->setMimeData(new QMimeData);
        drag->mimeData()->setData(QString::fromLatin1(FieldChip::mimeType()), data);
        DragSeam::exec(drag, Qt::MoveAction);
        QCOMPARE(result, Qt::IgnoreAction);
        QVERIFY(scene.order->content->items.isEmpty());
    }

    void newTileStartsEmpty()
    {
        CSDLItem tile(settings);
        const CStatDataSet d = tile.dataSet();
        QVERIFY(d.name.isEmpty() && d.groupKey.isEmpty() && d.sourceKey.isEmpty() && d.quantityKey.isEmpty()
                && d.script.isEmpty());
        // Not 0, since 0 is a real kind with an icon of its own; see drawing_data().
        QCOMPARE(d.kind, -1);
        for (int v : {d.chartFlag, d.colorIndex, d.width, d.outputFormat, d.style, d.sorting, tile.carriedA,
                      tile.carriedB})
            QCOMPARE(v, 0);
    }

    void layoutRows_data()
    {
        QTest::addColumn<int>("tiles");
        QTest::addColumn<bool>("gap");
        QTest::addColumn<int>("height"); // 0: the viewport's height

        QTest::newRow("empty") << 0 << false << 0;
        QTest::newRow("three") << 3 << false << 0;
        // One spare row is kept below the tiles: eight tiles need 9 * 48 = 432. Three would need
        // 192, which is less than the viewport, so the list fills the viewport instead.
        QTest::newRow("eight") << 8 << false << 9 * 48;
        QTest::newRow("eight and a gap") << 8 << true << 10 * 48;
    }
    void layoutRows()
    {
        QFETCH(int, tiles);
        QFETCH(bool, gap);
        QFETCH(int, height);
        TileScene scene(settings, {});
        for (int i = 0; i < tiles; ++i)
            TileScene::addTile(scene.order, QString::number(i), 0, false);
        FieldChipList *list = scene.order->content;
        // A null entry takes up a row like a tile: those from index 2 on move down by one, and
        // nine entries plus the spare row make 480.
        if (gap)
            list->items.insert(2, nullptr);
        list->layoutItems();

        const int viewport = scene.order->viewport()->height();
        // Guards the data rows: four rows must fit into the viewport and nine must not, or the
        // expected heights above no longer hold.
        QVERIFY(viewport > 4 * 48 && viewport < 9 * 48);
        const int expected = height ? height : viewport;
        QCOMPARE(list->size(), QSize(158, expected));
        QCOMPARE(scene.order->verticalScrollBar()->maximum(), qMax(0, expected - viewport));
        for (int i = 0; i < list->items.size(); ++i) {
            if (FieldChip *tile = list->items.at(i)) {
                // The index counts gaps as well. With the gap at 2, the third tile has index 3 and
                // belongs at y = 3 * 48 + 4 = 148.
                QCOMPARE(QPoint(tile->targetX(), tile->targetY()), QPoint(6, i * 48 + 4));
                QCOMPARE(tile->size(), QSize(150, 44));
            }
        }
    }

    void dropGapIndex_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("gap");
        QTest::newRow("first row") << 47 << 0;
        QTest::newRow("second row") << 48 << 1;
        QTest::newRow("third row") << 100 << 2;
        // The gap is y / 48 rounded down, but at most the number of tiles: 47 gives 0, 48 gives 1,
        // 100 gives 2, and 250 would give 5 but is held at 3.
        QTest::newRow("below the tiles") << 250 << 3;
    }
    void dropGapIndex()
    {
        QFETCH(int, y);
        QFETCH(int, gap);
        TileScene scene(settings, {}, {"A", "B", "C"});
        FieldChipList *list = scene.order->content;
        list->setDropGap(40, y);
        // The gap is a null entry in items itself, so code that walks the list while a drag hovers
        // has to expect null.
        QCOMPARE(list->items.indexOf(nullptr), gap);
        QCOMPARE(list->items.size(), 4);
    }

    void listsCarryTheirPropertyAndStyle()
    {
        TileScene scene(settings, {"A"});
        for (CSDLContainer *list : {scene.available, scene.order, scene.trash}) {
            QVERIFY(list->property("CSDLContainer_").toBool());
            QCOMPARE(list->verticalScrollBar()->styleSheet(), scrollBarStyleSheet(settings, "CStatsDlg"));
            QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            // With the bar always shown, the width left for the tiles does not change with their
            // number; layoutRows() expects 158 throughout.
            QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        }
        QVERIFY(!scene.available->content->acceptsDrops);
        QVERIFY(scene.order->content->acceptsDrops);
    }

    void templateDroppedIntoTheFieldOrder_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("on the first row") << 0 << QStringList{"Pie Chart", "Items", "Price"};
        QTest::newRow("on the second row") << 1 << QStringList{"Items", "Pie Chart", "Price"};
        // Row 4 is y = 216, well past the two tiles, so the new one is appended.
        QTest::newRow("below the last") << 4 << QStringList{"Items", "Price", "Pie Chart"};
    }
    void templateDroppedIntoTheFieldOrder()
    {
        QFETCH(int, row);
        QFETCH(QStringList, after);
        TileScene scene(settings, {"Items in DB", "Pie Chart"}, {"Items", "Price"});
        auto *pie = static_cast<CSDLItem *>(scene.available->content->items.at(1));
        FieldChipList *order = scene.order->content;
        QSignalSpy press(scene.order, &FieldChipArea::signalPress);
        QSignalSpy selected(order, &FieldChipList::itemSel);

        // The action is MoveAction although the template stays. The result alone does not tell
        // whether the source tile is gone; compare fieldOrderToTrash().
        QCOMPARE(dragChip(pie, order, rowPoint(row)), Qt::MoveAction);
        QCOMPARE(names(order), after);
        auto *copy = static_cast<CSDLItem *>(order->items.at(after.indexOf("Pie Chart")));
        QVERIFY(copy != pie);
        QVERIFY(sameDataSet(copy, pie));
        // carriedB is 1 in the template and travels with the payload, while isTemplate does not,
        // so the two differ in the copy.
        QVERIFY(!copy->isTemplate);
        QCOMPARE(copy->size(), QSize(150, 44));
        QCOMPARE(copy->parentWidget(), static_cast<QWidget *>(order));
        QCOMPARE(press.count(), 1);
        QCOMPARE(selected.count(), 1);
        // The signal carries a null pointer here, not the new tile, so a receiver must cope with
        // null.
        QCOMPARE(selected.at(0).at(0).value<void *>(), nullptr);
        // The template stays where it was.
        QCOMPARE(names(scene.available->content), (QStringList{"Items in DB", "Pie Chart"}));
        QCOMPARE(scene.available->content->items.at(1), pie);
        QVERIFY(pie->isVisible());

        // Taken twice, the copies are two tiles of their own.
        QCOMPARE(dragChip(pie, order, rowPoint(0)), Qt::MoveAction);
        auto *second = static_cast<CSDLItem *>(order->items.at(0));
        QVERIFY(second != copy && second != pie);
        // Changing one copy must not show in the other.
        second->name = QStringLiteral("changed");
        QCOMPARE(copy->name, QStringLiteral("Pie Chart"));
        QCOMPARE(order->items.size(), 4);
    }

    void fieldOrderToTrash()
    {
        TileScene scene(settings, {"Pie Chart"}, {"Items", "Price", "Sum"});
        FieldChipList *order = scene.order->content;
        // A QPointer, because the tile is destroyed by the move and a plain pointer would be left
        // dangling.
        QPointer<FieldChip> price = order->items.at(1);
        QSignalSpy trashPress(scene.trash, &FieldChipArea::signalPress);

        QCOMPARE(dragChip(price, scene.trash->content, rowPoint(0)), Qt::MoveAction);
        QCOMPARE(names(order), (QStringList{"Items", "Sum"}));
        QCOMPARE(names(scene.trash->content), QStringList{"Price"});
        // The tile in the trash is a new object built from the payload; the one dragged out no
        // longer exists.
        QVERIFY(price.isNull());
        QCOMPARE(trashPress.count(), 1);
    }

    // A list that takes no drops turns the drag away as it enters: no gap opens there and the
    // tile goes back to its list.
    void theTemplateListTakesNothing()
    {
        TileScene scene(settings, {"Pie Chart"}, {"Items", "Price"});
        FieldChipList *available = scene.available->content;
        QMimeData mime;
        mime.setData(QString::fromLatin1(FieldChip::mimeType()), scene.order->content->items.at(0)->payload());
        // Sent directly, without a drag around it, to look at the list's state right after the
        // enter event. The mime data must outlive the event, which does not own it.
        QDragEnterEvent enter(rowPoint(0), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(available, &enter);
        QVERIFY(!enter.isAccepted());
        QVERIFY(!available->items.contains(nullptr));

        FieldChip *items = scene.order->content->items.at(0);
        QSignalSpy press(scene.available, &FieldChipArea::signalPress);
        QCOMPARE(dragChip(items, available, rowPoint(0)), Qt::IgnoreAction);
        QCOMPARE(names(scene.order->content), (QStringList{"Items", "Price"}));
        // The very same object is still in place, not a copy made from the payload.
        QCOMPARE(scene.order->content->items.at(0), items);
        QVERIFY(items->isVisible());
        QCOMPARE(names(available), QStringList{"Pie Chart"});
        // A list that refuses the drag on entry sends no signalPress, unlike one that lets it
        // hover and then takes nothing, as in fieldChipIsIgnored().
        QCOMPARE(press.count(), 0);
    }

    // Field chips share the MIME type; a tile list lets them hover but takes none, and still
    // reports the drop.
    void fieldChipIsIgnored()
    {
        TileScene scene(settings, {}, {"Items"});
        FieldChipScene<CTSContainer, CTSItem> chips(settings, {"Title"});
        FieldChip *chip = chips.source->content->items.first();
        QSignalSpy press(scene.order, &FieldChipArea::signalPress);
        QSignalSpy selected(scene.order->content, &FieldChipList::itemSel);

        QCOMPARE(dragChip(chip, scene.order->content, rowPoint(0)), Qt::IgnoreAction);
        QCOMPARE(names(scene.order->content), QStringList{"Items"});
        // signalPress reports that a drop took place, not that a tile was added. itemSel stays
        // silent when nothing is taken.
        QCOMPARE(press.count(), 1);
        QCOMPARE(selected.count(), 0);
        QCOMPARE(captions(chips.source->content), QStringList{"Title"});

        // Nor does a field list take a tile.
        FieldChip *tile = scene.order->content->items.first();
        QCOMPARE(dragChip(tile, chips.target->content, QPoint(40, 12)), Qt::IgnoreAction);
        QVERIFY(chips.target->content->items.isEmpty());
        QCOMPARE(scene.order->content->items.first(), tile);
    }

    void dragPictureIsTheBigTile()
    {
        TileScene scene(settings, {}, {"Items"});
        FieldChip *tile = scene.order->content->items.first();
        QSize picture;
        QPoint hotSpot;
        PlayedDrags played([&](QDrag *drag, Qt::DropActions) {
            picture = drag->pixmap().size();
            hotSpot = drag->hotSpot();
            // Refusing the drag leaves the tile in its list; the handler is there just to look at
            // the picture.
            return Qt::IgnoreAction;
        });
        // Qt's start distance is the least movement that counts as a drag, so the tile has to
        // react at exactly this length.
        pullChip(tile, QApplication::startDragDistance());
        QCOMPARE(picture, QSize(150, 44));
        // Half of 150 x 44, so the pointer holds the picture by its middle.
        QCOMPARE(hotSpot, QPoint(75, 22));
    }

    void drawing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("icon");
        QTest::newRow("count") << 0 << true;
        QTest::newRow("pie") << 8 << true;
        QTest::newRow("script") << 14 << true;
        // -1 and 15 lie just outside the kinds 0 to 14; neither may reach the icon list as an
        // index.
        QTest::newRow("no kind") << -1 << false;
        QTest::newRow("beyond the kinds") << 15 << false;
    }
    void drawing()
    {
        QFETCH(int, kind);
        QFETCH(bool, icon);
        CSDLItem tile(settings);
        tile.resize(150, 44);
        tile.kind = kind;

        // Without a name only the icon is drawn, at (5, 5).
        const QImage bare = drawn(&tile);
        if (icon) {
            // Looked up in this branch alone, because the kinds without an icon are no valid
            // index.
            const QPixmap &picture = settings->appstyle->statIcons.at(kind);
            QImage expected(tile.size(), QImage::Format_ARGB32);
            expected.fill(Qt::transparent);
            QPainter p(&expected);
            p.drawPixmap(5, 5, picture);
            p.end();
            QCOMPARE(bare, expected);
        } else {
            QVERIFY(inkBox(bare).isNull());
        }

        // The name stays in its box right of the icon, in blue, or red once selected.
        tile.kind = -1;
        // Far too wide for the box, to prove that the text is cut off. The kind is back at -1 so
        // that no icon adds to the ink.
        tile.name = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
        const QImage named = drawn(&tile);
        const QRect ink = inkBox(named);
        QVERIFY(!ink.isNull());
        // The box covers x from 42 to 141 and y from 1 to 39.
        QVERIFY2(QRect(42, 1, 100, 39).contains(ink), qPrintable(QStringLiteral("ink at %1,%2 %3x%4")
                                                                     .arg(ink.x()).arg(ink.y())
                                                                     .arg(ink.width()).arg(ink.height())));
        // Up to two pixels of space before the first letter are allowed, as fonts differ in that.
        QVERIFY2(ink.left() <= 44, "the name is left-aligned in its box");
        // Finds the most opaque pixel, not the darkest colour. Smoothed edges are partly
        // transparent, while a fully covered pixel shows the pen colour.
        const auto darkest = [](const QImage &image) {
            QRgb best = qRgba(0, 0, 0, 0);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > qAlpha(best))
                        best = image.pixel(x, y);
            return QColor::fromRgba(best);
        };
        // rgb() drops the alpha, so just the colour is compared.
        QCOMPARE(darkest(named).rgb(), QColor(0, 93, 179).rgb());
        tile.selected = true;
        QCOMPARE(darkest(drawn(&tile)).rgb(), QColor(255, 50, 50).rgb());
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it for the
// Q_OBJECT code to be built.
ZT_TEST_WIDGETS_MAIN(TestStatsTiles)
#include "tst_statstiles.moc"
