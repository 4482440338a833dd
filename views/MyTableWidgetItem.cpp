#include "MyTableWidgetItem.h"

#include "GridRoles.h"

#include <QMutex>
#include <QStringList>
#include <QVariant>

#include <cmath>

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

// Memory for cells, handed out from blocks and taken back onto a free list; the blocks live
// as long as the program. Any thread may make or delete a cell.
class CellPool
{
public:
    void *take()
    {
        QMutexLocker lock(&m_mutex);
        if (!m_free) {
            auto *block = static_cast<char *>(::operator new(kCellsPerBlock * sizeof(MyTableWidgetItem)));
            for (int i = kCellsPerBlock - 1; i >= 0; --i)
                give(block + i * sizeof(MyTableWidgetItem));
        }
        FreeCell *cell = m_free;
        m_free = cell->next;
        return cell;
    }

    void put(void *memory)
    {
        QMutexLocker lock(&m_mutex);
        give(memory);
    }

private:
    struct FreeCell
    {
        FreeCell *next;
    };
    static constexpr int kCellsPerBlock = 4096;

    void give(void *memory)
    {
        auto *cell = static_cast<FreeCell *>(memory);
        cell->next = m_free;
        m_free = cell;
    }

    QMutex m_mutex;
    FreeCell *m_free = nullptr;
};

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

MyTableWidgetItem::MyTableWidgetItem(CDataFile *document, int type) : QObject(nullptr), CTableWidgetItem(document, type)
{}

MyTableWidgetItem::~MyTableWidgetItem() = default;

bool MyTableWidgetItem::operator<(const QTableWidgetItem &other) const
{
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
