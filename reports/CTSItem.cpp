/*
 * Gives these chips a class of their own that qobject_cast can recognise.
 */
#include "CTSItem.h"

CTSItem::CTSItem(CAppSettings *owner, QWidget *parent)
    : FieldChip(owner, parent)
{
}
