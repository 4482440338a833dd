#pragma once

#include <QWidget>

// The form editor's page area: an 8-pixel grid under the field tiles. Presses, drags and drops
// are the editor's; the page only paints and lets pointer moves pass on to it.
class CTEPage : public QWidget
{
    Q_OBJECT
public:
    explicit CTEPage(QWidget *parent = nullptr);

    // Both directions; tile positions and sizes are stored in units of it.
    static constexpr int kGridStep = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};
