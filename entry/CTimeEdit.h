#pragma once

#include <QTimeEdit>

// The Time field editor. Its text field is a CLineEdit that marks this editor in a mass edit.
class CTimeEdit : public QTimeEdit
{
    Q_OBJECT
public:
    // `massEditFlag` points at the entry form's Control flag; without it the editor does no
    // mass-edit marking at all.
    CTimeEdit(bool *massEditFlag, QWidget *parent = nullptr);

signals:
    void focusOut();

public slots:
    // Every change of the time while Control is up marks the editor edited.
    void slotDataSet();
    void ready();
    void focusOutEvent(QFocusEvent *e) override;

protected:
    void mousePressEvent(QMouseEvent *e) override;

    bool *resetModifier;
};
