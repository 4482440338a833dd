/*
 * Drives a report page editor widget through synthetic mouse, key and drag events and checks what
 * it does to zoom, page placement, frames, selection and painting. A typical test builds its own
 * view on a shared document environment, shows it at a fixed size, puts frames on the current page
 * and converts page points to viewport pixels to aim the pointer. Events are sent synchronously,
 * so the state can be read straight after each call. Painting is forced by grabbing the viewport,
 * which lets tests count the steps of an animation. Modal questions are answered by an installed
 * handler, so no dialog waits for a user.
 */
#include <QtTest>

#include "CAppStyle.h"
#include "CDrawMode.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportPE.h"
#include "CStyle.h"
#include "DocumentEnv.h"
#include "ModalSeam.h"
#include "NumericHelpers.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <cmath>
#include <functional>

namespace {

// Every viewport in these tests shows the whole A4 page at the normal zoom (630 x 891 pixels
// plus 10-pixel margins), centred: the page origin lands on whole pixels, and page points on
// multiples of 4 units land on whole pixels too (4 units = 3 pixels at 0.75).
const QSize kViewportSize(700, 950);

// Answers the delete question and remembers what was asked and over which window.
struct QuestionAnswers
{
    int answer = -1; // Yes 0, No -1
    QStringList titles;
    QStringList texts;
    QWidget *parent = nullptr;

    // The handler captures this, so the object must stay in place and outlive each question. Tests
    // declare it before the view, which makes it the later of the two to be destroyed.
    QuestionAnswers()
    {
        ModalSeam::install([this](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = answer;
            titles << r.title;
            texts << r.text;
            // Stays null for a request without a dialog, so a test that expects a window also
            // proves that a dialog was passed.
            parent = r.dialog ? r.dialog->parentWidget() : nullptr;
            return a;
        });
    }
    // An empty handler is installed at the end so that the next test does not call into a
    // destroyed object.
    ~QuestionAnswers() { ModalSeam::install(ModalSeam::Handler()); }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name, which then runs once per row. The object and its env live through the
// whole run, while each test makes its own view, so a change to env would carry over into later
// tests.
class tst_ReportView : public QObject
{
    Q_OBJECT

    DocumentEnv env;

    // A shown view with the test viewport, no frame and no scroll bars taking room.
    void prepare(CReportPE &view, QSize viewportSize = kViewportSize)
    {
        // Without a frame and with the bars hidden the viewport is as large as the view, so
        // resizing the view sets the viewport size exactly. Hidden bars still keep their ranges,
        // which pagePlacement reads.
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(viewportSize);
        view.show();
        // QVERIFY and QCOMPARE return from the function they stand in. A failure here ends prepare
        // and marks the test as failed, but the calling test goes on.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.viewport()->size(), viewportSize);
    }

    // A frame at `rect` (page units) holding a content item of `kind`, appended on top.
    static CREPageItem *addFrame(CReportPE &view, const QRectF &rect, int kind, bool locked = true)
    {
        // The frame and its content are two items joined by setPartner. Both get the size of rect,
        // while the position goes into the frame's transform alone, so the outline starts at (0,
        // 0) in the frame's own units. The tests keep the returned pointer for checks and do not
        // delete the frame themselves.
        auto *frame = new CREPageItem(nullptr);
        frame->setKind(REKindFrame);
        // Decides what dragging the body does: with locked content the whole frame moves
        // (moveFrame), with unlocked content the picture shifts inside the frame (panContent).
        frame->lockedContent = locked;
        auto *content = new CREPageItem(nullptr);
        content->setKind(kind);
        content->setSize(rect.size());
        frame->setPartner(content);
        QPainterPath outline;
        outline.addRect(QRectF(QPointF(0, 0), rect.size()));
        frame->setOutline(outline);
        frame->setSize(rect.size());
        frame->setTransform(QTransform::fromTranslate(rect.left(), rect.top()));
        view.currentPage()->addItem(frame);
        return frame;
    }

    static QPoint pixel(const CReportPE &view, const QPointF &pagePoint)
    {
        // Rounds to whole pixels, as a mouse event would deliver them. At zoom 0.75 the point
        // (140, 120) gives exact pixels, while x = 126 would fall on 94.5 plus the origin and
        // shift the expected results.
        return view.pageTransform().map(pagePoint).toPoint();
    }

    static QPointF pagePoint(const CReportPE &view, const QPoint &pixel)
    {
        // Inverse of pixel(), free of loss only for points that landed on whole pixels. Tests that
        // aim at a computed spot map the pixel back with this to learn which page point the view
        // really received.
        return view.pageTransform().inverted().map(QPointF(pixel));
    }

