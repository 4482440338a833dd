#pragma once

#include <Qt>

// The data roles of the item grid's cells, written by the controller's fill and read by the
// cells' ordering and the delegates.
namespace GridRoles {
// Every cell: the typed sort value (a number, a text, a list of texts, or none).
constexpr int SortValue = 33;
// Every cell: the key of the column's field.
constexpr int FieldKey = 44;
// Column 0 of a row: the item id of the row's record. A header item: its field's index.
constexpr int ItemId = Qt::UserRole;
constexpr int FieldIndex = Qt::UserRole;
} // namespace GridRoles
