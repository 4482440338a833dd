/*
 * Passes itself to the shared item-view scroll styling once, at construction.
 */
#include "AweasomeTableWidget.h"

#include "ScrollBarStyle.h"

AweasomeTableWidget::AweasomeTableWidget(CAppSettings *settings, QString name, QWidget *parent)
    : QTableWidget(parent)
{
    applyItemViewScrollStyle(this, settings, name);
}
