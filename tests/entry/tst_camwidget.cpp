/*
 * Drives CCamWidget against fake cameras and checks its preview, captured images, status text and
 * buttons. The test sets frames and failures in one FakeCameras object; the source registered by
 * installFake() hands out FakeCapture objects that read from it and write down what the widget
 * asked. Most steps call the widget's slots and refreshFrame() directly, without running the event
 * loop, so the number of grabs is exact. init() renews this shared state before each test and data
 * row, and cleanup() takes it down. Three tests replace the fake source with the real video layer.
 */
#include <QtTest>

#include "AweasomeComboBox.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CCamCapture.h"
#include "CCamWidget.h"
#include "ZtTestEnvironment.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include <memory>

namespace {

// What the fake cameras share with the test: the frame they deliver, what fails, and a
// record of what was asked of them.
struct FakeCameras
{
    // Describes the frame the next retrieve() hands out. While bytes is empty, retrieve() reports
    // that there is no frame.
    int width = 0;
    int height = 0;
    int depth = CCamFrame::depth8U;
    int channels = 3;
    // Bytes from the start of one row to the start of the next, padding included.
    std::size_t step = 0;
    QByteArray bytes;

    // Indexes where a camera answers. Another index opens nothing but raises no error, which the
    // widget treats differently from openRaises.
    QSet<int> present{0, 1, 2, 3};
    bool openRaises = false;
    // Makes setProperty() report failure after the capture has been opened, so the widget has a
    // camera to close again.
    bool propertyRaises = false;
    bool grabFails = false;
    bool retrieveFails = false;

    int alive = 0; // captures open now
    QList<int> openedIndexes;
    QList<QPair<int, double>> properties;
    // Failed grabs are listed too, because grab() notes the index before it reports the result.
    QList<int> grabbedBy; // index of the camera of every grab

    // A frame of blue-green-red bytes; rows padded by `padding` bytes so that a reader
    // ignoring the row step goes wrong.
    void setFrame(int w, int h, int padding, const std::function<QRgb(int, int)> &colour)
    {
        width = w;
        height = h;
        depth = CCamFrame::depth8U;
        channels = 3;
        // A row 1280 pixels wide with 13 bytes of padding takes 1280 * 3 + 13 = 3853 bytes.
        step = std::size_t(w) * 3 + std::size_t(padding);
        // Everything starts as 0x5a and just the pixels are overwritten, so the padding keeps a
        // value that shows up as a wrong colour if it is read as a pixel.
        bytes = QByteArray(int(step) * h, char(0x5a));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QRgb c = colour(x, y);
                char *p = bytes.data() + y * int(step) + x * 3;
                p[0] = char(qBlue(c));
                p[1] = char(qGreen(c));
                p[2] = char(qRed(c));
            }
        }
    }

    // Any other layout, filled with one byte value.
    void setRawFrame(int w, int h, int bitDepth, int channelCount)
    {
        width = w;
        height = h;
        depth = bitDepth;
        channels = channelCount;
        // The depth is negative for signed samples, hence qAbs: -8 still means one byte per
        // sample. With 640 pixels, three channels and 16 bits a row takes 640 * 3 * 2 = 3840
        // bytes.
        step = std::size_t(w) * std::size_t(channelCount) * std::size_t(qAbs(bitDepth) / 8);
        bytes = QByteArray(int(step) * h, char(0x33));
    }
};

// One open fake camera. Its constructor and destructor keep the count in FakeCameras::alive, so a
// test can see whether the widget really let go of a capture. The FakeCameras object is not owned
// and has to outlive it.
class FakeCapture : public CCamCapture
{
public:
    FakeCapture(FakeCameras *cameras, int index)
        : m_cameras(cameras)
        , m_index(index)
    {
        ++m_cameras->alive;
    }
    ~FakeCapture() override { --m_cameras->alive; }

