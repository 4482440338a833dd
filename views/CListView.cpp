#include "CListView.h"

#include "KeyMoveSelection.h"

#include <QKeyEvent>
#include <QMouseEvent>

CListView::CListView(QWidget *parent) : QListView(parent)
{}

void CListView::selectAll()
{
    emit signalSelectAllStart();
    QListView::selectAll();
    emit signalSelectAllEnd();
}

void CListView::mousePressEvent(QMouseEvent *event)
{
    QListView::mousePressEvent(event);
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = currentIndex();
    setFocus();
}

void CListView::keyPressEvent(QKeyEvent *event)
{
    const bool move = isKeyMove(event);
    const bool extend = move && (event->modifiers() & Qt::ShiftModifier);
    // An anchor the highlight no longer holds (the grid chose other items meanwhile) gives way
    // to the current card.
    const bool anchorHeld = m_anchor.isValid() && selectionModel() && selectionModel()->isSelected(m_anchor);
    const QModelIndex from = anchorHeld ? QModelIndex(m_anchor) : currentIndex();
    QListView::keyPressEvent(event);
    const QModelIndex to = currentIndex();
    if (extend && from.isValid() && to.isValid() && selectionModel()) {
        const int first = qMin(from.row(), to.row());
        const int last = qMax(from.row(), to.row());
        selectionModel()->select(QItemSelection(model()->index(first, to.column(), to.parent()),
                                                model()->index(last, to.column(), to.parent())),
                                 QItemSelectionModel::ClearAndSelect);
        m_anchor = from;
    } else if (move) {
        m_anchor = to;
    }
    setFocus();
}

QItemSelectionModel::SelectionFlags CListView::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // A Shift move from a current card only moves the current card here: keyPressEvent sets
    // the range from the anchor in one change, so that the selection (and the grid that
    // follows it) changes once, not first to the view's rectangle and then to the range.
    if (isKeyMove(event) && (static_cast<const QKeyEvent *>(event)->modifiers() & Qt::ShiftModifier)
        && currentIndex().isValid())
        return QItemSelectionModel::Current;
    return keyMoveSelection(event, QListView::selectionCommand(index, event), selectionBehavior());
}
