/*
 * Turns a run of Up and Down presses into a single itemClicked: every such press restarts a
 * one-shot timer, and its timeout reports the item selected at that moment. Mouse presses leave
 * the timer alone.
 */
#include "CTreeWidget.h"

#include <QKeyEvent>

namespace {
// Pause after the last arrow key before the move counts as a click.
constexpr int keyMoveClickDelayMs = 200;
}

CTreeWidget::CTreeWidget(CAppSettings *settings, QString name, QWidget *parent)
    : AweasomeTreeWidget(settings, name, parent), itemClickTimer(new QTimer(this))
{
    itemClickTimer->setSingleShot(true);
    connect(itemClickTimer, &QTimer::timeout, this, &CTreeWidget::emitItemClicked);
}

void CTreeWidget::keyPressEvent(QKeyEvent *event)
{
    AweasomeTreeWidget::keyPressEvent(event);
    setFocus();
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // Presses at 0, 150 and 300 ms give one signal, about 500 ms after the first.
        itemClickTimer->stop();
        itemClickTimer->start(keyMoveClickDelayMs);
    }
}

void CTreeWidget::mousePressEvent(QMouseEvent *event)
{
    AweasomeTreeWidget::mousePressEvent(event);
    setFocus();
}

void CTreeWidget::emitItemClicked()
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    if (!selected.isEmpty())
        emit itemClicked(selected.first(), 0);
}
