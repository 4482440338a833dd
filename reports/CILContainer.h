#pragma once

#include <QList>
#include <QScrollArea>

class CAppSettings;
class CILContainerWidget;
class CILItem;

// The scroll area of a tile list. `tiles` holds the order; a null entry is an empty row, the gap
// that opens under a tile being dragged.
class CILContainer : public QScrollArea
{
    Q_OBJECT
public:
    CILContainer(CAppSettings *settings, QWidget *parent = nullptr);

    CAppSettings *settings;
    CILContainerWidget *content;
    QList<CILItem *> tiles;
    int rowHeight = 64;
    int tileWidth = 70;
    int tileHeight = 60;

    // Sizes the content to the rows (one spare row below the last tile, never shorter than the
    // container) and sends every tile to its row.
    void layoutTiles();
    // Closes every gap, then opens one at the row under (x, y), given in the coordinates of the
    // container's parent, when that point lies strictly inside the content.
    void openGapAt(int x, int y);
    void placeTile(CILItem *tile, int row);
    // Where a tile of the given row rests, in the content's coordinates.
    QPoint rowPosition(int row) const;

    // Index of the first gap, -1 when there is none.
    int gapIndex() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
};