    static void mouse(CReportPE &view, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                      Qt::MouseButtons held)
    {
        // button is the one that changed and held is the state after the event. A press therefore
        // has its button in both, a move has no button, and a release no longer holds the released
        // one.
        QMouseEvent event(type, QPointF(pos), view.viewport()->mapToGlobal(pos), button, held, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }
    static void press(CReportPE &view, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(view, QEvent::MouseButtonPress, pos, button, button);
    }
    static void dragTo(CReportPE &view, const QPoint &pos)
    {
        // Differs from hover() in the held button alone, so a move with nothing held can play the
        // part of a release that did not reach the view.
        mouse(view, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
    }
    static void hover(CReportPE &view, const QPoint &pos)
    {
        mouse(view, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
    }
    static void release(CReportPE &view, const QPoint &pos)
    {
        mouse(view, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
    }
    static void leave(CReportPE &view)
    {
        // Sent to the view itself, unlike the mouse events, which go to the viewport.
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&view, &event);
    }

    static QRectF handleRect(const CReportPE &view, const CREPageItem *frame, int handle)
    {
        // handleRects fills the array in page units, so results go through pixel() before they are
        // used as a mouse position. The tests use indexes 0 to 8: corners 0 to 3, left 4, right 5,
        // bottom 6, move bar 7 and rotation 8.
        QRectF rects[11];
        frame->handleRects(rects, frame->mappedRect(), view.pageTransform(), *view.style);
        return rects[handle];
    }

    static QList<CREPageItem *> selection(const CReportPE &view)
    {
        QList<CREPageItem *> found;
        view.currentPage()->selectedItems(found, false);
        return found;
    }

    // grab() renders at once instead of waiting for the event loop, so one call is one paint. The
    // fade tests depend on this, since the fade counters go down by one per paint.
    static void paint(CReportPE &view) { view.viewport()->grab(); }

private slots:
    void zoomSteps_data()
    {
        QTest::addColumn<bool>("in");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("expected");
        // 0.75 * 1.1^10 is about 1.945, still under the ceiling. The eleventh step would give
        // about 2.14 and is cut to 2.0.
        QTest::newRow("ten in") << true << 10 << 0.75 * std::pow(1.1, 10);
        QTest::newRow("eleven in reach the ceiling") << true << 11 << 2.0;
        QTest::newRow("further in stay") << true << 15 << 2.0;
        // 0.75 / 1.1^13 is about 0.217, just above the floor. The fourteenth step would give about
        // 0.198 and is raised to 0.2.
        QTest::newRow("thirteen out") << false << 13 << 0.75 / std::pow(1.1, 13);
        QTest::newRow("fourteen out reach the floor") << false << 14 << 0.2;
        QTest::newRow("further out stay") << false << 20 << 0.2;
    }
    void zoomSteps()
    {
        QFETCH(bool, in);
        QFETCH(int, steps);
        QFETCH(double, expected);
        CReportPE view(&env.doc, &env.settings);
        QCOMPARE(view.zoom, 0.75);
        for (int i = 0; i < steps; ++i)
            in ? view.OnZoomIn() : view.OnZoomOut();
        // QCOMPARE on doubles allows a tiny relative error, so repeated multiplication may differ
        // from std::pow in the last digits. The limits are checked without that allowance on the
        // next line.
        QCOMPARE(view.zoom, expected);
        QVERIFY(view.zoom <= 2.0 && view.zoom >= 0.2);
        view.OnZoomNormal();
        QCOMPARE(view.zoom, 0.75);
    }

    // The creator window connects by these names; the meta-object keeps them in this order.
    void signalsAndSlotsInOrder()
    {
        // methodOffset() skips the inherited methods, so the list holds what CReportPE itself
        // declares. A signal or slot added, renamed or moved there must be changed here too, at
        // the same place in the order.
        const QMetaObject &meta = CReportPE::staticMetaObject;
        QStringList names;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            names << QString::fromLatin1(meta.method(i).methodSignature());
        QCOMPARE(names, (QStringList{"itemDropped(QPoint)", "selectionChanged()", "OnZoomIn()", "OnZoomOut()",
                                     "OnGrid()", "OnSnap()", "OnBoundaries()", "moveToFrontSelItems()",
                                     "moveToBackSelItems()", "OnZoomNormal()"}));
    }

    void pagePlacement()
    {
        CReportPE wide(&env.doc, &env.settings);
        prepare(wide);
        // 650 x 911 pixels of page and margins in 700 x 950: 25 and 19 pixels spare on each side.
        QCOMPARE(wide.pageOrigin(), QPointF(35, 29));
        // The page runs from pixel 35 to 35 + 630 = 665, which leaves 35 on the right as well. One
        // pixel of difference is allowed for an odd remainder.
        const QRectF page = wide.pageTransform().mapRect(QRectF(0, 0, 840, 1188));
        QVERIFY(std::abs(page.left() - (kViewportSize.width() - page.right())) <= 1);
        QCOMPARE(wide.horizontalScrollBar()->maximum(), 0);

        CReportPE narrow(&env.doc, &env.settings);
        // Too small for the page in both directions, so there is nothing to centre and the origin
        // is the bare margin. The odd width of 301 also shows that half a viewport, the page step,
        // is rounded down to 150.
        prepare(narrow, QSize(301, 400));
        QCOMPARE(narrow.pageOrigin(), QPointF(10, 10));
        QScrollBar *bar = narrow.horizontalScrollBar();
        QCOMPARE(bar->maximum(), 650 - 301);
        QCOMPARE(bar->pageStep(), 150);
        QCOMPARE(bar->singleStep(), 8);
        QCOMPARE(narrow.verticalScrollBar()->maximum(), 911 - 400);
        bar->setValue(100);
        // Scrolling by 100 moves the page left by as much: 10 - 100 = -90.
        QCOMPARE(narrow.pageOrigin(), QPointF(-90, 10));
        // The inverse maps viewport pixels back to page units.
        QCOMPARE(pagePoint(narrow, QPoint(-90 + 75, 10 + 150)), QPointF(100, 200));
    }

    void gridSpacing()
    {
        CReportPE view(&env.doc, &env.settings);
        QCOMPARE(view.drawMode->gridX, 20.0);
        QCOMPARE(view.drawMode->gridY, 20.0);
        // Snapping and drawing the grid are separate switches: turning snapping off leaves the
        // drawn spacing at 20.
        view.OnSnap();
        QCOMPARE(view.snapToGrid, 0);
        QCOMPARE(view.drawMode->gridX, 20.0);
        // A hidden grid is passed to the drawing code as a spacing of 0, and showing it again must
        // bring back the former 20.
        view.OnGrid();
        QCOMPARE(view.showGrid, 0);
        QCOMPARE(view.drawMode->gridX, 0.0);
        QCOMPARE(view.drawMode->gridY, 0.0);
        view.OnGrid();
        QCOMPARE(view.drawMode->gridX, 20.0);
        // Read first because the test makes no assumption about the starting value, just that the
        // call inverts it.
        const bool boundaries = view.drawMode->boundaries;
        view.OnBoundaries();
        QCOMPARE(view.drawMode->boundaries, !boundaries);
    }

    // The page sits in the style's frame on an opaque ground: the viewport corners show the
    // corner colours over it (the shadow pictures fade out to transparent), the page its paper.
    void paintsPageInItsFrame()
    {
        CAppStyle *app = env.settings.appstyle;
        const auto &pictures = app->pageImages;
        QVERIFY2(!pictures.cornerTopLeft.isNull(), "the page frame pictures are missing");
        const QColor ground = app->tintToScheme(QColor(128, 128, 128));
        // Paints the colour over the ground with QPainter, so that a partly transparent corner
        // colour is blended and rounded the way painting does it. Comparing with the raw colour
        // would fail for such a colour.
        const auto over = [&ground](const QColor &colour) {
            QImage dot(1, 1, QImage::Format_ARGB32);
            dot.fill(ground);
            QPainter painter(&dot);
            painter.fillRect(dot.rect(), colour);
            painter.end();
            return dot.pixelColor(0, 0);
        };
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        const QImage shot = view.viewport()->grab().toImage();
        // Right and bottom are the last pixels inside the image, hence one less than its width and
        // height.
        const int r = shot.width() - 1;
        const int b = shot.height() - 1;
        QCOMPARE(shot.pixelColor(0, 0), over(pictures.cornerColorTopLeft));
        QCOMPARE(shot.pixelColor(r, 0), over(pictures.cornerColorTopRight));
        QCOMPARE(shot.pixelColor(0, b), over(pictures.cornerColorBottomLeft));
        QCOMPARE(shot.pixelColor(r, b), over(pictures.cornerColorBottomRight));
        // Two corners and two points near the edges must be fully opaque, which shows that
        // something solid was drawn beneath the fading shadow.
        for (const QPoint &p : {QPoint(0, 0), QPoint(r, b), QPoint(3, shot.height() / 2), QPoint(shot.width() / 2, 2)})
            QCOMPARE(shot.pixelColor(p).alpha(), 255);
        // The point (13, 611) lies between grid lines, which are 20 units apart, so the pixel
        // shows bare paper.
        QCOMPARE(shot.pixelColor(pixel(view, QPointF(13, 611))), QColor(Qt::white));
    }

    // Without the style's pictures the surroundings are still covered.
    void paintsWithoutStyle()
    {
        // No settings means no style: the ground is then the plain grey, without the tint that the
        // styled test applies to it.
        CReportPE view(&env.doc, nullptr);
        prepare(view);
        const QImage shot = view.viewport()->grab().toImage();
        QCOMPARE(shot.pixelColor(0, 0), QColor(128, 128, 128));
        QCOMPARE(shot.pixelColor(shot.width() - 1, shot.height() - 1), QColor(128, 128, 128));
        QCOMPARE(shot.pixelColor(pixel(view, QPointF(13, 611))), QColor(Qt::white));
    }

    void dataItemAtBottomRightCorner()
    {
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        // Dropped exactly on the page's bottom-right corner, where an item placed with its
        // top-left at the pointer would lie wholly outside the page.
        CREPageItem *content =
            view.addDataItem(QStringLiteral("Country"), pixel(view, QPointF(840, 1188)), QSize(100, 40));
        QVERIFY(content);
        QCOMPARE(view.currentPage()->items.size(), 1);
        CREPageItem *frame = view.currentPage()->items.first();
        // The link runs both ways, partner from frame to content and frameItem back, and the page
        // lists just the frame.
        QCOMPARE(frame->partner, content);
        QCOMPARE(content->frameItem, frame);
        QCOMPARE(frame->kind, int(REKindFrame));
        QVERIFY(frame->lockedContent);
        QCOMPARE(content->kind, int(REKindField));
        QCOMPARE(content->displayText(), QStringLiteral("Country"));
        QCOMPARE(content->font.family(), QStringLiteral("Arial"));
        // The item is pushed back until its right edge is at 839 and its bottom at 1187, one unit
        // inside the 840 x 1188 page: 839 - 100 = 739 and 1187 - 40 = 1147.
        QCOMPARE(frame->mappedRect(), QRectF(739, 1147, 100, 40));
        QCOMPARE(view.insertPos, QPointF(739, 1147));
    }

    void imageItemSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSizeF>("element");
        // The longer side is brought down from 3000 to 1024 before storing. On the page the width
        // is 840 / 4 = 210, and the height follows the ratio to 105.
        QTest::newRow("large, reduced, then a quarter of the width")
            << QSize(3000, 1500) << QSize(1024, 512) << QSizeF(210, 105);
        // The stored pixels are left at 10 x 10; the element on the page is what grows.
        QTest::newRow("small, enlarged to a quarter of the width")
            << QSize(10, 10) << QSize(10, 10) << QSizeF(210, 210);
        // A width of 210 would make this picture about 717 units high, so the height limit 1188 /
        // 4 = 297 decides instead. The width is then 297 * 300 / 1024, about 87.01, kept as 87.
        QTest::newRow("tall, a quarter of the height") << QSize(600, 2048) << QSize(300, 1024) << QSizeF(87, 297);
    }
    void imageItemSize()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, stored);
        QFETCH(QSizeF, element);
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        QImage image(picture, QImage::Format_ARGB32);
        image.fill(Qt::red);
        CREPageItem *content = view.addImageItem(image, pixel(view, QPointF(100, 100)));
        QVERIFY(content);
        QCOMPARE(content->kind, int(REKindImage));
        QCOMPARE(content->image.size(), stored);
        QCOMPARE(content->size, element);
        QCOMPARE(view.currentPage()->items.first()->mappedRect(), QRectF(QPointF(100, 100), element));
    }

