#pragma once

#include "AweasomeTableWidget.h"

#include <QObject>

#include <vector>

class CCustomHeaderView;
class MyTableWidgetItem;

// The item grid: one row per visible item, one column per listed field. It knows nothing of
// the document's structure; the controller fills it and answers its signals.
//
// Up and Down report the item the key made current through itemClicked (as a click would).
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

    // Cells of rows a fill no longer needs, kept for the next fill instead of deleted: a
    // search that narrows the grid and is then cleared would otherwise delete and make
    // again a cell for every value. Only cells a fill can write over are kept; the others are
    // deleted with their rows.
    void keepCellsAsSpare(int fromRow, int toRow);
    // A kept cell, no longer in the table and owned by the caller; nullptr when none is left.
    MyTableWidgetItem *takeSpareCell();
    void dropSpareCells();
    int spareCellCount() const { return int(m_spareCells.size()); }

    // The rows in the order sortItems(column, order) gives them, indicator included. While no
    // cell is selected or current nothing outside the table holds a place in it, and the rows
    // are moved without the table's record of every cell's old and new place (two heap
    // blocks a cell); otherwise the table sorts.
    void sortRows(int column, Qt::SortOrder order);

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

private:
    CCustomHeaderView *m_header = nullptr; // owned by the table once installed
    std::vector<MyTableWidgetItem *> m_spareCells; // owned
};
