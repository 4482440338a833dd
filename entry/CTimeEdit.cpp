#include "CTimeEdit.h"

#include "CLineEdit.h"
#include "MassEditMarker.h"

#include <QMouseEvent>

CTimeEdit::CTimeEdit(bool *massEditFlag, QWidget *parent)
    : QTimeEdit(parent), resetModifier(massEditFlag)
{
    setLineEdit(new CLineEdit(massEditFlag, this, this));
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &CTimeEdit::slotDataSet);
}

void CTimeEdit::slotDataSet()
{
    if (!resetModifier || *resetModifier)
        return;
    // Unlike the other editors this one marks itself whatever its marker was; outside a mass
    // edit the mark selects no style and the write-back ignores it.
    setMassEditMarker(this, "true|edited");
}

void CTimeEdit::ready()
{
}

void CTimeEdit::mousePressEvent(QMouseEvent *e)
{
    if (resetModifier && *resetModifier && e->button() == Qt::LeftButton && isMassEditMarked(this))
        resetMassEditMarker(this);
    QTimeEdit::mousePressEvent(e);
}

void CTimeEdit::focusOutEvent(QFocusEvent *e)
{
    emit focusOut();
    QTimeEdit::focusOutEvent(e);
}
