/*
 * Checks the pixel buffer's colour adjustments, region copy, turns, mirror images, QImage
 * conversion and failed allocations against exact byte values. setPixel() and pixel() hide the
 * stored byte order, so tests write and read red, green, blue, alpha. fillCoordinates() paints
 * each pixel with its own position, which lets a moved pixel tell where it came from. Each test
 * allocates its own buffers; the one thing shared between buffers is the armed allocation failure,
 * which has to be set right before the call meant to hit it.
 */
#include <QtTest>

#include "CPixelBuffer.h"
#include "ZtTestEnvironment.h"

#include <QImage>

namespace {

// One pixel in, as the buffer stores it (blue, green, red, alpha).
void setPixel(CPixelBuffer &b, int x, int y, int r, int g, int bl, int a = 255)
{
    // Rows follow each other without padding, four bytes per pixel: (1, 2) in a buffer 6 wide
    // starts at byte (2 * 6 + 1) * 4 = 52. Nothing is range checked, so callers must stay inside
    // the buffer.
    unsigned char *p = b.data + (size_t(y) * size_t(b.width) + size_t(x)) * 4;
    p[0] = uchar(bl);
    p[1] = uchar(g);
    p[2] = uchar(r);
    p[3] = uchar(a);
}

QVector<int> pixel(const CPixelBuffer &b, int x, int y)
{
    const unsigned char *p = b.data + (size_t(y) * size_t(b.width) + size_t(x)) * 4;
    // Bytes 2, 1, 0, 3 turn the stored order back into red, green, blue, alpha.
    return {p[2], p[1], p[0], p[3]};
}

// A w x h buffer whose pixel (x, y) is red x, green y, blue 7: where a pixel came from shows.
void fillCoordinates(CPixelBuffer &b, int w, int h)
{
    // Alpha takes setPixel()'s default of 255. Coordinates are stored as bytes, so sizes have to
    // stay at 256 or below to remain distinct.
    QVERIFY(b.allocate(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPixel(b, x, y, x, y, 7);
}

} // namespace

class TestPixelBuffer : public QObject
{
    Q_OBJECT

private slots:
    // Single pixels through the three adjustments; expected values worked out by hand.
    void adjustments_data()
    {
        // The length and meaning of params depend on op: three percentages, four hsv values or two
        // for brightness and contrast.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QVector<int>>("params");
        QTest::addColumn<QVector<int>>("in");  // r, g, b
        QTest::addColumn<QVector<int>>("out"); // r, g, b

        using V = QVector<int>;
        // channels: blue %, green %, red %
        QTest::newRow("channels 200 clamps, 150 of 3 is 4") << "channels" << V{200, 200, 150} << V{3, 100, 200} << V{4, 200, 255};
        // params start with blue while the pixels start with red: {100, 0, 0} keeps blue 70 and
        // removes red and green.
        QTest::newRow("channels 0 removes") << "channels" << V{100, 0, 0} << V{90, 80, 70} << V{0, 0, 70};
        // hsv: hue degrees, saturation %, value %, colorize
        QTest::newRow("hsv neutral red") << "hsv" << V{0, 100, 100, 0} << V{255, 0, 0} << V{255, 0, 0};
        QTest::newRow("hsv neutral grey") << "hsv" << V{0, 100, 100, 0} << V{128, 128, 128} << V{128, 128, 128};
        QTest::newRow("hsv neutral black") << "hsv" << V{0, 100, 100, 0} << V{0, 0, 0} << V{0, 0, 0};
        QTest::newRow("hsv neutral orange") << "hsv" << V{0, 100, 100, 0} << V{200, 100, 50} << V{200, 100, 50};
        // Going to hue and back is not exact. Even with neutral settings blue 30 returns as 29, so
        // no caller may count on getting the input back unchanged.
        QTest::newRow("hsv neutral is lossy") << "hsv" << V{0, 100, 100, 0} << V{10, 200, 30} << V{10, 200, 29};
        // Orange has hue 20, so the result is hue 200 with the same largest value 200 and smallest
        // value 50; the middle channel works out as 150.
        QTest::newRow("hsv hue +180 orange") << "hsv" << V{180, 100, 100, 0} << V{200, 100, 50} << V{50, 150, 200};
        QTest::newRow("hsv hue +180 red") << "hsv" << V{180, 100, 100, 0} << V{255, 0, 0} << V{0, 255, 255};
        QTest::newRow("hsv hue -180 wraps below 0") << "hsv" << V{-180, 100, 100, 0} << V{255, 0, 0} << V{0, 255, 255};
        QTest::newRow("hsv full turn is hue 0") << "hsv" << V{360, 100, 100, 0} << V{255, 0, 0} << V{255, 0, 0};
        // Without saturation all channels take the largest one, here 200, not an average.
        QTest::newRow("hsv saturation 0") << "hsv" << V{0, 0, 100, 0} << V{200, 100, 50} << V{200, 200, 200};
        // Colorize replaces the hue with 9 but still scales the saturation: 0.75 * 0.9 = 0.675.
        // The smallest channel becomes 200 * 0.325 = 65 and green 65 + 135 * 9 / 60 = 85.
        QTest::newRow("hsv sepia colorize") << "hsv" << V{9, 90, 100, 1} << V{200, 100, 50} << V{200, 85, 65};
        // Grey has saturation 0, and 90 % of that is still 0, so the new hue has nothing to
        // colour.
        QTest::newRow("hsv colorize keeps grey") << "hsv" << V{9, 90, 100, 1} << V{128, 128, 128} << V{128, 128, 128};
        // Clamping comes last and per channel: 400, 200, 100 becomes 255, 200, 100. Limiting the
        // value before the conversion would have halved green to about 127.
        QTest::newRow("hsv value 200 clamps") << "hsv" << V{0, 100, 200, 0} << V{200, 100, 50} << V{255, 200, 100};
        // bc: brightness, contrast; grey inputs so one table entry is read per row
        const struct { int b, c, in, out; } bc[] = {
            {0, 300, 0, 0}, {0, 300, 42, 0}, {0, 300, 43, 1}, {0, 300, 127, 127}, {0, 300, 212, 254},
            {0, 300, 213, 255}, {0, 300, 255, 255}, {-100, 100, 0, 14}, {-100, 100, 127, 77},
            {-100, 100, 255, 141}, {100, 300, 0, 87}, {100, 300, 127, 255}, {0, 200, 77, 77},
        };
        // The expected numbers fit 127 + (in + b - 127) * c / 200, with the product cut toward
        // zero and the sum held in 0 to 255. For 212 at 0/300 the product is 127.5, cut to 127,
        // giving 254. For 0 at 100/300 it is -40.5, cut to -40, giving 87.
        for (const auto &r : bc)
            QTest::addRow("bc %d/%d of %d", r.b, r.c, r.in) << "bc" << V{r.b, r.c} << V{r.in, r.in, r.in}
                                                             << V{r.out, r.out, r.out};
    }

    void adjustments()
    {
        QFETCH(QString, op);
        QFETCH(QVector<int>, params);
        QFETCH(QVector<int>, in);
        QFETCH(QVector<int>, out);
        CPixelBuffer src, dst;
        // Two pixels with different alpha show that the loop moves on to the next pixel and takes
        // each one's own alpha.
        QVERIFY(src.allocate(2, 1));
        setPixel(src, 0, 0, in[0], in[1], in[2], 77); // alpha must pass through untouched
        setPixel(src, 1, 0, in[0], in[1], in[2], 255);
        bool ok = false;
        if (op == "channels")
            ok = adjustChannels(params[0], params[1], params[2], src, dst);
        else if (op == "hsv")
            ok = adjustHsv(params[0], params[1], params[2], params[3] != 0, src, dst);
        else
            ok = adjustBrightnessContrast(params[0], params[1], src, dst);
        QVERIFY(ok);
        // dst was never allocated here, so the adjustment itself must have given it the source's
        // size.
        QCOMPARE(dst.width, 2);
        QCOMPARE(dst.height, 1);
        QCOMPARE(pixel(dst, 0, 0), (QVector<int>{out[0], out[1], out[2], 77}));
        QCOMPARE(pixel(dst, 1, 0), (QVector<int>{out[0], out[1], out[2], 255}));
    }

    void copyRegion_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("copiedCols"); // destination is 4 x 3 over a 6 x 5 source
        QTest::addColumn<int>("copiedRows");
        // Source columns 1 to 4 and rows 2 to 4 all exist, so the copy is complete. From x 4 only
        // columns 4 and 5 are left, from y 3 only rows 3 and 4.
        QTest::newRow("inside") << 1 << 2 << 4 << 3;
        QTest::newRow("past the right edge") << 4 << 0 << 2 << 3;
        QTest::newRow("past the bottom edge") << 0 << 3 << 4 << 2;
        // A negative start is not clipped to the part that overlaps; the whole copy is skipped.
        QTest::newRow("negative x copies nothing") << -1 << 0 << 0 << 0;
        QTest::newRow("negative y copies nothing") << 0 << -1 << 0 << 0;
    }

    void copyRegion()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, copiedCols);
        QFETCH(int, copiedRows);
        CPixelBuffer src, dst;
        fillCoordinates(src, 6, 5);
        // Pixels the copy does not reach are expected to be opaque white, so this also relies on
        // allocate() filling a new buffer with 255. The :: below is needed because the test slot
        // has the same name as the function.
        QVERIFY(dst.allocate(4, 3));
        ::copyRegion(x, y, dst, src);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) {
                const QVector<int> want = (j < copiedCols && i < copiedRows) ? QVector<int>{x + j, y + i, 7, 255}
                                                                               : QVector<int>{255, 255, 255, 255};
                QCOMPARE(pixel(dst, j, i), want);
            }
    }

    void turnsAndFlips()
    {
        CPixelBuffer src, dst;
        // Unequal sides and unique pixels make a swapped axis or a wrong direction show up.
        fillCoordinates(src, 3, 2);

        QVERIFY(rotateBuffer(src, dst, true));
        // Clockwise, destination (x, y) comes from source (y, height - 1 - x): (0, 2) reads (2,
        // 1).
        QCOMPARE(dst.width, 2);
        QCOMPARE(dst.height, 3);
        QCOMPARE(pixel(dst, 0, 0), (QVector<int>{0, 1, 7, 255})); // the source's bottom-left
        QCOMPARE(pixel(dst, 1, 0), (QVector<int>{0, 0, 7, 255}));
        QCOMPARE(pixel(dst, 0, 2), (QVector<int>{2, 1, 7, 255}));

        // The other way round, (x, y) comes from (width - 1 - y, x): (1, 2) reads (0, 1). dst
        // still holds the first turn and must be fully replaced.
        QVERIFY(rotateBuffer(src, dst, false));
        QCOMPARE(dst.width, 2);
        QCOMPARE(dst.height, 3);
        QCOMPARE(pixel(dst, 0, 0), (QVector<int>{2, 0, 7, 255})); // the source's top-right
        QCOMPARE(pixel(dst, 1, 2), (QVector<int>{0, 1, 7, 255}));

        CPixelBuffer m;
        QVERIFY(mirrorBuffer(src, m));
        // Mirroring reverses x and keeps y; flipping below reverses y and keeps x.
        QCOMPARE(pixel(m, 0, 1), (QVector<int>{2, 1, 7, 255}));
        QCOMPARE(pixel(m, 2, 0), (QVector<int>{0, 0, 7, 255}));
        CPixelBuffer f;
        QVERIFY(flipBuffer(src, f));
        QCOMPARE(pixel(f, 1, 0), (QVector<int>{1, 1, 7, 255}));
        QCOMPARE(pixel(f, 1, 1), (QVector<int>{1, 0, 7, 255}));
    }

    void emptyCases()
    {
        CPixelBuffer b;
        QVERIFY(!b.toImage());
        fillCoordinates(b, 3, 2);
        unsigned char *before = b.data;
        // A true result does not promise new content: an empty size, an empty source buffer and a
        // null image all report success and leave the old pixels.
        QVERIFY(b.allocate(0, 5)); // ignored
        QCOMPARE(b.data, before);
        QCOMPARE(b.width, 3);
        CPixelBuffer empty;
        QVERIFY(b.copyFrom(empty));
        QCOMPARE(b.width, 3);
        QCOMPARE(pixel(b, 2, 1), (QVector<int>{2, 1, 7, 255}));
        QImage nothing;
        QVERIFY(b.fromImage(&nothing, false));
        QCOMPARE(b.height, 2);
    }

    // Pictures that are not 32 bits per pixel are converted before they are read, so a grey or
    // palette picture arrives with its real colours instead of bytes read past its rows.
    void fromImage_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("keepAlpha");
        QTest::addColumn<QVector<int>>("last"); // r, g, b, a of the bottom-right pixel

        // Five one-byte pixels are padded to eight bytes per row, so code that assumes four bytes
        // per pixel or no padding misses the bottom-right pixel.
        QImage grey(5, 3, QImage::Format_Grayscale8);
        grey.fill(0);
        grey.setPixel(4, 2, qRgb(90, 90, 90));
        QTest::newRow("8-bit grey") << grey << false << QVector<int>{90, 90, 90, 255};

        QImage palette(5, 3, QImage::Format_Indexed8);
        palette.setColorTable({qRgb(0, 0, 0), qRgb(10, 20, 30)});
        palette.fill(0);
        // In an indexed image this writes a table index, so the pixel shows entry 1: 10, 20, 30.
        palette.setPixel(4, 2, 1);
        QTest::newRow("palette") << palette << false << QVector<int>{10, 20, 30, 255};

        QImage translucent(5, 3, QImage::Format_ARGB32);
        translucent.fill(qRgba(40, 50, 60, 100));
        // Only alpha changes; the colour is neither blended nor scaled by the old alpha of 100.
        QTest::newRow("alpha forced opaque") << translucent << false << QVector<int>{40, 50, 60, 255};
        QTest::newRow("alpha kept") << translucent << true << QVector<int>{40, 50, 60, 100};
    }

    void fromImage()
    {
        QFETCH(QImage, image);
        QFETCH(bool, keepAlpha);
        QFETCH(QVector<int>, last);
        CPixelBuffer b;
        QVERIFY(b.fromImage(&image, keepAlpha));
        QCOMPARE(b.width, 5);
        QCOMPARE(b.height, 3);
        QCOMPARE(pixel(b, 4, 2), last);
        // The caller deletes the returned image. Declared after b, it goes away first, which
        // matters because it points into b's memory.
        QScopedPointer<QImage> shown(b.toImage());
        QVERIFY(shown);
        QCOMPARE(shown->format(), QImage::Format_ARGB32);
        // constBits() is used because it never makes the image detach into a copy of its own.
        QCOMPARE(shown->constBits(), static_cast<const uchar *>(b.data)); // shares, does not copy
    }

    // A refused allocation is reported and leaves the buffer with its old size and pixels.
    void refusedAllocationKeepsContent()
    {
        CPixelBuffer src, dst;
        fillCoordinates(src, 3, 2);
        fillCoordinates(dst, 4, 4);
        // Armed only after both fills, since it applies to the next allocation of any buffer and
        // is then used up.
        CPixelBuffer::failNextAllocation();
        QVERIFY(!rotateBuffer(src, dst, true));
        QCOMPARE(dst.width, 4);
        // The last pixel of the old 4 x 4 size would not exist if dst had taken the source's
        // smaller size.
        QCOMPARE(pixel(dst, 3, 3), (QVector<int>{3, 3, 7, 255}));
        CPixelBuffer::failNextAllocation();
        QVERIFY(!dst.copyFrom(src));
        QCOMPARE(dst.width, 4);
        QVERIFY(dst.copyFrom(src)); // the failure is used up
        QCOMPARE(dst.width, 3);
    }
};

ZT_TEST_GUI_MAIN(TestPixelBuffer)
#include "tst_pixelbuffer.moc"
