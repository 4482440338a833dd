#pragma once

#include "FieldChip.h"

// A field chip of the checklist and cards wizard's lists.
class CWCLItem : public FieldChip
{
    Q_OBJECT
public:
    CWCLItem(CAppSettings *owner, QWidget *parent = nullptr);
};