    void nothingAddedWithoutSomethingToAdd()
    {
        CReportPE view(&env.doc, &env.settings);
        // Made outside the view's list of blocks. The view refuses it, so the test keeps ownership
        // and deletes it at the end.
        CREPage *foreign = new CREPage(view.style, &env.doc);
        QVERIFY(!view.addImageItem(QImage(), QPoint(50, 50)));
        QVERIFY(!view.addBlockItem(nullptr, QPoint(50, 50)));
        // A block of another report would be deleted under the reference.
        QVERIFY(!view.addBlockItem(foreign, QPoint(50, 50)));
        QVERIFY(view.currentPage()->items.isEmpty());
        delete foreign;
    }

    void blockReferences()
    {
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        // One block as large as the page and one with fractional sizes, to cover both fitting and
        // rounding. They are created in this order, which gives them the list indexes 0 and 1
        // checked below.
        CREPage *pageSized = view.addBlock(QSizeF(840, 1188), QStringLiteral("whole"));
        CREPage *small = view.addBlock(QSizeF(120.7, 80.2), QStringLiteral("small"));

        CREPageItem *first = view.addBlockItem(pageSized, pixel(view, QPointF(0, 0)));
        QVERIFY(first);
        QCOMPARE(first->kind, int(REKindBlock));
        QCOMPARE(first->order, 0);
        QCOMPARE(first->block, pageSized);
        QCOMPARE(first->listIndex, 0);
        QCOMPARE(first->key, view.blockIdentity(pageSized));
        // Fitted into 839 x 1187 with the ratio kept.
        QCOMPARE(first->size, QSizeF(839, 1186));
        const QRectF placed = first->frameItem->mappedRect();
        // Dropped at the page's top-left corner, a block that nearly fills the page must still lie
        // inside it on all four sides.
        QVERIFY(placed.right() <= 840 && placed.bottom() <= 1188 && placed.left() >= 0 && placed.top() >= 0);

        CREPageItem *second = view.addBlockItem(small, pixel(view, QPointF(200, 200)));
        QVERIFY(second);
        // order counts the references placed so far, while listIndex tells which block is meant.
        // They agree here because each block is used once, in the order of creation.
        QCOMPARE(second->order, 1);
        QCOMPARE(second->listIndex, 1);
        // Fractions are cut off, so 120.7 x 80.2 becomes 120 x 80.
        QCOMPARE(second->size, QSizeF(120, 80));
    }

