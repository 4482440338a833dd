#include "RowSelection.h"

#include <QAbstractItemModel>

std::vector<bool> selectedRowFlags(const QItemSelection &selection, int rowCount)
{
    std::vector<bool> rows(size_t(qMax(0, rowCount)), false);
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.left() > 0 || range.right() < 0)
            continue;
        const int last = qMin(range.bottom(), rowCount - 1);
        for (int row = qMax(0, range.top()); row <= last; ++row)
            rows[size_t(row)] = true;
    }
    return rows;
}

QItemSelection rowRunsSelection(const QAbstractItemModel *model, const std::vector<bool> &rows)
{
    QItemSelection runs;
    if (!model)
        return runs;
    const int lastColumn = model->columnCount() - 1;
    const int count = qMin(int(rows.size()), model->rowCount());
    if (lastColumn < 0)
        return runs;
    for (int row = 0; row < count;) {
        if (!rows[size_t(row)]) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < count && rows[size_t(row)])
            ++row;
        runs.append(QItemSelectionRange(model->index(first, 0), model->index(row - 1, lastColumn)));
    }
    return runs;
}
