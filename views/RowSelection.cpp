/*
 * Converts between a selection's ranges and one flag per row, and finds the items at the two ends
 * of a grid's selection. selectedRowFlags() reads ranges into flags and rowRunsSelection() turns
 * flags back into ranges; the grid functions build on the former and add what the grid's own cells
 * allow. The lookups of the first and last item share one walk that runs forwards or backwards.
 * The functions keep no state and change neither grid nor selection.
 */
#include "RowSelection.h"

#include <QAbstractItemModel>
#include <QTableWidget>

std::vector<bool> selectedRowFlags(const QItemSelection &selection, int rowCount)
{
    // A negative row count gives an empty vector instead of wrapping round to a huge size.
    std::vector<bool> rows(size_t(qMax(0, rowCount)), false);
    for (const QItemSelectionRange &range : selection) {
        // Column 0 must lie inside the range: one over columns 1 to 3 marks nothing.
        if (!range.isValid() || range.left() > 0 || range.right() < 0)
            continue;
        // Clamped at both ends, so a range that reaches past rowCount cannot write outside the
        // vector.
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
        // Leaves row one past the run: flags 0,1,1,0 give first = 1 and row = 3, hence a range
        // over rows 1 to 2.
        while (row < count && rows[size_t(row)])
            ++row;
        runs.append(QItemSelectionRange(model->index(first, 0), model->index(row - 1, lastColumn)));
    }
    return runs;
}

std::vector<bool> selectedGridRowFlags(const QTableWidget *grid)
{
    if (!grid)
        return {};
    if (!grid->selectionModel())
        return std::vector<bool>(size_t(grid->rowCount()), false);
    std::vector<bool> rows = selectedRowFlags(grid->selectionModel()->selection(), grid->rowCount());
    for (size_t row = 0; row < rows.size(); ++row) {
        if (!rows[row])
            continue;
        // A range can also cover a cell that has no item or may not be selected; its flag is taken
        // back here.
        const QTableWidgetItem *cell = grid->item(int(row), 0);
        rows[row] = cell && (cell->flags() & Qt::ItemIsSelectable);
    }
    return rows;
}

QList<int> selectedGridRows(const QTableWidget *grid)
{
    const std::vector<bool> flags = selectedGridRowFlags(grid);
    QList<int> rows;
    for (size_t row = 0; row < flags.size(); ++row) {
        if (flags[row])
            rows.append(int(row));
    }
    return rows;
}

namespace {

// The item selectedItems() lists for (row, column), or null where it lists none.
QTableWidgetItem *listedItem(const QTableWidget *grid, int row, int column)
{
    if (grid->isRowHidden(row) || grid->isColumnHidden(column))
        return nullptr;
    const Qt::ItemFlags flags = grid->model()->flags(grid->model()->index(row, column));
    if (!(flags & Qt::ItemIsSelectable) || !(flags & Qt::ItemIsEnabled))
        return nullptr;
    // Null for a cell without an item too, so the walk goes on past it.
    return grid->item(row, column);
}

// Walks the selection the way selectedItems() lists it (ranges in order, each row by row, left
// to right), or backwards, and stops at the first item it lists.
QTableWidgetItem *endSelectedItem(const QTableWidget *grid, bool last)
{
    if (!grid || !grid->selectionModel() || !grid->model())
        return nullptr;
    const QItemSelection selection = grid->selectionModel()->selection();
    const int count = selection.size();
    for (int i = 0; i < count; ++i) {
        // Backwards, the ranges, their rows and their columns are all reversed, so the first hit
        // is the last item of the forward order.
        const QItemSelectionRange &range = selection.at(last ? count - 1 - i : i);
        if (!range.isValid() || range.model() != grid->model())
            continue;
        const int rows = range.bottom() - range.top() + 1;
        const int columns = range.right() - range.left() + 1;
        for (int r = 0; r < rows; ++r) {
            const int row = last ? range.bottom() - r : range.top() + r;
            for (int c = 0; c < columns; ++c) {
                const int column = last ? range.right() - c : range.left() + c;
                if (QTableWidgetItem *item = listedItem(grid, row, column))
                    return item;
            }
        }
    }
    return nullptr;
}

} // namespace

QTableWidgetItem *firstSelectedItem(const QTableWidget *grid)
{
    return endSelectedItem(grid, false);
}

QTableWidgetItem *lastSelectedItem(const QTableWidget *grid)
{
    return endSelectedItem(grid, true);
}