    void snapPoint_data()
    {
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("expected");
        // The expected values follow floor(x / step + 0.5) * step: 14.9 gives floor(1.99) = 1, so
        // 10, and 26 gives floor(3.1) = 3, so 30.
        QTest::newRow("nearest") << 10.0 << 1 << QPointF(14.9, 26) << QPointF(10, 30);
        // Halves go towards positive infinity, also below zero: 15 becomes 20 and -5 becomes 0,
        // not -10.
        QTest::newRow("half step goes up") << 10.0 << 1 << QPointF(15, -5) << QPointF(20, 0);
        QTest::newRow("negative") << 10.0 << 1 << QPointF(-16, -24) << QPointF(-20, -20);
        QTest::newRow("flag off") << 10.0 << 0 << QPointF(14.9, 26) << QPointF(14.9, 26);
        QTest::newRow("only 1 snaps") << 10.0 << 2 << QPointF(14.9, 26) << QPointF(14.9, 26);
        // A step of zero or less must return the point unchanged, for dividing by zero would give
        // infinity or NaN.
        QTest::newRow("zero step") << 0.0 << 1 << QPointF(14.9, 26) << QPointF(14.9, 26);
        QTest::newRow("negative step") << -10.0 << 1 << QPointF(14.9, 26) << QPointF(14.9, 26);
    }
    void snapPoint()
    {
        QFETCH(double, step);
        QFETCH(int, flag);
        QFETCH(QPointF, point);
        QFETCH(QPointF, expected);
        CReportPE view(&env.doc, &env.settings);
        view.gridStepX = step;
        view.gridStepY = step;
        const QPointF snapped = view.snapPoint(point, flag);
        // Checked before the comparison so that a division by a zero step is reported as such.
        QVERIFY(std::isfinite(snapped.x()) && std::isfinite(snapped.y()));
        QCOMPARE(snapped, expected);
    }

    // Text drawn over a background picture stays reachable: the topmost frame wins.
    void pressSelectsTopmostFrame()
    {
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        // Added first and so lowest. The text frame lies wholly within it, which means the first
        // press hits both frames and the second one, at (400, 400), just the background.
        CREPageItem *background = addFrame(view, QRectF(100, 100, 400, 400), REKindImage);
        CREPageItem *text = addFrame(view, QRectF(200, 200, 100, 40), REKindText);
        QSignalSpy changed(&view, &CReportPE::selectionChanged);

        press(view, pixel(view, QPointF(240, 220)));
        QCOMPARE(selection(view), QList<CREPageItem *>{text});
        QCOMPARE(view.activeItem, text);
        QCOMPARE(changed.count(), 1);
        release(view, pixel(view, QPointF(240, 220)));

        press(view, pixel(view, QPointF(400, 400)));
        QCOMPARE(selection(view), QList<CREPageItem *>{background});
        release(view, pixel(view, QPointF(400, 400)));

        // Pressing empty paper clears the selection and starts no drag.
        press(view, pixel(view, QPointF(700, 900)));
        QVERIFY(selection(view).isEmpty());
        QCOMPARE(view.dragMode, int(CReportPE::DragNone));
        release(view, pixel(view, QPointF(700, 900)));

        // Only the left button selects.
        press(view, pixel(view, QPointF(240, 220)), Qt::RightButton);
        QVERIFY(selection(view).isEmpty());
    }

