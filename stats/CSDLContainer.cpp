/*
 * Creates the content widget before the base class is built, so that one pointer reaches both the
 * base class and `content`.
 */
#include "CSDLContainer.h"

#include "CSDLContainerWidget.h"

#include <QVariant>

CSDLContainer::CSDLContainer(CAppSettings *owner, QString name, QWidget *parent, bool acceptsDrops)
    : CSDLContainer(owner, name, parent, new CSDLContainerWidget(owner, acceptsDrops))
{
}

CSDLContainer::CSDLContainer(CAppSettings *owner, QString name, QWidget *parent, CSDLContainerWidget *list)
    : FieldChipArea(owner, name, parent, list, name)
    , content(list)
{
    setProperty("CSDLContainer_", true);
}
