#include "CWCLContainer.h"

#include "CWCLContainerWidget.h"

namespace {
// The trailing blank belongs to the name: the scroll-bar rules are built from it as written.
const char *const kWCLContainerStyleName = "CWCLContainer ";
}

CWCLContainer::CWCLContainer(CAppSettings *owner, QString name, QWidget *parent, bool acceptsDrops)
    : CWCLContainer(owner, name, parent, new CWCLContainerWidget(owner, acceptsDrops))
{
}

CWCLContainer::CWCLContainer(CAppSettings *owner, QString name, QWidget *parent, CWCLContainerWidget *list)
    : FieldChipArea(owner, name, parent, list, QString::fromLatin1(kWCLContainerStyleName))
    , content(list)
{
}
