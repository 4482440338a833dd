#pragma once

#include "CTableWidgetItem.h"

#include <QObject>

// A grid cell that sorts by its typed sort value (data role 33) instead of its display text,
// so that numbers sort as numbers and dates as dates.
//
// The order is one total order over every kind of value a column can hold, because a
// Formula column mixes texts and numbers and a number may be NaN: numbers (ints and doubles
// alike) come first in numeric order, then NaN, then texts in code-unit order. A list of
// texts counts as its first element; a cell without a sort value (or one of any other kind)
// counts as its display text.
class MyTableWidgetItem : public QObject, public CTableWidgetItem
{
    Q_OBJECT
public:
    MyTableWidgetItem(CDataFile *document, int type = Type);
    ~MyTableWidgetItem() override;

    bool operator<(const QTableWidgetItem &other) const override;
};
