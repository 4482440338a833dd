#include "CComboBox.h"

#include "CLineEdit.h"
#include "MassEditMarker.h"

#include <QAbstractItemView>
#include <QMouseEvent>

CComboBox::CComboBox(bool flag, QString stylePrefix, CAppSettings *settings, bool *resetModifier_, QWidget *parent,
                     QWidget *owner_)
    : AweasomeComboBox(flag, stylePrefix, settings, parent)
    , resetModifier(resetModifier_)
    , owner(owner_ ? owner_ : this)
{
    m_lineEdit = new CLineEdit(resetModifier, this, owner);
    m_lineEdit->setReadOnly(true);
    // Installing a line edit makes the combo editable; the read-only flag keeps it a pick list.
    setLineEdit(m_lineEdit);
    // Highlighting an entry counts as an edit even when the old value is picked in the end. The
    // list also reports the shown entry as highlighted while it opens, before it is visible; that
    // is no choice of the user's, and counting it would undo a Control-click's reset at once.
    connect(this, QOverload<int>::of(&QComboBox::highlighted), m_lineEdit, [this] {
        if (view()->isVisible())
            m_lineEdit->slotEditText();
    });
    connect(m_lineEdit, &CLineEdit::signalPopup, this, &CComboBox::slotOopen);
}

void CComboBox::setEditable(bool editable)
{
    m_lineEdit->setReadOnly(!editable);
}

void CComboBox::slotOopen()
{
    if (!m_lineEdit->isReadOnly())
        return;
    const QString marker = property("isMassEdit").toString();
    if (!resetModifier || marker.isEmpty() || marker == QLatin1String("false"))
        showPopup();
}

void CComboBox::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && resetModifier && *resetModifier && isMassEditMarked(owner))
        resetMassEditMarker(owner);
    AweasomeComboBox::mousePressEvent(e);
}

void CComboBox::focusOutEvent(QFocusEvent *e)
{
    emit focusOut();
    AweasomeComboBox::focusOutEvent(e);
}
