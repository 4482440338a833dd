/*
 * Checks that camera images copy and resize frames correctly and refuse what does not fit, and
 * that captures open through an installed source or play numbered pictures. Frames are built over
 * bytes the test owns, handed to an image by copyFrom or resizeFrom, and the result is read back
 * through the image's own frame(). QtTest runs a test once for each row its _data twin adds. The
 * capture source is shared by the whole process, so it is cleared after each run.
 */
#include <QtTest>

#include "CCamCapture.h"
#include "CCamImage.h"
#include "ZtTestEnvironment.h"

#include <QImage>
#include <QTemporaryDir>

#include <cstring>

namespace {

// A frame over caller-owned bytes: blue-green-red by default, rows padded by `padding`.
struct OwnedFrame
{
    QByteArray bytes;
    CCamFrame frame;

    OwnedFrame(int w, int h, int channels = 3, int depth = CCamFrame::depth8U, int padding = 0)
    {
        // A negative depth stands for signed samples, so qAbs makes -8 one byte, as 16 makes two.
        // A 9-pixel row of three 8-bit channels with 11 bytes of padding gets a step of 27 + 11 =
        // 38.
        const int pixelBytes = channels * qMax(1, qAbs(depth) / 8);
        frame.width = w;
        frame.height = h;
        frame.depth = depth;
        frame.channels = channels;
        frame.step = std::size_t(w * pixelBytes + padding);
        bytes = QByteArray(int(frame.step) * h, char(0x77)); // padding bytes stay 0x77
        // The frame only borrows this buffer. Writing through bytes.data() reaches it while the
        // array is unshared; in a copy of the struct, data() would detach and leave frame.data on
        // the old buffer.
        frame.data = reinterpret_cast<const unsigned char *>(bytes.constData());
    }
    unsigned char *pixel(int x, int y)
    {
        // Three bytes per pixel are assumed, so pixel() and fill() fit only frames of three 8-bit
        // channels.
        return reinterpret_cast<unsigned char *>(bytes.data()) + std::size_t(y) * frame.step + std::size_t(x) * 3;
    }
    void fill(const std::function<void(int, int, unsigned char *)> &f)
    {
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                f(x, y, pixel(x, y));
    }
};

const unsigned char *imagePixel(const CCamImage &image, int x, int y)
{
    const CCamFrame f = image.frame();
    return f.data + std::size_t(y) * f.step + std::size_t(x) * std::size_t(f.channels);
}

QByteArray imageBytes(const CCamImage &image)
{
    const CCamFrame f = image.frame();
    // This constructor copies the bytes, so a snapshot taken before a call keeps the old content
    // to compare with.
    return QByteArray(reinterpret_cast<const char *>(f.data), int(f.bytes()));
}

} // namespace

