/*
 * Creates the tile column in the public constructor and delegates, so that one pointer reaches
 * both the base class and `content` before the drop signal is connected.
 */
#include "CLMContainer.h"

#include "CLMContainerWidget.h"

CLMContainer::CLMContainer(CAppSettings *settings, QString name, QWidget *parent)
    : CLMContainer(settings, name, parent, new CLMContainerWidget(settings))
{
}

CLMContainer::CLMContainer(CAppSettings *settings, QString name, QWidget *parent, CLMContainerWidget *column)
    : FieldChipArea(settings, name, parent, column, name)
    , content(column)
{
    connect(column, &CLMContainerWidget::signalDroped, this, &CLMContainer::signalDroped);
}
