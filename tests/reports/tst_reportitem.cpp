/*
 * Checks how a report page element keeps its geometry, ownership, selection marks and search text,
 * through the CREPageItem methods and the free functions keepRectInPage and constrainResizeRect.
 * Many tests come as a pair: a slot ending in _data fills a table, and the slot of the same name
 * runs once for each row, reading it with QFETCH. Geometry tests build an Element, act on its
 * frame, then read back the frame and the content linked to it. Items, styles and documents are
 * built inside each test, so no state passes from one test to another.
 */
#include <QtTest>

#include "CDrawMode.h"
#include "CREPageItem.h"
#include "CStyle.h"
#include "DocumentEnv.h"
#include "PlatformFolders.h"
#include "SearchFolding.h"
#include "StylePictures.h"
#include "ZtTestEnvironment.h"

#include <QPainter>

#include <cmath>
#include <memory>

namespace {

// A frame with its content item, as the editor makes every element.
struct Element
{
    // Owns the whole pair. content stays a raw pointer because the frame deletes its partner, and
    // a second owner would free it twice.
    std::unique_ptr<CREPageItem> frame;
    CREPageItem *content;

    // The outline may lie off the origin, while both sizes take only its width and height. liveFit
    // uses that to tell position from size.
    explicit Element(CDataFile *doc = nullptr, const QRectF &outline = QRectF(0, 0, 100, 40))
        : frame(new CREPageItem(doc))
    {
        frame->setKind(REKindFrame);
        content = new CREPageItem(doc);
        content->setKind(REKindField);
        frame->setPartner(content);
        QPainterPath path;
        path.addRect(outline);
        frame->setOutline(path);
        frame->setSize(outline.size());
        content->setSize(outline.size());
    }
};

// Records the order in which items are destroyed.
class TracedItem : public CREPageItem
{
public:
    // The log is borrowed and written to during destruction, so it has to outlive the item.
    TracedItem(QStringList *log, QString name)
        : CREPageItem(nullptr), log(log), name(std::move(name))
    {
    }
    // A derived destructor body runs before the base destructor, so a frame's name is logged
    // before anything that the CREPageItem destructor frees.
    ~TracedItem() override { *log << name; }
    QStringList *log;
    QString name;
};

// The margin is absolute, so it also works around 0, where a relative comparison such as
// qFuzzyCompare accepts almost nothing. A NaN in either rectangle makes the result false.
bool fuzzyRect(const QRectF &a, const QRectF &b)
{
    const double e = 1e-6;
    return std::abs(a.left() - b.left()) < e && std::abs(a.top() - b.top()) < e
        && std::abs(a.width() - b.width()) < e && std::abs(a.height() - b.height()) < e;
}

// Puts the actual rectangle in the failure message; QVERIFY alone would show only the expression
// that was false.
QString rectText(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

} // namespace

// Qt Test finds the tests through the private slots, which needs the moc output. As the class is
// defined in a .cpp file, that output is included at the end, after the full definition.
class TestReportItem : public QObject
{
    Q_OBJECT
private slots:
    // Pins the values that code may read before anything has been set, so a changed default fails
    // here first.
    void freshItemAndRecords()
    {
        CREPageItem item(nullptr);
        QCOMPARE(item.kind, 0);
        QVERIFY(item.spareFlag);
        QCOMPARE(item.fitTo, 1);
        QCOMPARE(item.alignment, 1);
        QCOMPARE(item.imageId, -1);
        QCOMPARE(item.recordIndex, -1);
        QCOMPARE(item.outlinePenStyle, 1);
        QCOMPARE(item.outlinePenWidth, 1.0);
        QCOMPARE(item.font.family(), QString("Arial"));
        QCOMPARE(item.font.pointSize(), 16);
        QCOMPARE(item.font.weight(), 50);
        QVERIFY(!item.font.italic());
        // The fourth component is compared too: a fully transparent black would fail.
        for (const QColor &c : {item.color, item.frameColor, item.outlinePenColor})
            QCOMPARE(c, QColor(0, 0, 0, 255));
        // A new item has no geometry or links of its own, so the tests below set up an outline and
        // size, or use Element.
        QVERIFY(item.transform().isIdentity());
        QVERIFY(item.outline().isEmpty());
        QVERIFY(!item.partner && !item.frameItem);

        CDrawMode mode(nullptr);
        QVERIFY(!mode.card && !mode.plainText && !mode.render);
        QVERIFY(mode.boundaries);
        QCOMPARE(mode.gridX, 0.0);
        QCOMPARE(mode.gridY, 0.0);
        CStyle style;
        QCOMPARE(style.color, QColor(180, 180, 180, 255));
        // The pictures are not there after construction; selectionMarks calls fillStylePictures
        // before it draws.
        QVERIFY(style.resizeHandle.isNull() && style.picturePlaceholder.isNull());
    }

