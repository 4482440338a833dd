/*
 * Supplies what the shared chip list asks for through its virtual methods: the chip type, the
 * same-class test for drag sources, and drop relaying.
 */
#include "CTSContainerWidget.h"

#include "CTSItem.h"

CTSContainerWidget::CTSContainerWidget(CAppSettings *owner, bool acceptsDrops, QWidget *parent)
    : FieldChipList(owner, acceptsDrops, parent)
{
}

FieldChip *CTSContainerWidget::newItem()
{
    return new CTSItem(owner, this);
}

bool CTSContainerWidget::isOwnKind(const QObject *source) const
{
    return qobject_cast<const CTSContainerWidget *>(source) != nullptr;
}

bool CTSContainerWidget::relaysDrops() const
{
    return true;
}
