/*
 * Turns what a table widget shows into plain index lists for a report. Both functions pair a shown
 * position with a column or row index, sort the pairs and keep the indexes.
 */
#include "GridReportColumns.h"

#include "CDataFile.h"
#include "GridRoles.h"
#include "RowSelection.h"

#include <QHeaderView>
#include <QPair>
#include <QTableWidget>

#include <algorithm>

GridReportColumns gridReportColumns(const QTableWidget *grid, const CDataFile *document)
{
    GridReportColumns columns;
    if (!grid)
        return columns;
    const QHeaderView *header = grid->horizontalHeader();
    // (shown position, column)
    QVector<QPair<int, int>> visible;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        visible.append({header->visualIndex(c), c});
        const QTableWidgetItem *item = grid->horizontalHeaderItem(c);
        if (!item || !document)
            continue;
        // toInt() gives 0 for data that is no number, which would pass for field 0; the flag tells
        // the two apart.
        bool isNumber = false;
        const int field = item->data(GridRoles::FieldIndex).toInt(&isNumber);
        const auto &fields = document->doc.docHeader;
        if (isNumber && field >= 0 && field < fields.size() && fields.at(field).key == QLatin1String("thumb"))
            columns.thumbnail = c;
    }
    // Pairs compare by position first: columns 0, 1, 2 shown at positions 2, 0, 1 come out as 1,
    // 2, 0.
    std::sort(visible.begin(), visible.end());
    columns.shown.reserve(visible.size());
    for (const auto &entry : qAsConst(visible))
        columns.shown.append(entry.second);
    return columns;
}

QList<int> gridRowsInShownOrder(const QTableWidget *grid, bool selectedOnly)
{
    QList<int> rows;
    if (!grid)
        return rows;
    // (shown position, row)
    QList<QPair<int, int>> shown;
    const std::vector<bool> selected = selectedOnly ? selectedGridRowFlags(grid) : std::vector<bool>();
    for (int row = 0; row < grid->rowCount(); ++row) {
        // Without selectedOnly the vector is empty, so the flag has to be tested before the index.
        if (selectedOnly && !selected[size_t(row)])
            continue;
        shown.append({grid->visualRow(row), row});
    }
    std::sort(shown.begin(), shown.end());
    rows.reserve(shown.size());
    for (const auto &entry : qAsConst(shown))
        rows.append(entry.second);
    return rows;
}
