/*
 * Translates key presses into signals for arrows, Enter and Delete, and optionally for every key.
 * The constructor styles the scroll bars; the other event handlers pass straight to the base
 * class.
 */
#include "ScrollArea.h"

#include "ScrollBarStyle.h"

#include <QKeyEvent>

ScrollArea::ScrollArea(CAppSettings *settings, QString name, QWidget *parent)
    : QScrollArea(parent), settings(settings), areaName(name)
{
    applyScrollAreaStyle(this, settings, name);
}

void ScrollArea::appendStyleSheet(QString rule)
{
    // The text is joined as it stands, so a rule Qt cannot parse also spoils the rules before it.
    setStyleSheet(styleSheet() + rule);
}

void ScrollArea::setEmitAllKeys(bool on)
{
    emitAllKeys = on;
}

QString ScrollArea::name() const
{
    return areaName;
}

void ScrollArea::keyPressEvent(QKeyEvent *event)
{
    // The event stays accepted: the owners of the signals do the scrolling or selecting.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        // The event lives only during this call, so receivers must not keep the pointer.
        emit signalKeyPressed(event);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit enterPressedSignal();
        break;
    case Qt::Key_Delete:
        emit deletePressedSignal();
        break;
    default:
        break;
    }
    // An arrow key then emits twice, signalKeyPressed first.
    if (emitAllKeys)
        emit keyPressEventSignal(event);
}

void ScrollArea::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
}

void ScrollArea::paintEvent(QPaintEvent *event)
{
    QScrollArea::paintEvent(event);
}

void ScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
}
