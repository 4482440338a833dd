#pragma once

#include <QColor>
#include <QLabel>
#include <QPoint>

// A label that reports mouse presses: the colour dialog's swatches, hue and saturation field
// and value line. A press of any button reports the position and then the colour of `rgb`;
// a drag reports each new position until the release.
class CModLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    QRgb rgb = 0; // the swatch colour
    bool pressed = false;

signals:
    void signalClick(QPoint pos);
    void signalClick(QColor &color);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};
