/*
 * Exercises the draggable field chips, their lists and their scroll areas in two variants, card
 * and wizard, by building small scenes and sending them events. Lists hold chip pointers in
 * display order, and a null entry stands for the drop gap, so many checks read list->items
 * directly. No real drag loop runs: a handler given to PlayedDrags takes the place of the drag's
 * execution, plays the hover and drop, and returns the resulting action to the chip's code. The
 * checks then compare what the handler saw during the drag with the state after it. The settings
 * object made at the start is shared by the tests, while scenes are built anew in each one.
 */
#include <QtTest>

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "FieldChipScene.h"
#include "ZtTestEnvironment.h"

#include <QPointer>
#include <QScrollBar>

#include "ScrollBarStyle.h"

namespace {

using CardScene = FieldChipScene<CTSContainer, CTSItem>;
using WizardScene = FieldChipScene<CWCLContainer, CWCLItem>;

// One glide step delivered by hand, so steps are counted without waiting on the clock.
void glideOnce(FieldChip *chip)
{
    // The event carries the chip's own timer id, so it looks like a tick of its running timer. The
    // chip therefore needs a first setTarget() before this call, as that is what starts the timer.
    QTimerEvent tick(chip->timerId);
    QCoreApplication::sendEvent(chip, &tick);
}

// Row r of a list's content lies at y = 24 r .. 24 r + 23; this is a point well inside it.
QPoint rowPoint(int row)
{
    // The 12 is half a row: row 1 gives y = 36, in the middle of 24 .. 47. A row past the last
    // chip is allowed and stands for the empty space below.
    return QPoint(40, row * FieldChipList::fieldChipMetrics.rowPitch + 12);
}

// QImage comparison also looks at the format, so images from different sources are brought to one
// format before they are compared whole or pixel by pixel.
QImage toArgb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name and runs the latter once
// for each row, so column names and types must match the QFETCH lines.
class TestFieldChips : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the tests and runs none of them if it fails, which is why they
    // use settings->appstyle without checking it.
    void initTestCase()
    {
        settings = new CAppSettings(this);
        QVERIFY(settings->appstyle);
    }

    // Runs after each data row, even when a failed check has left the test early. Drag handlers
    // capture a test's locals by reference, so none may stay installed once that test has
    // returned.
    void cleanup()
    {
        DragSeam::install({});
    }

    // The content needs one row more than the list has entries, and a gap counts as an entry: 12
    // chips give 13 * 24 = 312, with a gap 14 * 24 = 336. Short lists fill the viewport instead.
    void layoutHeights_data()
    {
        QTest::addColumn<int>("chips");
        QTest::addColumn<bool>("gap");
        QTest::addColumn<int>("height"); // 0: the viewport's height

        QTest::newRow("empty") << 0 << false << 0;
        QTest::newRow("three") << 3 << false << 0;
        QTest::newRow("twelve") << 12 << false << 13 * 24;
        QTest::newRow("twelve and a gap") << 12 << true << 14 * 24;
    }
    void layoutHeights()
    {
        QFETCH(int, chips);
        QFETCH(bool, gap);
        QFETCH(int, height);
        CardScene scene(settings, {});
        CTSContainer *list = scene.source;
        for (int i = 0; i < chips; ++i)
            CardScene::addChip(list, QString::number(i), i, false);
        // The null entry keeps its row, so the chip that was at index 5 moves to 6 and must aim at
        // y = 6 * 24 + 4 = 148.
        if (gap)
            list->content->items.insert(5, nullptr);
        // The entries were changed behind the list's back, so the layout has to be asked for.
        list->content->layoutItems();

        const int viewport = list->viewport()->height();
        // Three chips need (3 + 1) * 24 = 96 pixels. Only a viewport taller than that makes its
        // own height the expected one in that row.
        QVERIFY(viewport > 4 * 24);
        const int expected = height ? height : viewport;
        QCOMPARE(list->content->size(), QSize(158, expected));
        QCOMPARE(list->verticalScrollBar()->maximum(), qMax(0, expected - viewport));
        for (int i = 0; i < list->content->items.size(); ++i) {
            FieldChip *chip = list->content->items.at(i);
            // Targets are compared rather than positions, because a chip may still be gliding
            // towards its place.
            if (chip)
                QCOMPARE(QPoint(chip->targetX(), chip->targetY()), QPoint(6, i * 24 + 4));
        }
    }

