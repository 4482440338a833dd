/*
 * Fits the generic chip list to layout tiles: it makes CLMItem entries, recognises columns of its
 * own kind and signals the end of a drag.
 */
#include "CLMContainerWidget.h"

#include "CLMItem.h"

CLMContainerWidget::CLMContainerWidget(CAppSettings *settings, QWidget *parent)
    : FieldChipList(settings, true, parent)
{
}

CLMItem *CLMContainerWidget::tile(int row) const
{
    // The unchecked cast relies on `items` holding only tiles from newItem().
    return static_cast<CLMItem *>(items.value(row));
}

FieldChip *CLMContainerWidget::newItem()
{
    return new CLMItem(owner, this);
}

bool CLMContainerWidget::isOwnKind(const QObject *source) const
{
    return qobject_cast<const CLMContainerWidget *>(source) != nullptr;
}

bool CLMContainerWidget::relaysDrops() const
{
    return false;
}

void CLMContainerWidget::dragFinished()
{
    emit signalDroped();
}