    void selectionFades()
    {
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        CREPageItem *a = addFrame(view, QRectF(100, 100, 100, 100), REKindText);
        CREPageItem *b = addFrame(view, QRectF(400, 100, 100, 100), REKindText);
        const QPoint onA = pixel(view, QPointF(140, 140));
        const QPoint onB = pixel(view, QPointF(440, 140));

        // Nothing between the press and the checks runs the event loop, so pending updates and the
        // repaint timer cannot advance the fade. It moves when paint() is called and not before.
        press(view, onA);
        release(view, onA);
        QCOMPARE(view.selectionFades.size(), 1);
        QCOMPARE(view.selectionFades.first().item, a);
        QVERIFY(view.selectionFades.first().fadeIn);
        QCOMPARE(view.selectionFades.first().total, 5);
        // After the press five steps are left. Four paints take the count from 5 to 1 and must
        // keep the repaint timer running, and the fifth removes the entry.
        for (int remaining = 4; remaining >= 1; --remaining) {
            paint(view);
            QCOMPARE(view.selectionFades.first().remaining, remaining);
            QVERIFY(view.repaintTimer.isActive());
        }
        paint(view);
        QVERIFY(view.selectionFades.isEmpty());
        // Stopped by hand so that the next check shows whether painting a settled selection starts
        // the timer again, whatever the last fade step left running.
        view.repaintTimer.stop();
        // The static selection again: no more timer.
        paint(view);
        QVERIFY(!view.repaintTimer.isActive());

        // Clicking the selected frame starts no fade.
        press(view, onA);
        release(view, onA);
        QVERIFY(view.selectionFades.isEmpty());

        // Selecting b replaces a, which gives two fades at once: a goes out in 3 steps and b comes
        // in over 5. After three paints a is gone and b has 2 left, and two more paints end it.
        press(view, onB);
        release(view, onB);
        QCOMPARE(view.selectionFades.size(), 2);
        QCOMPARE(view.selectionFades.at(0).item, a);
        QVERIFY(!view.selectionFades.at(0).fadeIn);
        QCOMPARE(view.selectionFades.at(0).remaining, 3);
        QCOMPARE(view.selectionFades.at(1).item, b);
        QCOMPARE(view.selectionFades.at(1).remaining, 5);
        for (int i = 0; i < 3; ++i)
            paint(view);
        QCOMPARE(view.selectionFades.size(), 1);
        QCOMPARE(view.selectionFades.first().item, b);
        paint(view);
        paint(view);
        QVERIFY(view.selectionFades.isEmpty());
    }

    // A frame that is gone is never painted by a fade, whichever way it went.
    void fadesNeverOutliveTheirFrame_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("deleted") << "delete";
        QTest::newRow("page switched") << "switch";
        QTest::newRow("new report") << "new";
        QTest::newRow("template loaded") << "load";
        QTest::newRow("report cleared") << "clear";
    }
    void fadesNeverOutliveTheirFrame()
    {
        QFETCH(QString, how);
        QuestionAnswers answers;
        // The delete case asks before it removes anything, and 0 is Yes.
        answers.answer = 0;
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        QByteArray saved;
        {
            // Saved before the frame is added, so loading it later replaces the page by one
            // without that frame. The inner scope ends the writing stream before the bytes are
            // read back.
            QDataStream out(&saved, QIODevice::WriteOnly);
            QCOMPARE(view.save(out), 0);
        }
        CREPage *other = view.addPage(QSizeF(840, 1188), QStringLiteral("second"));
        addFrame(view, QRectF(100, 100, 100, 100), REKindText);
        const QPoint on = pixel(view, QPointF(140, 140));
        press(view, on);
        release(view, on);
        QCOMPARE(view.selectionFades.size(), 1);
        // One paint puts the fade in mid-course, with steps left, when its frame goes away.
        paint(view);

        if (how == "delete") {
            view.deleteSelectedItems();
            QVERIFY(view.currentPage()->items.isEmpty());
        } else if (how == "switch") {
            view.setCurrentPage(other);
        } else if (how == "new") {
            view.newReport();
        } else if (how == "load") {
            QDataStream in(saved);
            QCOMPARE(view.load(in), 0);
        } else {
            view.clearReport();
        }
        QVERIFY(view.selectionFades.isEmpty());
        // Under the address checker a fade left behind would read the freed frame here.
        paint(view);
        paint(view);
    }

    void moveFrame_data()
    {
        QTest::addColumn<bool>("snap");
        QTest::addColumn<QPoint>("delta"); // viewport pixels
        // 11 and 23 pixels are about 14.67 and 30.67 page units, off the grid on purpose. From
        // (104, 96) the frame comes to about (118.67, 126.67), which snaps to (120, 130).
        QTest::newRow("snapped to multiples of 10") << true << QPoint(11, 23);
        QTest::newRow("exact delta with snap off") << false << QPoint(11, 23);
    }
    void moveFrame()
    {
        QFETCH(bool, snap);
        QFETCH(QPoint, delta);
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        view.snapToGrid = snap ? 1 : 0;
        CREPageItem *frame = addFrame(view, QRectF(104, 96, 100, 48), REKindText);
        const QPoint start = pixel(view, QPointF(140, 120));
        press(view, start);
        QCOMPARE(view.dragMode, int(CReportPE::DragMove));
        dragTo(view, start + delta);
        release(view, start + delta);
        QCOMPARE(view.dragMode, int(CReportPE::DragNone));

        // Measured through the view's own mapping rather than written as a number, so the expected
        // value carries the same rounding as the real one.
        const QPointF moved = pagePoint(view, start + delta) - pagePoint(view, start);
        QPointF expected = QPointF(104, 96) + moved;
        if (snap)
            expected = QPointF(std::floor(expected.x() / 10 + 0.5) * 10, std::floor(expected.y() / 10 + 0.5) * 10);
        const QRectF r = frame->mappedRect();
        QCOMPARE(r.topLeft(), expected);
        QCOMPARE(r.size(), QSizeF(100, 48));
        if (snap) {
            // QCOMPARE above forgives a tiny error, but against 0.0 it does not, so this demands
            // an exact multiple of 10.
            QCOMPARE(std::fmod(r.left(), 10.0), 0.0);
            QCOMPARE(std::fmod(r.top(), 10.0), 0.0);
        }
    }

