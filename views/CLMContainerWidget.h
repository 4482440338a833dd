#pragma once

#include "FieldChipList.h"

class CLMItem;

// The column of one layout area: its tiles from top to bottom (`items`, a null entry being the
// gap under a dragged tile), drags of its tiles and drops of tiles from any column. Every drag
// started here ends with signalDroped(), so the layout manager rebuilds the layout once per
// move, whichever column took the tile.
class CLMContainerWidget : public FieldChipList
{
    Q_OBJECT
public:
    CLMContainerWidget(CAppSettings *settings, QWidget *parent = nullptr);

    // The tile at `row`, or null for the gap or a row outside the column.
    CLMItem *tile(int row) const;

signals:
    void signalDroped();

protected:
    FieldChip *newItem() override;
    bool isOwnKind(const QObject *source) const override;
    bool relaysDrops() const override;
    void dragFinished() override;
};
