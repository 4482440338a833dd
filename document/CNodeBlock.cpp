#include "CNodeBlock.h"

#include <atomic>
#include <cstdlib>
#include <new>

using D = CDataFile;

// At the start of every block, in 8 bytes: how many of its nodes are still alive.
namespace {

// Every node class holds pointers and doubles, nothing wider.
constexpr size_t kAlign = 8;
constexpr size_t roundUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

static_assert(alignof(D::sfieldIcon) <= kAlign && alignof(D::sfieldFormula) <= kAlign
                  && alignof(D::sfieldLocation) <= kAlign && alignof(D::sfieldNumber) <= kAlign,
              "a node class needs a wider alignment than blocks give");

std::atomic<qint64> g_liveBlocks{0};

// Builds a node of `type` at `place`; false for a type without a node class.
bool constructAt(void *place, int type, const QString &key)
{
    switch (type) {
    case D::FT_NUMBER: new (place) D::sfieldNumber(key); return true;
    case D::FT_INTEGER: new (place) D::sfieldInteger(key); return true;
    case D::FT_DATE: new (place) D::sfieldDate(key); return true;
    case D::FT_STRING: new (place) D::sfieldString(key); return true;
    case D::FT_TEXT: new (place) D::sfieldText(key); return true;
    case D::FT_IMAGELIST: new (place) D::sfieldImageList(key); return true;
    case D::FT_CATEGORY: new (place) D::sfieldCategory(key); return true;
    case D::FT_FIXEDCATEGORY: new (place) D::sfieldFixedCategory(key); return true;
    case D::FT_TAGS: new (place) D::sfieldTags(key); return true;
    case D::FT_RATING: new (place) D::sfieldRating(key); return true;
    case D::FT_ICON: new (place) D::sfieldIcon(0, 0, QList<QImage>(), key); return true;
    case D::FT_12: new (place) D::sfield12(key); return true;
    case D::FT_AUTHORS: new (place) D::sfieldAuthors(key); return true;
    case D::FT_FORMULA:
        new (place) D::sfieldFormula(0.0, QString(""), QString(""), QString(""), 0, QString(""), key);
        return true;
    case D::FT_LOCATION: new (place) D::sfieldLocation(0.0, 0.0, key); return true;
    case D::FT_TIME: new (place) D::sfieldTime(key); return true;
    default: return false;
    }
}

} // namespace

size_t CNodeBlock::nodeSize(int type)
{
    switch (type) {
    case D::FT_NUMBER: return roundUp(sizeof(D::sfieldNumber));
    case D::FT_INTEGER: return roundUp(sizeof(D::sfieldInteger));
    case D::FT_DATE: return roundUp(sizeof(D::sfieldDate));
    case D::FT_STRING: return roundUp(sizeof(D::sfieldString));
    case D::FT_TEXT: return roundUp(sizeof(D::sfieldText));
    case D::FT_IMAGELIST: return roundUp(sizeof(D::sfieldImageList));
    case D::FT_CATEGORY: return roundUp(sizeof(D::sfieldCategory));
    case D::FT_FIXEDCATEGORY: return roundUp(sizeof(D::sfieldFixedCategory));
    case D::FT_TAGS: return roundUp(sizeof(D::sfieldTags));
    case D::FT_RATING: return roundUp(sizeof(D::sfieldRating));
    case D::FT_ICON: return roundUp(sizeof(D::sfieldIcon));
    case D::FT_12: return roundUp(sizeof(D::sfield12));
    case D::FT_AUTHORS: return roundUp(sizeof(D::sfieldAuthors));
    case D::FT_FORMULA: return roundUp(sizeof(D::sfieldFormula));
    case D::FT_LOCATION: return roundUp(sizeof(D::sfieldLocation));
    case D::FT_TIME: return roundUp(sizeof(D::sfieldTime));
    default: return 0;
    }
}

namespace {

// Builds the nodes of `count` fields, type(i) and key(i), in one block.
template <typename TypeAt, typename KeyAt>
void buildNodes(int count, TypeAt type, KeyAt key, QList<D::sfielddata *> &fields, std::atomic<qint64> &live)
{
    size_t bytes = roundUp(sizeof(quint64));
    int nodes = 0;
    for (int i = 0; i < count; ++i) {
        const size_t n = CNodeBlock::nodeSize(type(i));
        bytes += n;
        nodes += n ? 1 : 0;
    }
    fields.reserve(fields.size() + count);
    if (nodes == 0) {
        for (int i = 0; i < count; ++i)
            fields.append(nullptr);
        return;
    }
    // Offsets are kept in 32 bits; a structure would need millions of fields to pass that.
    Q_ASSERT(bytes <= 0xFFFFFFFFu);
    char *block = static_cast<char *>(::operator new(bytes));
    *reinterpret_cast<quint32 *>(block) = quint32(nodes); // nodes alive
    live.fetch_add(1, std::memory_order_relaxed);
    size_t offset = roundUp(sizeof(quint64));
    for (int i = 0; i < count; ++i) {
        void *place = block + offset;
        if (!constructAt(place, type(i), key(i))) {
            fields.append(nullptr);
            continue;
        }
        auto *node = static_cast<D::sfielddata *>(place);
        node->m_blockOffset = quint32(offset);
        fields.append(node);
        offset += CNodeBlock::nodeSize(type(i));
    }
}

} // namespace

void CNodeBlock::build(const QList<D::sheaderdata> &header, QList<D::sfielddata *> &fields)
{
    buildNodes(
        header.size(), [&header](int i) { return header.at(i).type; },
        [&header](int i) -> const QString & { return header.at(i).key; }, fields, g_liveBlocks);
}

void CNodeBlock::build(const QVector<int> &types, const QVector<QString> &keys, QList<D::sfielddata *> &fields)
{
    buildNodes(
        types.size(), [&types](int i) { return types.at(i); },
        [&keys](int i) -> const QString & { return keys.at(i); }, fields, g_liveBlocks);
}

void CNodeBlock::release(D::sfielddata *destroyed, quint32 blockOffset)
{
    char *block = reinterpret_cast<char *>(destroyed) - blockOffset;
    auto *live = reinterpret_cast<quint32 *>(block);
    if (--*live == 0) {
        ::operator delete(block);
        g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    }
}

qint64 CNodeBlock::liveBlocks()
{
    return g_liveBlocks.load(std::memory_order_relaxed);
}