    // The items are on the heap because setPartner and the frame's destructor delete them.
    // Destroying a stack object that way would be an error.
    void frameOwnsItsContent()
    {
        QStringList log;
        auto *frame = new TracedItem(&log, "frame");
        auto *first = new TracedItem(&log, "first content");
        frame->setPartner(first);
        // setPartner links both ways: the content gets its frameItem set as well. The cast is
        // there because QCOMPARE wants both sides of the same type.
        QCOMPARE(first->frameItem, static_cast<CREPageItem *>(frame));
        // A new content item replaces and frees the previous one.
        auto *second = new TracedItem(&log, "second content");
        frame->setPartner(second);
        // Comparing the whole list shows that at this point only the replaced item is gone, with
        // the frame and the new content still alive.
        QCOMPARE(log, QStringList{"first content"});
        QCOMPARE(second->frameItem, static_cast<CREPageItem *>(frame));
        delete frame;
        QVERIFY(log.contains("second content"));
        // Three entries, one for each item, rule out both a leak and a double delete. The order of
        // the last two is left open.
        QCOMPARE(log.size(), 3);
    }

    // A single zero side is replaced by the other, giving a square: 0 x 40 becomes 40 x 40. With
    // both at zero there is nothing to copy, so the size stays 0 x 0.
    void zeroSideTakesTheOther_data()
    {
        QTest::addColumn<QSizeF>("given");
        QTest::addColumn<QSizeF>("kept");
        QTest::newRow("no width") << QSizeF(0, 40) << QSizeF(40, 40);
        QTest::newRow("no height") << QSizeF(30, 0) << QSizeF(30, 30);
        QTest::newRow("nothing") << QSizeF(0, 0) << QSizeF(0, 0);
        QTest::newRow("both") << QSizeF(12, 7) << QSizeF(12, 7);
    }
    void zeroSideTakesTheOther()
    {
        QFETCH(QSizeF, given);
        QFETCH(QSizeF, kept);
        CREPageItem item(nullptr);
        // setSize corrects the value as it is stored.
        item.setSize(given);
        QCOMPARE(item.size, kept);
        // Writing the field directly bypasses that correction. validSize then has to return the
        // corrected size and also store it, which the last comparison checks.
        item.size = given;
        QCOMPARE(item.validSize(), kept);
        QCOMPARE(item.size, kept);
    }

    // Angles add up and wrap into 0 to 360: 200 + 200 = 400 is kept as 40, and 0 - 30 as 330.
    // Exactly 360 is not wrapped to 0, so code comparing rotations can meet both values for an
    // upright item.
    void recordedTurns_data()
    {
        QTest::addColumn<QList<double>>("turns");
        QTest::addColumn<double>("rotation");
        QTest::newRow("200 twice") << QList<double>{200, 200} << 40.0;
        QTest::newRow("-30 from 0") << QList<double>{-30} << 330.0;
        QTest::newRow("full turn stays") << QList<double>{360} << 360.0;
        QTest::newRow("90 and back") << QList<double>{90, -90} << 0.0;
        QTest::newRow("small steps") << QList<double>{10, 20, 30} << 60.0;
    }
    void recordedTurns()
    {
        QFETCH(QList<double>, turns);
        QFETCH(double, rotation);
        Element e;
        const QRectF before = e.frame->outline().boundingRect();
        // Only the frame is turned, yet the content's recorded rotation must follow after each
        // step, not just at the end.
        for (double a : turns) {
            e.frame->rotate(a, true);
            QCOMPARE(e.content->rotation(), e.frame->rotation());
        }
        QCOMPARE(e.frame->rotation(), rotation);
        // The frame's outline turns about its own centre; its transform stays.
        QVERIFY(e.frame->transform().isIdentity());
        // The bounding box of a turned rectangle changes size, so only its centre can be compared;
        // for the default outline that is (50, 20).
        QCOMPARE(e.frame->outline().boundingRect().center(), before.center());
        // An unrecorded turn leaves the value alone.
        e.frame->rotate(15, false);
        QCOMPARE(e.frame->rotation(), rotation);
    }

