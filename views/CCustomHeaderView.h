#pragma once

#include <QHeaderView>

// The grid's horizontal header: reports every mouse press after handling it, so the
// controller can act on clicks on column titles.
class CCustomHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit CCustomHeaderView(QWidget *parent = nullptr);

signals:
    void mousePressEventSignal(QMouseEvent *event);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
