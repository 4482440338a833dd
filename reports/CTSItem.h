#pragma once

#include "FieldChip.h"

// A field chip of the quick card creator's lists.
class CTSItem : public FieldChip
{
    Q_OBJECT
public:
    CTSItem(CAppSettings *owner, QWidget *parent = nullptr);
};
