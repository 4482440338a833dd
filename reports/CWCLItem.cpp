/*
 * Adds a distinct type for qobject_cast; all behaviour is FieldChip's.
 */
#include "CWCLItem.h"

CWCLItem::CWCLItem(CAppSettings *owner, QWidget *parent)
    : FieldChip(owner, parent)
{
}
