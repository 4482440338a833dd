#pragma once

#include "CDataFile.h"

// The field nodes of one record in a single allocation. A collection of 100,000 items of
// 30 fields would otherwise make three million allocations of a few dozen bytes each;
// one block a record keeps the nodes together in memory and makes building and freeing
// records cheap. Each node still stands alone: deleteFieldNode destroys it in place, and
// the block is freed with the last of its nodes, wherever they then sit.
class CNodeBlock
{
public:
    // Appends to `fields` one new node per field definition, with its key and defaults, all
    // in one new block; a type without a node class appends an empty slot.
    static void build(const QList<CDataFile::sheaderdata> &header, QList<CDataFile::sfielddata *> &fields);
    // The same for types[i] with keys[i].
    static void build(const QVector<int> &types, const QVector<QString> &keys, QList<CDataFile::sfielddata *> &fields);

    // Called for a node of a block (m_blockOffset != 0) after its destructor ran.
    static void release(CDataFile::sfielddata *destroyed, quint32 blockOffset);

    // The bytes a node of `type` takes in a block; 0 for a type without a node.
    static size_t nodeSize(int type);

    // Blocks alive in this process (for tests and benchmarks).
    static qint64 liveBlocks();
};
