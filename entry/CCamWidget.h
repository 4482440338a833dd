#pragma once

#include "CCamCapture.h"
#include "CCamFrame.h"
#include "CCamImage.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class AweasomeComboBox;
class AweasomePushButton;
class CAppSettings;
class QLabel;

// Takes item pictures with a camera: a 320 × 240 preview refreshed ten times a second, and
// on Capture a full-resolution picture handed to the entry form. An open camera outlives the
// widget in the settings object, so that a rebuilt form continues with it.
class CCamWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int previewWidth = 320;
    static constexpr int previewHeight = 240;
    // Asked of every camera opened; the driver delivers the nearest size it has.
    static constexpr double requestedFrameWidth = 4096.0;
    static constexpr double requestedFrameHeight = 3112.0;
    static constexpr int tickMs = 100;

    // Where the buttons put their glyph for an interface scale and a screen scale percent:
    // each value is set on the buttons only where its flag says so.
    struct GlyphPlacement
    {
        bool setTextScale = false;
        double textScale = 1.0;
        bool setSideGlyph = false;
        int sideGlyph = 0;
        bool setGlyphOffset = false;
        double glyphOffset = 0.0;
    };
    static GlyphPlacement glyphPlacement(double interfaceScale, int screenPercent);

    CCamWidget(CAppSettings *settings, QWidget *parent = nullptr);
    ~CCamWidget() override;

    // One timer tick: grabs a frame and shows it. Public so that tests need not wait.
    void refreshFrame();
    // Releases the camera and turns the preview white; `running` stays as it is.
    void dropCamera();
    // The preview's timer runs while a camera is open, and only then.
    void followCapture();

    QPointer<CAppSettings> settings;
    std::unique_ptr<CCamCapture> capture;
    // The frame of the last tick, owned by `capture`; null until the current capture has
    // delivered one.
    CCamFrame lastFrame;
    CCamImage previewFrame;
    QImage previewImage;
    bool running = false;
    int timerId = 0;

    QWidget *frameWidget = nullptr;
    QLabel *previewLabel = nullptr;
    AweasomePushButton *onButton = nullptr;
    AweasomePushButton *offButton = nullptr;
    AweasomePushButton *captureButton = nullptr;
    QLabel *cameraLabel = nullptr;
    AweasomeComboBox *cameraCombo = nullptr;
    // Over the preview while no camera is open and there is a reason: none found, or the last
    // On found none or failed.
    QLabel *statusLabel = nullptr;
    bool startFailed = false;
    bool startFoundNothing = false;

signals:
    // A new picture, owned by the receiver from here on (connect one receiver only). Not
    // emitted while nothing is connected, since nobody would delete it.
    void imageCaptured(QImage *img);

public slots:
    void OnStartCam();
    void OnStopCam();
    void OnCaptureCam();

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AweasomePushButton *addButton(int glyph, const QColor &iconColor, const QString &tooltip, int y);
    void styleButton(AweasomePushButton *button, const GlyphPlacement &placement);
    void releaseCapture();
    // The message over the preview and which buttons have something to act on.
    void updateStatus();
    void showPreview();
    // Writes a blue-green-red frame into an RGB32 image of at most its size.
    static void convertFrame(const CCamFrame &frame, QImage &target);
};
