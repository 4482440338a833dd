/*
 * Turns presses and drags into signalClick, with `pressed` limiting move reports to the time
 * between press and release.
 */
#include "CModLabel.h"

#include <QMouseEvent>

void CModLabel::mousePressEvent(QMouseEvent *event)
{
    pressed = true;
    emit signalClick(event->pos());
    // The signal takes a non-const reference, so it needs a named colour.
    QColor color(rgb);
    emit signalClick(color);
}

void CModLabel::mouseReleaseEvent(QMouseEvent *)
{
    pressed = false;
}

void CModLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (pressed)
        emit signalClick(event->pos());
}
