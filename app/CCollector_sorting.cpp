// The ribbon's two sort lists and the grid's sort. Entry data in both lists: i + 1 sorts grid
// column i ascending, ~i (that is -(i + 1)) descending, 0 nothing; the sub-sort list has
// "sub sorting" (0) before its entries. The sub-sort is applied first and the sort last, so
// that rows equal in the sorted column keep the sub-sort's order.
#include "CCollector.h"

#include "AweasomeDropDownComboBox.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CTab.h"
#include "GridRoles.h"
#include "Translation.h"

#include <QHeaderView>

using D = CDataFile;

namespace {

const QString kSubSortingId = QStringLiteral("subSortingId");
const QString kSubSortingIdAZ = QStringLiteral("subSortingIdAZ");
const QString kAscendingStored = QStringLiteral("true");

int ascendingCode(int column)
{
    return column + 1;
}

int descendingCode(int column)
{
    return ~column;
}

} // namespace

void CCollector::slotSubSortingList()
{
    AweasomeDropDownComboBox *sort = ribbon ? ribbon->sortDropDown() : nullptr;
    AweasomeDropDownComboBox *sub = ribbon ? ribbon->subSortDropDown() : nullptr;
    if (!sort || !sub || !datafile)
        return;
    const QString storedKey = doc->props.value(kSubSortingId);
    const QString storedDirection = doc->props.value(kSubSortingIdAZ);

    // Filling the lists must sort nothing.
    disconnect(sort, &AweasomeDropDownComboBox::currentIndexChanged, this, &CCollector::slotSubSorting);
    disconnect(sub, &AweasomeDropDownComboBox::currentIndexChanged, this, &CCollector::slotSubSorting);
    ribbon->resetSortDropDowns();
    sub->addItem(translateText(QStringLiteral("sub sorting")));

    const QString ascending = translateText(QStringLiteral("(A-Z)"));
    const QString descending = translateText(QStringLiteral("(Z-A)"));
    const QHeaderView *header = gridHeader;
    const int sortColumn = header ? header->sortIndicatorSection() : -1;
    const bool sortDescending = header && header->sortIndicatorOrder() == Qt::DescendingOrder;
    int sortIndex = 0;
    int subIndex = 0;
    const QVector<D::sFieldSummary> &columns = datafile->fieldSummaries;
    for (int i = 0; i < columns.size(); ++i) {
        const QString caption = columns.at(i).caption + QLatin1Char(' ');
        for (AweasomeDropDownComboBox *list : {sort, sub}) {
            list->addItemWithData(caption, ascending, ascendingCode(i));
            list->addItemWithData(caption, descending, descendingCode(i));
        }
        if (sortColumn == i)
            sortIndex = sortDescending ? 2 * i + 1 : 2 * i;
        if (!storedKey.isEmpty() && columns.at(i).key == storedKey)
            subIndex = storedDirection == kAscendingStored ? 2 * i + 1 : 2 * i + 2;
    }
    if (sort->count() > 0)
        sort->setCurrentIndex(sortIndex);
    sub->setCurrentIndex(subIndex);

    connect(sort, &AweasomeDropDownComboBox::currentIndexChanged, this, &CCollector::slotSubSorting);
    connect(sub, &AweasomeDropDownComboBox::currentIndexChanged, this, &CCollector::slotSubSorting);
    // The lists only show what the collection holds; the commands that change a sort, a column
    // or the structure mark it themselves. Marking it here had a collection just made by the
    // manager's New open as changed.
}

void CCollector::slotSubSorting()
{
    AweasomeDropDownComboBox *sort = ribbon ? ribbon->sortDropDown() : nullptr;
    if (!sort)
        return;
    const int v = sort->itemData(sort->currentIndex()).toInt();
    if (v > 0)
        OnGridMouseClicked(v - 1, Qt::AscendingOrder);
    else if (v < 0)
        OnGridMouseClicked(-v - 1, Qt::DescendingOrder);
}

void CCollector::OnGridMouseClicked(int column, Qt::SortOrder sortOrder)
{
    // A refill puts the indicator back on the stored sort itself; that is no user's choice.
    if (isRefillingGrid())
        return;
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    AweasomeDropDownComboBox *sort = ribbon ? ribbon->sortDropDown() : nullptr;
    AweasomeDropDownComboBox *sub = ribbon ? ribbon->subSortDropDown() : nullptr;
    // The grid leaves a click's sort to this command: the rows are sorted below even without
    // the ribbon's lists.
    if (!grid || !datafile)
        return;
    QHeaderView *header = grid->horizontalHeader();
    disconnect(header, &QHeaderView::sortIndicatorChanged, this, &CCollector::OnGridMouseClicked);

    const int code = sortOrder == Qt::AscendingOrder ? ascendingCode(column) : descendingCode(column);
    if (sort) {
        disconnect(sort, &AweasomeDropDownComboBox::currentIndexChanged, this, &CCollector::slotSubSorting);
        for (int i = 0; i < sort->count(); ++i) {
            const QVariant data = sort->itemData(i);
            if (data.isValid() && data.toInt() == code) {
                sort->setCurrentIndex(i);
                break;
            }
        }
        connect(sort, &AweasomeDropDownComboBox::currentIndexChanged, this, &CCollector::slotSubSorting);
    }

    const int s = sub ? sub->itemData(sub->currentIndex()).toInt() : 0;
    // The sort below moves the indicator, which would bring the rows here again. The
    // indicator ends on the sorted column.
    const QSignalBlocker quietHeader(header);
    int subColumn = -1;
    Qt::SortOrder subOrder = Qt::AscendingOrder;
    if (!sub) {
        gridSubSort(&subColumn, &subOrder);
    } else if (s != 0) {
        const bool subAscending = s >= 1;
        subColumn = subAscending ? s - 1 : -s - 1;
        subOrder = subAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
        doc->props.insert(kSubSortingIdAZ, subAscending ? kAscendingStored : QString(""));
        if (const QTableWidgetItem *item = subColumn < grid->columnCount() ? grid->horizontalHeaderItem(subColumn)
                                                                            : nullptr) {
            const int f = item->data(GridRoles::FieldIndex).toInt();
            for (const D::sFieldSummary &c : qAsConst(datafile->fieldSummaries)) {
                if (c.headerIndex == f) {
                    doc->props.insert(kSubSortingId, c.key);
                    break;
                }
            }
        }
    } else {
        doc->props.insert(kSubSortingId, QString(""));
        doc->props.insert(kSubSortingIdAZ, QString(""));
    }

    // The rows by the sub-sort column, then stably by the column: equal ones keep the sub-sort.
    grid->sortRows(column, sortOrder, subColumn, subOrder);
    takeGridOrderFromRows(column, sortOrder, subColumn, subOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &CCollector::OnGridMouseClicked);
    // The cards follow the grid's order.
    if (cardViewShown())
        OnThumb();
    // The stored sort changed; no item did.
    datafile->modified.setKeepingItems();
}

void CCollector::gridSubSort(int *column, Qt::SortOrder *order) const
{
    *column = -1;
    *order = Qt::AscendingOrder;
    const QString key = doc->props.value(kSubSortingId);
    if (key.isEmpty())
        return;
    // Grid column i shows list column i, as the ribbon's lists count them.
    const QVector<D::sFieldSummary> &columns = datafile->fieldSummaries;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).key == key) {
            *column = i;
            break;
        }
    }
    *order = doc->props.value(kSubSortingIdAZ) == kAscendingStored ? Qt::AscendingOrder : Qt::DescendingOrder;
}
