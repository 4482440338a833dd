#include "CFastEdit.h"

#include <QMoveEvent>

CFastEdit::CFastEdit(QWidget *parent)
    : QLabel(parent, Qt::WindowFlags())
{
}

void CFastEdit::setFreeResize(bool on)
{
    freeResize = on;
    if (!on)
        floor = minimumSize();
}

QSize CFastEdit::clamped(const QSize &size) const
{
    if (freeResize || !floor.isValid())
        return size;
    return QSize(qMax(size.width(), floor.width()), qMax(size.height(), floor.height()));
}

void CFastEdit::resizeClamped(const QSize &size)
{
    resize(clamped(size));
}

void CFastEdit::resizeClamped(int w, int h)
{
    resizeClamped(QSize(w, h));
}

void CFastEdit::setMinimumSizeClamped(const QSize &size)
{
    setMinimumSize(clamped(size));
}

void CFastEdit::setMinimumSizeClamped(int w, int h)
{
    setMinimumSizeClamped(QSize(w, h));
}

void CFastEdit::setMinimumWidth(int w)
{
    if (!freeResize && floor.isValid())
        w = qMax(w, floor.width());
    QLabel::setMinimumWidth(w);
}

void CFastEdit::moveEvent(QMoveEvent *event)
{
    QLabel::moveEvent(event);
    // The scroll area moves its widget right when the widget is narrower than the viewport;
    // the form stays at the left edge instead.
    if (parentWidget() && event->pos().x() > 0)
        move(0, event->pos().y());
}
