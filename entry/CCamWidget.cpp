#include "CCamWidget.h"

#include "AweasomeComboBox.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "RegularFile.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QTimerEvent>

#include <cmath>

namespace {

const int kPowerGlyph = 0xF011;
const int kCameraGlyph = 0xF030;
const int kCameraCount = 10; // the combo offers cameras 0 to 9
// Each button in a box of the spacing the buttons keep, its light circle and glyph inside it;
// the names are their tooltips.
const int kButtonWidth = 60;
const int kButtonHeight = 55;
const int kButtonIcon = 32;
const double kButtonIconScale = 0.8;
const QString kStatusSheet = QStringLiteral("QLabel { color: #666666; background: transparent; font-size: 14px; }");
const char kOnIconFile[] = "camon.png";

// Style roles of the parts; 21 has no name of its own and takes the panel sheet.
const int kFrameRole = 21;
const int kWidgetRole = 16; // one of the side-pane roles

bool roundsTo(double value, double target)
{
    return std::lround(value * 100.0) == std::lround(target * 100.0);
}

} // namespace

CCamWidget::GlyphPlacement CCamWidget::glyphPlacement(double interfaceScale, int screenPercent)
{
    GlyphPlacement g;
    const bool smallPercent = screenPercent >= 70 && screenPercent <= 75;
    double s = interfaceScale;
    // At these screen percents the normal and the 0.77 scale draw like the large one.
    if (smallPercent && (roundsTo(s, 0.77) || roundsTo(s, 1.0)))
        s = 1.5;
    if (s == 1.0) {
        g.setTextScale = true;
    } else if (s == 1.5) {
        if (screenPercent == 100 || screenPercent == 125) {
            g.setTextScale = true;
            g.setSideGlyph = true;
            g.sideGlyph = -1;
        } else if (smallPercent) {
            g.setTextScale = true;
            g.setSideGlyph = true;
            g.sideGlyph = 0;
            g.setGlyphOffset = true;
            g.glyphOffset = 0.0;
        }
    } else {
        g.setTextScale = true;
        g.setGlyphOffset = true;
        g.glyphOffset = -1.0;
    }
    return g;
}

CCamWidget::CCamWidget(CAppSettings *appSettings, QWidget *parent)
    : QWidget(parent)
    , settings(appSettings)
    , previewFrame(previewWidth, previewHeight, 3)
    , previewImage(previewWidth, previewHeight, QImage::Format_RGB32)
{
    previewImage.fill(Qt::white);
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    if (style)
        style->applyStyleSheet(this, kWidgetRole);

    frameWidget = new QWidget(this);
    frameWidget->setGeometry(0, 0, previewWidth + 6, previewHeight + 6);
    if (style)
        style->applyStyleSheet(frameWidget, kFrameRole);
    previewLabel = new QLabel(this);
    previewLabel->setGeometry(3, 3, previewWidth, previewHeight);

    onButton = addButton(kPowerGlyph, QColor(QStringLiteral("#1D9E74")), QStringLiteral("On"), 0);
    if (settings)
        onButton->setIcon(readRegularIcon(settings->imagesFolder + QLatin1String(kOnIconFile)));
    onButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    offButton = addButton(kPowerGlyph, QColor(QStringLiteral("#D61B19")), QStringLiteral("Off"), kButtonHeight);
    captureButton =
        addButton(kCameraGlyph, QColor(QStringLiteral("#B6B6B6")), QStringLiteral("Capture"), 2 * kButtonHeight);
    const GlyphPlacement placement = glyphPlacement(settings ? settings->uiScale : 1.0, uiScalePercent());
    for (AweasomePushButton *b : {onButton, offButton, captureButton})
        styleButton(b, placement);
    connect(onButton, &AweasomePushButton::clicked, this, &CCamWidget::OnStartCam);
    connect(offButton, &AweasomePushButton::clicked, this, &CCamWidget::OnStopCam);
    connect(captureButton, &AweasomePushButton::clicked, this, &CCamWidget::OnCaptureCam);

    cameraLabel = new QLabel(translateText(QStringLiteral("Camera:")), this);
    cameraLabel->setGeometry(0, 260, 80, 25);
    cameraLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (style)
        style->applyStyleSheet(cameraLabel, CAppStyle::transparentRole);
    cameraLabel->setStyleSheet(cameraLabel->styleSheet() + QStringLiteral("QLabel { color: black; }"));

    cameraCombo = new AweasomeComboBox(false, QStringLiteral("CCamWidget"), settings, this);
    for (int i = 0; i < kCameraCount; ++i)
        cameraCombo->addItem(QString::number(i));
    const int firstCamera = settings ? settings->cameraIndex : 0;
    cameraCombo->setCurrentIndex(firstCamera >= 0 && firstCamera < kCameraCount ? firstCamera : 0);
    cameraCombo->setGeometry(85, 260, 60, 25);
    if (style)
        style->applyStyleSheet(cameraCombo, CAppStyle::choiceListRole);
    cameraCombo->updateStyleSheet();

    // Says over the preview why it stays empty.
    statusLabel = new QLabel(this);
    statusLabel->setGeometry(previewLabel->geometry().adjusted(10, 10, -10, -10));
    statusLabel->setAlignment(Qt::AlignCenter);
    statusLabel->setWordWrap(true);
    statusLabel->setStyleSheet(kStatusSheet);

    // A camera left open by the previous widget shows at once; Capture waits for On, which
    // is what sets `running`.
    if (settings)
        capture = std::move(settings->cameraCapture);
    showPreview();
    updateStatus();
    followCapture();
}

