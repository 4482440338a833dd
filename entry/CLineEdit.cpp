/*
 * Turns user edits and Control clicks into changes of the owner's mass-edit marker and announces
 * them through signalMouseClickEv; an unmarked owner's marker is left alone.
 */
#include "CLineEdit.h"

#include "MassEditMarker.h"

#include <QKeyEvent>
#include <QMouseEvent>

CLineEdit::CLineEdit(bool *resetModifier_, QWidget *parent, QWidget *owner_)
    : StartShownLineEdit(parent), resetModifier(resetModifier_), owner(owner_ ? owner_ : this)
{
    // textEdited fires for user edits but not for setText, so filling the field from code does not
    // mark it.
    connect(this, &QLineEdit::textEdited, this, &CLineEdit::slotEditText);
}

void CLineEdit::slotEditText()
{
    if (!isMassEditMarked(owner))
        return;
    markMassEditEdited(owner);
    emit signalMouseClickEv();
}

void CLineEdit::keyPressEvent(QKeyEvent *e)
{
    const bool erase = e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace;
    // Delete in an empty box changes no text and so raises no textEdited, hence the marking here.
    if (!isReadOnly() && erase && !modifierDown() && isMassEditMarked(owner)) {
        markMassEditEdited(owner);
        emit signalMouseClickEv();
    }
    QLineEdit::keyPressEvent(e);
}

void CLineEdit::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && modifierDown() && isMassEditMarked(owner)) {
        resetMassEditMarker(owner);
        emit signalMouseClickEv();
    }
    emit signalPopup();
    QLineEdit::mousePressEvent(e);
}

void CLineEdit::focusOutEvent(QFocusEvent *e)
{
    emit focusOut();
    QLineEdit::focusOutEvent(e);
}
