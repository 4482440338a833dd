/*
 * Drives the image editor dialog through its real widgets and checks the picture it holds. A test
 * opens a fresh editor on a generated picture, sends mouse events, page changes, slider values or
 * button clicks, and then reads the pixel buffers, the crop corners and the exit code. Pictures
 * whose colours encode their coordinates show which source pixel ended up where. Message boxes are
 * answered by an installed handler that logs their text, so none of them waits for a user. The
 * window, its body and the log are shared by the tests and renewed by open() and init().
 */
#include <QtTest>

#include "AweasomeCheckBox.h"
#include "AweasomeListWidget.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "PlatformFolders.h"
#include "CImgAdj.h"
#include "CImgAdjWin.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>

namespace {

// Pixel (x, y) is red x % 256, green y % 256, blue 7: where a cropped pixel came from shows.
QImage coordinatePicture(int w, int h)
{
    // qRgb sets alpha to 255, so the picture is opaque. Colours repeat every 256 pixels: column
    // 1599 has red 63, because 1599 - 6 * 256 = 63.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 7));
    return image;
}

// Returns red, green, blue, alpha. The buffer holds four bytes per pixel in the order blue, green,
// red, alpha, with rows packed at width * 4 bytes, so the indexes 2, 1, 0, 3 put them in reading
// order. The coordinates are not checked and must lie inside the buffer.
QVector<int> pixel(const CPixelBuffer &b, int x, int y)
{
    const unsigned char *p = b.data + (size_t(y) * size_t(b.width) + size_t(x)) * 4;
    return {p[2], p[1], p[0], p[3]};
}

// Sends the event straight to the widget, so it has been handled when this returns. As in Qt, a
// move names no causing button and a release no longer lists the button as held. Every move
// reports the left button as down, even one used as a hover, so only a preceding press separates a
// drag from a hover.
void mouse(QWidget *w, QEvent::Type type, QPoint pos)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// One move is enough because the editor works from the position, not from the path. The release
// comes at the same point as the move, so it adds no further distance.
void drag(QWidget *w, QPoint from, QPoint to)
{
    mouse(w, QEvent::MouseButtonPress, from);
    mouse(w, QEvent::MouseMove, to);
    mouse(w, QEvent::MouseButtonRelease, to);
}

} // namespace

// The settings live for the whole run and the editor window for one open() call. m_body points
// into the window that m_win owns, so it is stale as soon as m_win is reset and has to be assigned
// again right after.
class TestImageEditor : public QObject
{
    Q_OBJECT

    CAppSettings *m_settings = nullptr;
    QScopedPointer<CImgAdjWin> m_win;
    CImgAdj *m_body = nullptr;
    QStringList m_boxes; // texts of the boxes shown

    // The editor as the image manager opens it: picture taken, crop page entered.
    void open(const QImage &picture)
    {
        m_win.reset(new CImgAdjWin(nullptr, nullptr, m_settings));
        m_body = m_win->body;
        // setImage takes a pointer to a non-const image, so it gets a copy and the caller's
        // picture stays const.
        QImage copy = picture;
        m_body->setImage(&copy);
        // Row 0 is already current in a new editor, so setCurrentRow(0) would emit nothing. The
        // page change is therefore called directly, with the same item as both new and previous
        // one.
        m_body->changePage(m_body->pageList->item(0), m_body->pageList->item(0));
        m_win->show();
    }

    // Goes through the list's selection as a user would. Asking for the row that is already
    // current changes nothing.
    void page(int row) { m_body->pageList->setCurrentRow(row); }

private slots:
    void initTestCase()
    {
        m_settings = new CAppSettings;
        // The handler captures this and writes to m_boxes, and it answers each request at once
        // with result 0. Each log entry has the form kind|title|text, which memoryErrors compares
        // literally.
        ModalSeam::install([this](const ModalSeam::Request &r) {
            m_boxes << r.kind + "|" + r.title + "|" + r.text;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            return a;
        });
    }

    void cleanupTestCase()
    {
        // Removes the handler that captured this before the object goes away. The window is then
        // destroyed ahead of the settings, since it was built with a pointer to them.
        ModalSeam::install({});
        m_win.reset();
        delete m_settings;
    }

    // Runs before each data row, so a box logged by one row can't be counted in the next.
    void init() { m_boxes.clear(); }

