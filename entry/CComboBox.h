#pragma once

#include "AweasomeComboBox.h"

class CLineEdit;

// The editor of Category fields (the user may type a new value) and Fixed Category fields (the
// user picks a listed value). Its text field is a CLineEdit; both keep one mass-edit marker, on
// the combo's owner.
class CComboBox : public AweasomeComboBox
{
    Q_OBJECT
public:
    // `resetModifier` points at the entry form's Control flag, or is null outside the form.
    CComboBox(bool flag, QString stylePrefix, CAppSettings *settings, bool *resetModifier, QWidget *parent = nullptr,
              QWidget *owner = nullptr);

    // Only makes the text field writable (Category) or read-only (Fixed Category). QComboBox's
    // own setEditable(false) would delete the text field, which carries the marker protocol,
    // so this one hides it; call it on a CComboBox.
    void setEditable(bool editable);
    CLineEdit *textField() const { return m_lineEdit; }

signals:
    void focusOut();

public slots:
    // A click on the text of a read-only combo opens its list, unless a mass edit is running:
    // there the click belongs to the marker and only the arrow opens the list.
    void slotOopen();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    CLineEdit *m_lineEdit;
    bool *resetModifier;
    QWidget *owner;
};