    bool setProperty(int property, double value) override
    {
        // Noted before the result is decided, so the calls can be checked in order even when they
        // fail.
        m_cameras->properties.append({property, value});
        return !m_cameras->propertyRaises;
    }
    bool grab() override
    {
        m_cameras->grabbedBy.append(m_index);
        return !m_cameras->grabFails;
    }
    bool retrieve(CCamFrame &frame) override
    {
        if (m_cameras->retrieveFails || m_cameras->bytes.isEmpty())
            return false;
        m_delivered = m_cameras->bytes; // a capture owns its frame until the next grab
        frame.width = m_cameras->width;
        frame.height = m_cameras->height;
        frame.depth = m_cameras->depth;
        frame.channels = m_cameras->channels;
        frame.step = m_cameras->step;
        // Points into the capture's own copy, not into the shared bytes. A test may therefore set
        // another frame while the widget still holds this one; the next successful retrieve()
        // replaces it.
        frame.data = reinterpret_cast<const unsigned char *>(m_delivered.constData());
        return true;
    }

private:
    FakeCameras *m_cameras;
    int m_index;
    QByteArray m_delivered;
};

// Four flat quarters: a stretch of any size keeps each quarter's colour away from the seams.
const QRgb kQuarter[4] = {qRgb(200, 20, 10), qRgb(10, 180, 30), qRgb(40, 50, 220), qRgb(250, 240, 5)};

QRgb quarterColour(int x, int y, int w, int h)
{
    // The right half adds 1 and the lower half adds 2. In a 320 x 240 picture the point (240, 180)
    // gives 1 + 2 = 3, the last colour.
    return kQuarter[(x >= w / 2 ? 1 : 0) + (y >= h / 2 ? 2 : 0)];
}

// A different colour in (nearly) every pixel: a copy that shifts, scales or swaps shows.
QRgb coordinateColour(int x, int y)
{
    // The three remainders repeat at different distances, so neighbouring pixels and the three
    // channels differ. Pixel (641, 359) becomes red 139, green 118 and blue 188.
    return qRgb(x % 251, y % 241, (x * 7 + y * 3) % 256);
}

// An image without pixels counts as white too, because the loops have nothing to visit.
bool allWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

QImage shownPreview(const CCamWidget &w)
{
    // Brought to one fixed format, since comparing two QImages also compares their formats and a
    // pixmap may hold another one.
    return w.previewLabel->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32);
}

// Collects the captured images; the test is their owner, as the entry form would be.
struct Receiver
{
    // Takes over the raw pointer carried by the signal, so an image sent twice would be deleted
    // twice.
    std::vector<std::unique_ptr<QImage>> images;
    void connectTo(CCamWidget *w)
    {
        // The connection has no context object and captures this, so it lasts as long as the
        // widget does. The Receiver must outlive the widget, which is why tests declare it first.
        QObject::connect(w, &CCamWidget::imageCaptured, [this](QImage *img) { images.emplace_back(img); });
    }
};

} // namespace

// Lets the type travel through the QVariant behind addColumn() and QFETCH in glyphPlacement().
Q_DECLARE_METATYPE(CCamWidget::GlyphPlacement)

class TestCamWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<CAppSettings> m_settings;
    // Open captures write to this when they are destroyed, so it must still exist when the last of
    // them goes.
    FakeCameras m_cams;

    // The widget gets a plain pointer to the settings, which stay with the test. A receiver is
    // connected before the widget is returned, so it misses no image.
    std::unique_ptr<CCamWidget> makeWidget(Receiver *receiver = nullptr)
    {
        auto w = std::make_unique<CCamWidget>(m_settings.get());
        if (receiver)
            receiver->connectTo(w.get());
        return w;
    }

    void installFake()
    {
        // Tells two kinds of failure apart, both with a null result: an error sets *failed, a
        // missing camera leaves it alone. The index is noted first, so attempts that fail are
        // listed as well.
        CCamCapture::setSource([this](int index, bool *failed) -> std::unique_ptr<CCamCapture> {
            m_cams.openedIndexes.append(index);
            if (m_cams.openRaises) {
                *failed = true;
                return nullptr;
            }
            if (!m_cams.present.contains(index))
                return nullptr;
            return std::make_unique<FakeCapture>(&m_cams, index);
        });
    }

