#include "CDataGrid.h"

#include "CCustomHeaderView.h"
#include "MyTableWidgetItem.h"

#include <QKeyEvent>
#include <QScrollBar>

CDataGrid::CDataGrid(CAppSettings *settings, const QString &name, QWidget *parent)
    : AweasomeTableWidget(settings, name, parent)
{
    m_header = new CCustomHeaderView(nullptr);
    setHorizontalHeader(m_header);
    // Left and Right move the view by one pixel, which needs a scroll bar counted in pixels.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

CDataGrid::~CDataGrid()
{
    dropSpareCells();
}

void CDataGrid::keepCellsAsSpare(int fromRow, int toRow)
{
    // Taking a cell out reports its place as changed: nobody needs to hear of the rows going.
    const QSignalBlocker quietModel(model());
    const int columns = columnCount();
    toRow = qMin(toRow, rowCount());
    for (int r = qMax(0, fromRow); r < toRow; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto *cell = dynamic_cast<MyTableWidgetItem *>(item(r, c));
            if (!cell || !cell->canRefill())
                continue;
            takeItem(r, c);
            m_spareCells.push_back(cell);
        }
    }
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
    }
    setFocus();
}

void CDataGrid::selectAll()
{
    emit signalSelectAllStart();
    AweasomeTableWidget::selectAll();
    emit signalSelectAllEnd();
}
