/*
 * Adapts the general chip list to statistic tiles by overriding its hooks for new items, drag
 * sources and drops.
 */
#include "CSDLContainerWidget.h"

#include "CSDLItem.h"

#include <QDragEnterEvent>

CSDLContainerWidget::CSDLContainerWidget(CAppSettings *owner, bool acceptsDrops, QWidget *parent)
    : FieldChipList(owner, acceptsDrops, parent, tileMetrics)
{
}

FieldChip *CSDLContainerWidget::newItem()
{
    return new CSDLItem(owner, this);
}

bool CSDLContainerWidget::isOwnKind(const QObject *source) const
{
    // The cast gives null for a null source as well as for another class, so both count as
    // foreign.
    return qobject_cast<const CSDLContainerWidget *>(source) != nullptr;
}

bool CSDLContainerWidget::relaysDrops() const
{
    return true;
}

void CSDLContainerWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptsDrops) {
        event->ignore();
        return;
    }
    FieldChipList::dragEnterEvent(event);
}
