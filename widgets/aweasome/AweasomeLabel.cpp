/*
 * Draws one icon glyph over a label and turns it in quarter steps from a timer. Show and hide
 * events and a new interval all go through followVisibility, which runs the timer only while the
 * label is shown and the interval is positive.
 */
#include "AweasomeLabel.h"

#include "AwesomeGlyphs.h"

#include <QPainter>

AweasomeLabel::AweasomeLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(QString(), parent, flags)
{
    connect(&m_timer, &QTimer::timeout, this, &AweasomeLabel::rotate);
}

void AweasomeLabel::setRotationInterval(int ms)
{
    m_interval = ms;
    followVisibility(isVisible());
}

void AweasomeLabel::followVisibility(bool shown)
{
    // A negative interval would make the timer complain; it stops the rotation like 0.
    if (m_interval > 0 && shown) {
        // A timer already running at this interval is left alone, since start would begin its
        // period afresh and delay the next turn.
        if (!m_timer.isActive() || m_timer.interval() != m_interval)
            m_timer.start(m_interval);
    } else {
        m_timer.stop();
    }
}

void AweasomeLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    followVisibility(true);
}

void AweasomeLabel::hideEvent(QHideEvent *event)
{
    QLabel::hideEvent(event);
    followVisibility(false);
}

void AweasomeLabel::rotate()
{
    m_angle += 90;
    // The angle goes 90, 180, 270, 360, and then 450 becomes 90; 360 needs no shift when painting
    // and looks the same as 0.
    if (m_angle > 360)
        m_angle %= 360;
    repaint();
}

void AweasomeLabel::paintEvent(QPaintEvent *event)
{
    if (!m_paint)
        return;
    QLabel::paintEvent(event);
    // Glyph -1 marks a text-only entry; handed to the font it would paint a replacement box.
    if (m_glyph < 0)
        return;

    QPainter p(this);
    p.setPen(m_colour);
    QFont f = awesomeFont();
    f.setPixelSize(qMax(1, m_glyphPixelSize));
    p.setFont(f);
    // The painter turns about the top left corner, so the glyph has to be shifted back into view.
    // In a 40 by 40 label at 90 degrees the centre (20, 20) turns to (-20, 20), and the shift by
    // 40 returns it to (20, 20).
    switch (m_angle) {
    case 90:
        p.translate(width(), 0);
        break;
    case 180:
        p.translate(width(), height());
        break;
    case 270:
        p.translate(0, height());
        break;
    default:
        break;
    }
    p.rotate(m_angle);
    p.drawText(rect(), Qt::AlignCenter, awesomeGlyph(m_glyph));
}