private slots:
    void init()
    {
        // Also sets the count of open captures back to 0, which is right because cleanup() has
        // already released what the previous test left in the settings.
        m_cams = FakeCameras();
        m_cams.setFrame(1280, 720, 0, [](int x, int y) { return quarterColour(x, y, 1280, 720); });
        m_settings = std::make_unique<CAppSettings>();
        installFake();
    }

    void cleanup()
    {
        // The settings may still hold a camera that a destroyed widget left there. Dropping them
        // first closes it while m_cams is still alive.
        m_settings.reset();
        // The installed source captures this, so it is removed before the test object can go away.
        CCamCapture::setSource(nullptr);
    }

    void previewStretchesAndSwapsChannels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("padding");
        QTest::newRow("1280x720 wide") << 1280 << 720 << 0;
        QTest::newRow("1280x720 padded rows") << 1280 << 720 << 13;
        QTest::newRow("600x1000 tall") << 600 << 1000 << 0;
        QTest::newRow("80x60 enlarged") << 80 << 60 << 5;
    }
    void previewStretchesAndSwapsChannels()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, padding);
        // The quarters are laid out for the size of the frame, so after stretching they must match
        // the quarters computed for 320 x 240, whatever the frame's proportions were.
        m_cams.setFrame(width, height, padding, [=](int x, int y) { return quarterColour(x, y, width, height); });
        auto w = makeWidget();
        QVERIFY(allWhite(w->previewImage));
        w->cameraCombo->setCurrentIndex(2);
        w->OnStartCam();
        QCOMPARE(m_cams.openedIndexes, QList<int>{2});
        // Compares the order of the two calls as well as their values.
        QCOMPARE(m_cams.properties, (QList<QPair<int, double>>{{3, 4096.0}, {4, 3112.0}}));
        w->refreshFrame();

        const QImage shown = shownPreview(*w);
        QCOMPARE(shown.size(), QSize(320, 240));
        // Corners and quarter centres: a preview that kept the aspect ratio would leave
        // bands at the edges, one that forgot the swap would show blue for red.
        // Points a few pixels from the seams, where bilinear blending cannot reach at any of
        // these sizes.
        const QList<QPoint> points{{0, 0}, {80, 60}, {155, 115}, {165, 5}, {240, 60}, {319, 0},
                                   {0, 239}, {80, 180}, {240, 180}, {319, 239}};
        // In the 80 x 60 frame, enlarged four times, preview column 155 comes from about source
        // column 38 and column 165 from about 41. Both are clear of the seam at 40, so the colours
        // can be compared exactly.
        for (const QPoint &p : points) {
            const QRgb expected = quarterColour(p.x(), p.y(), 320, 240);
            QVERIFY2(shown.pixel(p) == expected, qPrintable(QStringLiteral("(%1, %2): %3 instead of %4")
                                                                .arg(p.x()).arg(p.y())
                                                                .arg(shown.pixel(p), 8, 16).arg(expected, 8, 16)));
        }
        // The label and the widget's own copy of the preview must hold the same picture.
        QCOMPARE(shown, w->previewImage);
    }

    void captureEmitsFullFramesOwnedByTheReceiver()
    {
        // Seven bytes of padding make the row step 3847 instead of 3840, so a copy that ignores
        // the step drifts further with every row.
        m_cams.setFrame(1280, 720, 7, coordinateColour);
        Receiver r;
        auto w = makeWidget(&r);
        w->OnStartCam();
        w->refreshFrame();
        w->OnCaptureCam();
        w->OnCaptureCam();
        QCOMPARE(int(r.images.size()), 2);
        // Two captures of one unchanged frame still need two separate images, because the receiver
        // deletes each of them.
        QVERIFY(r.images[0].get() != r.images[1].get());
        for (const auto &img : r.images) {
            // The image has the size of the camera's frame, not the 320 x 240 of the preview.
            QCOMPARE(img->size(), QSize(1280, 720));
            QCOMPARE(img->format(), QImage::Format_RGB32);
            for (const QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(641, 359), QPoint(1279, 0), QPoint(0, 719),
                                   QPoint(1279, 719)})
                QCOMPARE(img->pixel(p), coordinateColour(p.x(), p.y()));
        }
        // Each image is the receiver's own: changing one leaves the other and the camera alone.
        r.images[0]->fill(Qt::black);
        QCOMPARE(r.images[1]->pixel(5, 5), coordinateColour(5, 5));
        // Capturing leaves the camera open and running, so further captures need no new On.
        QVERIFY(w->capture);
        QVERIFY(w->running);
    }

    void captureWithoutALiveFrameDoesNothing_data()
    {
        QTest::addColumn<QString>("steps");
        // The preview's timer runs only while a camera is open: an idle form wakes nobody.
        QTest::addColumn<bool>("ticking");
        QTest::newRow("before On") << "" << false;
        // The timer is running but no frame has been fetched yet, so an open camera alone is not
        // enough for Capture.
        QTest::newRow("On, no tick yet") << "on" << true;
        QTest::newRow("after Off") << "on tick off" << false;
        QTest::newRow("no camera at the index") << "index9 on tick" << false;
        // The word grabfail merely sets the flag; the tick after it meets the failure, drops the
        // camera and stops the timer.
        QTest::newRow("after a dropped camera") << "on tick grabfail tick" << false;
    }
    void captureWithoutALiveFrameDoesNothing()
    {
        QFETCH(QString, steps);
        QFETCH(bool, ticking);
        Receiver r;
        auto w = makeWidget(&r);
        // Skipping empty parts turns the empty text into no steps at all.
        for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("on"))
                w->OnStartCam();
            else if (step == QLatin1String("off"))
                w->OnStopCam();
            else if (step == QLatin1String("tick"))
                w->refreshFrame();
            else if (step == QLatin1String("index9"))
                w->cameraCombo->setCurrentIndex(9);
            else if (step == QLatin1String("grabfail"))
                m_cams.grabFails = true;
        }
        QCOMPARE(w->timerId != 0, ticking);
        w->OnCaptureCam();
        QVERIFY(r.images.empty());
    }

    void failingCameraIsDroppedRunningUnchanged_data()
    {
        QTest::addColumn<bool>("grabFails");
        QTest::addColumn<bool>("retrieveFails");
        QTest::newRow("grab fails") << true << false;
        QTest::newRow("no frame after the grab") << false << true;
    }
    void failingCameraIsDroppedRunningUnchanged()
    {
        QFETCH(bool, grabFails);
        QFETCH(bool, retrieveFails);
        auto w = makeWidget();
        w->OnStartCam();
        w->refreshFrame();
        // Shows that there was a picture to lose, so the white preview further down comes from the
        // failure.
        QVERIFY(!allWhite(shownPreview(*w)));

        m_cams.grabFails = grabFails;
        m_cams.retrieveFails = retrieveFails;
        w->refreshFrame();
        QVERIFY(!w->capture);
        QCOMPARE(m_cams.alive, 0);
        QVERIFY(w->lastFrame.isNull());
        // A lost camera does not undo On: running stays true while capture is empty, so code must
        // not take running as proof of an open camera.
        QVERIFY(w->running);
        QVERIFY(allWhite(shownPreview(*w)));

        // Later ticks have no camera to ask.
        const int grabs = m_cams.grabbedBy.size();
        // With no capture left, a tick must not reach a camera, so the list of grabs keeps its
        // length.
        w->refreshFrame();
        QCOMPARE(m_cams.grabbedBy.size(), grabs);
    }

    void timerRefreshesThePreview()
    {
        auto w = makeWidget();
        w->OnStartCam();
        // Here the event loop runs, for up to ten seconds, and the widget's own timer has to fetch
        // the frame; no refreshFrame() is called by hand.
        QTRY_VERIFY_WITH_TIMEOUT(!allWhite(shownPreview(*w)), 10000);
        QCOMPARE(m_cams.grabbedBy.value(0), 0);
    }

    void offKeepsTheLastPicture()
    {
        auto w = makeWidget();
        w->OnStartCam();
        w->refreshFrame();
        const QImage live = shownPreview(*w);
        w->OnStopCam();
        QVERIFY(!w->running);
        QVERIFY(!w->capture);
        QCOMPARE(m_cams.alive, 0);
        // A tick after Off must leave the preview as it is. Off keeps the last picture, whereas a
        // failing camera turns the preview white.
        w->refreshFrame();
        QCOMPARE(shownPreview(*w), live);
        // Without this, two white pictures would also pass as equal.
        QVERIFY(!allWhite(live));
    }

    void otherFrameLayouts_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("channels");
        QTest::newRow("8-bit, four channels") << 8 << 4;
        QTest::newRow("8-bit grey") << 8 << 1;
        QTest::newRow("16-bit, three channels") << 16 << 3;
        // The sign of the depth is the one difference from a frame the widget does accept, so the
        // number of bits alone does not decide.
        QTest::newRow("signed 8-bit, three channels") << -8 << 3;
    }
    void otherFrameLayouts()
    {
        QFETCH(int, depth);
        QFETCH(int, channels);
        Receiver r;
        auto w = makeWidget(&r);
        w->OnStartCam();
        w->refreshFrame();
        const QImage before = shownPreview(*w);

        // The preview keeps the previous picture and the camera stays live...
        m_cams.setRawFrame(640, 480, depth, channels);
        w->refreshFrame();
        QCOMPARE(shownPreview(*w), before);
        QVERIFY(w->capture);
        // A frame is held, so the Capture below gets past its check for a live frame and fails at
        // the copy itself.
        QVERIFY(!w->lastFrame.isNull());

        // ...but Capture cannot copy such a frame: the camera is dropped.
        w->OnCaptureCam();
        QVERIFY(r.images.empty());
        QVERIFY(!w->capture);
        QCOMPARE(m_cams.alive, 0);
        // As with a failed grab, the camera goes but running stays set.
        QVERIFY(w->running);
        QVERIFY(allWhite(shownPreview(*w)));
    }

    void comboTakesEffectOnlyAtOn()
    {
        auto w = makeWidget();
        w->OnStartCam();
        w->refreshFrame();
        w->cameraCombo->setCurrentIndex(3);
        w->refreshFrame();
        QCOMPARE(m_cams.openedIndexes, QList<int>{0});
        // The second tick came after the combo had moved to 3, and it still grabbed from camera 0.
        QCOMPARE(m_cams.grabbedBy, (QList<int>{0, 0}));

        // On again closes camera 0 before opening camera 3: never two open at once.
        w->OnStartCam();
        QCOMPARE(m_cams.openedIndexes, (QList<int>{0, 3}));
        QCOMPARE(m_cams.alive, 1);
        w->refreshFrame();
        QCOMPARE(m_cams.grabbedBy.last(), 3);
        // The chosen index is now in the settings, from which layout() shows a new widget taking
        // its first selection.
        QCOMPARE(m_settings->cameraIndex, 3);
    }

    void startFailures_data()
    {
        QTest::addColumn<bool>("openRaises");
        QTest::addColumn<bool>("propertyRaises");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("white");
        QTest::newRow("error while opening") << true << false << 0 << false << true;
        QTest::newRow("error asking the frame size") << false << true << 0 << false << true;
        // A missing camera is not an error: running becomes true and the old picture stays, while
        // the two rows above end with running false and a white preview.
        QTest::newRow("no camera at the index") << false << false << 7 << true << false;
    }
    void startFailures()
    {
        QFETCH(bool, openRaises);
        QFETCH(bool, propertyRaises);
        QFETCH(int, index);
        QFETCH(bool, running);
        QFETCH(bool, white);
        auto w = makeWidget();
        // A good start and stop first leaves a picture in the preview, so that keeping it and
        // clearing it can be told apart below.
        w->OnStartCam();
        w->refreshFrame();
        w->OnStopCam();
        const QImage last = shownPreview(*w);

        m_cams.openRaises = openRaises;
        m_cams.propertyRaises = propertyRaises;
        w->cameraCombo->setCurrentIndex(index);
        w->OnStartCam();
        QCOMPARE(w->running, running);
        QVERIFY(!w->capture);
        // For the failing property this means that the capture already opened was closed again.
        QCOMPARE(m_cams.alive, 0);
        QCOMPARE(allWhite(shownPreview(*w)), white);
        if (!white)
            QCOMPARE(shownPreview(*w), last);
    }

    void rebuiltWidgetContinuesWithTheKeptCamera()
    {
        {
            // Destroyed at the end of this block while its camera is on, which hands the open
            // capture to the settings instead of closing it.
            auto first = makeWidget();
            first->OnStartCam();
            first->refreshFrame();
        }
        QVERIFY(m_settings->cameraCapture);
        QCOMPARE(m_cams.alive, 1);

        Receiver r;
        auto second = makeWidget(&r);
        // The capture has moved from the settings to the new widget, so it has one owner at a
        // time.
        QVERIFY(!m_settings->cameraCapture);
        QVERIFY(second->capture);
        // The new widget holds a camera but counts as off. Ticks already show its picture, while
        // Capture does nothing until On is pressed.
        QVERIFY(!second->running);
        second->refreshFrame();
        QCOMPARE(shownPreview(*second).pixel(80, 60), kQuarter[0]);
        second->OnCaptureCam();
        QVERIFY(r.images.empty());

        // On closes the kept camera before opening: still exactly one open.
        second->OnStartCam();
        QCOMPARE(m_cams.alive, 1);
        // One opening by the first widget and one by the second On. Building the second widget
        // opened nothing, as it took over the kept capture.
        QCOMPARE(m_cams.openedIndexes.size(), 2);
        second->refreshFrame();
        second->OnCaptureCam();
        QCOMPARE(int(r.images.size()), 1);
    }

    void keptCameraIsReleasedWithTheSettings()
    {
        {
            auto w = makeWidget();
            w->OnStartCam();
        }
        QCOMPARE(m_cams.alive, 1);
        // Nobody took the camera over, so the settings, its last owner, have to close it.
        m_settings.reset();
        QCOMPARE(m_cams.alive, 0);
    }

    void widgetOutlivingTheSettingsReleasesItsCamera()
    {
        auto w = makeWidget();
        w->OnStartCam();
        // The widget must notice that its settings are gone. Its destructor then has nowhere to
        // leave the camera and has to close it, or alive would stay at 1.
        m_settings.reset();
        QCOMPARE(m_cams.alive, 1);
        w.reset();
        QCOMPARE(m_cams.alive, 0);
    }

    // The real video library, reading numbered pictures as a camera.
    void realLayerPlaysAnImageSequence()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // 640 x 480 of flat 2 x 2 blocks: halving them keeps every block's colour exactly, so the
        // preview is known without resampling here.
        auto blockColour = [](int bx, int by, int n) { return qRgb((bx * 3 + n * 50) % 256, by % 256, (bx + by * 5) % 256); };
        // The two pictures differ by 50 in red. Block (100, 50) has red 300 % 256 = 44 in the
        // first and 350 % 256 = 94 in the second, so a wrong frame is noticed.
        QList<QImage> pictures;
        for (int n = 0; n < 2; ++n) {
            QImage picture(640, 480, QImage::Format_RGB32);
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    picture.setPixel(x, y, blockColour(x / 2, y / 2, n));
            // Saved as f00.png and f01.png, matching the two-digit pattern below. PNG keeps pixels
            // exactly, so the captures can be compared with the originals.
            QVERIFY(picture.save(dir.filePath(QStringLiteral("f%1.png").arg(n, 2, 10, QLatin1Char('0')))));
            pictures.append(picture);
        }
        const QString pattern = dir.filePath(QStringLiteral("f%02d.png"));
        // Ignores the index, so the widget's default selection opens the sequence.
        CCamCapture::setSource([pattern](int, bool *failed) { return CCamCapture::openImageSequence(pattern, failed); });

        Receiver r;
        auto w = makeWidget(&r);
        w->OnStartCam();
        QVERIFY(w->capture);
        w->refreshFrame();
        QImage expectedPreview(320, 240, QImage::Format_RGB32);
        // Halving 640 x 480 leaves one preview pixel for each block, so the preview pixel (x, y)
        // has the colour of block (x, y).
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                expectedPreview.setPixel(x, y, blockColour(x, y, 0));
        QCOMPARE(shownPreview(*w), expectedPreview);
        // Capture copies the frame already fetched and does not move the sequence on. The first
        // image is therefore picture 0, and picture 1 needs the refresh in between.
        w->OnCaptureCam();
        w->refreshFrame();
        w->OnCaptureCam();
        QCOMPARE(int(r.images.size()), 2);
        QCOMPARE(*r.images[0], pictures[0]);
        QCOMPARE(*r.images[1], pictures[1]);

        // The end of the sequence is a camera that delivers no more.
        w->refreshFrame();
        QVERIFY(!w->capture);
        QVERIFY(allWhite(shownPreview(*w)));
    }

    // Only where a video device really opens; elsewhere the reason is in the log.
    void realCamera()
    {
        // Takes the fake away, so that open() below reaches real devices.
        CCamCapture::setSource(nullptr);
        int index = -1;
        // Device nodes are listed under QDir::System, not as ordinary files.
        const QStringList devices = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System);
        for (const QString &device : devices) {
            bool numbered = false;
            // Cuts off the five letters of "video": video0 gives 0, and a name without a number
            // after it is passed over.
            const int n = device.mid(5).toInt(&numbered);
            // The range matches the ten entries of the widget's combo. The capture opened here is
            // a temporary that is gone when the condition ends, so the device is free again for
            // the widget.
            if (numbered && n >= 0 && n <= 9 && CCamCapture::open(n)) {
                index = n;
                break;
            }
        }
        if (index < 0)
            QSKIP("no camera: no /dev/video0 .. /dev/video9 device opens on this machine");

        Receiver r;
        auto w = makeWidget(&r);
        w->cameraCombo->setCurrentIndex(index);
        w->OnStartCam();
        QVERIFY(w->capture);
        // A real camera may need several ticks before its first frame. The loop ends with a frame,
        // with a dropped camera or after 20 tries.
        for (int i = 0; i < 20 && w->capture && w->lastFrame.isNull(); ++i)
            w->refreshFrame();
        QVERIFY2(w->capture, "the camera delivered no frame");
        // Read before Capture and Off, while the frame is known to be there.
        const QSize frameSize(w->lastFrame.width, w->lastFrame.height);
        w->OnCaptureCam();
        QCOMPARE(int(r.images.size()), 1);
        QCOMPARE(r.images[0]->size(), frameSize);
        w->OnStopCam();
        QVERIFY(!w->capture);
    }

    void layout()
    {
        auto w = makeWidget();
        // The frame leaves a border of 3 pixels on each side of the preview: 3 + 320 + 3 = 326 and
        // 3 + 240 + 3 = 246.
        QCOMPARE(w->frameWidget->geometry(), QRect(0, 0, 326, 246));
        QCOMPARE(w->previewLabel->geometry(), QRect(3, 3, 320, 240));
        QCOMPARE(w->onButton->pos(), QPoint(330, 0));
        // The buttons are 55 high and touch each other, which puts them at 0, 55 and 110.
        QCOMPARE(w->offButton->pos(), QPoint(330, 55));
        QCOMPARE(w->captureButton->pos(), QPoint(330, 110));
        // Each button in its own box, its picture inside it.
        QCOMPARE(w->onButton->size(), QSize(60, 55));
        QVERIFY(w->onButton->iconSize().width() <= 60 && w->onButton->iconSize().height() <= 55);
        QCOMPARE(w->captureButton->size(), w->onButton->size());
        QCOMPARE(w->onButton->toolTip(), QStringLiteral("On"));
        QCOMPARE(w->offButton->toolTip(), QStringLiteral("Off"));
        QCOMPARE(w->captureButton->toolTip(), QStringLiteral("Capture"));
        QCOMPARE(w->onButton->glyph(), 0xF011);
        QCOMPARE(w->offButton->glyph(), 0xF011);
        QCOMPARE(w->captureButton->glyph(), 0xF030);
        QCOMPARE(w->cameraLabel->text(), QStringLiteral("Camera:"));
        QCOMPARE(w->cameraLabel->geometry(), QRect(0, 260, 80, 25));
        QCOMPARE(w->cameraCombo->geometry(), QRect(85, 260, 60, 25));
        QCOMPARE(w->cameraCombo->count(), 10);
        QCOMPARE(w->cameraCombo->itemText(9), QStringLiteral("9"));
        QCOMPARE(w->cameraCombo->currentIndex(), 0);

        m_settings->cameraIndex = 4;
        QCOMPARE(makeWidget()->cameraCombo->currentIndex(), 4);
        // The combo has entries 0 to 9, so a stored 12 falls back to the first one.
        m_settings->cameraIndex = 12;
        QCOMPARE(makeWidget()->cameraCombo->currentIndex(), 0);
    }

    // Why the preview stays empty is said over it; Off and Capture are off while they have
    // nothing to act on.
    void statusSaysWhyNothingShows_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("offOn");
        QTest::addColumn<bool>("captureOn");
        QTest::newRow("built, a camera there") << "" << "" << false << false;
        QTest::newRow("On") << "on" << "" << true << true;
        QTest::newRow("On, then Off") << "on off" << "" << false << false;
        // Off stays disabled although startFailures() shows running to be true in this case: the
        // button follows the open camera, not that flag.
        QTest::newRow("On where no camera answers") << "index7 on" << "No camera was found at index 7." << false
                                                    << false;
        QTest::newRow("On raising an error") << "raise on" << "The camera could not be started." << false << false;
        // A start that succeeds has to clear the message left by the one before.
        QTest::newRow("found nothing, then a camera") << "index7 on index0 on" << "" << true << true;
    }
    void statusSaysWhyNothingShows()
    {
        QFETCH(QString, steps);
        QFETCH(QString, status);
        QFETCH(bool, offOn);
        QFETCH(bool, captureOn);
        auto w = makeWidget();
        for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("on"))
                w->OnStartCam();
            else if (step == QLatin1String("off"))
                w->OnStopCam();
            else if (step.startsWith(QLatin1String("index")))
                w->cameraCombo->setCurrentIndex(step.mid(5).toInt());
            else if (step == QLatin1String("raise"))
                m_cams.openRaises = true;
        }
        QCOMPARE(w->statusLabel->text(), status);
        // The widget is never shown here, so isVisible() would be false either way. isHidden()
        // tells whether the label itself was hidden.
        QCOMPARE(w->statusLabel->isHidden(), status.isEmpty());
        QCOMPARE(w->offButton->isEnabled(), offOn);
        QCOMPARE(w->captureButton->isEnabled(), captureOn);
    }

    // On a system without any video device the widget says so at once.
    void noDeviceSaysSo()
    {
        CCamCapture::setSource(nullptr);
        // Asks the real layer for devices among the first ten indexes; a machine that has one
        // cannot show this message.
        if (!CCamCapture::deviceIndexes(10).isEmpty())
            QSKIP("this system has a video device");
        auto w = makeWidget();
        QCOMPARE(w->statusLabel->text(), QStringLiteral("No camera was found."));
        QVERIFY(!w->statusLabel->isHidden());
        QVERIFY(!w->captureButton->isEnabled());
        // The message lies over the preview, inside it.
        QVERIFY(w->previewLabel->geometry().contains(w->statusLabel->geometry()));
    }

    void glyphPlacement_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("percent");
        QTest::addColumn<CCamWidget::GlyphPlacement>("expected");
        // Builds an expected result from three switches and their values. A value whose switch is
        // off is a mere filler, since the test does not compare it.
        auto g = [](bool ts, bool sg, int side, bool go, double offset) {
            CCamWidget::GlyphPlacement p;
            p.setTextScale = ts;
            p.textScale = 1.0;
            p.setSideGlyph = sg;
            p.sideGlyph = side;
            p.setGlyphOffset = go;
            p.glyphOffset = offset;
            return p;
        };
        QTest::newRow("normal") << 1.0 << 100 << g(true, false, 0, false, 0);
        QTest::newRow("large at 100") << 1.5 << 100 << g(true, true, -1, false, 0);
        QTest::newRow("large at 125") << 1.5 << 125 << g(true, true, -1, false, 0);
        QTest::newRow("large at 72") << 1.5 << 72 << g(true, true, 0, true, 0.0);
        // With the three switches off, the caller is to leave its current text scale, side glyph
        // and offset alone.
        QTest::newRow("large at 150 changes nothing") << 1.5 << 150 << g(false, false, 0, false, 0);
        // Together with the row for 76 percent this marks the limit at scale 1.0: 75 is still
        // drawn as large, 76 no longer is.
        QTest::newRow("normal at 75 draws as large") << 1.0 << 75 << g(true, true, 0, true, 0.0);
        QTest::newRow("0.77 at 70 draws as large") << 0.7749 << 70 << g(true, true, 0, true, 0.0);
        // At 100 percent this scale gets an offset of -1 and no side glyph, unlike the nearly
        // equal scale at 70 percent in the row above.
        QTest::newRow("0.77 at 100") << 0.77 << 100 << g(true, false, 0, true, -1.0);
        QTest::newRow("normal at 76") << 1.0 << 76 << g(true, false, 0, false, 0);
        QTest::newRow("1.25") << 1.25 << 100 << g(true, false, 0, true, -1.0);
    }
    void glyphPlacement()
    {
        QFETCH(double, scale);
        QFETCH(int, percent);
        QFETCH(CCamWidget::GlyphPlacement, expected);
        const CCamWidget::GlyphPlacement got = CCamWidget::glyphPlacement(scale, percent);
        // Compares each switch first and its value just when the switch is on, because otherwise
        // the value has no meaning.
        QCOMPARE(got.setTextScale, expected.setTextScale);
        if (got.setTextScale)
            QCOMPARE(got.textScale, expected.textScale);
        QCOMPARE(got.setSideGlyph, expected.setSideGlyph);
        if (got.setSideGlyph)
            QCOMPARE(got.sideGlyph, expected.sideGlyph);
        QCOMPARE(got.setGlyphOffset, expected.setGlyphOffset);
        if (got.setGlyphOffset)
            QCOMPARE(got.glyphOffset, expected.glyphOffset);
    }
};

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here for the slots to be found and linked.
ZT_TEST_WIDGETS_MAIN(TestCamWidget)
#include "tst_camwidget.moc"