    void viewAndPreview_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QSize>("preview");
        // At 4.08 the picture takes 408 x 408 widget pixels. From left 196 it ends at 604, which
        // leaves 196 on the right of the 800 wide body as well. The preview isn't enlarged; it
        // keeps the picture's 100 x 100.
        QTest::newRow("small picture enlarged") << QSize(100, 100) << 4.08 << QPoint(196, 31) << QSize(100, 100);
        // 1600 * 0.48625 = 778, which with 11 on either side fills the width of 800. The preview
        // is a copy at half size, 800 x 200, independent of the view scale.
        QTest::newRow("wide picture reduced") << QSize(1600, 400) << 0.48625 << QPoint(11, 137) << QSize(800, 200);
    }

    void viewAndPreview()
    {
        QFETCH(QSize, picture);
        QFETCH(double, scale);
        QFETCH(QPoint, topLeft);
        QFETCH(QSize, preview);
        open(coordinatePicture(picture.width(), picture.height()));
        QCOMPARE(m_body->size(), QSize(800, 640));
        QCOMPARE(m_win->size(), QSize(800, 640));
        int left = 0, top = 0;
        QVERIFY(qFuzzyCompare(m_body->viewScale(&left, &top), scale));
        QCOMPARE(QPoint(left, top), topLeft);
        QCOMPARE(QSize(m_body->preview.width, m_body->preview.height), preview);
        QCOMPARE(QSize(m_body->previewStart.width, m_body->previewStart.height), preview);
        QCOMPARE(m_body->sizeText(), QStringLiteral("Size: %1x%2").arg(picture.width()).arg(picture.height()));

        m_body->okButton->click();
        QCOMPARE(m_body->exitCode, 0);
        QVERIFY(!m_win->isVisible());
        // The caller owns the returned image, hence the scoped pointer.
        QScopedPointer<QImage> out(m_body->resultImage());
        QVERIFY(out);
        QCOMPARE(out->size(), picture);
        QCOMPARE(out->format(), QImage::Format_ARGB32);
        // Checks the last column, so a result built from the reduced preview would show up here.
        // For the wide picture the expected red is 63.
        QCOMPARE(out->pixel(picture.width() - 1, 5), qRgb((picture.width() - 1) % 256, 5, 7));
    }

    // OK delivers an opaque picture even from a translucent one; Cancel reports -1.
    void okIsOpaqueCancelIsMinusOne()
    {
        QImage translucent(40, 30, QImage::Format_ARGB32);
        translucent.fill(qRgba(10, 20, 30, 40));
        open(translucent);
        m_body->okButton->click();
        QCOMPARE(m_body->exitCode, 0);
        QScopedPointer<QImage> out(m_body->resultImage());
        // Alpha 40 becomes 255 while the colour stays 10, 20, 30, so the picture isn't blended
        // with a background.
        QCOMPARE(out->pixel(3, 3), qRgba(10, 20, 30, 255));
        open(translucent);
        m_body->cancelButton->click();
        QCOMPARE(m_body->exitCode, -1);
    }

    // 100 x 100 at scale 4.08: picture pixel p lies at widget x 196 + p * 4.08 and y 31 + p * 4.08;
    // 237 / 72 map to 10, 303 to 26, 307 to 27, 360 / 195 to 40.
    void crop_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QSize>("size"); // after Crop
        // The label reports the frame, 26 - 10 = 16 wide, even though Crop then leaves the picture
        // at 100 x 100. One more pixel of width is accepted.
        QTest::newRow("16 wide is refused") << QPoint(237, 72) << QPoint(303, 195) << "Size: 16x30" << QSize(100, 100);
        QTest::newRow("17 x 30") << QPoint(237, 72) << QPoint(307, 195) << "Size: 17x30" << QSize(17, 30);
        QTest::newRow("17 x 30 drawn backwards") << QPoint(307, 195) << QPoint(237, 72) << "Size: 17x30" << QSize(17, 30);
    }

    void crop()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QString, label);
        QFETCH(QSize, size);
        open(coordinatePicture(100, 100));
        // Drawn backwards, the drag must give the same label and the same crop, so the order of
        // the two corners doesn't matter.
        drag(m_body, from, to);
        QCOMPARE(m_body->sizeText(), label);
        m_body->grab(); // painting puts the text on the label
        QCOMPARE(m_body->sizeLabel->text(), label);
        m_body->cropButton->click();
        QCOMPARE(QSize(m_body->result.width, m_body->result.height), size);
        // Only the accepted rows reach these checks. The second corner is exclusive: a frame from
        // (10, 10) to (27, 40) has its last pixel (16, 29) at source (26, 39).
        if (size.width() == 17) {
            QCOMPARE(pixel(m_body->result, 0, 0), (QVector<int>{10, 10, 7, 255}));
            QCOMPARE(pixel(m_body->result, 16, 29), (QVector<int>{26, 39, 7, 255}));
            // An x of -1 means that there is no frame; after a crop the old corners would refer to
            // a picture that no longer exists.
            QCOMPARE(m_body->cropP1.x(), -1);
            QCOMPARE(m_body->sizeText(), QStringLiteral("Size: 17x30"));
            QCOMPARE(QSize(m_body->preview.width, m_body->preview.height), size);
            // The page's starting picture has to be replaced as well, because later changes on the
            // page are computed from it.
            QCOMPARE(m_body->pageStart.width, 17);
        }
    }

    // A corner dragged past the picture stops on the mapped edge of the picture rectangle.
    void dragPastEdges_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPoint>("corner");
        // (790 - 196) / 4.08 would be column 145, so x stops at 408 / 4.08 = 100, one past the
        // last column.
        QTest::newRow("right edge at 4.08") << QSize(100, 100) << QPoint(237, 72) << QPoint(790, 72) << QPoint(100, 10);
        QTest::newRow("left and top edge at 4.08") << QSize(100, 100) << QPoint(237, 72) << QPoint(3, 3) << QPoint(0, 0);
        // The picture covers 194.5 widget rows. The 194 whole rows give 194 / 0.48625 = 398.97,
        // cut to 398, so on a reduced view the corner can stop short of the real height of 400.
        // The x comes from (50 - 11) / 0.48625 = 80.2.
        QTest::newRow("bottom edge at 0.48625") << QSize(1600, 400) << QPoint(50, 150) << QPoint(50, 630) << QPoint(80, 398);
    }

    void dragPastEdges()
    {
        QFETCH(QSize, picture);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QPoint, corner);
        open(coordinatePicture(picture.width(), picture.height()));
        drag(m_body, from, to);
        QCOMPARE(m_body->cropP2, corner);
        // The first drag ended level with its start, so its frame has no height. This second drag
        // runs down to y 300 to make a frame that can be cropped. Its width is 100 - 10 = 90, and
        // result column 89 comes from source column 99.
        if (corner == QPoint(100, 10)) {
            // the frame reaches the last column, so Crop keeps it
            mouse(m_body, QEvent::MouseButtonPress, from);
            mouse(m_body, QEvent::MouseMove, QPoint(790, 300));
            mouse(m_body, QEvent::MouseButtonRelease, QPoint(790, 300));
            m_body->cropButton->click();
            QCOMPARE(m_body->result.width, 90);
            QCOMPARE(pixel(m_body->result, 89, 0), (QVector<int>{99, 10, 7, 255}));
        }
    }

    // A frame (10,10)-(40,40) grabbed in its middle (pixel 25 at 299, 134) and moved far away
    // stops against the edge with its size kept; each step counts from the previous one.
    void moveFrame_data()
    {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPoint>("p1");
        QTest::addColumn<QPoint>("p2");
        QTest::newRow("left") << QPoint(0, 134) << QPoint(0, 10) << QPoint(30, 40);
        // The frame is 30 wide, so when its right side stops at 100 the left side has to be at 70.
        QTest::newRow("right") << QPoint(799, 134) << QPoint(70, 10) << QPoint(100, 40);
        QTest::newRow("top") << QPoint(299, 0) << QPoint(10, 0) << QPoint(40, 30);
        QTest::newRow("bottom") << QPoint(299, 639) << QPoint(10, 70) << QPoint(40, 100);
        // Nine widget pixels lead from picture pixel 25 to 27, since (308 - 196) / 4.08 = 27.4, so
        // both corners move by 2.
        QTest::newRow("small step") << QPoint(299 + 9, 134) << QPoint(12, 10) << QPoint(42, 40);
    }

    void moveFrame()
    {
        QFETCH(QPoint, to);
        QFETCH(QPoint, p1);
        QFETCH(QPoint, p2);
        open(coordinatePicture(100, 100));
        drag(m_body, QPoint(237, 72), QPoint(360, 195));
        QCOMPARE(m_body->cropP2, QPoint(40, 40));
        // Hovering first sets the flags that the checks below read, and shows the open hand before
        // the press.
        mouse(m_body, QEvent::MouseMove, QPoint(299, 134)); // hover
        QVERIFY(m_body->overInside);
        QCOMPARE(m_body->cursor().shape(), Qt::OpenHandCursor);
        mouse(m_body, QEvent::MouseButtonPress, QPoint(299, 134));
        mouse(m_body, QEvent::MouseMove, to);
        QCOMPARE(m_body->cropP1, p1);
        QCOMPARE(m_body->cropP2, p2);
        // the next step counts from where the last one ended, not from the press
        mouse(m_body, QEvent::MouseMove, to);
        // Repeating the same position must add nothing. Measured from the press, the small step
        // would be applied twice and give 14 instead of 12.
        QCOMPARE(m_body->cropP1, p1);
        mouse(m_body, QEvent::MouseButtonRelease, QPoint(299, 134));
        QVERIFY(!m_body->dragging);
    }

    // Near a corner both an x and a y edge are hovered; the x edge follows the mouse.
    void cornerMovesXEdge()
    {
        open(coordinatePicture(100, 100));
        drag(m_body, QPoint(237, 72), QPoint(360, 195));
        mouse(m_body, QEvent::MouseMove, QPoint(237, 72));
        QVERIFY(m_body->overP1X);
        QVERIFY(m_body->overP1Y);
        QCOMPARE(m_body->cursor().shape(), Qt::SizeHorCursor);
        mouse(m_body, QEvent::MouseButtonPress, QPoint(237, 72));
        mouse(m_body, QEvent::MouseMove, QPoint(278, 113)); // pixel (20, 20)
        // The mouse reached (20, 20), but only x follows; y stays at 10 although its edge was
        // hovered too.
        QCOMPARE(m_body->cropP1, QPoint(20, 10));
        mouse(m_body, QEvent::MouseButtonRelease, QPoint(278, 113));
        // x 300 is pixel 25, well between the sides at 20 and 40, so only the horizontal edge at
        // 40 is near.
        mouse(m_body, QEvent::MouseMove, QPoint(300, 195)); // on the bottom edge
        QCOMPARE(m_body->cursor().shape(), Qt::SizeVerCursor);
    }

    void rotateThenColour()
    {
        open(coordinatePicture(300, 200));
        page(1);
        m_body->rotateCwButton->click();
        QCOMPARE(QSize(m_body->result.width, m_body->result.height), QSize(200, 300));
        QCOMPARE(QSize(m_body->preview.width, m_body->preview.height), QSize(200, 300));
        // A clockwise turn brings the bottom left pixel (0, 199) to the top left.
        QCOMPARE(pixel(m_body->result, 0, 0), (QVector<int>{0, 199, 7, 255}));
        page(3);
        QCOMPARE(m_body->mode, 0);
        m_body->greenSlider->setValue(-50);
        QCOMPARE(QSize(m_body->result.width, m_body->result.height), QSize(200, 300));
        // -50 takes half of the green away: 199 becomes 99.5, cut to 99. The unchanged size and
        // the 199 behind it show that the colour page started from the rotated picture.
        QCOMPARE(pixel(m_body->result, 0, 0), (QVector<int>{0, 99, 7, 255}));
        QCOMPARE(pixel(m_body->preview, 0, 0), (QVector<int>{0, 99, 7, 255}));
    }

    // Each page starts from what the pages before it left; within a page a slider recomputes
    // from the page's start, and a held slider touches only the reduced copy.
    void pagesAccumulate()
    {
        // Wider than the preview limit, so result and preview are separate sizes and a held slider
        // can be seen to change just one of them.
        QImage flat(1600, 400, QImage::Format_ARGB32);
        flat.fill(qRgb(100, 100, 100));
        open(flat);
        page(3);
        m_body->redSlider->setValue(50);
        QCOMPARE(pixel(m_body->result, 5, 5), (QVector<int>{150, 100, 100, 255}));
        m_body->redSlider->setValue(20); // from the page's start, not on top of 150
        QCOMPARE(pixel(m_body->result, 5, 5), (QVector<int>{120, 100, 100, 255}));
        m_body->redSlider->setValue(50);
        // Leaving the page makes 150 the new starting value and puts the slider back to 0, so
        // returning doesn't apply the 50 again.
        page(4);
        QCOMPARE(m_body->redSlider->value(), 0);
        page(3);
        QCOMPARE(m_body->redSlider->value(), 0);
        QCOMPARE(pixel(m_body->result, 5, 5), (QVector<int>{150, 100, 100, 255}));

        // Stands for holding the slider's handle. While it is held the preview alone follows; the
        // release computes the full picture, which drops from 150 to 0.
        m_body->OnSliderPressed();
        m_body->redSlider->setValue(-100);
        QCOMPARE(pixel(m_body->preview, 5, 5), (QVector<int>{0, 100, 100, 255}));
        QCOMPARE(pixel(m_body->result, 5, 5), (QVector<int>{150, 100, 100, 255}));
        m_body->OnSliderReleased();
        QCOMPARE(pixel(m_body->result, 5, 5), (QVector<int>{0, 100, 100, 255}));
    }

    void hsvPresets()
    {
        QImage orange(50, 50, QImage::Format_ARGB32);
        orange.fill(qRgb(200, 100, 50));
        open(orange);
        page(4);
        QCOMPARE(m_body->mode, 1);
        m_body->greyRadio->click();
        QCOMPARE(m_body->saturationSlider->value(), -100);
        QVERIFY(!m_body->colorizeCheck->isEnabled());
        // With no saturation left the three channels equal the brightest one, 200.
        QCOMPARE(pixel(m_body->result, 1, 1), (QVector<int>{200, 200, 200, 255}));
        m_body->sepiaRadio->click();
        QCOMPARE(m_body->hueSlider->value(), 5);
        QCOMPARE(m_body->saturationSlider->value(), -10);
        QVERIFY(m_body->colorizeCheck->isChecked());
        // Value stays 200. Saturation 0.75 * 0.9 = 0.675 gives blue 200 * 0.325 = 65. Hue slider 5
        // means 9 degrees, so green lies 9 / 60 of the way from 65 to 200, which is 85.
        QCOMPARE(pixel(m_body->result, 1, 1), (QVector<int>{200, 85, 65, 255}));
        // Switching to free unlocks the box but keeps the tick that sepia set, so the click below
        // turns it off.
        m_body->freeRadio->click();
        QVERIFY(m_body->colorizeCheck->isEnabled());
        // Off with the pointer's press: recomputed at once, hue 9 shifts instead.
        QTest::mouseClick(m_body->colorizeCheck, Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, m_body->colorizeCheck->height() / 2));
        QVERIFY(!m_body->colorizeCheck->isChecked());
        // The orange has a hue of 20 degrees; shifted by 9 it becomes 29 instead of 9, so the
        // colour has to differ.
        QVERIFY(pixel(m_body->result, 1, 1) != (QVector<int>{200, 85, 65, 255}));
    }

    // A refused allocation shows "Error N: Not enough memory"; code 100 and the settled cases
    // keep the dialog open with the picture as it was, the others close it as cancelled.
    void memoryErrors_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("slider") << "slider" << 100 << true;
        QTest::newRow("page change") << "page" << 100 << true;
        QTest::newRow("crop") << "crop" << 100 << true;
        QTest::newRow("flip h") << "flipH" << 6 << false;
        QTest::newRow("flip v") << "flipV" << 8 << false;
        QTest::newRow("rotate cw") << "rotateCw" << 12 << false;
        QTest::newRow("rotate ccw") << "rotateCcw" << 14 << false;
        QTest::newRow("taking the picture") << "setImage" << 23 << false;
    }

    void memoryErrors()
    {
        QFETCH(QString, action);
        QFETCH(int, code);
        QFETCH(bool, staysOpen);
        const QImage picture = coordinatePicture(120, 80);
        open(picture);
        if (action == "slider")
            page(3);
        else if (action.startsWith("flip") || action.startsWith("rotate"))
            page(1);
        else if (action == "crop")
            drag(m_body, QPoint(240, 100), QPoint(500, 300));
        // Read after the setup above, so a failed page change is measured against the page that
        // was really open.
        const int modeBefore = m_body->mode;
        m_boxes.clear();

        // Arms a single failure. Opening, page changes and the drag need to be finished by now, or
        // one of their allocations could use it up before the action under test.
        CPixelBuffer::failNextAllocation();
        if (action == "slider")
            m_body->redSlider->setValue(40);
        else if (action == "page")
            page(2);
        else if (action == "crop")
            m_body->cropButton->click();
        else if (action == "flipH")
            m_body->flipHButton->click();
        else if (action == "flipV")
            m_body->flipVButton->click();
        else if (action == "rotateCw")
            m_body->rotateCwButton->click();
        else if (action == "rotateCcw")
            m_body->rotateCcwButton->click();
        else if (action == "setImage") {
            // Built by hand because open() would go on to enter the crop page and show the window,
            // while this case needs to see what exec() does after the failed setImage.
            m_win.reset(new CImgAdjWin(nullptr, nullptr, m_settings));
            m_body = m_win->body;
            QImage copy = picture;
            m_body->setImage(&copy);
            QCOMPARE(m_win->exec(), int(QDialog::Rejected)); // returns without showing an empty editor
        }

        // Comparing the whole list also proves that exactly one box was shown.
        QCOMPARE(m_boxes, QStringList{QStringLiteral("info|Error|Error %1: Not enough memory").arg(code)});
        QCOMPARE(m_win->isVisible(), staysOpen);
        QCOMPARE(m_body->closedOnFailure(), !staysOpen);
        // Without a click on OK the exit code is -1, whether the editor stayed open or closed.
        QCOMPARE(m_body->exitCode, -1);
        if (staysOpen) {
            QCOMPARE(m_body->mode, modeBefore);
            QCOMPARE(QSize(m_body->result.width, m_body->result.height), QSize(120, 80));
            QCOMPARE(pixel(m_body->result, 119, 79), (QVector<int>{119, 79, 7, 255}));
            // and the editor goes on working
            if (action == "slider") {
                // The failure applied once, so the next change succeeds: -100 removes red 119 and
                // leaves green and blue.
                m_body->redSlider->setValue(-100);
                QCOMPARE(pixel(m_body->result, 119, 79), (QVector<int>{0, 79, 7, 255}));
            }
        }
    }

    // The page rows in their order, each with its icon from the program's images folder, and the
    // list styled by its own rules.
    void pageRowsStyled()
    {
        // A separate settings object with a real style and images folder; it is declared before
        // the window, so it outlives it.
        CAppSettings styled;
        const QString data = PlatformFolders::programDataFolder();
        styled.appstyle = new CAppStyle(data);
        styled.imagesFolder = data + QStringLiteral("/images/");
        CImgAdjWin win(nullptr, nullptr, &styled);
        const QStringList texts{"Crop image", "Rotate and Flip", "Brightness and Contrast", "RGB", "HSV"};
        // Both arrays are indexed by list row, and neither matches the row number: row 0,
        // cropping, is mode 3 on stack page 4.
        const int modes[5] = {3, 4, 2, 0, 1};
        const int stackPages[5] = {4, 1, 0, 2, 3};
        QCOMPARE(win.body->pageList->count(), 5);
        QCOMPARE(win.body->pageList->currentRow(), 0);
        // Counts down because row 0 is current at the start. Going up, the first step would select
        // the same row again and trigger no page change.
        for (int row = 4; row >= 0; --row) {
            QListWidgetItem *item = win.body->pageList->item(row);
            QCOMPARE(item->text(), texts[row]);
            QVERIFY2(!item->icon().isNull(), qPrintable(texts[row]));
            win.body->pageList->setCurrentRow(row);
            QCOMPARE(win.body->mode, modes[row]);
            QCOMPARE(win.body->stack->currentIndex(), stackPages[row]);
        }
        QVERIFY(win.body->pageList->property("contentsWidget").toBool());
        QVERIFY(win.body->pageList->styleSheet().contains("::item:selected"));
    }

    void keysAreSwallowed()
    {
        open(coordinatePicture(20, 20));
        // By default QDialog rejects on Escape and clicks the default button on Return, so the
        // window would close if either key got through.
        QTest::keyClick(m_win.data(), Qt::Key_Escape);
        QTest::keyClick(m_win.data(), Qt::Key_Return);
        QVERIFY(m_win->isVisible());
    }
};

ZT_TEST_WIDGETS_MAIN(TestImageEditor)
#include "tst_imageeditor.moc"
