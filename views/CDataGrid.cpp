#include "CDataGrid.h"

#include "CCustomHeaderView.h"
#include "KeyMoveSelection.h"
#include "MyTableWidgetItem.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <vector>

CDataGrid::CDataGrid(CAppSettings *settings, const QString &name, QWidget *parent)
    : AweasomeTableWidget(settings, name, parent)
{
    m_header = new CCustomHeaderView(nullptr);
    setHorizontalHeader(m_header);
    // Left and Right move the view by one pixel, which needs a scroll bar counted in pixels.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A hidden column comes back with a width: from the column list, a layout, a drag.
    connect(m_header, &QHeaderView::sectionResized, this, &CDataGrid::onSectionResized);
}

CDataGrid::~CDataGrid()
{
    dropSpareCells();
    dropParkedRows();
}

void CDataGrid::setColumnCellsLeftOut(int column, bool leftOut)
{
    if (column < 0)
        return;
    if (size_t(column) >= m_cellsLeftOut.size()) {
        if (!leftOut)
            return;
        m_cellsLeftOut.resize(size_t(column) + 1, false);
    }
    m_cellsLeftOut[size_t(column)] = leftOut;
}

bool CDataGrid::columnCellsLeftOut(int column) const
{
    return column >= 0 && size_t(column) < m_cellsLeftOut.size() && m_cellsLeftOut[size_t(column)];
}

void CDataGrid::makeColumnCells(int column)
{
    if (!columnCellsLeftOut(column) || column >= columnCount())
        return;
    m_cellsLeftOut[size_t(column)] = false;
    if (m_cellMaker)
        m_cellMaker(column);
}

void CDataGrid::onSectionResized(int column, int oldSize, int newSize)
{
    Q_UNUSED(oldSize)
    if (newSize > 0 && !isColumnHidden(column))
        makeColumnCells(column);
}

int CDataGrid::spareCellCount() const
{
    int count = int(m_spareCells.size());
    for (const MyTableWidgetItem *cell : m_parked.cells)
        count += cell ? 1 : 0;
    return count;
}

void CDataGrid::putSpareCell(MyTableWidgetItem *cell)
{
    if (cell)
        m_spareCells.push_back(cell);
}

bool CDataGrid::ParkedRows::park(int itemId, MyTableWidgetItem *const *rowCells)
{
    if (itemId < 0 || rowOfId.contains(itemId))
        return false;
    rowOfId.insert(itemId, int(itemIds.size()));
    itemIds.push_back(itemId);
    cells.insert(cells.end(), rowCells, rowCells + columns);
    return true;
}

int CDataGrid::ParkedRows::takeBack(int itemId, MyTableWidgetItem **rowCells)
{
    const auto it = rowOfId.constFind(itemId);
    if (it == rowOfId.constEnd())
        return -1;
    const int row = it.value();
    rowOfId.erase(it);
    MyTableWidgetItem **from = cells.data() + size_t(row) * size_t(columns);
    for (int c = 0; c < columns; ++c) {
        rowCells[c] = from[c];
        from[c] = nullptr;
    }
    itemIds[size_t(row)] = -1;
    ++holes;
    return row;
}

void CDataGrid::ParkedRows::pack()
{
    if (holes == 0 || holes < count())
        return;
    size_t to = 0;
    rowOfId.clear();
    for (size_t row = 0; row < itemIds.size(); ++row) {
        if (itemIds[row] < 0)
            continue;
        itemIds[to] = itemIds[row];
        std::copy(cells.begin() + long(row * size_t(columns)), cells.begin() + long((row + 1) * size_t(columns)),
                  cells.begin() + long(to * size_t(columns)));
        rowOfId.insert(itemIds[to], int(to));
        ++to;
    }
    itemIds.resize(to);
    cells.resize(to * size_t(columns));
    holes = 0;
}

void CDataGrid::dropParkedRows()
{
    for (MyTableWidgetItem *cell : m_parked.cells)
        delete cell;
    m_parked = ParkedRows();
}