    void moveKeptOnPage()
    {
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        CREPageItem *frame = addFrame(view, QRectF(700, 1100, 100, 48), REKindText);
        const QPoint start = pixel(view, QPointF(740, 1120));
        press(view, start);
        // 200 pixels are about 267 page units, far beyond both edges. The frame stops with its
        // sides on the edges: 840 - 100 = 740 and 1188 - 48 = 1140. A moved frame may touch the
        // edge, while an inserted one keeps a unit of distance.
        dragTo(view, start + QPoint(200, 200));
        release(view, start + QPoint(200, 200));
        QCOMPARE(frame->mappedRect(), QRectF(740, 1140, 100, 48));
    }

    // Unlocked content moves inside its frame by the pointer's delta on the page.
    void panContent()
    {
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        view.snapToGrid = 0;
        CREPageItem *frame = addFrame(view, QRectF(100, 100, 200, 100), REKindImage, false);
        // The frame drawn twice as large: its own units are half the page's.
        frame->fitToRect(QRectF(100, 100, 400, 200), false);
        const QTransform frameAtStart = frame->transform();
        const QPoint start = pixel(view, QPointF(200, 200));
        press(view, start);
        QCOMPARE(view.dragMode, int(CReportPE::DragPanContent));
        // 30 and 15 pixels are 40 and 20 page units. The frame's scale of 2 halves them, so the
        // content shifts by 20 and 10 in the frame's units while the frame's own transform stays
        // as it was.
        dragTo(view, start + QPoint(30, 15));
        release(view, start + QPoint(30, 15));
        QCOMPARE(frame->transform(), frameAtStart);
        QCOMPARE(frame->partner->transform().dx(), 20.0);
        QCOMPARE(frame->partner->transform().dy(), 10.0);
    }

    // Bottom-right handle of a picture, snapping off: the corner follows horizontally, the
    // height follows by the ratio.
    void scaleFromCorner_data()
    {
        QTest::addColumn<QRectF>("start");
        QTest::addColumn<QList<QPointF>>("pointer"); // page points visited after the press
        QTest::addColumn<QRectF>("expected");
        // The width grows from 100 to 140, and the height by 40 divided by the ratio 100 / 52,
        // from 52 to 72.8. The pointer's vertical position plays no part.
        QTest::newRow("40 units to the right")
            << QRectF(100, 100, 100, 52) << QList<QPointF>{{240, 152}} << QRectF(100, 100, 140, 52 + 40 / (100.0 / 52));
        // The pointer asks for a right edge at 900, but the page ends at 840, so the width stops
        // at 140. The height is worked out from the limited width, which keeps the ratio.
        QTest::newRow("clamped at the page edge")
            << QRectF(700, 100, 100, 52) << QList<QPointF>{{900, 160}} << QRectF(700, 100, 140, 52 + 40 / (100.0 / 52));
        // The first point gives a width of 40 and a height of 20.8. The second would give 20 by
        // 10.4, under the minimum of 15, so that step is dropped and the earlier size stays.
        QTest::newRow("stopped at the 15-unit minimum")
            << QRectF(100, 100, 100, 52) << QList<QPointF>{{140, 140}, {120, 120}} << QRectF(100, 100, 40, 52 * 0.4);
    }
    void scaleFromCorner()
    {
        QFETCH(QRectF, start);
        QFETCH(QList<QPointF>, pointer);
        QFETCH(QRectF, expected);
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        view.snapToGrid = 0;
        CREPageItem *frame = addFrame(view, start, REKindImage);
        frame->setSelected(true);
        press(view, pixel(view, start.bottomRight()));
        QCOMPARE(view.dragMode, int(CReportPE::DragScale));
        QCOMPARE(view.activeHandle, 3);
        for (const QPointF &p : pointer)
            dragTo(view, pixel(view, p));
        release(view, pixel(view, pointer.last()));
        const QRectF r = frame->mappedRect();
        QCOMPARE(r.topLeft(), expected.topLeft());
        QCOMPARE(r.width(), expected.width());
        // The height comes from a ratio and may be computed in another order than the expected
        // value, hence a fixed tolerance.
        QVERIFY2(std::abs(r.height() - expected.height()) < 1e-9, qPrintable(QString::number(r.height())));
    }

    // A data-bound field resized past its other side keeps that side and the minimum width.
    void resizePastTheOtherSide()
    {
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        view.snapToGrid = 0;
        CREPageItem *frame = addFrame(view, QRectF(100, 100, 100, 52), REKindField);
        // The middle of the left side is at y = 126, which is not on a whole pixel. 128 is, and
        // the next line makes sure that it still lies within handle 4.
        const QPoint leftMiddle = pixel(view, QPointF(100, 128));
        QVERIFY(handleRect(view, frame, 4).contains(pagePoint(view, leftMiddle)));
        view.currentPage()->clearSelection();
        frame->setSelected(true);
        press(view, leftMiddle);
        QCOMPARE(view.dragMode, int(CReportPE::DragResize));
        QCOMPARE(view.activeHandle, 4);
        dragTo(view, pixel(view, QPointF(300, 128)));
        release(view, pixel(view, QPointF(300, 128)));
        // The right side stays at 200 although the pointer went on to 300. With the minimum width
        // of 15 the left side ends at 200 - 15 = 185.
        QCOMPARE(frame->mappedRect(), QRectF(185, 100, 15, 52));
    }

    void resizeSquaresTheRotation()
    {
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        view.snapToGrid = 0;
        CREPageItem *frame = addFrame(view, QRectF(200, 200, 200, 100), REKindField);
        // 100 degrees is not a quarter turn, so the resize has something to correct. It must end
        // at 90 for the frame and its content alike, or the two would no longer line up.
        frame->rotate(100, true);
        QCOMPARE(frame->rotation(), 100.0);
        frame->setSelected(true);
        const QPointF handle = handleRect(view, frame, 5).center();
        press(view, pixel(view, handle));
        QCOMPARE(view.dragMode, int(CReportPE::DragResize));
        dragTo(view, pixel(view, handle + QPointF(20, 0)));
        release(view, pixel(view, handle + QPointF(20, 0)));
        QCOMPARE(frame->rotation(), 90.0);
        QCOMPARE(frame->partner->rotation(), 90.0);
    }

