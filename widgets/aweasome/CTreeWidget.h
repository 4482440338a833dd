#pragma once

#include "AweasomeTreeWidget.h"

#include <QTimer>

// A tree that reports keyboard moves as one item click once the moves pause, so holding an
// arrow key does not reload a view for every item passed.
class CTreeWidget : public AweasomeTreeWidget
{
    Q_OBJECT
public:
    CTreeWidget(CAppSettings *settings, QString name, QWidget *parent = nullptr);

public slots:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // itemClicked with the first selected item and column 0; nothing without a selection.
    void emitItemClicked();

protected:
    QTimer *itemClickTimer;
};
