/*
 * Keeps the positions stored in records in step with a tag field's value list when values are
 * deleted or moved, and counts how often each value is used. Both rewriting functions check the
 * field, rewrite the records and the template through forEachRecord(), and replace the value list
 * last. They work directly on the document passed in, and return without a change when the field
 * is not a tag field.
 */
#include "TagPositions.h"

#include "CDataFile.h"

#include <QHash>

namespace {

using D = CDataFile;

// Every record of the document and then its template record, when it has one.
template <typename F>
void forEachRecord(CDataFile *document, F visit)
{
    for (D::slinedata *record : document->doc.records) {
        if (record)
            visit(record);
    }
    if (document->doc.templateRecord)
        visit(document->doc.templateRecord);
}

} // namespace

namespace TagPositions {

bool isTagsField(const CDataFile *document, int field)
{
    // The range is tested before at(), which must not be called with an index outside the list.
    return document && field >= 0 && field < document->doc.docHeader.size()
        && document->doc.docHeader.at(field).type == D::FT_TAGS;
}

QVector<int> usageCounts(const CDataFile *document, int field)
{
    if (!isTagsField(document, field))
        return {};
    const D::sheaderdata &h = document->doc.docHeader.at(field);
    const int valueCount = h.values.size();
    QVector<int> counts(valueCount, 0);
    QHash<int, int> seenIn; // position -> last record that counted it
    for (int r = 0; r < document->doc.records.size(); ++r) {
        const D::slinedata *record = document->doc.records.at(r);
        if (!record)
            continue;
        for (int p : record->intList(field, D::FT_TAGS, h.key)) {
            // Such an entry names no value and would index outside counts.
            if (p < 0 || p >= valueCount)
                continue;
            auto it = seenIn.find(p);
            // Keeping the record number saves clearing the hash between records: with positions 2,
            // 2, 5 in record 7, the second 2 finds 7 and is skipped.
            if (it != seenIn.end() && it.value() == r)
                continue;
            seenIn.insert(p, r);
            ++counts[p];
        }
    }
    return counts;
}

int positionAfterDelete(int p, const QList<int> &deletedAscending)
{
    if (p < 0)
        return -1;
    int below = 0;
    // With 1 and 3 deleted, position 4 has two below it and becomes 2, while position 3 gives -1.
    for (int d : deletedAscending) {
        if (d == p)
            return -1;
        if (d < p)
            ++below;
    }
    return p - below;
}

void deleteValues(CDataFile *document, int field, const QList<int> &deletedAscending)
{
    if (!isTagsField(document, field) || deletedAscending.isEmpty())
        return;
    D::sheaderdata &h = document->doc.docHeader[field];
    const QString key = h.key;
    forEachRecord(document, [&](D::slinedata *record) {
        // Copied before the tags are cleared, since the new entries are worked out from it.
        const QList<int> old = record->intList(field, D::FT_TAGS, key);
        if (old.isEmpty())
            return;
        record->clearTags(field, key);
        for (int p : old) {
            const int now = positionAfterDelete(p, deletedAscending);
            if (now >= 0)
                record->addTag(field, now, key);
        }
    });
    QStringList kept;
    for (int i = 0; i < h.values.size(); ++i) {
        if (!deletedAscending.contains(i))
            kept.append(h.values.at(i));
    }
    h.values = kept;
}

int positionAfterReorder(int p, const QVector<int> &order)
{
    return order.indexOf(p);
}

void reorderValues(CDataFile *document, int field, const QVector<int> &order)
{
    if (!isTagsField(document, field))
        return;
    D::sheaderdata &h = document->doc.docHeader[field];
    // Only a permutation of the whole list keeps every value; anything else would lose some.
    if (order.size() != h.values.size())
        return;
    const QString key = h.key;
    // The inverse of order, giving one lookup per entry instead of a search: order 2,0,1 gives
    // placeOf 1,2,0, so an entry 2 becomes 0.
    QVector<int> placeOf(order.size(), -1);
    for (int place = 0; place < order.size(); ++place) {
        const int old = order.at(place);
        // With the sizes equal, passing this test at every place proves a permutation. A refusal
        // comes before the first record is touched, so the document stays as it was.
        if (old < 0 || old >= order.size() || placeOf.at(old) != -1)
            return;
        placeOf[old] = place;
    }
    forEachRecord(document, [&](D::slinedata *record) {
        const QList<int> old = record->intList(field, D::FT_TAGS, key);
        for (int i = 0; i < old.size(); ++i) {
            // Read from the copy, so an entry already rewritten is not mapped a second time.
            const int p = old.at(i);
            if (p >= 0 && p < placeOf.size())
                record->setTagAt(field, i, placeOf.at(p), key);
        }
    });
    QStringList reordered;
    reordered.reserve(order.size());
    for (int old : order)
        reordered.append(h.values.at(old));
    h.values = reordered;
}

} // namespace TagPositions
