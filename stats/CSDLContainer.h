#pragma once

#include "FieldChipArea.h"

class CSDLContainerWidget;

// A tile list of the Statistic Manager: a target list (acceptsDrops) or the list of templates.
// It carries the property "CSDLContainer_" for the style sheets, and its scroll bars are
// styled under the owner's name.
class CSDLContainer : public FieldChipArea
{
    Q_OBJECT
public:
    // `name` is the owning dialog's class name.
    CSDLContainer(CAppSettings *owner, QString name, QWidget *parent, bool acceptsDrops);

    CSDLContainerWidget *content;

private:
    CSDLContainer(CAppSettings *owner, QString name, QWidget *parent, CSDLContainerWidget *list);
};
