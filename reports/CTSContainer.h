#pragma once

#include "FieldChipArea.h"

class CTSContainerWidget;

// A field list of the quick card creator: a target list (acceptsDrops) or a source list.
class CTSContainer : public FieldChipArea
{
    Q_OBJECT
public:
    // `name` is the owning dialog's class name.
    CTSContainer(CAppSettings *owner, QString name, QWidget *parent, bool acceptsDrops);

    CTSContainerWidget *content;

private:
    CTSContainer(CAppSettings *owner, QString name, QWidget *parent, CTSContainerWidget *list);
};
