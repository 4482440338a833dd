#include "AweasomeTreeWidget.h"

#include "CheckboxTreeWidgetItem.h"
#include "ScrollBarStyle.h"

AweasomeTreeWidget::AweasomeTreeWidget(CAppSettings *settings, QString name, QWidget *parent)
    : QTreeWidget(parent), settings(settings)
{
    applyItemViewScrollStyle(this, settings, name);
}

void AweasomeTreeWidget::itemClickedSlot(QTreeWidgetItem *item, int)
{
    // Trees mix plain items in (headers, groups); those have no check lock to pass.
    auto *box = dynamic_cast<CheckboxTreeWidgetItem *>(item);
    if (box)
        box->setCheckedUnlocked(!box->isChecked());
}