    // The rotation handle turns in whole degrees; the rotation is recorded when the drag ends.
    void rotateRecordedAtTheEnd_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("release") << "release";
        QTest::newRow("move without the button") << "move";
        QTest::newRow("leaving the view") << "leave";
    }
    void rotateRecordedAtTheEnd()
    {
        QFETCH(QString, ending);
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        CREPageItem *frame = addFrame(view, QRectF(200, 200, 200, 100), REKindText);
        frame->setSelected(true);
        const QRectF before = frame->mappedRect();
        // The handle's centre need not fall on a whole pixel, so the angle below is measured from
        // the pixel that was really pressed, mapped back to the page.
        const QPoint grip = pixel(view, handleRect(view, frame, 8).center());
        hover(view, grip);
        QCOMPARE(view.viewport()->cursor().shape(), Qt::OpenHandCursor);
        press(view, grip);
        QCOMPARE(view.dragMode, int(CReportPE::DragRotate));
        const QPoint turned = pixel(view, QPointF(440, 160));
        dragTo(view, turned);
        // During the drag the frame already shows the turn in its transform, but the recorded
        // rotation stays at 0 until the drag ends. Code that reads rotation() in mid-drag gets the
        // old value.
        QCOMPARE(frame->rotation(), 0.0);
        QVERIFY(frame->mappedRect() != before);
        // The frame turns about its centre.
        QVERIFY((frame->mappedRect().center() - before.center()).manhattanLength() < 1e-6);

        // Each of the three endings must record the angle and go back to the idle state. The last
        // two cover a button released where the view gets no release event.
        if (ending == "release")
            release(view, turned);
        else if (ending == "move")
            hover(view, turned);
        else
            leave(view);
        QCOMPARE(view.dragMode, int(CReportPE::DragNone));
        const double a = angleAtVertex(before.center(), pagePoint(view, grip), pagePoint(view, turned));
        QVERIFY(a > 0);
        // The turn is stored as its complement to a full circle: an angle of 40 between the two
        // points is recorded as 320.
        QCOMPARE(frame->rotation(), 360 - a);
        QCOMPARE(view.viewport()->cursor().shape(), Qt::ArrowCursor);
    }

