#pragma once

#include "CTableWidgetItem.h"

#include <QObject>

#include <cstddef>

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

    // Cells come and go by the hundred thousand with every refill of the grid. Their memory
    // is kept on a free list for the next fill instead of going back to the heap, where so
    // many small blocks freed at once make the next fill's allocations slow.
    static void *operator new(std::size_t size);
    static void operator delete(void *memory, std::size_t size);
};
