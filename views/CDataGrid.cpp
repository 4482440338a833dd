#include "CDataGrid.h"

#include "CCustomHeaderView.h"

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
