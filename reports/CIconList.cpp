/*
 * Follows a press on a tile through to a click or a drag by polling the pointer. OnStartDD records
 * the press, and dragStep later turns it into a selection on release or into a drag once the
 * pointer has moved far enough. During a drag the real tile is out of its container's list and
 * parked out of sight, while a copy follows the pointer and the containers open a gap beneath it.
 * drop puts the tile back into a list, and endDrag resets the shared drag state before the owner
 * is told.
 */
#include "CIconList.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CILContainer.h"
#include "CILContainerWidget.h"
#include "CILItem.h"

#include <QPainter>

namespace {
// A press becomes a drag only beyond this Manhattan distance, so a shaky click stays a click.
constexpr int kDragThreshold = 10;
// Where a dragged tile waits, out of sight, until it is dropped.
const QPoint kHeldAway(0, -100);
// A point outside every container: opening a gap there closes all gaps.
constexpr int kFarAway = -1000;
}

CIconList::CIconList(CDataFile *doc, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , settings(settings)
    , doc(doc)
{
    setMouseTracking(true);
    auto *container = new CILContainer(settings, this);
    container->setGeometry(0, 0, 100, 250);
    containers.append(container);
    if (settings && settings->appstyle)
        tileImage = settings->appstyle->iconListItem;
}

CIconList::~CIconList()
{
    // The floating copy lives on the surface, not under the list, and points at tileImage.
    delete dragTile.data();
}

CILItem *CIconList::addItem(QString text, int tagA, int tagB)
{
    CILContainer *container = containers.first();
    auto *tile = new CILItem(settings, container->content);
    // Tiles point at the list's own picture, so a later setTileImage shows in them at their next
    // paint.
    tile->image = &tileImage;
    tile->text = text;
    tile->tagA = tagA;
    tile->tagB = tagB;
    tile->resize(container->tileWidth, container->tileHeight);
    connect(tile, &CILItem::startDD, this, &CIconList::OnStartDD);
    container->tiles.append(tile);
    tile->show();
    container->layoutTiles();
    return tile;
}

void CIconList::clear()
{
    pressedTile = nullptr;
    pressed = false;
    if (dragging) {
        // The dragged tile is in no container's list while it is held.
        delete heldTile.data();
        delete dragTile.data();
        dragging = false;
        sourceContainer = nullptr;
        sourceIndex = -1;
    }
    for (CILContainer *c : qAsConst(containers)) {
        // The container's list is emptied before its tiles are deleted, so it does not hold
        // pointers to deleted tiles.
        const QList<CILItem *> tiles = c->tiles;
        c->tiles.clear();
        for (CILItem *t : tiles)
            delete t;
        c->layoutTiles();
    }
}

void CIconList::clearSelection()
{
    for (CILItem *t : allTiles()) {
        if (t->selected) {
            t->selected = false;
            t->update();
        }
    }
    pressedTile = nullptr;
}

// Compares addresses without reading the tile. The null check matters because a gap is a null
// entry and would otherwise match. A tile being dragged is in no list and so counts as not owned.
bool CIconList::ownsTile(const CILItem *tile) const
{
    if (!tile)
        return false;
    for (const CILContainer *c : containers) {
        if (c->tiles.contains(const_cast<CILItem *>(tile)))
            return true;
    }
    return false;
}

void CIconList::markPressed(CILItem *tile, bool select)
{
    // Has to come before pressedTile is set, because clearSelection resets it. With select, the
    // old selection goes even if the tile turns out not to be owned.
    if (select)
        clearSelection();
    if (!ownsTile(tile))
        return;
    pressedTile = tile;
    if (select)
        tile->selected = true;
    tile->update();
}

void CIconList::selectByData(void *data, bool select)
{
    if (!data) {
        if (select)
            clearSelection();
        return;
    }
    for (CILItem *t : allTiles()) {
        if (t->userData == data) {
            markPressed(t, select);
            return;
        }
    }
    // Data that matches no tile leaves nothing selected, just as null data does.
    if (select)
        clearSelection();
}

CILItem *CIconList::selectedItem() const
{
    for (CILItem *t : allTiles()) {
        if (t->selected)
            return t;
    }
    return nullptr;
}

// Returns a list built afresh, so callers can loop over it while the containers' own lists change.
QList<CILItem *> CIconList::allTiles() const
{
    QList<CILItem *> all;
    for (const CILContainer *c : containers) {
        for (CILItem *t : c->tiles) {
            if (t)
                all.append(t);
        }
    }
    return all;
}

void CIconList::relayout()
{
    for (CILContainer *c : qAsConst(containers))
        c->layoutTiles();
}

void CIconList::setTileImage(QImage image)
{
    tileImage = image;
}

void CIconList::setPointerSource(PointerSource source)
{
    pointer = std::move(source);
}

void CIconList::OnStartDD(void *tile)
{
    // Only a tile of this list may start a press; anything else would later "click" whatever
    // tile was pressed before.
    auto *item = static_cast<CILItem *>(tile);
    if (!ownsTile(item))
        return;
    // The press leaves the selection alone; the tile is selected in dragStep, when the button
    // comes up without a drag.
    markPressed(item, false);
    pressPos = pointer.read().globalPos;
    pressed = true;
    emit trackingStarted();
}

void CIconList::dragStep(QWidget *surface)
{
    if (!pressedTile && !dragging)
        return;
    const PointerSource::State state = pointer.read();
    const QPoint c = state.globalPos;

    if (!state.leftDown) {
        if (dragging) {
            drop(c);
            return;
        }
        // Worked out before pressed is reset, and pressed is reset before the signal, so a handler
        // of itemSelected finds tracking() already false.
        const bool click = pressed && pressedTile;
        pressed = false;
        if (click) {
            CILItem *tile = pressedTile;
            tile->selected = true;
            tile->update();
            emit itemSelected(tile);
        }
        return;
    }

    // A move of 6 across and 4 down adds up to 10 and is still a click; 6 and 5 make 11 and start
    // the drag. The copy is then placed within the same poll.
    if (!dragging && pressed && pressedTile && (pressPos - c).manhattanLength() > kDragThreshold)
        startDrag(surface ? surface : window());
    if (dragging)
        moveDrag(surface, c);
}

void CIconList::startDrag(QWidget *surface)
{
    CILItem *tile = pressedTile;
    for (CILContainer *c : qAsConst(containers)) {
        const int i = c->tiles.indexOf(tile);
        if (i < 0)
            continue;
        sourceContainer = c;
        // Remembered so that a drop outside the containers can return the tile to its old row.
        sourceIndex = i;
        c->tiles.removeAt(i);
        dragging = true;
        heldTile = tile;
        // While held is set, a glide still running stops at its next tick instead of pulling the
        // tile back into view.
        tile->held = true;
        tile->move(kHeldAway);

        auto *floating = new CILItem(settings, surface);
        // Mouse events pass through the copy to whatever lies beneath it, and held keeps it from
        // gliding.
        floating->setAttribute(Qt::WA_TransparentForMouseEvents);
        floating->image = &tileImage;
        floating->held = true;
        floating->text = tile->text;
        floating->tagA = tile->tagA;
        floating->userData = tile->userData;
        floating->selected = tile->selected;
        floating->resize(tile->size());
        floating->show();
        floating->raise();
        dragTile = floating;
        return;
    }
    // The pressed tile is in no container any more, so the press is given up.
    pressed = false;
}

void CIconList::moveDrag(QWidget *surface, QPoint globalPos)
{
    if (dragTile) {
        // The copy's own parent comes before the argument, since move works in the parent's
        // coordinates.
        QWidget *s = dragTile->parentWidget() ? dragTile->parentWidget() : surface;
        if (s) {
            const QPoint q = s->mapFromGlobal(globalPos);
            int x = q.x() - dragTile->width() / 2;
            int y = q.y() - dragTile->height() / 2;
            // On a surface 500 wide a tile of 70 stops at x = 430; a surface narrower than the
            // tile gives 0.
            x = qMax(0, qMin(x, s->width() - dragTile->width()));
            // The bottom bound leaves the tile's height in: it may hang below the surface's edge.
            y = qMax(0, qMin(y, s->height()));
            dragTile->move(x, y);
        }
    }
    const QPoint lp = mapFromGlobal(globalPos);
    // Each container gets the point, so one the pointer has left closes its gap.
    for (CILContainer *c : qAsConst(containers)) {
        c->openGapAt(lp.x(), lp.y());
        c->layoutTiles();
    }
}

void CIconList::drop(QPoint globalPos)
{
    const QPoint lp = mapFromGlobal(globalPos);
    CILContainer *target = nullptr;
    for (CILContainer *c : qAsConst(containers)) {
        if (c->geometry().contains(lp)) {
            target = c;
            break;
        }
    }

    QPointer<CILItem> tile = heldTile;
    if (tile) {
        if (target) {
            tile->setParent(target->content);
            int row = target->gapIndex();
            if (row >= 0) {
                // Inserting before the gap pushes the null entry down: A, gap, B becomes A, tile,
                // gap, B, and endDrag then removes the gap.
                target->tiles.insert(row, tile);
            } else {
                target->tiles.append(tile);
                row = target->tiles.size() - 1;
            }
            const QPoint p = target->rowPosition(row);
            // Moving first puts the tile in its row at once; moveTo then finds it at its target
            // and starts no glide from the parking place.
            tile->move(p);
            tile->moveTo(p.x(), p.y());
        } else if (sourceContainer) {
            tile->setParent(sourceContainer->content);
            // The old index is bounded in case the list has become shorter. The layout in endDrag
            // brings the tile back to its row.
            sourceContainer->tiles.insert(qBound(0, sourceIndex, sourceContainer->tiles.size()), tile);
        }
    }
    endDrag();

    // The list is settled before anyone hears of the drop, so an owner that refills the list
    // from its handler finds nothing half done.
    if (!target && tile)
        emit itemDropped(tile, globalPos);
    emit signalItemDrop();
}

void CIconList::endDrag()
{
    if (heldTile) {
        // Cleared before the layout below, because moveTo starts no glide for a held tile. The
        // show is needed since setParent hides a widget.
        heldTile->held = false;
        heldTile->show();
    }
    heldTile = nullptr;
    dragging = false;
    pressed = false;
    pressedTile = nullptr;
    delete dragTile.data();
    dragTile = nullptr;
    for (CILContainer *c : qAsConst(containers)) {
        c->openGapAt(kFarAway, kFarAway);
        c->layoutTiles();
    }
}

void CIconList::paintEvent(QPaintEvent *)
{
    if (!settings || !settings->appstyle)
        return;
    const QImage &img = settings->appstyle->iconListContainer;
    if (img.isNull())
        return;
    // Three parts stacked: the picture's top half as the top edge, one row stretched down the
    // middle, and the bottom half as the bottom edge, drawn across the list's width.
    QPainter p(this);
    const int iw = img.width();
    const int w = width();
    const int h = height();
    // A picture 40 high gives t = 19. On a list 250 high the top part starts at 0, the middle
    // fills 211 rows from 19, and the bottom part starts at 230, taken from picture row 21 on.
    const int t = img.height() / 2 - 1;
    if (t <= 0)
        return;
    p.drawImage(QRect(0, 0, w, t), img, QRect(0, 0, iw, t));
    const int middle = h - 2 * t - 1;
    // A list too short for both edges has no middle to stretch.
    if (middle > 0)
        p.drawImage(QRect(0, t, w, middle), img, QRect(0, t, iw, 1));
    p.drawImage(QRect(0, h - t - 1, w, t), img, QRect(0, t + 2, iw, t));
}

void CIconList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Leaves a margin of 4 on each side where the painted frame shows. A change of size reaches
    // the container's own resizeEvent, which lays out its tiles again.
    if (!containers.isEmpty())
        containers.first()->setGeometry(4, 4, width() - 8, height() - 8);
}
