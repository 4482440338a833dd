#pragma once

#include "StartShownLineEdit.h"

// A single-line field editor that takes part in the mass-edit marker, on its own behalf or
// on behalf of the editor it is part of (its owner).
class CLineEdit : public StartShownLineEdit
{
    Q_OBJECT
public:
    // `resetModifier` points at the entry form's Control flag, or is null outside the form.
    CLineEdit(bool *resetModifier, QWidget *parent, QWidget *owner = nullptr);

signals:
    void signalMouseClickEv();
    void signalPopup();
    void focusOut();

public slots:
    void slotEditText();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    bool modifierDown() const { return resetModifier && *resetModifier; }

    bool *resetModifier;
    QWidget *owner;
};
