/*
 * Holds a widget at a given size and paints it in a colour once one is set. Each constructor ends
 * in setSpaceSize, while setColor only stores the colour and schedules the repaint that paintEvent
 * carries out.
 */
#include "EmptySpace.h"

#include <QPainter>
#include <QPen>

EmptySpace::EmptySpace(const QSize &size, QWidget *parent)
    : QWidget(parent)
{
    setSpaceSize(size);
}

EmptySpace::EmptySpace(int width, int height, QWidget *parent)
    : EmptySpace(QSize(width, height), parent)
{
}

EmptySpace::EmptySpace(const QColor &colour, int width, int height, QWidget *parent)
    : EmptySpace(QSize(width, height), parent)
{
    setColor(colour);
}

void EmptySpace::setSpaceSize(const QSize &size)
{
    // On a later call the old limits still bound this resize; the new minimum and maximum below
    // then force the size.
    resize(size);
    if (m_fixedHeight) {
        setMinimumHeight(size.height());
        setMaximumHeight(size.height());
    }
    if (m_fixedWidth) {
        setMinimumWidth(size.width());
        setMaximumWidth(size.width());
    }
}

void EmptySpace::setSpaceSize(int width, int height)
{
    setSpaceSize(QSize(width, height));
}

void EmptySpace::setSpaceHeight(int height)
{
    setSpaceSize(width(), height);
}

void EmptySpace::setColor(const QColor &colour)
{
    m_fillColour = colour;
    m_fill = true;
    update();
}

void EmptySpace::paintEvent(QPaintEvent *event)
{
    // An invalid colour paints like no colour, although isFilled then returns true.
    if (!m_fill || !m_fillColour.isValid()) {
        QWidget::paintEvent(event);
        return;
    }
    // One vertical line as wide as the widget less a pixel each side fills the band.
    QPainter p(this);
    p.setPen(QPen(m_fillColour, width() - 2));
    p.drawLine(1, 0, 1, height());
}
