#pragma once

#include <QList>
#include <QVector>

class CDataFile;

// Tags values are stored in every record as positions into the field's value list, not as
// texts. Whoever deletes or reorders values must rewrite the positions of every record and of
// the template record in the same step, or items silently change their tags.
namespace TagPositions {

// The field at `field` is a Tags field of the document.
bool isTagsField(const CDataFile *document, int field);

// For every value of the field, the number of records whose list holds its position (a record
// listing a position twice counts once). One pass over the records, whatever the value count.
QVector<int> usageCounts(const CDataFile *document, int field);

// Where position p lands once the positions in `deletedAscending` are gone: -1 for a deleted
// or negative position, else p less the number of deleted positions below it.
int positionAfterDelete(int p, const QList<int> &deletedAscending);

// Removes the values at `deletedAscending` (sorted, unique) from the field's value list and
// rewrites every record and the template record: deleted and negative entries are dropped,
// the rest keep their order with their new positions.
void deleteValues(CDataFile *document, int field, const QList<int> &deletedAscending);

// Where position p lands once the value list is reordered so that place i holds the value
// that was at order[i]; -1 when p is not among the old positions.
int positionAfterReorder(int p, const QVector<int> &order);

// Reorders the field's value list (place i takes the value at old position order[i]) and
// rewrites every record and the template record entry by entry. Entries that name no value
// (negative, or past the list) are left as they are: they named nothing before either.
void reorderValues(CDataFile *document, int field, const QVector<int> &order);

} // namespace TagPositions