class TestCamImage : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test row, also when a failed check returned early. Otherwise an installed
    // source could outlive the local list it holds by reference.
    void cleanup() { CCamCapture::setSource(nullptr); }

    void sizesOutOfRangeGiveNullImages_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("valid");
        QTest::newRow("preview") << 320 << 240 << 3 << true;
        QTest::newRow("one pixel of four channels") << 1 << 1 << 4 << true;
        QTest::newRow("no width") << 0 << 240 << 3 << false;
        QTest::newRow("negative height") << 320 << -1 << 3 << false;
        // This is only 1,200,000 bytes, so the width itself must be refused, not the total size.
        QTest::newRow("wider than any camera") << 40000 << 10 << 3 << false;
        QTest::newRow("no channels") << 8 << 8 << 0 << false;
        QTest::newRow("five channels") << 8 << 8 << 5 << false;
    }
    void sizesOutOfRangeGiveNullImages()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, channels);
        QFETCH(bool, valid);
        const CCamImage image(width, height, channels);
        QCOMPARE(!image.isNull(), valid);
        QCOMPARE(image.frame().isNull(), !valid);
        if (valid) {
            // Image rows are packed: 320 pixels of 3 channels give a step of 960 and 230,400 bytes
            // in all.
            QCOMPARE(image.frame().step, std::size_t(width * channels));
            QCOMPARE(image.frame().bytes(), std::size_t(width * height * channels));
        }
    }

    void copyTakesOnlyTheSameLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("padding");
        QTest::addColumn<bool>("copied");
        QTest::newRow("same layout") << 9 << 5 << 3 << 8 << 0 << true;
        // The source step is 38 and the target's 27, so rows must be copied one at a time; a
        // single block copy would carry padding into the second row.
        QTest::newRow("same layout, padded rows") << 9 << 5 << 3 << 8 << 11 << true;
        QTest::newRow("other width") << 10 << 5 << 3 << 8 << 0 << false;
        QTest::newRow("other height") << 9 << 4 << 3 << 8 << 0 << false;
        QTest::newRow("four channels") << 9 << 5 << 4 << 8 << 0 << false;
        QTest::newRow("16-bit") << 9 << 5 << 3 << 16 << 0 << false;
        // Step and byte count equal those of the accepted first row; only the sign of the depth
        // differs.
        QTest::newRow("signed bytes") << 9 << 5 << 3 << -8 << 0 << false;
    }
    void copyTakesOnlyTheSameLayout()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, channels);
        QFETCH(int, depth);
        QFETCH(int, padding);
        QFETCH(bool, copied);
        OwnedFrame source(width, height, channels, depth, padding);
        if (channels == 3 && depth == 8) {
            source.fill([](int x, int y, unsigned char *p) {
                p[0] = uchar(x);
                p[1] = uchar(y);
                // With x up to 8 and y up to 4 this is at most 132, so it fits a byte and differs
                // for every pixel; a shifted row or column shows.
                p[2] = uchar(x * 16 + y);
            });
        }
        CCamImage target(9, 5, 3);
        const QByteArray before = imageBytes(target);
        QCOMPARE(target.copyFrom(source.frame), copied);
        if (!copied) {
            QCOMPARE(imageBytes(target), before);
            return;
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                QVERIFY(std::memcmp(imagePixel(target, x, y), source.pixel(x, y), 3) == 0);
    }

    void malformedFramesAreRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("null data") << 0;
        QTest::newRow("row step shorter than a row") << 1;
        QTest::newRow("no height") << 2;
    }
    void malformedFramesAreRefused()
    {
        QFETCH(int, kind);
        OwnedFrame source(9, 5);
        CCamFrame f = source.frame;
        if (kind == 0)
            f.data = nullptr;
        else if (kind == 1)
            f.step = 9 * 3 - 1;
        else
            f.height = 0;
        // The size matches the frame as built, so a null pointer, or a step of 26 where nine
        // pixels need 27, must be the ground for refusal.
        CCamImage same(9, 5, 3);
        QVERIFY(!same.copyFrom(f));
        CCamImage preview(4, 4, 3);
        QVERIFY(!preview.resizeFrom(f));
    }

    void resizeStretchesBilinearly_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("padding");
        QTest::newRow("wide frame") << 1280 << 720 << 0;
        QTest::newRow("padded rows") << 640 << 480 << 9;
        // Enlarged 3.2 times across and shrunk 3.75 times down in one call.
        QTest::newRow("tall frame") << 100 << 900 << 3;
    }
    void resizeStretchesBilinearly()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, padding);
        // One flat colour stays that colour whatever the stretch.
        OwnedFrame flat(width, height, 3, 8, padding);
        flat.fill([](int, int, unsigned char *p) {
            p[0] = 12;
            p[1] = 34;
            p[2] = 56;
        });
        CCamImage preview(320, 240, 3);
        QVERIFY(preview.resizeFrom(flat.frame));
        // At the last column, reading into padded rows would mix 0x77, which is 119, into the
        // colour.
        for (const QPoint q : {QPoint(0, 0), QPoint(160, 120), QPoint(319, 239), QPoint(319, 0)}) {
            const unsigned char *p = imagePixel(preview, q.x(), q.y());
            QCOMPARE(int(p[0]), 12);
            QCOMPARE(int(p[1]), 34);
            QCOMPARE(int(p[2]), 56);
        }
        // A ramp across the frame is a ramp across the preview: bilinear, not nearest, and stretched edge to edge.
        OwnedFrame ramp(width, height, 3, 8, padding);
        ramp.fill([width](int x, int, unsigned char *p) { p[0] = p[1] = p[2] = uchar(x * 255 / (width - 1)); });
        QVERIFY(preview.resizeFrom(ramp.frame));
        // The preview still holds the flat colour, so a resize that wrote nothing would leave 12
        // here and fail.
        QVERIFY(imagePixel(preview, 0, 100)[0] <= 2);
        QVERIFY(imagePixel(preview, 319, 100)[0] >= 253);
        // In the 100-pixel frame this column falls between source pixels 49 and 50, where the ramp
        // holds 126 and 128.
        QVERIFY(qAbs(int(imagePixel(preview, 160, 100)[0]) - 128) <= 2);
    }

    void resizeBetweenLayoutsIsRefused()
    {
        OwnedFrame fourChannels(64, 48, 4);
        CCamImage preview(32, 24, 3);
        const QByteArray before = imageBytes(preview);
        QVERIFY(!preview.resizeFrom(fourChannels.frame));
        QCOMPARE(imageBytes(preview), before);
        // The temporary frame's bytes live until the end of the full expression, so they outlast
        // the call.
        QVERIFY(!CCamImage().resizeFrom(OwnedFrame(4, 4).frame));
    }

    void installedSourceOpensEveryCamera()
    {
        QList<int> asked;
        CCamCapture::setSource([&asked](int index, bool *failed) -> std::unique_ptr<CCamCapture> {
            asked.append(index);
            *failed = index == 5;
            return nullptr;
        });
        // Starts true so that the check after open() proves the flag was cleared. A null capture
        // alone does not mean failure.
        bool failed = true;
        QVERIFY(!CCamCapture::open(2, &failed));
        QVERIFY(!failed);
        QVERIFY(!CCamCapture::open(5, &failed));
        QVERIFY(failed);
        // The source writes through its flag pointer unconditionally, so open() must hand it a
        // valid one even here.
        QVERIFY(!CCamCapture::open(3)); // no flag asked for
        QCOMPARE(asked, (QList<int>{2, 5, 3}));

        CCamCapture::setSource(nullptr);
        QVERIFY(!CCamCapture::open(-1, &failed));
        QVERIFY(!failed);
        QCOMPARE(asked.size(), 3);
    }

    void imageSequencePlaysAsACamera()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pattern = dir.filePath(QStringLiteral("f%02d.png"));
        bool failed = true;
        // No picture exists yet: the result is null, but that does not count as a failure.
        QVERIFY(!CCamCapture::openImageSequence(pattern, &failed));
        QVERIFY(!failed);

        // All three channels differ, so swapped red and blue would show. PNG is lossless, which
        // allows exact comparison below.
        const QRgb colours[2] = {qRgb(200, 100, 10), qRgb(5, 60, 250)};
        for (int n = 0; n < 2; ++n) {
            QImage picture(8, 6, QImage::Format_RGB32);
            picture.fill(colours[n]);
            QVERIFY(picture.save(dir.filePath(QStringLiteral("f0%1.png").arg(n))));
        }
        std::unique_ptr<CCamCapture> capture = CCamCapture::openImageSequence(pattern, &failed);
        QVERIFY(capture);
        QVERIFY(!failed);
        // A sequence has no adjustable size; asking is no error.
        QVERIFY(capture->setProperty(CCamCapture::frameWidthProperty, 4096.0));
        for (int n = 0; n < 2; ++n) {
            QVERIFY(capture->grab());
            CCamFrame f;
            QVERIFY(capture->retrieve(f));
            QVERIFY(f.isBgr8());
            QCOMPARE(f.width, 8);
            QCOMPARE(f.height, 6);
            QCOMPARE(int(f.data[0]), qBlue(colours[n]));
            QCOMPARE(int(f.data[1]), qGreen(colours[n]));
            QCOMPARE(int(f.data[2]), qRed(colours[n]));
        }
        // After two pictures the sequence ends instead of starting over, and retrieve() must then
        // leave a fresh frame null.
        QVERIFY(!capture->grab());
        CCamFrame f;
        QVERIFY(!capture->retrieve(f));
        QVERIFY(f.isNull());
    }
};

ZT_TEST_GUI_MAIN(TestCamImage)
#include "tst_camimage.moc"
