#include "CDataGrid.h"

#include "CCustomHeaderView.h"
#include "KeyMoveSelection.h"
#include "MyTableWidgetItem.h"
#include "RowSelection.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <limits>
#include <typeinfo>
#include <vector>

namespace {

// A model's persistent indexes are its own to move; the table's model is Qt's, and the grid
// moves its rows past it, so it moves them on the model's behalf.
struct PersistentIndexes : QAbstractItemModel
{
    static QModelIndexList list(const QAbstractItemModel *model)
    {
        return (model->*(&PersistentIndexes::persistentIndexList))();
    }
    static void change(QAbstractItemModel *model, const QModelIndexList &from, const QModelIndexList &to)
    {
        (model->*(&PersistentIndexes::changePersistentIndexList))(from, to);
    }
};

} // namespace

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
    if (itemId < 0)
        return false;
    const auto it = rowOfId.constFind(itemId);
    if (it != rowOfId.constEnd() && itemIds[size_t(it.value())] == itemId)
        return false;
    rowOfId.insert(itemId, int(itemIds.size()));
    itemIds.push_back(itemId);
    cells.insert(cells.end(), rowCells, rowCells + columns);
    return true;
}

int CDataGrid::ParkedRows::takeBack(int itemId, MyTableWidgetItem **rowCells)
{
    // A row taken back keeps its entry until the rows are packed (a hole's id tells it apart):
    // a cleared search takes back every row, and freeing the entries one by one is its own cost.
    const auto it = rowOfId.constFind(itemId);
    if (it == rowOfId.constEnd() || itemIds[size_t(it.value())] != itemId)
        return -1;
    const int row = it.value();
    MyTableWidgetItem **from = cells.data() + size_t(row) * size_t(columns);
    for (int c = 0; c < columns; ++c) {
        rowCells[c] = from[c];
        from[c] = nullptr;
    }
    itemIds[size_t(row)] = -1;
    ++holes;
    return row;
}

void CDataGrid::ParkedRows::reserveRows(size_t rows)
{
    itemIds.reserve(rows);
    cells.reserve(rows * size_t(qMax(0, columns)));
    rowOfId.reserve(int(qMin<size_t>(rows, size_t(std::numeric_limits<int>::max()))));
}

void CDataGrid::ParkedRows::pack()
{
    if (count() == 0) {
        // Every row went back (a search cleared), or none was parked in the room made for them
        // (a fill after every item was deleted): nothing of the store stays.
        ParkedRows empty;
        empty.columns = columns;
        std::swap(*this, empty);
        return;
    }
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

void CDataGrid::spareParkedRows()
{
    const int columns = m_parked.columns;
    for (MyTableWidgetItem *cell : m_parked.cells)
        putSpareCell(cell);
    m_parked = ParkedRows();
    m_parked.columns = columns;
}

void CDataGrid::releaseRowRoom()
{
    if (rowCount() != 0)
        return;
    // The table's model keeps its store of cell places at the largest size it reached: removing
    // rows only shortens it. Its sort is the one step that makes the store anew, at the size of
    // the rows it holds, none here; with no row there is nothing to move, and no view needs to
    // hear of it.
    QAbstractItemModel *table = model();
    const QSignalBlocker quiet(table);
    table->sort(0, Qt::AscendingOrder);
}

void CDataGrid::sortRows(int column, Qt::SortOrder order)
{
    sortRows(column, order, -1, Qt::AscendingOrder);
}

void CDataGrid::setSortingEnabled(bool enable)
{
    QHeaderView *header = horizontalHeader();
    if (!enable || isSortingEnabled()) {
        AweasomeTableWidget::setSortingEnabled(enable);
        return;
    }
    const int section = header->sortIndicatorSection();
    const Qt::SortOrder order = header->sortIndicatorOrder();
    {
        // The table sorts by the indicator as it turns sorting on, unless the indicator stands
        // below -1; nobody listening hears of the moment.
        const QSignalBlocker quietHeader(header);
        header->setSortIndicator(-2, order);
        AweasomeTableWidget::setSortingEnabled(true);
        header->setSortIndicator(section, order);
    }
    // Turning sorting on connected the table's sort to the indicator: the rows follow it
    // through onSortIndicatorChanged instead.
    disconnect(header, &QHeaderView::sortIndicatorChanged, this, nullptr);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &CDataGrid::onSortIndicatorChanged);
    if (section >= 0 && section < columnCount())
        sortRows(section, order);
}

