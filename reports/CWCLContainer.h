#pragma once

#include "FieldChipArea.h"

class CWCLContainerWidget;

// A field list of the checklist and cards wizard: a target list (acceptsDrops) or a source list.
class CWCLContainer : public FieldChipArea
{
    Q_OBJECT
public:
    // `name` is the owning dialog's class name.
    CWCLContainer(CAppSettings *owner, QString name, QWidget *parent, bool acceptsDrops);

    CWCLContainerWidget *content;

private:
    CWCLContainer(CAppSettings *owner, QString name, QWidget *parent, CWCLContainerWidget *list);
};