    void hoverCursors_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<int>("shape");
        QTest::newRow("top-left") << 0 << int(Qt::SizeFDiagCursor);
        QTest::newRow("top-right") << 1 << int(Qt::SizeBDiagCursor);
        QTest::newRow("bottom-left") << 2 << int(Qt::SizeBDiagCursor);
        QTest::newRow("bottom-right") << 3 << int(Qt::SizeFDiagCursor);
        QTest::newRow("left") << 4 << int(Qt::SizeHorCursor);
        QTest::newRow("right") << 5 << int(Qt::SizeHorCursor);
        QTest::newRow("bottom") << 6 << int(Qt::SizeVerCursor);
        QTest::newRow("move bar") << 7 << int(Qt::SizeAllCursor);
        QTest::newRow("rotation") << 8 << int(Qt::OpenHandCursor);
        QTest::newRow("body") << -1 << int(Qt::ArrowCursor);
    }
    void hoverCursors()
    {
        QFETCH(int, handle);
        QFETCH(int, shape);
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        CREPageItem *frame = addFrame(view, QRectF(200, 200, 400, 300), REKindText);
        frame->setSelected(true);
        // The row with handle -1 aims at (400, 400), inside the frame and 100 units above its
        // bottom edge.
        const QPointF at = handle >= 0 ? handleRect(view, frame, handle).center() : QPointF(400, 400);
        hover(view, pixel(view, at));
        QCOMPARE(int(view.viewport()->cursor().shape()), shape);
        leave(view);
        QCOMPARE(view.viewport()->cursor().shape(), Qt::ArrowCursor);
    }

    void deleteAsks_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("left");
        QTest::newRow("nothing selected asks nothing") << false << 0 << 0 << 2;
        QTest::newRow("No deletes nothing") << true << -1 << 1 << 2;
        QTest::newRow("Yes deletes the selection") << true << 0 << 1 << 1;
    }
    void deleteAsks()
    {
        QFETCH(bool, selected);
        QFETCH(int, answer);
        QFETCH(int, questions);
        QFETCH(int, left);
        QuestionAnswers answers;
        answers.answer = answer;
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        CREPageItem *keep = addFrame(view, QRectF(100, 100, 100, 100), REKindText);
        CREPageItem *target = addFrame(view, QRectF(400, 100, 100, 100), REKindText);
        target->setSelected(selected);
        // Attached after the selection was set up, so it counts what the delete key causes and
        // nothing earlier.
        QSignalSpy changed(&view, &CReportPE::selectionChanged);
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Delete);
        QCOMPARE(answers.titles.size(), questions);
        QCOMPARE(view.currentPage()->items.size(), left);
        QVERIFY(view.currentPage()->items.contains(keep));
        if (questions) {
            QCOMPARE(answers.titles.first(), QStringLiteral("Question"));
            QCOMPARE(answers.texts.first(), QStringLiteral("Are You sure?\r\nDo You want to delete selected item?"));
        }
        // The signal is expected once when an item was really deleted, and not at all after No or
        // with nothing selected.
        QCOMPARE(changed.count(), left == 1 ? 1 : 0);
    }

    void backspaceDeletesButNotDuringADrag()
    {
        QuestionAnswers answers;
        answers.answer = 0;
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        addFrame(view, QRectF(100, 100, 100, 100), REKindText);
        const QPoint on = pixel(view, QPointF(140, 140));
        // The press selects the frame and starts a move. Deleting now would free the frame that
        // the drag still works on, so the key must be ignored without even a question until the
        // release.
        press(view, on);
        QCOMPARE(view.dragMode, int(CReportPE::DragMove));
        QTest::keyClick(&view, Qt::Key_Backspace);
        QVERIFY(answers.titles.isEmpty());
        QCOMPARE(view.currentPage()->items.size(), 1);
        release(view, on);
        QTest::keyClick(&view, Qt::Key_Backspace);
        QCOMPARE(answers.titles.size(), 1);
        QVERIFY(view.currentPage()->items.isEmpty());
    }

    // The question belongs to the creator window three levels up, or to the view's own window.
    void deleteQuestionParent_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("parentless view") << 0;
        QTest::newRow("one holder") << 1;
        QTest::newRow("creator window three up") << 3;
        QTest::newRow("deeper still") << 4;
    }
    void deleteQuestionParent()
    {
        QFETCH(int, depth);
        QuestionAnswers answers;
        answers.answer = -1;
        QWidget *top = nullptr;
        QWidget *holder = nullptr;
        // Builds a chain of nested widgets in which top is the outermost and holder the innermost,
        // the direct parent of the view.
        for (int i = 0; i < depth; ++i) {
            holder = new QWidget(holder);
            if (!top)
                top = holder;
        }
        auto *view = new CReportPE(&env.doc, &env.settings, holder);
        addFrame(*view, QRectF(100, 100, 100, 100), REKindText)->setSelected(true);
        view->deleteSelectedItems();
        QCOMPARE(answers.titles.size(), 1);
        QWidget *expected = view;
        // At depth 3 the widget three levels up is top itself. At depth 4 it is the one below top,
        // which tells a fixed climb of three levels from a climb to the top.
        if (depth >= 3)
            expected = view->parentWidget()->parentWidget()->parentWidget();
        else if (depth > 0)
            expected = top;
        QCOMPARE(answers.parent, expected);
        // Deleting the outermost widget deletes its children, the view included. Without holders
        // the view has no parent and is deleted itself.
        delete (top ? top : view);
    }

    void deletingRenumbersBlockReferences()
    {
        QuestionAnswers answers;
        answers.answer = 0;
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        CREPage *block = view.addBlock(QSizeF(80, 40), QStringLiteral("b"));
        QList<CREPageItem *> references;
        for (int i = 0; i < 3; ++i)
            references << view.addBlockItem(block, pixel(view, QPointF(100, 100 + 100 * i)));
        QCOMPARE(references.at(2)->order, 2);
        // The page order differs from the reference order: the renumbering follows the orders.
        view.currentPage()->items.move(2, 0);
        references.at(1)->frameItem->setSelected(true);
        view.deleteSelectedItems();
        QCOMPARE(view.currentPage()->items.size(), 2);
        QCOMPARE(references.at(0)->order, 0);
        QCOMPARE(references.at(2)->order, 1);
    }

    void stackingOrder()
    {
        CReportPE view(&env.doc, &env.settings);
        CREPageItem *a = addFrame(view, QRectF(100, 100, 50, 50), REKindText);
        CREPageItem *b = addFrame(view, QRectF(120, 120, 50, 50), REKindText);
        CREPageItem *c = addFrame(view, QRectF(140, 140, 50, 50), REKindText);
        // A reference to the live list, so each comparison sees the current order. The last entry
        // is the topmost frame.
        QList<CREPageItem *> &items = view.currentPage()->items;
        // With nothing selected the order must not change.
        view.moveToFrontSelItems();
        QCOMPARE(items, (QList<CREPageItem *>{a, b, c}));
        b->setSelected(true);
        view.moveToFrontSelItems();
        QCOMPARE(items, (QList<CREPageItem *>{a, c, b}));
        view.moveToBackSelItems();
        QCOMPARE(items, (QList<CREPageItem *>{b, a, c}));
        // b is still selected, so both move. The list b, a, c becomes a, b, c: two selected frames
        // swap places with each other, as when each is put at the bottom in turn.
        a->setSelected(true);
        view.moveToBackSelItems();
        QCOMPARE(items, (QList<CREPageItem *>{a, b, c}));
    }

    void drops_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("taken");
        // This is the format in which Qt's item views hand over dragged entries. The other two
        // rows use common formats from elsewhere, which the view must refuse.
        QTest::newRow("an entry of the editor's list") << "application/x-qabstractitemmodeldatalist" << true;
        QTest::newRow("a file from outside") << "text/uri-list" << false;
        QTest::newRow("plain text") << "text/plain" << false;
    }
    void drops()
    {
        QFETCH(QString, format);
        QFETCH(bool, taken);
        CReportPE view(&env.doc, &env.settings);
        prepare(view);
        QSignalSpy dropped(&view, &CReportPE::itemDropped);
        QMimeData data;
        data.setData(format, QByteArray("x"));
        const QPoint at(123, 234);

        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The accepted flag is cleared first, so a true value afterwards comes from the view's
        // handling of the event.
        enter.ignore();
        QApplication::sendEvent(view.viewport(), &enter);
        QCOMPARE(enter.isAccepted(), taken);

        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QApplication::sendEvent(view.viewport(), &drop);
        QCOMPARE(drop.isAccepted(), taken);
        QCOMPARE(dropped.count(), taken ? 1 : 0);
        if (taken)
            QCOMPARE(dropped.first().first().toPoint(), at);
        // The view reports the position through itemDropped and adds nothing itself, so the page
        // stays empty even when the drop is taken.
        QVERIFY(view.currentPage()->items.isEmpty());
    }
};

// The test class is declared in a .cpp file, so the meta-object code that moc generates for it has
// to be included here, after the class.
ZT_TEST_WIDGETS_MAIN(tst_ReportView)
#include "tst_reportview.moc"
