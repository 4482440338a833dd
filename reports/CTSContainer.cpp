#include "CTSContainer.h"

#include "CTSContainerWidget.h"

namespace {
// The leading blank belongs to the name: the scroll-bar rules are built from it as written.
const char *const kStyleName = " CTSContainer";
}

CTSContainer::CTSContainer(CAppSettings *owner, QString name, QWidget *parent, bool acceptsDrops)
    : CTSContainer(owner, name, parent, new CTSContainerWidget(owner, acceptsDrops))
{
}

CTSContainer::CTSContainer(CAppSettings *owner, QString name, QWidget *parent, CTSContainerWidget *list)
    : FieldChipArea(owner, name, parent, list, QString::fromLatin1(kStyleName))
    , content(list)
{
}
