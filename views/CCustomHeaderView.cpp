/*
 * Lets QHeaderView finish its own press handling before listeners hear of it.
 */
#include "CCustomHeaderView.h"

CCustomHeaderView::CCustomHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{}

void CCustomHeaderView::mousePressEvent(QMouseEvent *event)
{
    QHeaderView::mousePressEvent(event);
    emit mousePressEventSignal(event);
}
