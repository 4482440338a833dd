#pragma once

#include "CTableWidgetItem.h"

#include <QStringView>
#include <QVariant>

#include <cstddef>

// A grid cell that sorts by its typed sort value (data role 33) instead of its display text,
// so that numbers sort as numbers and dates as dates.
//
// The order is one total order over every kind of value a column can hold, because a
// Formula column mixes texts and numbers and a number may be NaN: numbers (ints and doubles
// alike) come first in numeric order, then NaN, then texts in code-unit order. A list of
// texts counts as its first element; a cell without a sort value (or one of any other kind)
// counts as its display text.
//
// A plain table item: it has no signals, slots or properties, and a Qt object part would cost
// each of the grid's hundreds of thousands of cells a heap block of its own.
class MyTableWidgetItem : public CTableWidgetItem
{
public:
    MyTableWidgetItem(CDataFile *document, int type = Type);
    ~MyTableWidgetItem() override;

    bool operator<(const QTableWidgetItem &other) const override;
    // The same order between two cells of the grid, as -1, 0 or 1: one comparison where a
    // sort needs both directions.
    int compare(const MyTableWidgetItem &other) const;

    // A cell's place in that order, taken once for a sort of many cells: the sort then
    // compares plain values, not two cells' roles each time. `text` points into the cell's own
    // value, or into `made` where the cell's text had to be made, and stays valid while both
    // are left as they are.
    struct OrderKey
    {
        int rank = 0;
        double number = 0.0;
        QStringView text;
    };
    OrderKey orderKey(QString *made) const;
    // -1, 0 or 1 as compare() gives for the cells the keys were taken from.
    static int compareKeys(const OrderKey &a, const OrderKey &b);

    // The display text, alignment, sort value, field key and item id live in the cell itself
    // rather than in the base's list of role values: a fill writes them into every one of
    // hundreds of thousands of cells, and the list costs one or two allocations a cell and a
    // search on every read. Other roles go to the base as before. A change to a placed cell
    // is reported to its table as the base reports it.
    QVariant data(int role) const override;
    void setData(int role, const QVariant &value) override;

    // Gives a cell the values a fill writes (an alignment or item id left invalid is not set),
    // whether the cell is new or was placed by the previous fill: afterwards the two are alike.
    // Nothing is reported to the table: a refill reports its rows together. Returns false and
    // leaves the cell alone when it holds more than a fill writes (a role kept by the base,
    // flags of its own); the caller then makes a new cell.
    bool refill(CDataFile *document, const QString &text, const QVariant &sortValue, const QString &key,
                const QVariant &alignment, const QVariant &itemId);
    // The same, with the document's search folding looked up once by the caller.
    bool refill(CDataFile *document, const QString &text, const QVariant &sortValue, const QString &key,
                const QVariant &alignment, const QVariant &itemId, bool foldingApplies);
    bool canRefill() const;

    // What the last fill wrote, read in place: a fill compares it with the item's values to
    // keep a cell that already shows them. The display text is null when the cell holds none.
    const QString *filledText() const { return (m_keptSet & (1u << DisplayKept)) ? &m_text : nullptr; }
    const QVariant &filledSortValue() const { return m_sort; }
    // True while the cell holds what refill() wrote, with no role written since.
    bool filledByFill() const { return m_filledByFill; }
    // Brings the search text to what a fill with this folding would give the cell's text.
    void keepSearchTextFor(CDataFile *document, bool foldingApplies);
    // A kept cell whose display text and sort value are texts equal to `same` (the item's own
    // string, where a fill takes them from) holds that string from here on instead of its own
    // copy: nothing shown changes, and the memory of the copy, which may be that of a collection
    // read before and freed since, is let go. Nothing when it holds that very string already.
    void shareText(const QString &same);

    // Cells come and go by the hundred thousand with every refill of the grid. Their memory
    // is kept on a free list for the next fill instead of going back to the heap, where so
    // many small blocks freed at once make the next fill's allocations slow.
    static void *operator new(std::size_t size);
    static void operator delete(void *memory, std::size_t size);
    // Gives the blocks whose cells are all free back to the heap, so that the memory of the
    // cells a grid let go (every item deleted, a smaller collection opened) is not kept for
    // good. Called once a fill has made the cells it needs: a fill that lets cells go and
    // makes others takes them from the same blocks.
    static void releaseFreeMemory();

private:
    struct KeyView;
    void keyView(KeyView *key) const;
    enum KeptRole { DisplayKept, SortKept, AlignmentKept, KeyKept, IdKept };
    static int keptIndex(int role);
    // Whether the cell keeps `value` of the role itself: the display text and the field key as
    // texts, the alignment and the item id as numbers, the sort value of any kind. Another
    // kind of value goes to the base.
    static bool keepable(int kept, const QVariant &value);
    QVariant keptValue(int kept) const;
    void dropKept(int kept);
    void reportChange(int role);

    // What a fill reads of a kept cell (the flags, the display text and the sort value) lies
    // together, right after the base's search text, most often in one cache line: a fill
    // looks at every cell of 100,000 rows in no order the memory knows. Each role is held in
    // its own kind rather than as a QVariant: a grid holds a cell for each of a million and
    // more places, and every byte of a cell is a megabyte of the grid.
    quint8 m_keptSet = 0; // one bit per role written, as the base keeps a role once written
    bool m_baseRoles = false; // a role was written into the base's list
    bool m_filledByFill = false;
    qint16 m_alignment = 0;
    QString m_text;
    QVariant m_sort;
    QString m_key;
    qint32 m_itemId = 0;
};
