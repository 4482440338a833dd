#pragma once

#include "AweasomeTableWidget.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <vector>

class CCustomHeaderView;
class MyTableWidgetItem;

// The item grid: one row per visible item, one column per listed field. It knows nothing of
// the document's structure; the controller fills it and answers its signals.
//
// Up and Down report the item the key made current through itemClicked (as a click would), and
// so do Home, End and the page keys; every key move takes the highlight with the current row.
// Left and Right scroll by one pixel instead of moving the current cell, so a wide row can be
// read without losing the selection.
class CDataGrid : public AweasomeTableWidget
{
    Q_OBJECT
public:
    CDataGrid(CAppSettings *settings, const QString &name, QWidget *parent = nullptr);
    ~CDataGrid() override;

    CCustomHeaderView *headerView() const { return m_header; }

    // The grid's own press and key handling, for the pane that passes its events on.
    void handleMousePress(QMouseEvent *event) { mousePressEvent(event); }
    void handleKeyPress(QKeyEvent *event) { keyPressEvent(event); }

    // Cells a fill no longer needs, kept for the next fill instead of deleted, which would
    // otherwise make them again. Only cells a fill can write over are kept.
    // A kept cell, no longer in the table and owned by the caller; nullptr when none is left.
    MyTableWidgetItem *takeSpareCell();
    // Takes over a cell that is in no table; nothing for null.
    void putSpareCell(MyTableWidgetItem *cell);
    void dropSpareCells();
    // Deletes the spare cells beyond `count`: what no later fill can place goes (a fill after
    // every item was deleted places none).
    void keepSpareCells(size_t count);
    // Every cell kept for a later fill: the spare ones and those of parked rows.
    int spareCellCount() const;

    // Rows of cells of items the current fill does not list, one row per item, each kept for
    // the item's row in a later fill: a search that is cleared brings its rows back with the
    // cells they had. Owned by the grid; `cells` holds `columns` entries a row (null where the
    // row had none). A fill takes back the rows of the items it lists, by item id, and parks
    // the rows it leaves out at the end, so the rows stand in the order they were parked in;
    // a row taken back leaves a hole (id -1) until the rows are packed.
    struct ParkedRows
    {
        int columns = 0;
        std::vector<int> itemIds;
        std::vector<MyTableWidgetItem *> cells;
        QHash<int, int> rowOfId;
        int holes = 0;
        // The item change mark (ItemChangeMark) at which every parked row still showed its
        // item, under the search folding `folding`; 0 when that is not known.
        quint64 mark = 0;
        bool folding = false;

        int count() const { return int(itemIds.size()) - holes; }
        // Appends a row; its cells are handed over. False (nothing taken) for an id parked already.
        bool park(int itemId, MyTableWidgetItem *const *rowCells);
        // The row of the item, moved into `rowCells` (columns entries); its place in the parked
        // order, or -1 when the item has none.
        int takeBack(int itemId, MyTableWidgetItem **rowCells);
        // Room for `rows` rows in all, made once.
        void reserveRows(size_t rows);
        // Closes the holes, keeping the order, once they are as many as the rows; with no row
        // left the store gives its memory back.
        void pack();
    };
    ParkedRows &parkedRows() { return m_parked; }
    void dropParkedRows();
    // Empties the store, its cells becoming spare ones: rows made under other settings than a
    // later fill's are made again, not taken back as they stand.
    void spareParkedRows();

    // With no row left, gives back the room the table keeps for the places of the cells of
    // every row it ever held (one pointer a cell of every column: 32 MiB after 100,000 rows of
    // 31 columns), which removing the rows leaves to it; the next rows get room for themselves
    // only. Nothing for a grid with rows.
    void releaseRowRoom();

    // A fill may leave the cells of hidden columns unmade: nothing reads them while they are
    // hidden. They are made when the column is shown, however it is shown, or sorted by,
    // through the maker the filler gives (which writes a cell in every row of the column).
    void setColumnCellMaker(std::function<void(int column)> maker) { m_cellMaker = std::move(maker); }
    void setColumnCellsLeftOut(int column, bool leftOut);
    bool columnCellsLeftOut(int column) const;
    // Makes the cells of a column left out; nothing for a column that has them.
    void makeColumnCells(int column);

    // The rows in the order sortItems(column, order) gives them, indicator included, the
    // selection and the current cell following their rows. The rows are moved without the
    // table's record of every cell's old and new place (two heap blocks a cell): only what
    // holds a place in the table is moved with them.
    void sortRows(int column, Qt::SortOrder order);
    // The rows as sortRows(subColumn, subOrder) and then sortRows(column, order) leave them
    // (a sub-sort column of -1 is none), moved once.
    void sortRows(int column, Qt::SortOrder order, int subColumn, Qt::SortOrder subOrder);

    // Sorting as the table has it (an indicator in the header, a changed cell's row kept in
    // its place), but the rows are sorted through sortRows only: turning it on sorts them by
    // the indicator, and a change of the indicator (a click on a column's title) sorts them
    // once. The table's own sort, which records the old and new place of every cell of every
    // column (two heap blocks a cell, hundreds of megabytes at a hundred thousand rows, kept by
    // the heap afterwards), never runs for them.
    void setSortingEnabled(bool enable);
    // Whether a change of the indicator sorts the rows here; off where the one listening to
    // the header's sortIndicatorChanged sorts them itself (the controller, with its sub-sort).
    void setHeaderSortsRows(bool sorts) { m_headerSortsRows = sorts; }

signals:
    void mousePressEventSignal(QMouseEvent *event);
    void signalSelectAllStart();
    void signalSelectAllEnd();

public slots:
    // The controller suspends its per-selection work between the two signals.
    void selectAll() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A key that moves the current row takes the highlight with it, Control held or not.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    // Control with Home or End goes to the first or the last item and stays in the column the
    // user is in: the rows are the items, and the columns are not scrolled away from the title.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void onSectionResized(int column, int oldSize, int newSize);
    void onSortIndicatorChanged(int column, Qt::SortOrder order);
    // Whether `rowAt` (rows of the table in an order of their own) already stands in the
    // order of the table's sort by `column`: read cell by cell, nothing kept.
    bool inOrder(int column, Qt::SortOrder order, const std::vector<int> &rowAt) const;
    // The places of `rowAt` (the table's rows in an order of their own) in the order of the
    // table's sort by `column`: element i is the place whose row comes i-th.
    std::vector<int> sortedPlaces(int column, Qt::SortOrder order, const std::vector<int> &rowAt) const;

    CCustomHeaderView *m_header = nullptr; // owned by the table once installed
    std::vector<MyTableWidgetItem *> m_spareCells; // owned
    ParkedRows m_parked;                           // their cells owned
    std::vector<bool> m_cellsLeftOut;              // by column
    std::function<void(int)> m_cellMaker;
    bool m_headerSortsRows = true;
};
