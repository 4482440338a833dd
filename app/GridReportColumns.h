#pragma once

#include <QList>
#include <QVector>

class CDataFile;
class QTableWidget;

// The columns a report prints from the item grid: what the user sees, in the order shown.
struct GridReportColumns
{
    // The grid's columns that are not hidden, in the order the header shows them (by visual
    // index, whatever the user moved).
    QVector<int> shown;
    // Of those, the last in column order whose header item names a field with the key "thumb";
    // -1 when none does. The field's type is the caller's question.
    int thumbnail = -1;
};

// The visible columns of `grid` and its thumbnail column. A header item's field is the field
// index in its user role (GridRoles::FieldIndex) within `document`'s field list.
GridReportColumns gridReportColumns(const QTableWidget *grid, const CDataFile *document);

// The rows of `grid` in the order it shows them (sorted or moved), all or only those whose first
// cell is selected.
QList<int> gridRowsInShownOrder(const QTableWidget *grid, bool selectedOnly);
