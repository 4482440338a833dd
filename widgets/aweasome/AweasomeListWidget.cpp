/*
 * Collects the appended rules in styleRule beside the live sheet, so that reapplyStyleSheet can
 * add them again after the sheet was replaced.
 */
#include "AweasomeListWidget.h"

#include "ScrollBarStyle.h"

AweasomeListWidget::AweasomeListWidget(CAppSettings *settings, QString name, QWidget *parent)
    : QListWidget(parent), listName(name)
{
    applyItemViewScrollStyle(this, settings, name);
}

void AweasomeListWidget::appendStyleSheet(QString rule)
{
    styleRule += rule;
    setStyleSheet(styleSheet() + rule);
}

void AweasomeListWidget::reapplyStyleSheet()
{
    setStyleSheet(styleSheet() + styleRule);
}
