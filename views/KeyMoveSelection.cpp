#include "KeyMoveSelection.h"

#include <QKeyEvent>

bool isKeyMove(const QEvent *event)
{
    if (!event || event->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<const QKeyEvent *>(event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

QItemSelectionModel::SelectionFlags keyMoveSelection(const QEvent *event,
                                                     QItemSelectionModel::SelectionFlags given,
                                                     QAbstractItemView::SelectionBehavior behavior)
{
    if (!isKeyMove(event))
        return given;
    const Qt::KeyboardModifiers modifiers = static_cast<const QKeyEvent *>(event)->modifiers();
    if (!(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)))
        return given;
    // Qt's command for a Control move (with or without Shift) leaves the selection as it was and
    // carries no behaviour of its own: the command and the rows are given here. With Shift the
    // selection runs from the anchor to the new current item.
    QItemSelectionModel::SelectionFlags command = (modifiers & Qt::ShiftModifier)
                                                      ? QItemSelectionModel::SelectCurrent
                                                      : QItemSelectionModel::ClearAndSelect;
    if (behavior == QAbstractItemView::SelectRows)
        command |= QItemSelectionModel::Rows;
    else if (behavior == QAbstractItemView::SelectColumns)
        command |= QItemSelectionModel::Columns;
    return command;
}