void CDataGrid::onSortIndicatorChanged(int column, Qt::SortOrder order)
{
    if (m_headerSortsRows && isSortingEnabled() && column >= 0 && column < columnCount())
        sortRows(column, order);
}

bool CDataGrid::inOrder(int column, Qt::SortOrder order, const std::vector<int> &rowAt) const
{
    MyTableWidgetItem::OrderKey last;
    QString lastMade;
    bool first = true;
    bool withoutCell = false;
    for (const int row : rowAt) {
        QTableWidgetItem *cell = item(row, column);
        if (!cell) {
            withoutCell = true;
            continue;
        }
        // Rows without a cell come last; cells of another class are compared as table items.
        if (withoutCell || typeid(*cell) != typeid(MyTableWidgetItem))
            return false;
        QString made;
        const MyTableWidgetItem::OrderKey key = static_cast<const MyTableWidgetItem *>(cell)->orderKey(&made);
        if (!first) {
            const int c = MyTableWidgetItem::compareKeys(last, key);
            if (order == Qt::AscendingOrder ? c > 0 : c < 0)
                return false;
        }
        first = false;
        last = key;
        // The key's text may lie in `made`: its characters go with it.
        lastMade.swap(made);
    }
    return true;
}

std::vector<int> CDataGrid::sortedPlaces(int column, Qt::SortOrder order, const std::vector<int> &rowAt) const
{
    // The table's own order: rows with a cell in the column sorted stably by it, then the rows
    // without one as they stood. Each cell's place in the order is read once, not in each of
    // the some twenty comparisons a sort makes of it.
    struct Keyed
    {
        MyTableWidgetItem::OrderKey key;
        int place;
    };
    std::vector<Keyed> sortable;
    std::vector<int> unsortable;
    std::vector<QString> made; // texts a cell had to make; their characters stay put
    // Every cell with its place: where one is of another class, the cells are compared as table
    // items instead, each comparison reading both again.
    std::vector<std::pair<QTableWidgetItem *, int>> cells;
    sortable.reserve(rowAt.size());
    bool allCells = true;
    for (size_t p = 0; p < rowAt.size(); ++p) {
        QTableWidgetItem *cell = item(rowAt[p], column);
        if (!cell) {
            unsortable.push_back(int(p));
            continue;
        }
        cells.emplace_back(cell, int(p));
        // The grid's own cells are all of one class: its check is a comparison, not a search.
        const auto *own = allCells && typeid(*cell) == typeid(MyTableWidgetItem)
                              ? static_cast<const MyTableWidgetItem *>(cell)
                              : nullptr;
        if (!own) {
            allCells = false;
            continue;
        }
        QString text;
        MyTableWidgetItem::OrderKey key = own->orderKey(&text);
        if (!text.isNull()) {
            made.push_back(text);
            key.text = QStringView(made.back());
        }
        sortable.push_back({key, int(p)});
    }
    std::vector<int> places;
    places.reserve(rowAt.size());
    if (allCells) {
        cells.clear();
        if (order == Qt::AscendingOrder)
            std::stable_sort(sortable.begin(), sortable.end(), [](const Keyed &a, const Keyed &b) {
                return MyTableWidgetItem::compareKeys(a.key, b.key) < 0;
            });
        else
            std::stable_sort(sortable.begin(), sortable.end(), [](const Keyed &a, const Keyed &b) {
                return MyTableWidgetItem::compareKeys(b.key, a.key) < 0;
            });
        for (const Keyed &k : sortable)
            places.push_back(k.place);
    } else {
        using Row = std::pair<QTableWidgetItem *, int>;
        if (order == Qt::AscendingOrder)
            std::stable_sort(cells.begin(), cells.end(), [](const Row &a, const Row &b) { return *a.first < *b.first; });
        else
            std::stable_sort(cells.begin(), cells.end(), [](const Row &a, const Row &b) { return *b.first < *a.first; });
        for (const Row &r : cells)
            places.push_back(r.second);
    }
    places.insert(places.end(), unsortable.begin(), unsortable.end());
    return places;
}

