#pragma once

#include <QColor>
#include <QLabel>
#include <QTimer>

// A label that paints one icon-font glyph over its own content; with a rotation
// interval it turns the glyph by quarter turns (a busy indicator), while it is shown: a hidden
// indicator keeps no timer running.
class AweasomeLabel : public QLabel
{
    Q_OBJECT
public:
    explicit AweasomeLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setColor(const QColor &colour) { m_colour = colour; }
    QColor color() const { return m_colour; }
    void setGlyph(const int &glyph) { m_glyph = glyph; }
    int glyph() const { return m_glyph; }
    void setGlyphSize(int pixelSize) { m_glyphPixelSize = pixelSize; }
    int glyphSize() const { return m_glyphPixelSize; }
    void setPaintGlyph(bool on) { m_paint = on; }
    bool paintsGlyph() const { return m_paint; }
    void setRotationInterval(int ms);
    int rotationInterval() const { return m_interval; }
    int angle() const { return m_angle; }
    bool isRotating() const { return m_timer.isActive(); }

public slots:
    void rotate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followVisibility(bool shown);

    bool m_paint = true;
    QColor m_colour;
    int m_glyph = 0xF110; // spinner
    int m_glyphPixelSize = 25;
    int m_interval = 0;
    int m_angle = 0;
    QTimer m_timer;
};
