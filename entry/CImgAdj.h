#pragma once

#include "CPixelBuffer.h"

#include <QPoint>
#include <QWidget>

class AweasomeCheckBox;
class AweasomeListWidget;
class CAppSettings;
class CStorage;
class QImage;
class QLabel;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;

// The body of the image editor: crop by a frame drawn with the mouse, quarter turns and flips,
// brightness and contrast, colour balance and hue / saturation / lightness. It works on a
// full-size pair of buffers (as the page was entered / with the page's operation) and a
// reduced pair of at most 800 x 800 that is painted and recomputed alone while a slider is held.
class CImgAdj : public QWidget
{
    Q_OBJECT
public:
    CImgAdj(QWidget *parent, CStorage *store, CAppSettings *settings);
    ~CImgAdj() override;

    // Takes the picture (never changed); nothing for a null one.
    void setImage(QImage *picture);
    // A new QImage (ARGB32, opaque) over the result's memory; delete it before the dialog.
    QImage *resultImage() const;

    // The view's scale and the picture rectangle's top-left corner in widget coordinates.
    double viewScale(int *left = nullptr, int *top = nullptr) const;
    // What the size label shows.
    QString sizeText() const;
    // True once a memory failure has closed the editor as cancelled.
    bool closedOnFailure() const { return failedClosed; }

    int exitCode = -1;
    int mode = 3;
    CPixelBuffer pageStart;
    CPixelBuffer result;
    CPixelBuffer previewStart;
    CPixelBuffer preview;
    CAppSettings *settings = nullptr;
    QPoint cropP1{-1, 0};
    QPoint cropP2{-1, 0};
    QPoint dragAnchor;
    bool dragging = false;
    bool overP1X = false;
    bool overP2X = false;
    bool overP1Y = false;
    bool overP2Y = false;
    bool overInside = false;
    bool sliderHeld = false;

    AweasomeListWidget *pageList = nullptr;
    QStackedWidget *stack = nullptr;
    QSlider *redSlider = nullptr;
    QSlider *greenSlider = nullptr;
    QSlider *blueSlider = nullptr;
    QSlider *hueSlider = nullptr;
    QSlider *saturationSlider = nullptr;
    QSlider *lightnessSlider = nullptr;
    QSlider *brightnessSlider = nullptr;
    QSlider *contrastSlider = nullptr;
    QRadioButton *freeRadio = nullptr;
    QRadioButton *greyRadio = nullptr;
    QRadioButton *sepiaRadio = nullptr;
    AweasomeCheckBox *colorizeCheck = nullptr;
    QPushButton *flipHButton = nullptr;
    QPushButton *flipVButton = nullptr;
    QPushButton *rotateCwButton = nullptr;
    QPushButton *rotateCcwButton = nullptr;
    QPushButton *cropButton = nullptr;
    QLabel *sizeLabel = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

public slots:
    void changePage(QListWidgetItem *current, QListWidgetItem *previous);
    void OnSliderValChanged(int);
    void OnSliderPressed();
    void OnSliderReleased();
    void OnBut51();
    void OnBut52();
    void OnBut54();
    void OnBut55();
    void OnBut61();
    void OnCancel();
    void OnOk();
    void OnHSVFree();
    void OnHSVGrey();
    void OnHSVSepia();
    void OnRepaint();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSlider *addSlider(QWidget *page, const QString &caption, int sliderX, int sliderY, int captionX, int captionY,
                       int row);
    void addScaleLabels(QWidget *page, int x, int y);
    bool rebuildPreview(const CPixelBuffer &source, CPixelBuffer &start, CPixelBuffer &shown) const;
    bool applyAdjustment(bool reduced);
    void recompute(bool fullSize);
    void resetSliders();
    void turnOrFlip(int kind, int code);
    void showMemoryError(int code);
    void closeAsCancelled(int code);
    QPoint mapToPicture(int x, int y) const;

    CStorage *store = nullptr;
    bool failedClosed = false;
    bool paintFailureQueued = false;
};
