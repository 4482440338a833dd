/*
 * Lays out the field nodes of one record in a single heap block and frees that block with its last
 * node. A first pass over the types adds up the sizes, a second constructs each node in place and
 * notes its distance from the block's start. Release uses that distance to get back to the live
 * count at the front, so sizing and construction must agree on every type.
 */
#include "CNodeBlock.h"

#include "FieldNodeClasses.h"

#include <atomic>
#include <cstdlib>
#include <new>

using D = CDataFile;

namespace {

// Every node class holds pointers and doubles, nothing wider.
constexpr size_t kAlign = 8;
// Rounds up to a multiple of 8: 13 gives 20 & ~7 = 16, while 16 stays 16.
constexpr size_t roundUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

static_assert(alignof(D::sfieldIcon) <= kAlign && alignof(D::sfieldFormula) <= kAlign
                  && alignof(D::sfieldLocation) <= kAlign && alignof(D::sfieldNumber) <= kAlign,
              "a node class needs a wider alignment than blocks give");

std::atomic<qint64> g_liveBlocks{0};

template <typename T>
struct SizeOp
{
    void operator()(size_t *out) const { *out = roundUp(sizeof(T)); }
};

template <typename T>
struct ConstructOp
{
    void operator()(void *place, const QString &key) const { FieldNodeClasses::construct<T>(place, key); }
};

} // namespace

size_t CNodeBlock::nodeSize(int type)
{
    // Stays 0 when the dispatch finds no class for the type.
    size_t bytes = 0;
    FieldNodeClasses::dispatchOnType<SizeOp>(type, &bytes);
    return bytes;
}

namespace {

// Builds the nodes of `count` fields, type(i) and key(i), in one block.
template <typename TypeAt, typename KeyAt>
void buildNodes(int count, TypeAt type, KeyAt key, QList<D::sfielddata *> &fields)
{
    // The count takes a full 8 bytes so that the first node is aligned and no node has offset 0.
    size_t bytes = roundUp(sizeof(quint64));
    int nodes = 0;
    for (int i = 0; i < count; ++i) {
        const size_t n = CNodeBlock::nodeSize(type(i));
        bytes += n;
        nodes += n ? 1 : 0;
    }
    fields.reserve(fields.size() + count);
    // Without nodes nothing would ever release a block, so none is allocated.
    if (nodes == 0) {
        for (int i = 0; i < count; ++i)
            fields.append(nullptr);
        return;
    }
    // Offsets are kept in 32 bits; a structure would need millions of fields to pass that.
    Q_ASSERT(bytes <= 0xFFFFFFFFu);
    char *block = static_cast<char *>(::operator new(bytes));
    // The block's first 8 bytes count its nodes still alive.
    *reinterpret_cast<quint32 *>(block) = quint32(nodes);
    g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
    size_t offset = roundUp(sizeof(quint64));
    for (int i = 0; i < count; ++i) {
        void *place = block + offset;
        if (!FieldNodeClasses::dispatchOnType<ConstructOp>(type(i), place, key(i))) {
            fields.append(nullptr);
            continue;
        }
        // The cast from void* needs sfielddata to sit at the very start of each node class.
        auto *node = static_cast<D::sfielddata *>(place);
        node->m_blockOffset = quint32(offset);
        fields.append(node);
        // Nodes of 40 and 24 bytes get offsets 8 and 48 in a block of 72.
        offset += CNodeBlock::nodeSize(type(i));
    }
}

} // namespace

void CNodeBlock::build(const QList<D::sheaderdata> &header, QList<D::sfielddata *> &fields)
{
    buildNodes(
        header.size(), [&header](int i) { return header.at(i).type; },
        [&header](int i) -> const QString & { return header.at(i).key; }, fields);
}

// The count comes from types, so keys must be at least as long.
void CNodeBlock::build(const QVector<int> &types, const QVector<QString> &keys, QList<D::sfielddata *> &fields)
{
    buildNodes(
        types.size(), [&types](int i) { return types.at(i); },
        [&keys](int i) -> const QString & { return keys.at(i); }, fields);
}

void CNodeBlock::release(D::sfielddata *destroyed, quint32 blockOffset)
{
    char *block = reinterpret_cast<char *>(destroyed) - blockOffset;
    auto *live = reinterpret_cast<quint32 *>(block);
    // A plain decrement: nodes of one block must not be released on two threads at once.
    if (--*live == 0) {
        ::operator delete(block);
        g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    }
}

qint64 CNodeBlock::liveBlocks()
{
    return g_liveBlocks.load(std::memory_order_relaxed);
}
