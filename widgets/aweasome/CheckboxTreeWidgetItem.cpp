/*
 * Guards an item's check state with a lock and mirrors it in a plain flag, which changes only when
 * setCheckState gets past the lock.
 */
#include "CheckboxTreeWidgetItem.h"

CheckboxTreeWidgetItem::CheckboxTreeWidgetItem(QTreeWidget *tree, const QStringList &texts, int type)
    : QTreeWidgetItem(tree, texts, type)
{
}

void CheckboxTreeWidgetItem::setLocked(bool on)
{
    locked = on;
}

void CheckboxTreeWidgetItem::setCheckState(int column, Qt::CheckState state)
{
    if (locked)
        return;
    QTreeWidgetItem::setCheckState(column, state);
    // A partially checked state counts as checked too.
    checked = state != Qt::Unchecked;
}

void CheckboxTreeWidgetItem::setCheckedUnlocked(bool on)
{
    // Needed first, since setCheckState returns early while locked.
    locked = false;
    setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    locked = true;
}

bool CheckboxTreeWidgetItem::isChecked() const
{
    return checked;
}
