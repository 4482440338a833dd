#pragma once

#include <QTimeEdit>

// The Time field editor of the entry form.
class CTimeEdit : public QTimeEdit
{
    Q_OBJECT
public:
    // `massEditFlag` points at the entry form's Control flag, or is null outside the form.
    CTimeEdit(bool *massEditFlag, QWidget *parent = nullptr);

signals:
    void focusOut();

public slots:
    void slotDataSet();
    void ready();
    void focusOutEvent(QFocusEvent *e) override;

protected:
    void mousePressEvent(QMouseEvent *e) override;

    bool *resetModifier;
};
