#pragma once

#include "FieldChipList.h"

// The content widget of the checklist and cards wizard's field lists. Takes drops from its own
// kind only; its drops end without signalRel().
class CWCLContainerWidget : public FieldChipList
{
    Q_OBJECT
public:
    CWCLContainerWidget(CAppSettings *owner, bool acceptsDrops, QWidget *parent = nullptr);

protected:
    FieldChip *newItem() override;
    bool isOwnKind(const QObject *source) const override;
    bool relaysDrops() const override;
};
