#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>

#include "background.h"

class AweasomeCheckBox;
class AweasomeSpinBox;
class CAppSettings;
class CModLabel;
class QLabel;
class QPushButton;
class QRadioButton;

// The program's colour picker. With `colorOnly` it picks one colour ("Select Color"); otherwise
// it picks a page background: a colour, an optional picture and the picture's placement
// ("Background"). Callers give the current value with slotSetColor or slotSetGround, then
// slotUpdate, run the dialog through the modal seam and read `ground` (mode -1: cancelled).
//
// The colour is held as hue (0..359, or -1 for an achromatic colour), saturation and value
// (0..255); the spin boxes are rewritten from them only while their connections are cut, so
// that setting one editor never feeds back into the editor being changed.
class CColorDialog : public QDialog
{
    Q_OBJECT
public:
    CColorDialog(CAppSettings *settings, bool colorOnly, QWidget *parent = nullptr);

    background ground;
    QString imageFolder; // where the picture chooser starts
    CAppSettings *settings;
    bool colorOnly;
    QList<CModLabel *> basicColorLabels;
    CModLabel *spectrumLabel;
    CModLabel *valueLabel;
    QLabel *previewLabel;
    QImage spectrumImage;
    QImage valueMarker;
    QImage crossMarker;
    QLabel *basicColorsCaption;
    QLabel *hueCaption;
    QLabel *satCaption;
    QLabel *valCaption;
    QLabel *redCaption;
    QLabel *greenCaption;
    QLabel *blueCaption;
    AweasomeSpinBox *hueSpin;
    AweasomeSpinBox *satSpin;
    AweasomeSpinBox *valSpin;
    AweasomeSpinBox *redSpin;
    AweasomeSpinBox *greenSpin;
    AweasomeSpinBox *blueSpin;
    QLabel *imageLabel;
    QLabel *previewCaption;
    AweasomeCheckBox *addImageCheck;
    QPushButton *openImageButton;
    QRadioButton *actualSizeRadio;
    QRadioButton *fitSizeRadio;
    int hue = 179;
    int sat = 127;
    int val = 127;
    double huePerPixel;
    double satPerPixel; // also the value line's scale
    QPushButton *okButton;
    QPushButton *cancelButton;

    // The 48 basic colours, down each column first (entry k: column k / 6, row k % 6).
    static const QRgb basicColors[48];

public slots:
    void slotClickSpector(QPoint pos);
    void slotClickSpectorLine(QPoint pos);
    void slotSelBasicColor(QColor &color);
    void slotStRGB();
    void slotStHSV();
    void slotAddImage(bool isChecked);
    void slotLoadImage();
    void slotSetImage();
    void slotOk();
    void slotCancel();
    void alotSetHue(int val);
    void slotSetSat(int val);
    void slotSetVal(int value);
    void slotSetColor(QColor color);
    void slotSetGround(background &gro);
    void slotUpdate();

private:
    void buildMarkers();
    void buildSpectrum();
    void connectEditors(bool on);
    void redraw();
    QColor currentColor() const;
};
