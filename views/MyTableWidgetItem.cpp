#include "MyTableWidgetItem.h"

#include "CDataFile.h"
#include "GridRoles.h"

#include <QAbstractItemModel>
#include <QMutex>
#include <QStringList>
#include <QTableWidget>
#include <QVariant>
#include <QVector>

#include <cmath>
#include <limits>
#include <cstdlib>
#include <new>

namespace {

// Numbers, then NaN, then texts: the first part of every cell's place in the order.
enum Rank { NumberRank = 0, NaNRank = 1, TextRank = 2 };

struct SortKey
{
    Rank rank = TextRank;
    double number = 0.0;
    QString text;
};

bool isNumeric(int type)
{
    switch (type) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

SortKey sortKeyOf(const QTableWidgetItem &item)
{
    SortKey key;
    const QVariant v = item.data(GridRoles::SortValue);
    const int type = v.userType();
    if (!v.isNull() && isNumeric(type)) {
        key.number = v.toDouble();
        key.rank = std::isnan(key.number) ? NaNRank : NumberRank;
    } else if (!v.isNull() && type == QMetaType::QString) {
        key.text = v.toString();
    } else if (!v.isNull() && type == QMetaType::QStringList) {
        const QStringList list = v.toStringList();
        if (!list.isEmpty())
            key.text = list.constFirst();
    } else {
        key.text = item.text();
    }
    return key;
}

// Memory for cells, handed out from blocks and taken back; a block whose cells are all free
// goes back to the heap when asked (releaseFreeBlocks). Any thread may make or delete a cell.
//
// Each block keeps its own free cells, and cells are handed out from one block until it has
// none left: a grid's cells are deleted in table order, which after a sort is no order in
// memory, and one free list over every block would hand out the next fill's cells scattered
// over a hundred megabytes. A block whose cells are all free again hands them out in address
// order.
class CellPool
{
public:
    void *take()
    {
        QMutexLocker lock(&m_mutex);
        if (!m_current || m_current->available == 0)
            m_current = blockWithRoom();
        Block *block = m_current;
        if (block->available == kCellsPerBlock) {
            block->free = nullptr;
            block->next = 0;
        }
        --block->available;
        if (block->next < kCellsPerBlock)
            return block->cell(block->next++);
        FreeCell *cell = block->free;
        block->free = cell->next;
        return cell;
    }

    void put(void *memory)
    {
        QMutexLocker lock(&m_mutex);
        Block *block = Block::of(memory);
        auto *cell = static_cast<FreeCell *>(memory);
        cell->next = block->free;
        block->free = cell;
        ++block->available;
    }

    void releaseFreeBlocks()
    {
        QMutexLocker lock(&m_mutex);
        int kept = 0;
        for (Block *block : qAsConst(m_blocks)) {
            if (block->available == kCellsPerBlock) {
                if (block == m_current)
                    m_current = nullptr;
                block->~Block();
                std::free(block);
            } else {
                m_blocks[kept++] = block;
            }
        }
        m_blocks.resize(kept);
    }

private:
    struct FreeCell
    {
        FreeCell *next;
    };
    static constexpr std::size_t kBlockBytes = std::size_t(1) << 20;

    // A block is aligned to its size, so a cell finds its block by its address; the header
    // sits in front of the cells.
    struct Block
    {
        FreeCell *free = nullptr; // cells given back
        int next = 0;             // cells from here on were never handed out (or are all free)
        int available = 0;        // both kinds together

        static std::size_t headerBytes()
        {
            return (sizeof(Block) + alignof(MyTableWidgetItem) - 1) / alignof(MyTableWidgetItem)
                   * alignof(MyTableWidgetItem);
        }
        void *cell(int i) { return reinterpret_cast<char *>(this) + headerBytes() + std::size_t(i) * sizeof(MyTableWidgetItem); }
        static Block *of(void *memory)
        {
            return reinterpret_cast<Block *>(reinterpret_cast<quintptr>(memory) & ~quintptr(kBlockBytes - 1));
        }
    };
    static const int kCellsPerBlock;

    Block *blockWithRoom()
    {
        // The blocks after the current one first, so that a fill walks the blocks in turn.
        const int count = m_blocks.size();
        const int from = m_current ? m_blocks.indexOf(m_current) + 1 : 0;
        for (int k = 0; k < count; ++k) {
            Block *b = m_blocks.at((from + k) % count);
            if (b->available > 0)
                return b;
        }
        void *memory = std::aligned_alloc(kBlockBytes, kBlockBytes);
        if (!memory)
            throw std::bad_alloc();
        auto *block = new (memory) Block;
        block->available = kCellsPerBlock;
        m_blocks.append(block);
        return block;
    }

    QMutex m_mutex;
    QVector<Block *> m_blocks;
    Block *m_current = nullptr;
};

const int CellPool::kCellsPerBlock = int((kBlockBytes - Block::headerBytes()) / sizeof(MyTableWidgetItem));

// Never destroyed: a cell may still be deleted while the program ends.
CellPool &cellPool()
{
    static CellPool *pool = new CellPool;
    return *pool;
}

} // namespace

void *MyTableWidgetItem::operator new(std::size_t size)
{
    // A subclass of another size takes the heap's memory.
    return size == sizeof(MyTableWidgetItem) ? cellPool().take() : ::operator new(size);
}

void MyTableWidgetItem::operator delete(void *memory, std::size_t size)
{
    if (!memory)
        return;
    if (size == sizeof(MyTableWidgetItem))
        cellPool().put(memory);
    else
        ::operator delete(memory);
}

void MyTableWidgetItem::releaseFreeMemory()
{
    cellPool().releaseFreeBlocks();
}

MyTableWidgetItem::MyTableWidgetItem(CDataFile *document, int type) : CTableWidgetItem(document, type) {}

MyTableWidgetItem::~MyTableWidgetItem() = default;

int MyTableWidgetItem::keptIndex(int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: // the base keeps these two as one
        return DisplayKept;
    case Qt::TextAlignmentRole:
        return AlignmentKept;
    case GridRoles::SortValue:
        return SortKept;
    case GridRoles::FieldKey:
        return KeyKept;
    case GridRoles::ItemId:
        return IdKept;
    default:
        return -1;
    }
}

