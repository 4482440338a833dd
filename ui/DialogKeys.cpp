#include "DialogKeys.h"

#include <QKeyEvent>

bool dropDialogKey(const QKeyEvent *event)
{
    if (!event)
        return true;
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}