    // Unlike a frame, which turns its outline, a content item turns through its transform. With no
    // size set the turn is about the origin, and as y points down in Qt, 90 degrees take (10, 0)
    // to (0, 10).
    void contentTurnsItsTransform()
    {
        CREPageItem content(nullptr);
        content.setKind(REKindText);
        content.rotate(90, true);
        QCOMPARE(content.rotation(), 90.0);
        const QPointF p = content.transform().map(QPointF(10, 0));
        QVERIFY(qAbs(p.x()) < 1e-9 && qAbs(p.y() - 10) < 1e-9);
    }

    // The rotation snaps to the nearest quarter turn, and an exact half goes down: 45 gives 0, 225
    // gives 180 and 315 gives 270. At 90 and 270 the stored size has its sides exchanged, because
    // it describes the element before it is turned.
    void squareFit_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<double>("snapped");
        QTest::addColumn<QSizeF>("size");
        // The rectangle is 100 x 40 throughout.
        QTest::newRow("100 -> 90, exchanged") << 100.0 << 90.0 << QSizeF(40, 100);
        QTest::newRow("exactly 45 -> 0") << 45.0 << 0.0 << QSizeF(100, 40);
        QTest::newRow("exactly 315 -> 270") << 315.0 << 270.0 << QSizeF(40, 100);
        // The nearest quarter turn is 360, which is recorded as 0 here, although a plain recorded
        // turn of 360 stays 360.
        QTest::newRow("316 -> 0") << 316.0 << 0.0 << QSizeF(100, 40);
        QTest::newRow("136 -> 180") << 136.0 << 180.0 << QSizeF(100, 40);
        QTest::newRow("exactly 225 -> 180") << 225.0 << 180.0 << QSizeF(100, 40);
        QTest::newRow("0 stays") << 0.0 << 0.0 << QSizeF(100, 40);
    }
    void squareFit()
    {
        QFETCH(double, rotation);
        QFETCH(double, snapped);
        QFETCH(QSizeF, size);
        // Starts from a shape unlike the target, so the 100 x 40 checked below can only come from
        // fitToRect.
        Element e(nullptr, QRectF(0, 0, 30, 30));
        e.frame->rotate(rotation, true);
        const QRectF rect(200, 300, 100, 40);
        e.frame->fitToRect(rect, true);

        QCOMPARE(e.frame->rotation(), snapped);
        QCOMPARE(e.content->rotation(), snapped);
        QCOMPARE(e.frame->size, size);
        QCOMPARE(e.content->size, size);
        // The outline is a rectangle of that size turned about its centre; the transform only
        // places it at the rectangle's corner.
        QTransform place;
        place.translate(rect.left(), rect.top());
        QCOMPARE(e.frame->transform(), place);
        // For a snapped 90 the size is 40 x 100 and the centre (20, 50). Turned about it, the
        // outline spans x from -30 to 70 and y from 30 to 70, so its bounds are 100 x 40 again.
        const QRectF outline = e.frame->outline().boundingRect();
        const QPointF centre(size.width() / 2, size.height() / 2);
        QVERIFY(qAbs(outline.center().x() - centre.x()) < 1e-9 && qAbs(outline.center().y() - centre.y()) < 1e-9);
        // Turned by a quarter turn, the outline lies as the rectangle asked for.
        QVERIFY2(qAbs(outline.width() - rect.width()) < 1e-9 && qAbs(outline.height() - rect.height()) < 1e-9,
                 qPrintable(rectText(outline)));
        // The content turns about the same centre by the same angle.
        QTransform turn;
        // QTransform applies the last call first to a point: move the centre to the origin, turn,
        // move back. Any other order would turn about another point.
        turn.translate(centre.x(), centre.y());
        turn.rotate(snapped);
        turn.translate(-centre.x(), -centre.y());
        // Before the fit the content had been turned by the unsnapped angle, so this also shows
        // that the old turn is replaced and not added to.
        QCOMPARE(e.content->transform(), turn);
    }

