#pragma once

#include <QWidget>

// The content widget of a CILContainer and the parent of its tiles. A class of its own so that
// style sheets can tell it from other plain widgets.
class CILContainerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CILContainerWidget(QWidget *parent = nullptr);
};