CCamWidget::~CCamWidget()
{
    if (timerId)
        killTimer(timerId);
    // The camera stays open for the next widget; without settings nobody would close it.
    if (settings)
        settings->cameraCapture = std::move(capture);
}

AweasomePushButton *CCamWidget::addButton(int glyph, const QColor &iconColor, const QString &tooltip, int y)
{
    auto *b = new AweasomePushButton(this, glyph, iconColor, kButtonIconScale, false, true);
    b->move(330, y);
    b->setToolTip(translateText(tooltip));
    b->setButtonSize(kButtonWidth, kButtonHeight);
    return b;
}

void CCamWidget::styleButton(AweasomePushButton *button, const GlyphPlacement &placement)
{
    button->setBackgroundColor(QColor(Qt::transparent));
    // The circle and the glyph both centred on the button, the glyph inside the circle.
    button->setFirstOptionFlag(true);
    button->setCircleOptions(true, QColor(QStringLiteral("#ECECEC")), QColor(Qt::transparent));
    const double scale = settings ? settings->uiScale : 1.0;
    const int icon = int(kButtonIcon * scale);
    button->setIconSize(icon, icon);
    button->appendStyleSheet(QStringLiteral("AweasomePushButton { padding-top: -2px; padding-left: 1px; }"));
    button->appendStyleSheet(QStringLiteral("AweasomePushButton { border: none; }"));
    if (settings && settings->appstyle)
        settings->appstyle->applyStyleSheet(button, CAppStyle::plainButtonRole);
    if (placement.setTextScale)
        button->setCircleScale(placement.textScale);
    if (placement.setSideGlyph)
        button->setGlyphOffsetX(placement.sideGlyph);
    if (placement.setGlyphOffset)
        button->setGlyphOffset(placement.glyphOffset);
}

void CCamWidget::OnStartCam()
{
    running = true;
    lastFrame = CCamFrame();
    // A camera already open (one kept from an earlier widget) is closed first: a video
    // device refuses a second stream while the first is open, and the camera would be lost.
    releaseCapture();
    const int index = cameraCombo->currentIndex();
    if (settings)
        settings->cameraIndex = index;
    bool failed = false;
    capture = CCamCapture::open(index, &failed);
    if (!failed && capture) {
        failed = !capture->setProperty(CCamCapture::frameWidthProperty, requestedFrameWidth)
            || !capture->setProperty(CCamCapture::frameHeightProperty, requestedFrameHeight);
    }
    startFailed = failed;
    startFoundNothing = !failed && !capture;
    if (failed) {
        running = false;
        dropCamera();
    }
    updateStatus();
}