bool MyTableWidgetItem::keepable(int kept, const QVariant &value)
{
    if (!value.isValid())
        return true;
    switch (kept) {
    case DisplayKept:
    case KeyKept:
        return value.userType() == QMetaType::QString;
    case AlignmentKept: {
        if (value.userType() != QMetaType::Int)
            return false;
        const int v = *static_cast<const int *>(value.constData());
        return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
    }
    case IdKept:
        return value.userType() == QMetaType::Int;
    default:
        return true;
    }
}

QVariant MyTableWidgetItem::keptValue(int kept) const
{
    if (!(m_keptSet & (1u << kept)))
        return QVariant();
    switch (kept) {
    case DisplayKept:
        return m_text;
    case SortKept:
        return m_sort;
    case AlignmentKept:
        return int(m_alignment);
    case KeyKept:
        return m_key;
    default:
        return int(m_itemId);
    }
}

void MyTableWidgetItem::dropKept(int kept)
{
    // The value goes with its bit: what is read in place (the text, the sort value) holds
    // nothing stale.
    m_keptSet &= quint8(~(1u << kept));
    switch (kept) {
    case DisplayKept:
        m_text = QString();
        break;
    case SortKept:
        m_sort = QVariant();
        break;
    case KeyKept:
        m_key = QString();
        break;
    default:
        break;
    }
}

QVariant MyTableWidgetItem::data(int role) const
{
    // A role is kept here or by the base, never by both.
    const int kept = keptIndex(role);
    return kept >= 0 && (m_keptSet & (1u << kept)) ? keptValue(kept) : CTableWidgetItem::data(role);
}

void MyTableWidgetItem::setData(int role, const QVariant &value)
{
    m_filledByFill = false;
    const int kept = keptIndex(role);
    if (kept < 0 || !keepable(kept, value)) {
        if (kept >= 0)
            dropKept(kept);
        m_baseRoles = true;
        CTableWidgetItem::setData(role, value);
        return;
    }
    const quint8 bit = quint8(1u << kept);
    // Writing the value a role already holds changes nothing and is not reported, as in the base.
    if ((m_keptSet & bit) && keptValue(kept) == value)
        return;
    if (m_baseRoles && CTableWidgetItem::data(role).isValid())
        CTableWidgetItem::setData(role, QVariant());
    if (!value.isValid()) {
        dropKept(kept);
    } else {
        switch (kept) {
        case DisplayKept:
            m_text = *static_cast<const QString *>(value.constData());
            break;
        case SortKept:
            m_sort = value;
            break;
        case AlignmentKept:
            m_alignment = qint16(*static_cast<const int *>(value.constData()));
            break;
        case KeyKept:
            m_key = *static_cast<const QString *>(value.constData());
            break;
        default:
            m_itemId = *static_cast<const int *>(value.constData());
            break;
        }
        m_keptSet |= bit;
    }
    reportChange(kept == DisplayKept ? int(Qt::DisplayRole) : role);
}