    void liveFit_data()
    {
        QTest::addColumn<QRectF>("outline");
        QTest::addColumn<QRectF>("target");
        QTest::newRow("stretched") << QRectF(0, 0, 100, 40) << QRectF(10, 20, 200, 20);
        // The scales are 15 / 60 = 0.25 and 90 / 60 = 1.5. The outline's corner (-30, 5) then
        // lands on (-7.5, 7.5), so the transform must shift by (7.5, -7.5); setting the target's
        // corner as the shift would miss.
        QTest::newRow("outline off the origin") << QRectF(-30, 5, 60, 60) << QRectF(0, 0, 15, 90);
    }
    void liveFit()
    {
        QFETCH(QRectF, outline);
        QFETCH(QRectF, target);
        Element e(nullptr, outline);
        const QPainterPath before = e.frame->outline();
        // With false only the frame's transform changes. The outline and the content's transform
        // stay as they were, in contrast to squareFit, where both are rebuilt.
        e.frame->fitToRect(target, false);
        QVERIFY2(fuzzyRect(e.frame->mappedRect(), target), qPrintable(rectText(e.frame->mappedRect())));
        QCOMPARE(e.frame->outline(), before);
        QVERIFY(e.content->transform().isIdentity());
    }

    // Live scaling goes no further than a template may place an element: past it the element
    // keeps the size it had, so that the editor never saves a template no page can show.
    void liveFitStopsWhereDrawingWould_data()
    {
        // Dividing each target by 100 x 40 gives the scales: 0.2 / 100 is 1/500 and passes, 0.09 /
        // 100 is below 1/1000 and does not. For 400 x 10 they are 4 and 0.25, a ratio of exactly
        // 16, still allowed; 400 x 9 gives about 17.8. The limits of 1000 and 16 themselves are
        // accepted.
        QTest::addColumn<QRectF>("target"); // for an outline of 100 x 40
        QTest::addColumn<bool>("fits");
        QTest::newRow("a thousand times as large") << QRectF(5, 5, 100000, 40000) << true;
        QTest::newRow("past a thousand times as large") << QRectF(5, 5, 100200, 40080) << false;
        QTest::newRow("a five-hundredth") << QRectF(5, 5, 0.2, 0.08) << true;
        QTest::newRow("below a thousandth") << QRectF(5, 5, 0.09, 0.036) << false;
        QTest::newRow("stretched sixteen times one way") << QRectF(5, 5, 400, 10) << true;
        QTest::newRow("stretched past sixteen times one way") << QRectF(5, 5, 400, 9) << false;
        QTest::newRow("flattened") << QRectF(5, 5, 100, 0) << false;
    }
    void liveFitStopsWhereDrawingWould()
    {
        QFETCH(QRectF, target);
        QFETCH(bool, fits);
        Element e;
        // A start other than identity tells a kept transform from one that was reset.
        const QTransform start = QTransform::fromTranslate(7, 9);
        e.frame->setTransform(start);
        e.frame->fitToRect(target, false);
        if (fits) {
            QVERIFY2(fuzzyRect(e.frame->mappedRect(), target), qPrintable(rectText(e.frame->mappedRect())));
            QVERIFY(CREPageItem::isDrawableTransform(e.frame->transform()));
        } else {
            // A refused fit changes nothing at all: the scale is not clamped to the limit and the
            // position does not move either.
            QCOMPARE(e.frame->transform(), start);
        }
    }

