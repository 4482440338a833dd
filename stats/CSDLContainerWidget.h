#pragma once

#include "FieldChipList.h"

// The content widget of the Statistic Manager's tile lists: 150 x 44 tiles on a 48-pixel pitch.
// Takes drops only of tiles dragged from a list of its own kind (a field chip shares the MIME
// type and is ignored) and ends every drop, taken or not, with signalRel(). A list that takes
// no drops turns a drag away as it enters, so no gap opens there.
class CSDLContainerWidget : public FieldChipList
{
    Q_OBJECT
public:
    static constexpr Metrics tileMetrics{48, 150, 44};

    CSDLContainerWidget(CAppSettings *owner, bool acceptsDrops, QWidget *parent = nullptr);

protected:
    FieldChip *newItem() override;
    bool isOwnKind(const QObject *source) const override;
    bool relaysDrops() const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
};