bool MyTableWidgetItem::canRefill() const
{
    return !m_baseRoles && flags() == (Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

bool MyTableWidgetItem::refill(CDataFile *document, const QString &text, const QVariant &sortValue,
                               const QString &key, const QVariant &alignment, const QVariant &itemId)
{
    return refill(document, text, sortValue, key, alignment, itemId,
                  document && !text.isEmpty() && document->searchFoldingApplies());
}

bool MyTableWidgetItem::refill(CDataFile *document, const QString &text, const QVariant &sortValue,
                               const QString &key, const QVariant &alignment, const QVariant &itemId,
                               bool foldingApplies)
{
    if (!canRefill())
        return false;
    datafile = document;
    m_text = text;
    m_sort = sortValue;
    m_key = key;
    m_alignment = qint16(alignment.toInt());
    m_itemId = itemId.toInt();
    m_keptSet = quint8((1u << DisplayKept) | (1u << SortKept) | (1u << KeyKept)
                       | (alignment.isValid() ? 1u << AlignmentKept : 0u) | (itemId.isValid() ? 1u << IdKept : 0u));
    updateSearchText(text, foldingApplies);
    m_filledByFill = true;
    return true;
}

void MyTableWidgetItem::keepSearchTextFor(CDataFile *document, bool foldingApplies)
{
    // Written only when it differs: a fill passes every kept cell here.
    if (datafile != document)
        datafile = document;
    const QString *shown = filledText();
    // Without folding the text itself is not read: its characters lie in a block of their own,
    // one more look into memory for each of a fill's hundreds of thousands of cells.
    const bool folds = foldingApplies && shown && !shown->isEmpty();
    if (folds != isSearchTextFolded())
        updateSearchText(shown ? *shown : QString(), foldingApplies);
}

void MyTableWidgetItem::shareText(const QString &same)
{
    if (!filledText() || m_text.constData() == same.constData())
        return;
    m_text = same;
    if (m_sort.userType() == QMetaType::QString)
        m_sort = same;
    // A folded search text is a string of its own; an unfolded one is the text itself.
    if (!isSearchTextFolded())
        updateSearchText(same, false);
}

// What the base's table model does for a changed item: its cell's data changed (the table
// re-sorts the row when sorting is on and emits itemChanged), or, for a header item, the
// header's.
void MyTableWidgetItem::reportChange(int role)
{
    QTableWidget *table = tableWidget();
    if (!table)
        return;
    QAbstractItemModel *model = table->model();
    const int r = table->row(this);
    if (r >= 0) {
        const QModelIndex index = model->index(r, table->column(this));
        const QVector<int> roles =
            role == Qt::DisplayRole ? QVector<int>{Qt::DisplayRole, Qt::EditRole} : QVector<int>{role};
        emit model->dataChanged(index, index, roles);
        return;
    }
    for (int k = 0; k < table->columnCount(); ++k) {
        if (table->horizontalHeaderItem(k) == this) {
            emit model->headerDataChanged(Qt::Horizontal, k, k);
            return;
        }
    }
    for (int k = 0; k < table->rowCount(); ++k) {
        if (table->verticalHeaderItem(k) == this) {
            emit model->headerDataChanged(Qt::Vertical, k, k);
            return;
        }
    }
}

// A cell's place in the order as sortKeyOf gives it, read in place: a sort compares each cell
// some twenty times, and copying its values for each comparison cost more than the rest of
// the sort together.
struct MyTableWidgetItem::KeyView
{
    Rank rank = TextRank;
    double number = 0.0;
    const QString *text = nullptr;
};

void MyTableWidgetItem::keyView(KeyView *key) const
{
    static const QString empty;
    const QVariant &v = m_sort;
    const int type = v.userType();
    if (!v.isNull() && isNumeric(type)) {
        key->number = v.toDouble();
        key->rank = std::isnan(key->number) ? NaNRank : NumberRank;
        return;
    }
    if (!v.isNull() && type == QMetaType::QString) {
        key->text = static_cast<const QString *>(v.constData());
        return;
    }
    if (!v.isNull() && type == QMetaType::QStringList) {
        const auto *list = static_cast<const QStringList *>(v.constData());
        key->text = list->isEmpty() ? &empty : &list->constFirst();
        return;
    }
    // The display text, as text() reads it: a cell keeps it as a string.
    key->text = filledText();
}

MyTableWidgetItem::OrderKey MyTableWidgetItem::orderKey(QString *made) const
{
    KeyView view;
    keyView(&view);
    OrderKey key;
    key.rank = view.rank;
    key.number = view.number;
    if (view.rank == TextRank) {
        if (!view.text) {
            *made = text();
            view.text = made;
        }
        key.text = QStringView(*view.text);
    }
    return key;
}

int MyTableWidgetItem::compareKeys(const OrderKey &a, const OrderKey &b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == NumberRank)
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    if (a.rank == NaNRank)
        return 0;
    // Texts from the document's pool share their characters: equal without reading them.
    if (a.text.data() == b.text.data() && a.text.size() == b.text.size())
        return 0;
    // Code-unit order, as QString's operator< has it.
    const int order = a.text.compare(b.text, Qt::CaseSensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int MyTableWidgetItem::compare(const MyTableWidgetItem &other) const
{
    // One ordering for a pair of cells and for a whole sort: the keys a sort reads once each.
    QString madeA, madeB;
    return compareKeys(orderKey(&madeA), other.orderKey(&madeB));
}

bool MyTableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    if (const auto *cell = dynamic_cast<const MyTableWidgetItem *>(&other))
        return compare(*cell) < 0;
    const SortKey a = sortKeyOf(*this);
    const SortKey b = sortKeyOf(other);
    if (a.rank != b.rank)
        return a.rank < b.rank;
    if (a.rank == NumberRank)
        return a.number < b.number;
    if (a.rank == NaNRank)
        return false;
    return a.text < b.text;
}
