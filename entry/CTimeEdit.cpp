#include "CTimeEdit.h"

CTimeEdit::CTimeEdit(bool *massEditFlag, QWidget *parent)
    : QTimeEdit(parent), resetModifier(massEditFlag)
{
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &CTimeEdit::slotDataSet);
}

void CTimeEdit::slotDataSet()
{
}

void CTimeEdit::ready()
{
}

void CTimeEdit::mousePressEvent(QMouseEvent *e)
{
    QTimeEdit::mousePressEvent(e);
}

void CTimeEdit::focusOutEvent(QFocusEvent *e)
{
    emit focusOut();
    QTimeEdit::focusOutEvent(e);
}