    // Laying out an empty list does not shrink content that is already taller than the viewport.
    void emptyListKeepsATallerHeight()
    {
        CardScene scene(settings, {});
        scene.target->content->resize(158, 500);
        scene.target->content->layoutItems();
        QCOMPARE(scene.target->content->height(), 500);
    }

    // The blank at the start of one name and at the end of the other belongs to the value: the
    // names go to scrollBarStyleSheet() as they stand and the results are compared as text.
    void areasOfBothVariants_data()
    {
        QTest::addColumn<bool>("card");
        QTest::addColumn<QString>("styleName");
        QTest::newRow("card creator") << true << " CTSContainer";
        QTest::newRow("wizard") << false << "CWCLContainer ";
    }
    void areasOfBothVariants()
    {
        QFETCH(bool, card);
        QFETCH(QString, styleName);
        // Two chips need only (2 + 1) * 24 = 72 pixels, so after the resize below it is the
        // viewport that decides the content's height.
        CardScene cards(settings, {"A", "B"});
        WizardScene wizard(settings, {"A", "B"});
        // The two branches have unrelated pointer types. Casting one to the common base lets the
        // conditional convert the other.
        FieldChipArea *area = card ? static_cast<FieldChipArea *>(cards.source) : wizard.source;
        QCOMPARE(area->verticalScrollBar()->styleSheet(), scrollBarStyleSheet(settings, styleName));
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(area->backgroundRole(), QPalette::Dark);

        // A taller area lays its chips out again and its content grows with it.
        area->resize(180, 400);
        QCOMPARE(area->widget()->size(), QSize(158, area->viewport()->height()));
    }

    // The gap's index is y / 24, limited to the number of chips: y = 23 gives 0, y = 24 gives 1,
    // and y = 150 gives 6, cut to 3. The borders themselves, y = 0, x = 0 and x = 158, lie outside
    // and give no gap.
    void dropGapIndex_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("gap"); // -1: none

