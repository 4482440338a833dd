#pragma once

#include <QTreeWidgetItem>

// A tree item with a check box whose programmatic changes are locked out unless unlocked on
// purpose. Locked from construction.
class CheckboxTreeWidgetItem : public QTreeWidgetItem
{
public:
    CheckboxTreeWidgetItem(QTreeWidget *tree, const QStringList &texts, int type = Type);

    void setLocked(bool on);
    // Hides QTreeWidgetItem::setCheckState: does nothing while locked.
    void setCheckState(int column, Qt::CheckState state);
    // Sets column 0's state whatever the lock, and leaves the item locked.
    void setCheckedUnlocked(bool on);
    bool isChecked() const;

private:
    bool locked = true;
    bool checked = false;
};
