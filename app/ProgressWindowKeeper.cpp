/*
 * Filters the window's events, swallowing two kinds before the window handles them.
 */
#include "ProgressWindowKeeper.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

ProgressWindowKeeper::ProgressWindowKeeper(QWidget *window) : QObject(window)
{
    window->installEventFilter(this);
}

bool ProgressWindowKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && event->spontaneous()) {
        // Close events start accepted and would still hide the window if only true were returned.
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        return true;
    return QObject::eventFilter(watched, event);
}
