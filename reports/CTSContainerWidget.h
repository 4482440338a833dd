#pragma once

#include "FieldChipList.h"

// The content widget of the quick card creator's field lists. Takes drops from its own kind
// only and ends every drop, taken or not, with signalRel().
class CTSContainerWidget : public FieldChipList
{
    Q_OBJECT
public:
    CTSContainerWidget(CAppSettings *owner, bool acceptsDrops, QWidget *parent = nullptr);

protected:
    FieldChip *newItem() override;
    bool isOwnKind(const QObject *source) const override;
    bool relaysDrops() const override;
};
