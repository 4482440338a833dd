// The view state a collection keeps in its properties map, read back when it is opened. A key
// counts as set when it is present and not empty.
#include "CCollector.h"

#include "AweasomeAction.h"
#include "CAppSettings.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CTab.h"
#include "TagFilterSetting.h"

#include <QHeaderView>
#include <QSplitter>

using D = CDataFile;

namespace {

const QString kSearchFields = QStringLiteral("fastSearchParam.fieldid");
const QString kSearchOperator = QStringLiteral("fastSearchParam.op");
const QString kGeometry = QStringLiteral("Geometry");
const QString kCollectorViewstateFieldSeparator = QStringLiteral("#");
const QString kValueSeparator = QStringLiteral("[,]");

} // namespace

void CCollector::restoreTagFilter()
{
    // Either key present but empty counts as absent: the document keeps its own choice.
    const QMap<QString, QString> &props = datafile->doc.props;
    if (props.value(TagFilterSetting::enabledKey).isEmpty() || props.value(TagFilterSetting::valuesKey).isEmpty())
        return;
    TagFilterSetting::restore(datafile);
}

void CCollector::restoreFastSearchParam()
{
    QMap<QString, QString> &props = datafile->doc.props;
    const QString fields = props.value(kSearchFields);
    const QString op = props.value(kSearchOperator);
    if (!fields.isEmpty() && !op.isEmpty()) {
        if (fields.contains(kValueSeparator)) {
            fastSearchParam.fieldIndex = 0;
            fastSearchParam.extraTexts = fields.split(kValueSeparator);
        } else {
            fastSearchParam.extraTexts.clear();
            fastSearchParam.fieldIndex = fields.toInt();
        }
        fastSearchParam.op = op.toInt();
        return;
    }
    // A collection that keeps no search settings takes the current ones.
    props.insert(kSearchFields, fastSearchParam.extraTexts.isEmpty() ? QString::number(fastSearchParam.fieldIndex)
                                                                      : fastSearchParam.extraTexts.join(kValueSeparator));
    props.insert(kSearchOperator, QString::number(fastSearchParam.op));
}

void CCollector::restoreGeometry()
{
    const QStringList parts = datafile->doc.props.value(kGeometry).split(kCollectorViewstateFieldSeparator);
    if (parts.size() != 4)
        return;
    applyStoredLayout();
    outerSplitter->setSizes({parts.at(0).toInt(), parts.at(1).toInt()});
    innerSplitter->setSizes({parts.at(2).toInt(), parts.at(3).toInt()});
}

void CCollector::restoreSort()
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid || grid->columnCount() == 0)
        return;
    const int state = datafile->doc.sortState;
    const int column = qMin(state & D::sdocdata::SORT_COLUMN_MASK, grid->columnCount() - 1);
    const Qt::SortOrder order = (state & D::sdocdata::SORT_DESCENDING) != 0 ? Qt::DescendingOrder : Qt::AscendingOrder;
    QHeaderView *header = grid->horizontalHeader();
    // The refill sorted the rows by the indicator already: nothing moves.
    if (header->sortIndicatorSection() == column && header->sortIndicatorOrder() == order)
        return;
    // Sorted once, as a click on the header sorts (the sub-sort first, then this column), not
    // once by the table for the new indicator and again by the click's handler.
    {
        const QSignalBlocker quiet(header);
        header->setSortIndicator(column, order);
    }
    if (ribbon && ribbon->sortDropDown() && ribbon->subSortDropDown() && !isRefillingGrid()) {
        OnGridMouseClicked(column, order);
        return;
    }
    const QSignalBlocker quiet(header);
    grid->sortRows(column, order);
}