void CDataGrid::sortRows(int column, Qt::SortOrder order, int subColumn, Qt::SortOrder subOrder)
{
    // The order is the column's cells'.
    makeColumnCells(column);
    if (subColumn >= 0)
        makeColumnCells(subColumn);
    const int rows = rowCount();
    const int columns = columnCount();
    if (column < 0 || column >= columns || subColumn >= columns) {
        if (subColumn >= 0)
            sortItems(subColumn, subOrder);
        sortItems(column, order);
        return;
    }
    // from[r]: the row whose cells go to row r. Sorted by the sub-sort column first and then,
    // stably, by the column, as two sorts one after the other leave the rows, but moved once.
    std::vector<int> from(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        from[size_t(r)] = r;
    for (const auto &[byColumn, byOrder] : {std::make_pair(subColumn, subOrder), std::make_pair(column, order)}) {
        if (byColumn < 0 || inOrder(byColumn, byOrder, from))
            continue;
        const std::vector<int> places = sortedPlaces(byColumn, byOrder, from);
        std::vector<int> next(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r)
            next[size_t(r)] = from[size_t(places[size_t(r)])];
        from.swap(next);
    }
    bool moved = false;
    for (int r = 0; r < rows && !moved; ++r)
        moved = from[size_t(r)] != r;

    QHeaderView *header = horizontalHeader();
    if (moved) {
        QAbstractItemModel *m = model();
        emit m->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // What holds a place in the table (the selection, the current cell, the header's
        // sections of their own) holds it now through the model's persistent indexes, which
        // follow their rows below: the table's own sort would move one for every cell.
        const QModelIndexList held = PersistentIndexes::list(m);
        {
            // Placing a cell reports it, and in the sorted column would move its row again.
            const QSignalBlocker quietModel(m);
            const QSignalBlocker quietHeader(header);
            const int indicator = header->sortIndicatorSection();
            const Qt::SortOrder indicatorOrder = header->sortIndicatorOrder();
            header->setSortIndicator(-2, indicatorOrder);
            // Row by row along each cycle of the permutation: a cell is taken out and put back
            // in one go, while it is still in the cache.
            std::vector<QTableWidgetItem *> first(static_cast<size_t>(columns));
            std::vector<bool> done(size_t(rows), false);
            for (int start = 0; start < rows; ++start) {
                if (done[size_t(start)] || from[size_t(start)] == start)
                    continue;
                for (int c = 0; c < columns; ++c)
                    first[size_t(c)] = takeItem(start, c);
                int r = start;
                for (;;) {
                    done[size_t(r)] = true;
                    const int source = from[size_t(r)];
                    if (source == start) {
                        for (int c = 0; c < columns; ++c) {
                            if (first[size_t(c)])
                                setItem(r, c, first[size_t(c)]);
                        }
                        break;
                    }
                    for (int c = 0; c < columns; ++c) {
                        if (QTableWidgetItem *cell = takeItem(source, c))
                            setItem(r, c, cell);
                    }
                    r = source;
                }
            }
            header->setSortIndicator(indicator, indicatorOrder);
        }
        if (!held.isEmpty()) {
            std::vector<int> to(static_cast<size_t>(rows));
            for (int r = 0; r < rows; ++r)
                to[size_t(from[size_t(r)])] = r;
            QModelIndexList now;
            now.reserve(held.size());
            for (const QModelIndex &index : held) {
                const bool inTable = index.isValid() && index.row() < rows && !index.parent().isValid();
                now.append(inTable ? m->index(to[size_t(index.row())], index.column()) : index);
            }
            PersistentIndexes::change(m, held, now);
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

void CDataGrid::keepSpareCells(size_t count)
{
    if (m_spareCells.size() <= count)
        return;
    for (size_t i = count; i < m_spareCells.size(); ++i)
        delete m_spareCells[i];
    m_spareCells.resize(count);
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
        if (QTableWidgetItem *end = key == Qt::Key_Up ? firstSelectedItem(this) : lastSelectedItem(this))
            emit itemClicked(end);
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

QModelIndex CDataGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = AweasomeTableWidget::moveCursor(cursorAction, modifiers);
    const QModelIndex current = currentIndex();
    if ((cursorAction != MoveHome && cursorAction != MoveEnd) || !(modifiers & Qt::ControlModifier)
        || !target.isValid() || !current.isValid() || isColumnHidden(current.column()))
        return target;
    return model()->index(target.row(), current.column(), target.parent());
}

void CDataGrid::selectAll()
{
    emit signalSelectAllStart();
    AweasomeTableWidget::selectAll();
    emit signalSelectAllEnd();
}
