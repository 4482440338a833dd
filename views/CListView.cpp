#include "CListView.h"

#include "KeyMoveSelection.h"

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
    setFocus();
}

void CListView::keyPressEvent(QKeyEvent *event)
{
    QListView::keyPressEvent(event);
    setFocus();
}

QItemSelectionModel::SelectionFlags CListView::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    return keyMoveSelection(event, QListView::selectionCommand(index, event), selectionBehavior());
}