    // An outline without width or height has no scale that reaches the target, as it would mean
    // dividing 50 by 0. The last row has a usable outline and is left alone because of its kind.
    void fitLeavesDegenerateAndContentAlone_data()
    {
        QTest::addColumn<QRectF>("outline");
        QTest::addColumn<int>("kind");
        QTest::newRow("flat outline") << QRectF(0, 0, 100, 0) << int(REKindFrame);
        QTest::newRow("thin outline") << QRectF(5, 5, 0, 40) << int(REKindFrame);
        QTest::newRow("content item") << QRectF(0, 0, 100, 40) << int(REKindImage);
    }
    void fitLeavesDegenerateAndContentAlone()
    {
        QFETCH(QRectF, outline);
        QFETCH(int, kind);
        CREPageItem item(nullptr);
        item.setKind(kind);
        QPainterPath path;
        path.addRect(outline);
        item.setOutline(path);
        QTransform start;
        start.translate(7, 9);
        item.setTransform(start);
        item.fitToRect(QRectF(0, 0, 50, 50), false);
        QCOMPARE(item.transform(), start);
        // Content items must ignore the squared fit too. Frames are left out, since for them that
        // call does set a new outline, as squareFit shows.
        if (kind != REKindFrame) {
            item.fitToRect(QRectF(0, 0, 50, 50), true);
            QCOMPARE(item.transform(), start);
            QCOMPARE(item.outline(), path);
        }
    }

    // QTransform::translate counts in the item's scaled units: at 2.5 x 0.5, a plain translate(12,
    // -7) would move the frame by (30, -3.5). moveBy has to make up for the scale, and for the
    // turn in the last row.
    void movesInPageUnits_data()
    {
        QTest::addColumn<double>("scaleX");
        QTest::addColumn<double>("scaleY");
        QTest::addColumn<double>("turn");
        QTest::newRow("plain") << 1.0 << 1.0 << 0.0;
        QTest::newRow("scaled") << 2.5 << 0.5 << 0.0;
        QTest::newRow("scaled and turned") << 2.0 << 0.25 << 30.0;
    }
    void movesInPageUnits()
    {
        QFETCH(double, scaleX);
        QFETCH(double, scaleY);
        QFETCH(double, turn);
        // A frame moves its footprint by exactly the page delta.
        Element e;
        QTransform t;
        t.translate(50, 60);
        t.scale(scaleX, scaleY);
        e.frame->setTransform(t);
        // With the second row the footprint is (50, 60, 250 x 20) and must end at (62, 53) with
        // its size unchanged.
        const QRectF before = e.frame->mappedRect();
        e.frame->moveBy(12, -7);
        QVERIFY(fuzzyRect(e.frame->mappedRect(), before.translated(12, -7)));

        // A scaled and turned content item comes back to where it was.
        CREPageItem content(nullptr);
        content.setKind(REKindField);
        QTransform c;
        c.translate(5, 5);
        c.scale(scaleX, scaleY);
        content.setTransform(c);
        content.rotate(turn, true);
        const QPointF at = content.transform().map(QPointF(3, 4));
        content.moveBy(17, 9);
        // Rules out a moveBy that does nothing, which would pass the return trip below.
        QVERIFY(content.transform().map(QPointF(3, 4)) != at);
        content.moveBy(-17, -9);
        const QPointF back = content.transform().map(QPointF(3, 4));
        QVERIFY2(qAbs(back.x() - at.x()) < 1e-9 && qAbs(back.y() - at.y()) < 1e-9,
                 qPrintable(QStringLiteral("%1,%2").arg(back.x()).arg(back.y())));
    }

    // A zero scale cannot be inverted, so turning a page distance into item units would divide by
    // 0 and leave infinity or NaN in the matrix, where later moves could not remove it.
    void collapsedScaleDoesNotPoisonTheTransform()
    {
        CREPageItem frame(nullptr);
        frame.setKind(REKindFrame);
        QTransform t;
        t.scale(0, 2);
        frame.setTransform(t);
        frame.moveBy(10, 10);
        const QTransform moved = frame.transform();
        for (double v : {moved.m11(), moved.m22(), moved.dx(), moved.dy()})
            QVERIFY(std::isfinite(v));
        // The vertical scale of 2 is still usable, so that axis moves by the full 10. For the
        // horizontal one only a finite value is required.
        QCOMPARE(moved.dy(), 10.0);
    }

