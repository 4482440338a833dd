/*
 * Fills in what the shared chip list leaves open: which chip class to create, which drag sources
 * count as kin, and whether drops are relayed.
 */
#include "CWCLContainerWidget.h"

#include "CWCLItem.h"

CWCLContainerWidget::CWCLContainerWidget(CAppSettings *owner, bool acceptsDrops, QWidget *parent)
    : FieldChipList(owner, acceptsDrops, parent)
{
}

FieldChip *CWCLContainerWidget::newItem()
{
    return new CWCLItem(owner, this);
}

bool CWCLContainerWidget::isOwnKind(const QObject *source) const
{
    return qobject_cast<const CWCLContainerWidget *>(source) != nullptr;
}

bool CWCLContainerWidget::relaysDrops() const
{
    return false;
}