void CDataGrid::sortRows(int column, Qt::SortOrder order)
{
    // The order is the column's cells'.
    makeColumnCells(column);
    const int rows = rowCount();
    const int columns = columnCount();
    const QItemSelectionModel *selection = selectionModel();
    if (column < 0 || column >= columns || !selection || selection->hasSelection()
        || selection->currentIndex().isValid()) {
        sortItems(column, order);
        return;
    }
    // The table's own order: rows with a cell in the column sorted stably by it, then the
    // rows without one as they stood.
    QVector<QPair<QTableWidgetItem *, int>> sortable;
    QVector<int> unsortable;
    sortable.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        if (QTableWidgetItem *cell = item(r, column))
            sortable.append({cell, r});
        else
            unsortable.append(r);
    }
    using Row = QPair<QTableWidgetItem *, int>;
    if (order == Qt::AscendingOrder)
        std::stable_sort(sortable.begin(), sortable.end(), [](const Row &a, const Row &b) { return *a.first < *b.first; });
    else
        std::stable_sort(sortable.begin(), sortable.end(), [](const Row &a, const Row &b) { return *b.first < *a.first; });
    QVector<int> from;
    from.reserve(rows);
    bool moved = false;
    for (const Row &row : qAsConst(sortable)) {
        moved = moved || row.second != from.size();
        from.append(row.second);
    }
    for (int r : qAsConst(unsortable)) {
        moved = moved || r != from.size();
        from.append(r);
    }

    QHeaderView *header = horizontalHeader();
    if (moved) {
        QAbstractItemModel *m = model();
        emit m->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        {
            // Placing a cell reports it, and in the sorted column would move its row again.
            const QSignalBlocker quietModel(m);
            const QSignalBlocker quietHeader(header);
            const int indicator = header->sortIndicatorSection();
            const Qt::SortOrder indicatorOrder = header->sortIndicatorOrder();
            header->setSortIndicator(-2, indicatorOrder);
            std::vector<QTableWidgetItem *> cells(size_t(rows) * size_t(columns));
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c)
                    cells[size_t(r) * size_t(columns) + size_t(c)] = takeItem(r, c);
            }
            for (int r = 0; r < rows; ++r) {
                const size_t source = size_t(from.at(r)) * size_t(columns);
                for (int c = 0; c < columns; ++c) {
                    if (QTableWidgetItem *cell = cells[source + size_t(c)])
                        setItem(r, c, cell);
                }
            }
            header->setSortIndicator(indicator, indicatorOrder);
        }
        emit m->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    header->setSortIndicator(column, order);
}

MyTableWidgetItem *CDataGrid::takeSpareCell()
{
    if (m_spareCells.empty())
        return nullptr;
    MyTableWidgetItem *cell = m_spareCells.back();
    m_spareCells.pop_back();
    return cell;
}

void CDataGrid::dropSpareCells()
{
    for (MyTableWidgetItem *cell : m_spareCells)
        delete cell;
    m_spareCells.clear();
    m_spareCells.shrink_to_fit();
}

void CDataGrid::mousePressEvent(QMouseEvent *event)
{
    AweasomeTableWidget::mousePressEvent(event);
    emit mousePressEventSignal(event);
    setFocus();
}

void CDataGrid::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const int rowBefore = currentRow();
    if (key != Qt::Key_Left && key != Qt::Key_Right)
        AweasomeTableWidget::keyPressEvent(event);

    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const QList<QTableWidgetItem *> selected = selectedItems();
        if (!selected.isEmpty())
            emit itemClicked(key == Qt::Key_Up ? selected.constFirst() : selected.constLast());
    } else if (key == Qt::Key_Left) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 1);
    } else if (key == Qt::Key_Right) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 1);
    } else if (isKeyMove(event)) {
        // Home, End and the page keys report the item they made current as the arrows do, so
        // the forms that follow the selection show it too.
        if (QTableWidgetItem *current = currentItem(); current && currentRow() != rowBefore)
            emit itemClicked(current);
    }
    setFocus();
}

QItemSelectionModel::SelectionFlags CDataGrid::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    return keyMoveSelection(event, AweasomeTableWidget::selectionCommand(index, event), selectionBehavior());
}

void CDataGrid::selectAll()
{
    emit signalSelectAllStart();
    AweasomeTableWidget::selectAll();
    emit signalSelectAllEnd();
}
