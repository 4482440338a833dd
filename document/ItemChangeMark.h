#pragma once

#include <QtGlobal>

#include <atomic>

// A mark that moves with every write that can change what is shown of an item, in any
// collection of this process: a record's values written through its setters, its nodes
// replaced or freed, a record made, and every write of a collection's modified flag (which
// every command that changes items makes once it has). Whatever keeps texts made from items
// (the grid's parked rows) notes the mark they were made at and takes them as they stand while
// the mark has not moved; once it has, it compares them with the items again. A record freed
// (items deleted) leaves it: the items that stay are as they were, and whatever was made from
// the one freed is kept by its item id, which no record carries again before one is made.
class ItemChangeMark
{
public:
    // Never 0: 0 stands for "not known" where a mark is kept.
    static quint64 current() { return s_mark.load(std::memory_order_relaxed); }
    static void advance() { s_mark.fetch_add(1, std::memory_order_relaxed); }

private:
    static inline std::atomic<quint64> s_mark{1};
};