        QTest::newRow("top edge") << QPoint(40, 0) << -1;
        QTest::newRow("first row") << QPoint(40, 23) << 0;
        QTest::newRow("second row") << QPoint(40, 24) << 1;
        QTest::newRow("far below the chips") << QPoint(40, 150) << 3;
        QTest::newRow("left edge") << QPoint(0, 30) << -1;
        QTest::newRow("right edge") << QPoint(158, 30) << -1;
        QTest::newRow("beyond the right edge") << QPoint(400, 30) << -1;
        QTest::newRow("only removes") << QPoint(-1000, -1000) << -1;
    }
    void dropGapIndex()
    {
        QFETCH(QPoint, at);
        QFETCH(int, gap);
        CardScene scene(settings, {}, {"A", "B", "C"});
        FieldChipList *list = scene.target->content;
        // The point at y = 150 has to lie inside the list, so that its row tests the limit to the
        // chip count and not the lower border.
        QVERIFY(list->height() > 150);
        // Two old gaps are planted, one between chips and one at the end. Both must go before the
        // new index is worked out, or the point far below the chips would not give 3.
        list->items.insert(2, nullptr);
        list->items.append(nullptr);

        list->setDropGap(at.x(), at.y());
        // indexOf() returns -1 when there is no null entry, which matches the value for no gap in
        // the data.
        QCOMPARE(list->items.indexOf(nullptr), gap);
        QVERIFY(list->items.count(nullptr) <= 1);
        QCOMPARE(list->items.size() - list->items.count(nullptr), 3);
    }

    // Each step covers half of the remaining way, rounded away from zero: 7 gives 4 and leaves 3,
    // 3 gives 2 and leaves 1, 1 gives 1. Rounding the other way would leave the chip one pixel
    // short for good.
    void glideSteps_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<QList<int>>("steps");

        QTest::newRow("7 down") << 7 << QList<int>{4, 2, 1};
        QTest::newRow("7 up") << -7 << QList<int>{-4, -2, -1};
        QTest::newRow("1") << 1 << QList<int>{1};
        QTest::newRow("none") << 0 << QList<int>{};
    }
    void glideSteps()
    {
        QFETCH(int, distance);
        QFETCH(QList<int>, steps);
        // Declared before the chip so that it is destroyed after it. In the reverse order the
        // parent would delete a child that lives on the stack.
        QWidget parent;
        CTSItem chip(settings, &parent);
        chip.setTarget(30, 100);
        QCOMPARE(chip.pos(), QPoint(30, 100)); // the first target is taken at once
        QVERIFY(chip.timerId != -1);

        // The same offset on both axes lets one list of steps describe both.
        chip.setTarget(30 + distance, 100 + distance);
        QList<int> seen;
        // Six ticks are more than the longest glide needs, so the spare ones also show that a chip
        // at rest stays put. The event loop does not run here, so the chip's own timer adds no
        // steps.
        for (int i = 0; i < 6; ++i) {
            const QPoint before = chip.pos();
            glideOnce(&chip);
            if (chip.pos() != before) {
                QCOMPARE(chip.x() - before.x(), chip.y() - before.y());
                seen << chip.y() - before.y();
            }
        }
        QCOMPARE(seen, steps);
        QCOMPARE(chip.pos(), QPoint(30 + distance, 100 + distance));
    }

    // Once a template has arrived its place is fixed, so a later layout cannot move it. A plain
    // chip follows its new target to row 2, at y = 2 * 24 + 4 = 52.
    void arrivedTemplateIgnoresNewTargets_data()
    {
        QTest::addColumn<bool>("isTemplate");
        QTest::addColumn<QPoint>("end");
        QTest::newRow("template") << true << QPoint(6, 4);
        QTest::newRow("plain chip") << false << QPoint(6, 52);
    }
    void arrivedTemplateIgnoresNewTargets()
    {
        QFETCH(bool, isTemplate);
        QFETCH(QPoint, end);
        QWidget parent;
        CTSItem chip(settings, &parent);
        chip.isTemplate = isTemplate;
        chip.setTarget(6, 4);
        // The first target was taken at once, so this tick finds the chip already in place. After
        // it a template counts as arrived and a plain chip does not.
        glideOnce(&chip);
        QCOMPARE(chip.arrived, isTemplate);

        chip.setTarget(6, 52);
        // The 48 pixels from y = 4 to y = 52 take six steps, 24, 12, 6, 3, 2 and 1, so eight ticks
        // are enough.
        for (int i = 0; i < 8; ++i)
            glideOnce(&chip);
        QCOMPARE(chip.pos(), end);
        QVERIFY(chip.timerId != -1); // the timer runs on until the chip dies
    }

    // The stream's order is fieldIndex, carriedA, carriedB, caption, fieldType, and both
    // directions must keep to it. The caption is preceded by its length in bytes, here 5 * 2 = 10.
    void payloadIsTheDocumentedStream()
    {
        CTSItem chip(settings);
        chip.fieldIndex = 3;
        chip.carriedA = 0;
        chip.carriedB = 1;
        chip.caption = QStringLiteral("Title");
        chip.fieldType = 3;
        // These three flags describe the chip on screen and are not part of the stream. They are
        // set here so that the byte comparison, and the checks on the copy, would show it if one
        // got in.
        chip.selected = true;
        chip.isTemplate = true;
        chip.arrived = true;
        // Four integers and a caption of five UTF-16 units, big-endian, as Qt 4.6 streams them.
        const QByteArray bytes = QByteArray::fromHex("00000003" "00000000" "00000001"
                                                     "0000000a" "0054" "0069" "0074" "006c" "0065"
                                                     "00000003");
        QCOMPARE(chip.payload(), bytes);

        // The reader is of the other variant on purpose: the stream's layout is common to both.
        CWCLItem copy(settings);
        QVERIFY(copy.readPayload(bytes));
        QCOMPARE(copy.fieldIndex, 3);
        QCOMPARE(copy.carriedA, 0);
        QCOMPARE(copy.carriedB, 1);
        QCOMPARE(copy.caption, QStringLiteral("Title"));
        QCOMPARE(copy.fieldType, 3);
        QVERIFY(!copy.selected);
        QVERIFY(!copy.isTemplate);
        QVERIFY(!copy.arrived);
    }

    // Each row ends at a different point of the stream. In the third the caption announces 10
    // bytes and 4 follow; in the last, 2 bytes remain where the field type needs 4.
    void malformedPayloadIsRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("integers only") << QByteArray::fromHex("000000030000000000000001");
        QTest::newRow("caption cut short") << QByteArray::fromHex("0000000300000000000000010000000a00540069");
        QTest::newRow("no field type") << QByteArray::fromHex("0000000300000000000000010000000200540000");
    }
    void malformedPayloadIsRefused()
    {
        QFETCH(QByteArray, data);
        CTSItem chip(settings);
        // A known caption shows that a failed read leaves the chip as it was, and not half filled.
        chip.caption = QStringLiteral("kept");
        QVERIFY(!chip.readPayload(data));
        QCOMPARE(chip.caption, QStringLiteral("kept"));

        // Dropped onto a list, such data add nothing and the drag is refused.
        CardScene scene(settings, {"Title"});
        // Starts as the opposite of the expected action, so the test also fails if the handler is
        // not called at all.
        Qt::DropAction result = Qt::MoveAction;
        PlayedDrags played([&](QDrag *drag, Qt::DropActions actions) {
            result = playDrop(drag, actions, scene.target->content, rowPoint(0));
            return result;
        });
        // The drag starts from a list of the same variant, which leaves the bad data as the only
        // ground for refusing it. The drag takes ownership of the mime data set next.
        auto *drag = new QDrag(scene.source->content);
        drag->setMimeData(new QMimeData);
        drag->mimeData()->setData(QString::fromLatin1(FieldChip::mimeType()), data);
        DragSeam::exec(drag, Qt::MoveAction);
        QCOMPARE(result, Qt::IgnoreAction);
        QVERIFY(scene.target->content->items.isEmpty());
    }

    // The start distance itself already counts: one pixel less gives no drag, the exact distance
    // gives one.
    void dragStartsAtTheStartDistance_data()
    {
        QTest::addColumn<bool>("isTemplate");
        QTest::addColumn<int>("shortBy");
        QTest::addColumn<int>("drags");
        QTest::newRow("template, one pixel short") << true << 1 << 0;
        QTest::newRow("template, exactly") << true << 0 << 1;
        QTest::newRow("plain chip, one pixel short") << false << 1 << 0;
        QTest::newRow("plain chip, exactly") << false << 0 << 1;
    }
    void dragStartsAtTheStartDistance()
    {
        QFETCH(bool, isTemplate);
        QFETCH(int, shortBy);
        QFETCH(int, drags);
        // The second chip of each list is used, so putting it back at index 1 differs from putting
        // it at the front.
        CardScene scene(settings, {"A", "Title"}, {"X", "Y"});
        FieldChipList *list = isTemplate ? scene.source->content : scene.target->content;
        FieldChip *chip = list->items.at(1);
        QSignalSpy chipSel(chip, &FieldChip::itemSel);
        QSignalSpy listSel(list, &FieldChipList::itemSel);

        int count = 0;
        QObject *source = nullptr;
        Qt::DropActions offered;
        QPoint hotSpot;
        QSize picture;
        QStringList formats;
        QByteArray data;
        bool hidden = false;
        bool listed = true;
        // During a drag the chip is out of its list, and a plain one is hidden too. Both are
        // undone before pullChip() returns, so they have to be recorded in here.
        PlayedDrags played([&](QDrag *drag, Qt::DropActions actions) {
            ++count;
            source = drag->source();
            offered = actions;
            hotSpot = drag->hotSpot();
            picture = drag->pixmap().size();
            formats = drag->mimeData()->formats();
            data = drag->mimeData()->data(QString::fromLatin1(FieldChip::mimeType()));
            hidden = chip->isHidden();
            listed = list->items.contains(chip);
            // Reports the drag as refused, which is what sends the chip back to its place.
            return Qt::IgnoreAction;
        });
        pullChip(chip, QApplication::startDragDistance() - shortBy);

        // The press alone selects the chip, so the signal comes once whether or not a drag
        // follows.
        QCOMPARE(chipSel.count(), 1);
        QCOMPARE(chipSel.at(0).at(0).value<void *>(), static_cast<void *>(chip));
        QCOMPARE(listSel.count(), 0); // the dialogs' own chips are not connected to the list
        QCOMPARE(count, drags);
        if (drags) {
            QCOMPARE(source, static_cast<QObject *>(list));
            QCOMPARE(offered, Qt::DropActions(Qt::MoveAction));
            QCOMPARE(picture, QSize(150, 22));
            // The picture is held at its centre: 150 / 2 = 75 and 22 / 2 = 11.
            QCOMPARE(hotSpot, QPoint(75, 11));
            QCOMPARE(formats, QStringList{QStringLiteral("int/x-lm-item")});
            QCOMPARE(data, chip->payload());
            // A template stays visible while its copy is dragged; a plain chip is hidden, as it is
            // the one being moved.
            QCOMPARE(hidden, !isTemplate);
            QVERIFY(!listed);
        }
        // A refused drag puts the chip back where it was, visible.
        QCOMPARE(list->items.at(1), chip);
        QCOMPARE(list->items.size(), 2);
        QVERIFY(chip->isVisible());
    }

    // Row 5 lies below both chips, so the gap is cut to index 2 and the chip is appended. Rows 0
    // and 1 push the chips from there on down.
    void dropPlacesTheChip_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("below the last chip") << 5 << QStringList{"A", "B", "Title"};
        QTest::newRow("first row") << 0 << QStringList{"Title", "A", "B"};
        QTest::newRow("second row") << 1 << QStringList{"A", "Title", "B"};
    }
    void dropPlacesTheChip()
    {
        QFETCH(int, row);
        QFETCH(QStringList, order);
        CardScene scene(settings, {"Title", "Other"}, {"A", "B"});
        FieldChip *tmpl = scene.source->content->items.at(0);
        // Four different values, so that fields swapped on the way to the copy would show up.
        tmpl->fieldIndex = 3;
        tmpl->carriedA = 7;
        tmpl->carriedB = 8;
        tmpl->fieldType = 2;
        FieldChipList *target = scene.target->content;
        QSignalSpy targetSel(target, &FieldChipList::itemSel);
        QSignalSpy targetPress(scene.target, &FieldChipArea::signalPress);
        QSignalSpy sourcePress(scene.source, &FieldChipArea::signalPress);

        QCOMPARE(dragChip(tmpl, target, rowPoint(row)), Qt::MoveAction);

        QCOMPARE(captions(target), order);
        QCOMPARE(captions(scene.source->content), (QStringList{"Title", "Other"}));
        QCOMPARE(scene.source->content->items.at(0), tmpl);
        QVERIFY(tmpl->isVisible());

        // The target builds a chip of its own from the payload, so this is another object than the
        // template and starts as an unselected plain chip.
        auto *chip = qobject_cast<CTSItem *>(target->items.at(order.indexOf("Title")));
        QVERIFY(chip);
        QVERIFY(chip != tmpl);
        QVERIFY(!chip->isTemplate);
        QVERIFY(!chip->selected);
        QVERIFY(chip->isVisible());
        QCOMPARE(chip->parentWidget(), static_cast<QWidget *>(target));
        QCOMPARE(chip->size(), QSize(150, 22));
        QCOMPARE(chip->pos(), QPoint(6, order.indexOf("Title") * 24 + 4)); // no glide for a drop
        QCOMPARE(chip->fieldIndex, 3);
        QCOMPARE(chip->carriedA, 7);
        QCOMPARE(chip->carriedB, 8);
        QCOMPARE(chip->fieldType, 2);
        QVERIFY(!target->items.contains(nullptr));

        // A drop makes the target report a null chip, that is, no selection. Receivers of itemSel
        // must therefore cope with null.
        QCOMPARE(targetSel.count(), 1);
        QCOMPARE(targetSel.at(0).at(0).value<void *>(), static_cast<void *>(nullptr));
        QCOMPARE(targetPress.count(), 1);
        QCOMPARE(sourcePress.count(), 0);

        // A dropped chip is connected: pressing it selects it through its list.
        pullChip(chip, 0);
        QCOMPARE(targetSel.count(), 2);
        QCOMPARE(targetSel.at(1).at(0).value<void *>(), static_cast<void *>(chip));
    }

    // The dragged chip leaves the list first, so row 5 is cut to the end of B, C. A copy is built
    // there and the original is deleted after the accepted move.
    void moveWithinATargetList()
    {
        CardScene scene(settings, {"Title"}, {"A", "B", "C"});
        FieldChipList *target = scene.target->content;
        QPointer<FieldChip> a = target->items.at(0);

        QCOMPARE(dragChip(a, target, rowPoint(5)), Qt::MoveAction);

        QCOMPARE(captions(target), (QStringList{"B", "C", "A"}));
        QVERIFY(a.isNull()); // the copy took its place
        // findChildren() also finds chips that are no longer in items, so it would reveal a
        // leftover original.
        QCOMPARE(target->findChildren<FieldChip *>().size(), 3);
    }

    // A template survives an accepted move, unlike a plain chip, and each drop yields a separate
    // object.
    void templateDraggedTwiceGivesTwoChips()
    {
        CardScene scene(settings, {"Title", "Other"});
        FieldChip *tmpl = scene.source->content->items.at(0);
        FieldChipList *target = scene.target->content;

        QCOMPARE(dragChip(tmpl, target, rowPoint(5)), Qt::MoveAction);
        QCOMPARE(dragChip(tmpl, target, rowPoint(5)), Qt::MoveAction);

        QCOMPARE(captions(target), (QStringList{"Title", "Title"}));
        QVERIFY(target->items.at(0) != target->items.at(1));
        target->items.at(0)->selected = true;
        QVERIFY(!target->items.at(1)->selected);
        QCOMPARE(scene.source->content->items, (QList<FieldChip *>{tmpl, scene.source->content->items.at(1)}));
        QVERIFY(tmpl->isVisible());
        QCOMPARE(scene.source->content->findChildren<FieldChip *>().size(), 2);
    }

    // A source list accepts the move but adds no chip. The dragged one is still deleted as moved,
    // so this is how a chip is taken out of a target list.
    void targetChipDroppedOnTheSourceLeaves()
    {
        CardScene scene(settings, {"Title", "Other"}, {"A", "B"});
        QPointer<FieldChip> a = scene.target->content->items.at(0);
        QSignalSpy sourcePress(scene.source, &FieldChipArea::signalPress);

        QCOMPARE(dragChip(a, scene.source->content, rowPoint(1)), Qt::MoveAction);

        QVERIFY(a.isNull());
        QCOMPARE(captions(scene.target->content), QStringList{"B"});
        QCOMPARE(captions(scene.source->content), (QStringList{"Title", "Other"}));
        QCOMPARE(scene.source->content->findChildren<FieldChip *>().size(), 2);
        QCOMPARE(sourcePress.count(), 1);
    }

    void hoverOverTheSourceShowsAGapAndAddsNothing()
    {
        CardScene scene(settings, {"Title", "Other"});
        FieldChipList *source = scene.source->content;
        FieldChip *tmpl = source->items.at(0);
        QStringList whileHovering;
        // The events are sent one by one here because the captions must be read between the move
        // and the drop.
        PlayedDrags played([&](QDrag *drag, Qt::DropActions actions) {
            QDragEnterEvent enter(rowPoint(1), actions, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(source, &enter);
            QDragMoveEvent move(rowPoint(1), actions, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(source, &move);
            whileHovering = captions(source);
            QDropEvent drop(rowPoint(1), actions, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(source, &drop);
            // Returns what the drag would report: the drop's action if it was accepted, otherwise
            // a refusal.
            return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
        });
        pullChip(tmpl, QApplication::startDragDistance());

        // The template is out of the list while it is dragged, so only Other remains, and row 1
        // puts the gap, shown as a dash, behind it.
        QCOMPARE(whileHovering, (QStringList{"Other", "-"}));
        QCOMPARE(captions(source), (QStringList{"Title", "Other"}));
        QCOMPARE(source->items.at(0), tmpl);
        QCOMPARE(source->findChildren<FieldChip *>().size(), 2);
    }

    void leavingAListClosesItsGap()
    {
        CardScene scene(settings, {}, {"A", "B"});
        FieldChipList *target = scene.target->content;
        // The events hold only a pointer to the mime data, so it must outlive them.
        QMimeData mime;
        mime.setData(QString::fromLatin1(FieldChip::mimeType()), QByteArray());
        QDragEnterEvent enter(rowPoint(0), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(rowPoint(0), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QCOMPARE(captions(target), (QStringList{"-", "A", "B"}));
        QCOMPARE(target->items.at(1)->targetY(), 28); // the chips below the gap slide down
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        QCOMPARE(captions(target), (QStringList{"A", "B"}));
        QCOMPARE(target->items.at(0)->targetY(), 4);
    }

    // A drop is taken only between lists of one variant. The count of release signals depends on
    // the target alone: a card list sends one even for a drop it refuses, a wizard list sends
    // none.
    void dropsBetweenVariants_data()
    {
        QTest::addColumn<bool>("fromCard");
        QTest::addColumn<bool>("toCard");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("released");
        QTest::newRow("card to card") << true << true << true << 1;
        QTest::newRow("wizard to wizard") << false << false << true << 0;
        QTest::newRow("card to wizard") << true << false << false << 0;
        QTest::newRow("wizard to card") << false << true << false << 1;
    }
    void dropsBetweenVariants()
    {
        QFETCH(bool, fromCard);
        QFETCH(bool, toCard);
        QFETCH(bool, taken);
        QFETCH(int, released);
        CardScene card(settings, {"Title"}, {"A"});
        WizardScene wizard(settings, {"Title"}, {"A"});
        FieldChipList *source = fromCard ? card.source->content : static_cast<FieldChipList *>(wizard.source->content);
        FieldChipArea *targetArea = toCard ? static_cast<FieldChipArea *>(card.target) : wizard.target;
        FieldChipList *target = toCard ? card.target->content : static_cast<FieldChipList *>(wizard.target->content);
        FieldChip *tmpl = source->items.at(0);
        QSignalSpy rel(target, &FieldChipList::signalRel);
        QSignalSpy press(targetArea, &FieldChipArea::signalPress);

        const Qt::DropAction result = dragChip(tmpl, target, rowPoint(5));

        QCOMPARE(result, taken ? Qt::MoveAction : Qt::IgnoreAction);
        QCOMPARE(captions(target), taken ? (QStringList{"A", "Title"}) : QStringList{"A"});
        if (taken) {
            // The chip must be of the target's own class, which a cast to the shared base would
            // not tell.
            const bool ownKind = toCard ? qobject_cast<CTSItem *>(target->items.at(1)) != nullptr
                                        : qobject_cast<CWCLItem *>(target->items.at(1)) != nullptr;
            QVERIFY(ownKind);
        }
        QCOMPARE(source->items, QList<FieldChip *>{tmpl});
        QVERIFY(tmpl->isVisible());
        QCOMPARE(rel.count(), released);
        // The area passes the list's release on as signalPress, so both counts agree.
        QCOMPARE(press.count(), released);
    }

    void foreignDataAreIgnored()
    {
        CardScene scene(settings, {}, {"A"});
        FieldChipList *target = scene.target->content;
        QSignalSpy rel(target, &FieldChipList::signalRel);
        QMimeData mime;
        mime.setText(QStringLiteral("Title"));
        QDragEnterEvent enter(rowPoint(0), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(!enter.isAccepted());
        // Qt routes a drop only to the widget that took the enter, so the list's own guard is
        // reached by handing it the drop directly.
        QDropEvent drop(rowPoint(0), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // event() is protected in QWidget but public in QObject, and being virtual it still
        // reaches the list's own handling through the base pointer.
        static_cast<QObject *>(target)->event(&drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(captions(target), QStringList{"A"});
        QCOMPARE(rel.count(), 1); // the card creator hears of every drop, an ignored one too
    }

    void chipPainting_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("selected") << true << QColor(255, 50, 50);
        QTest::newRow("not selected") << false << QColor(0, 93, 179);
    }
    void chipPainting()
    {
        QFETCH(bool, selected);
        QFETCH(QColor, ink);
        const QImage background = toArgb(settings->appstyle->tileItem.toImage());
        QCOMPARE(background.size(), QSize(150, 22));

        CTSItem chip(settings);
        chip.resize(150, 22);
        chip.selected = selected;
        QFont font = chip.font();
        // Smoothed glyph edges would mix the ink with the background, and the exact colour check
        // below would fail on them.
        font.setStyleStrategy(QFont::NoAntialias);
        // A size in pixels keeps the text independent of the screen's resolution.
        font.setPixelSize(12);
        chip.setFont(font);
        QImage plain(150, 22, QImage::Format_ARGB32);
        plain.fill(Qt::transparent);
        // With no render flags the widget's own background is not drawn, so a spot the picture
        // missed would stay transparent and break the comparison. No caption has been set yet, so
        // this is the picture alone.
        chip.render(&plain, QPoint(), QRegion(), QWidget::RenderFlags());
        QCOMPARE(plain, background); // the picture covers the whole chip

        chip.caption = QStringLiteral("Title");
        QImage drawn(150, 22, QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        chip.render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
        QRect inkBox;
        for (int y = 0; y < 22; ++y) {
            for (int x = 0; x < 150; ++x) {
                // A pixel that differs from the bare picture belongs to the caption. All such
                // pixels must have the ink's colour, and together they form the text's bounding
                // box.
                if (drawn.pixel(x, y) == background.pixel(x, y))
                    continue;
                QCOMPARE(QColor(drawn.pixel(x, y)), ink);
                inkBox |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!inkBox.isEmpty());
        // The caption must stay within x = 1 .. 148 and y = 1 .. 17. The middle of that width is
        // 74, and the next check allows 3 pixels around it because glyphs are not symmetrical.
        QVERIFY(QRect(1, 1, 148, 17).contains(inkBox));
        QVERIFY(qAbs(inkBox.center().x() - 74) <= 3);

        // The drag picture: the same chip on the same picture.
        QPixmap picture;
        chip.renderDragPixmap(&picture);
        QCOMPARE(toArgb(picture.toImage()), drawn);
    }

private:
    // Null until initTestCase() has run. The object is a child of the test object and is deleted
    // with it.
    CAppSettings *settings = nullptr;
};

// The moc output is included below because a class with Q_OBJECT is declared in this source and
// not in a header; without it the class's meta-object would be undefined when linking.
ZT_TEST_WIDGETS_MAIN(TestFieldChips)
#include "tst_fieldchips.moc"
