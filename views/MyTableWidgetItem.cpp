#include "MyTableWidgetItem.h"

#include "GridRoles.h"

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

} // namespace

MyTableWidgetItem::MyTableWidgetItem(CDataFile *document, int type)
    : QObject(nullptr)
    , CTableWidgetItem(document, type)
{
}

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
