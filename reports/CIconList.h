#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "PointerSource.h"

class CAppSettings;
class CDataFile;
class CILContainer;
class CILItem;

// A vertical list of picture tiles (the pages or the blocks of a template) that the user clicks,
// reorders by dragging, or drags out to drop elsewhere. It does not use the platform's drag and
// drop: while a tile is pressed or dragged (tracking()) its owner calls dragStep every 30 ms,
// which reads the pointer and moves a floating copy of the tile over a surface widget; a press
// on a tile announces itself (trackingStarted), so that nothing polls while nothing is pressed. A click is reported at the next poll after the release; a
// drag starts once the pointer is more than 10 px (Manhattan) from the press.
class CIconList : public QWidget
{
    Q_OBJECT
public:
    CIconList(CDataFile *doc, CAppSettings *settings, QWidget *parent = nullptr);
    ~CIconList() override;

    QList<CILContainer *> containers;
    QPointer<CILItem> pressedTile;
    QPointer<CILItem> dragTile; // the floating copy on the surface while dragging
    QPoint pressPos;            // global
    bool dragging = false;
    bool pressed = false;
    CILContainer *sourceContainer = nullptr;
    int sourceIndex = -1;
    QImage tileImage;
    CAppSettings *settings;
    CDataFile *doc; // kept for the owner; the list does not use it

    // A tile of tileWidth x tileHeight on the first container, appended. The owner sets
    // userData and subText afterwards.
    CILItem *addItem(QString text, int tagA, int tagB);
    // Deletes every tile; a drag in progress ends without a drop.
    void clear();
    void clearSelection();
    void markPressed(CILItem *tile, bool select);
    // The first tile whose userData is `data`; a null pointer only clears (with select).
    void selectByData(void *data, bool select);
    CILItem *selectedItem() const;
    void relayout();
    void setTileImage(QImage image);

    // One poll of the press, click and drag state. `surface` is the widget the dragged tile
    // floats over.
    void dragStep(QWidget *surface);
    // A press or a drag is under way: dragStep has something to follow.
    bool tracking() const { return pressed || dragging; }

    // Replaces where the list reads the pointer (the real cursor and buttons by default).
    void setPointerSource(PointerSource source);

    // The tiles of every container in order (gaps left out).
    QList<CILItem *> allTiles() const;

signals:
    // A tile was pressed: dragStep is wanted until tracking() ends.
    void trackingStarted();
    void itemSelected(CILItem *tile);
    void itemDropped(CILItem *tile, QPoint globalPos);
    void signalItemDrop();

public slots:
    void OnStartDD(void *tile);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool ownsTile(const CILItem *tile) const;
    void startDrag(QWidget *surface);
    void moveDrag(QWidget *surface, QPoint globalPos);
    void drop(QPoint globalPos);
    void endDrag();

    PointerSource pointer;
    // The tile taken out of its container for the drag; the press may be cleared meanwhile.
    QPointer<CILItem> heldTile;
};
