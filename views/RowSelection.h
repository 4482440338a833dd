#pragma once

#include <QItemSelection>

#include <vector>

class QAbstractItemModel;
class QTableWidget;
class QTableWidgetItem;

// Carrying a selection of many rows from one item view to another (the grid and the cards)
// in one piece. Selecting rows one call at a time costs Qt's selection model a comparison of
// the whole selection per call, so that a select-all over 100,000 items never ended; here the
// rows are read from the ranges once and handed over as one selection of contiguous runs.

// Marks, for each of `rowCount` rows, whether the selection holds its cell in column 0.
std::vector<bool> selectedRowFlags(const QItemSelection &selection, int rowCount);

// The rows marked in `rows` as a selection of runs of whole rows (columns 0 to the model's
// last), one range per run of neighbouring rows.
QItemSelection rowRunsSelection(const QAbstractItemModel *model, const std::vector<bool> &rows);

// For each row of `grid`, whether its cell in column 0 is selected (what that cell's
// isSelected() says), read from the selection's ranges in one pass. Asking each cell instead
// costs a search of the whole selection per row, and selectedItems() lists every selected cell
// of every column. One flag per row of the grid (none without a grid).
std::vector<bool> selectedGridRowFlags(const QTableWidget *grid);

// The same rows by number, top row first.
QList<int> selectedGridRows(const QTableWidget *grid);

// The first and the last item that the grid's selectedItems() would list, found from the ends of
// the selection's ranges; null when it lists none.
QTableWidgetItem *firstSelectedItem(const QTableWidget *grid);
QTableWidgetItem *lastSelectedItem(const QTableWidget *grid);