    // On a 100 x 100 page a rectangle is shifted, not resized: 80 + 40 passes the right edge by
    // 20, so left becomes 60. One that is 120 wide cannot fit, and keeps its position of -10.
    void keepsInPage_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QRectF>("kept");
        QTest::newRow("off the left") << QRectF(-10, 5, 50, 50) << QRectF(0, 5, 50, 50);
        QTest::newRow("wider than the page") << QRectF(-10, 5, 120, 50) << QRectF(-10, 5, 120, 50);
        QTest::newRow("off the bottom right") << QRectF(80, 70, 40, 40) << QRectF(60, 60, 40, 40);
        QTest::newRow("off the top") << QRectF(20, -3, 10, 10) << QRectF(20, 0, 10, 10);
        QTest::newRow("inside") << QRectF(1, 2, 3, 4) << QRectF(1, 2, 3, 4);
    }
    void keepsInPage()
    {
        QFETCH(QRectF, rect);
        QFETCH(QRectF, kept);
        QCOMPARE(keepRectInPage(rect, QSizeF(100, 100)), kept);
    }

    // The side or corner opposite the handle stays put: growing 10 x 10 to the smallest 15 x 15
    // from the top-left handle keeps (30, 30) and gives (15, 15). What passes the page edge is
    // cut, and the other side shrinks by the aspect: 10 off the width at aspect 2 takes 5 off the
    // height, 30 to 25. An aspect of 0 means the rectangle's own.
    void constrainsResize_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<int>("handle");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QRectF>("result");
        QTest::newRow("BR grows from the top-left") << QRectF(20, 20, 10, 10) << 3 << 0.0 << QRectF(20, 20, 15, 15);
        QTest::newRow("TL grows from the bottom-right") << QRectF(20, 20, 10, 10) << 0 << 0.0 << QRectF(15, 15, 15, 15);
        QTest::newRow("TR keeps left and bottom") << QRectF(20, 20, 10, 10) << 1 << 0.0 << QRectF(20, 15, 15, 15);
        QTest::newRow("BM keeps the right side") << QRectF(20, 20, 10, 10) << 6 << 0.0 << QRectF(15, 20, 15, 15);
        QTest::newRow("TL cut at the left, aspect 2") << QRectF(-10, 20, 50, 30) << 0 << 2.0 << QRectF(0, 25, 40, 25);
        QTest::newRow("BR cut at the left") << QRectF(-10, 20, 50, 30) << 3 << 2.0 << QRectF(0, 20, 40, 25);
        QTest::newRow("BR cut at the bottom") << QRectF(50, 80, 40, 40) << 3 << 0.0 << QRectF(50, 80, 20, 20);
        // Own aspect 40 / 20 = 2, so cutting 20 from the width takes 10 from the height, with the
        // bottom kept at 60. The result may end up lower than 15, the size a small rectangle grows
        // to.
        QTest::newRow("TR cut at the right") << QRectF(80, 40, 40, 20) << 1 << 0.0 << QRectF(80, 50, 20, 10);
        QTest::newRow("TL cut at the top") << QRectF(40, -10, 40, 40) << 0 << 0.0 << QRectF(50, 0, 30, 30);
        // A height of 0 gives no aspect to divide by. The expected 10 is the minimum of 15 less
        // the 5 cut from the width, a one-to-one trade.
        QTest::newRow("flat rectangle, own aspect") << QRectF(-5, 50, 30, 0) << 2 << 0.0 << QRectF(0, 50, 25, 10);
    }
    void constrainsResize()
    {
        QFETCH(QRectF, rect);
        QFETCH(int, handle);
        QFETCH(double, aspect);
        QFETCH(QRectF, result);
        const QRectF r = constrainResizeRect(rect, QSizeF(100, 100), handle, aspect);
        QVERIFY2(fuzzyRect(r, result), qPrintable(rectText(r)));
    }

    // At zoom 0.05 the 200 wide footprint covers only 10 pixels, less than either grip. The locked
    // row has ample room and still shows no grips.
    void handlesKeepTheirScreenSize_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("grips");
        QTest::newRow("half size") << 0.5 << false << true;
        QTest::newRow("double size") << 2.0 << false << true;
        QTest::newRow("double size, locked") << 2.0 << true << false;
        QTest::newRow("tiny zoom, grips do not fit") << 0.05 << false << false;
    }
    void handlesKeepTheirScreenSize()
    {
        QFETCH(double, zoom);
        QFETCH(bool, locked);
        QFETCH(bool, grips);
        CStyle style;
        // The two widths differ so that exchanged grips are noticed: entry 9 has to be 14 wide and
        // entry 10 has to be 12. Only the sizes of these images matter here.
        style.gripLeft = QImage(12, 10, QImage::Format_ARGB32);
        style.gripRight = QImage(14, 10, QImage::Format_ARGB32);
        Element e;
        e.frame->lockedContent = locked;
        QTransform view;
        view.scale(zoom, zoom);
        const QRectF footprint(100, 100, 200, 120);
        // The caller provides the array, and entries up to index 10 are read below, so it must not
        // be made shorter.
        QRectF rects[11];
        e.frame->handleRects(rects, footprint, view, style);
        for (int i = 0; i <= 6; ++i) {
            // The rectangles are in page units. A 16 pixel handle is 32 units at zoom 0.5 and 8 at
            // zoom 2, and mapping through the view makes them equal again.
            const QRectF onScreen = view.mapRect(rects[i]);
            QVERIFY2(qAbs(onScreen.width() - 16) < 1e-9 && qAbs(onScreen.height() - 16) < 1e-9,
                     qPrintable(QString::number(i) + rectText(onScreen)));
        }
        // The corner handles sit on the footprint's corners (grown by 2 and 1 pixels).
        const QRectF f = footprint.adjusted(-2 / zoom, -2 / zoom, 1 / zoom, 1 / zoom);
        QCOMPARE(rects[0].center(), f.topLeft());
        QCOMPARE(rects[3].center(), f.bottomRight());
        QCOMPARE(rects[6].center(), QPointF(f.center().x(), f.bottom()));
        QCOMPARE(view.mapRect(rects[8]).size(), QSizeF(15, 15));
        QCOMPARE(!rects[9].isEmpty(), grips);
        QCOMPARE(!rects[10].isEmpty(), grips);
        if (grips) {
            QCOMPARE(view.mapRect(rects[9]).size(), QSizeF(14, 10));
            QCOMPARE(view.mapRect(rects[10]).size(), QSizeF(12, 10));
            QVERIFY(rects[10].center().x() < f.center().x() && rects[9].center().x() > f.center().x());
        } else {
            QCOMPARE(rects[9], QRectF(0, 0, 0, 0));
            QCOMPARE(rects[10], QRectF(0, 0, 0, 0));
        }
    }

    void selectionMarks_data()
    {
        QTest::addColumn<bool>("outlineOnly");
        QTest::addColumn<bool>("boundaries");
        QTest::newRow("full marks") << false << true;
        QTest::newRow("outline") << true << true;
        QTest::newRow("outline, boundaries off") << true << false;
    }
    void selectionMarks()
    {
        QFETCH(bool, outlineOnly);
        QFETCH(bool, boundaries);
        CAppStyle app(PlatformFolders::programDataFolder());
        CStyle style;
        fillStylePictures(style, app);
        // A picture that failed to load is reported here by itself, instead of as a puzzling pixel
        // count further down.
        for (const QImage *i : {&style.resizeHandle, &style.rotateHandle, &style.moveHandle, &style.gripRight,
                                &style.gripLeft, &style.fieldMarker, &style.labelMarker, &style.picturePlaceholder})
            QVERIFY(!i->isNull());
        // A strong colour that differs from the white background and from the default grey, so the
        // pixel checks can recognise the marks.
        style.color = QColor(255, 0, 0);
        CDrawMode mode(nullptr);
        mode.boundaries = boundaries;

        Element e;
        QTransform place;
        place.translate(40, 50);
        place.scale(2, 2);
        e.frame->setTransform(place); // footprint on the page: (40, 50, 200 x 80)

        QImage image(400, 300, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QTransform view;
        view.translate(10, 10);
        painter.setTransform(view);
        e.frame->drawSelection(&painter, mode, style, outlineOnly);
        // The caller's transform is there for the next frame.
        QCOMPARE(painter.transform(), view);
        painter.end();

        // The limits leave room for slightly blended pixels, while white and black both fail.
        auto red = [&image](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            return c.red() > 200 && c.green() < 60 && c.blue() < 60;
        };
        int marked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                marked += image.pixelColor(x, y) != QColor(Qt::white);
        // With boundaries off the outline mode must leave every pixel white. There is nothing
        // further to sample, so the row ends here.
        if (outlineOnly && !boundaries) {
            QCOMPARE(marked, 0);
            return;
        }
        // r = (50, 60) .. (250, 140) grown by (-2, -2, +1, +1) in viewport pixels.
        const QRectF r(48, 58, 203, 83);
        QVERIFY(red(int(r.left()), int(r.top()) + 40));
        QVERIFY(red(int(r.left()) + 100, int(r.top())));
        if (outlineOnly) {
            // Only the rectangle: nothing inside the corner squares' area nor above the line.
            QVERIFY(!red(int(r.left()) + 4, int(r.top()) + 4));
            QVERIFY(!red(int(r.left()) + 100, int(r.top()) - 2));
            return;
        }
        // Corner squares at the top-left, top-right and bottom-left; the move bar's line above.
        QVERIFY(red(int(r.left()) + 8, int(r.top()) + 4));
        QVERIFY(red(int(r.right()) - 8, int(r.top()) + 4));
        QVERIFY(red(int(r.left()) + 8, int(r.bottom()) - 4));
        QVERIFY(red(int(r.left()) + 30, int(r.top()) - 2));
        // The rotation handle's picture lies right of the rectangle.
        int rightOfRect = 0;
        // Counts any colour but white, since a picture need not use the style's colour. Starting 3
        // pixels past the right side leaves out the rectangle's own line.
        for (int y = 0; y < image.height(); ++y)
            for (int x = int(r.right()) + 3; x < image.width(); ++x)
                rightOfRect += image.pixelColor(x, y) != QColor(Qt::white);
        QVERIFY(rightOfRect > 10);
    }

    // An empty setting counts as off, just like a missing one. The value old is a marker that
    // survives only if setText leaves foldedText untouched.
    void foldedCopy_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("folded");
        QTest::newRow("on") << "1" << true << "Eclair";
        QTest::newRow("empty") << "" << true << "old";
        QTest::newRow("missing") << "" << false << "old";
    }
    void foldedCopy()
    {
        QFETCH(QString, setting);
        QFETCH(bool, present);
        QFETCH(QString, folded);
        // Declared before the item, so the document outlives the item that was given its address.
        // The property is also in place before setText is called.
        DocumentEnv env;
        if (present)
            env.doc.doc.props.insert(QStringLiteral("Ignore diaeresis"), setting);
        CREPageItem item(&env.doc);
        item.foldedText = QStringLiteral("old");
        item.setText(QStringLiteral("Éclair"));
        QCOMPARE(item.displayText(), QStringLiteral("Éclair"));
        QString expected = folded;
        // The row's value only says that folding is expected; the text itself comes from
        // foldSearchText, so this test does not fix the folding rules.
        if (folded == QLatin1String("Eclair")) {
            expected = QStringLiteral("Éclair");
            foldSearchText(expected);
        }
        QCOMPARE(item.foldedText, expected);
        // If foldSearchText did nothing, the comparison above would still pass; this line makes
        // sure that the folded text really differs from the shown one.
        QVERIFY(item.foldedText != item.displayText() || folded == QLatin1String("old"));
    }
};

ZT_TEST_WIDGETS_MAIN(TestReportItem)
#include "tst_reportitem.moc"