void CCamWidget::OnStopCam()
{
    running = false;
    releaseCapture();
    updateStatus();
}

void CCamWidget::OnCaptureCam()
{
    if (!running || !capture || lastFrame.isNull())
        return;
    CCamImage copy(lastFrame.width, lastFrame.height, 3);
    // A frame that is not blue-green-red bytes cannot be copied into one: the camera failed.
    if (copy.isNull() || !copy.copyFrom(lastFrame)) {
        dropCamera();
        return;
    }
    if (!isSignalConnected(QMetaMethod::fromSignal(&CCamWidget::imageCaptured)))
        return;
    auto *image = new QImage(copy.width(), copy.height(), QImage::Format_RGB32);
    if (image->isNull()) {
        delete image;
        dropCamera();
        return;
    }
    convertFrame(copy.frame(), *image);
    emit imageCaptured(image);
}

void CCamWidget::refreshFrame()
{
    if (!capture)
        return;
    CCamFrame frame;
    if (!capture->grab() || !capture->retrieve(frame)) {
        dropCamera();
        return;
    }
    lastFrame = frame;
    if (frame.isBgr8()) {
        if (!previewFrame.resizeFrom(frame)) {
            dropCamera();
            return;
        }
        convertFrame(previewFrame.frame(), previewImage);
    }
    showPreview();
}

void CCamWidget::dropCamera()
{
    capture.reset();
    followCapture();
    lastFrame = CCamFrame();
    previewImage.fill(Qt::white);
    showPreview();
    updateStatus();
}

void CCamWidget::updateStatus()
{
    QString text;
    if (!capture) {
        if (startFailed)
            text = translateText(QStringLiteral("The camera could not be started."));
        else if (startFoundNothing)
            text = translateText(QStringLiteral("No camera was found at index %1.")).arg(cameraCombo->currentIndex());
        else if (CCamCapture::deviceIndexes(kCameraCount).isEmpty())
            text = translateText(QStringLiteral("No camera was found."));
    }
    statusLabel->setText(text);
    statusLabel->setVisible(!text.isEmpty());
    // Off and Capture have nothing to act on without an open camera, Capture not before On.
    offButton->setEnabled(capture != nullptr);
    captureButton->setEnabled(running && capture);
    followCapture();
}

void CCamWidget::releaseCapture()
{
    if (!capture)
        return;
    capture.reset();
    lastFrame = CCamFrame();
    followCapture();
}

// The preview follows the camera while one is open; without one the form sits still.
void CCamWidget::followCapture()
{
    if (capture && !timerId) {
        timerId = startTimer(tickMs, Qt::CoarseTimer);
    } else if (!capture && timerId) {
        killTimer(timerId);
        timerId = 0;
    }
}

void CCamWidget::showPreview()
{
    previewLabel->setPixmap(QPixmap::fromImage(previewImage));
}

void CCamWidget::convertFrame(const CCamFrame &frame, QImage &target)
{
    if (!frame.isBgr8())
        return;
    const int w = qMin(frame.width, target.width());
    const int h = qMin(frame.height, target.height());
    for (int y = 0; y < h; ++y) {
        const unsigned char *src = frame.data + std::size_t(y) * frame.step;
        auto *dst = reinterpret_cast<QRgb *>(target.scanLine(y));
        for (int x = 0; x < w; ++x, src += 3)
            dst[x] = qRgb(src[2], src[1], src[0]);
    }
}

void CCamWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == timerId)
        refreshFrame();
    else
        QWidget::timerEvent(event);
}

void CCamWidget::paintEvent(QPaintEvent *)
{
    // Painted through the style so that the widget's style sheet draws its background.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
