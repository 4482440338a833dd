/*
 * Decides which key presses a dialog swallows before QDialog can act on them.
 */
#include "DialogKeys.h"

#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>

bool dropDialogKey(const QKeyEvent *event)
{
    // A null event counts as handled, so callers never pass it on to QDialog.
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

bool managerDialogKey(QDialog *dialog, QKeyEvent *event)
{
    // Must precede dropDialogKey, which would swallow Escape without closing.
    if (dialog && event && event->matches(QKeySequence::Cancel)) {
        event->accept();
        // close(), not reject(): whatever the window's close button runs, runs.
        dialog->close();
        return true;
    }
    return dropDialogKey(event);
}
