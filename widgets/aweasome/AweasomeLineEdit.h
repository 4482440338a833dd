#pragma once

#include <QColor>
#include <QLineEdit>

// A borderless, transparent line edit that paints a thin line across itself.
class AweasomeLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit AweasomeLineEdit(QWidget *parent = nullptr);

    // Puts the line at height * a / 5 with a pen of height * b / 5, for the current height;
    // the ratios are kept so resizeTo can place the line again.
    void setLineRatios(double a, double b);
    void resizeTo(int width, int height);

    double lineWidth = 0; // pixels
    double lineY = 0;     // pixels from the top
    QColor lineColor;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeLine();

    double lineYRatio = 0;
    double lineWidthRatio = 0;
};
