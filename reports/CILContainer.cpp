/*
 * Keeps a column of tiles in step with the order of a list: an entry's index is its row, and a
 * null entry keeps a row free. Changing the list moves nothing by itself, so layoutTiles has to
 * follow; openGapAt leaves that to its caller.
 */
#include "CILContainer.h"

#include "CILContainerWidget.h"
#include "CILItem.h"
#include "ScrollBarStyle.h"

#include <QScrollBar>

namespace {
// Tiles sit this far in from the content's left and from the top of their row.
constexpr int kTileLeft = 3;
constexpr int kTileTop = 4;
}

CILContainer::CILContainer(CAppSettings *settings, QWidget *parent)
    : QScrollArea(parent)
    , settings(settings)
{
    content = new CILContainerWidget(this);
    setWidget(content);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setBackgroundRole(QPalette::Dark);
    // The trailing blank belongs to the name: the scroll-bar rules are built from it as written.
    applyScrollAreaStyle(this, settings, QStringLiteral("CILContainer "));
}

void CILContainer::layoutTiles()
{
    // Three tiles in rows of 64 need 256; a container 300 high raises that to 300.
    int h = tiles.isEmpty() ? height() : (tiles.size() + 1) * rowHeight;
    h = qMax(h, height());
    const QSize size(tileWidth + 8, h);
    if (content->size() != size)
        content->resize(size);
    for (int i = 0; i < tiles.size(); ++i) {
        if (tiles.at(i))
            placeTile(tiles.at(i), i);
    }
}

void CILContainer::openGapAt(int x, int y)
{
    // Dropping the old gap before the bounds check lets an outside point close it, and keeps one
    // gap at most.
    tiles.removeAll(nullptr);
    QPoint p(x, y);
    if (QWidget *outer = parentWidget())
        p = content->mapFrom(outer, p);
    else
        p = content->mapFrom(this, p);
    if (!content->rect().contains(p, true))
        return;
    const int row = p.y() / rowHeight;
    // With rows of 64, y = 130 gives index 2, or the end of a shorter list.
    tiles.insert(qMin(row, tiles.size()), nullptr);
}

void CILContainer::placeTile(CILItem *tile, int row)
{
    const QPoint p = rowPosition(row);
    tile->moveTo(p.x(), p.y());
}

QPoint CILContainer::rowPosition(int row) const
{
    return QPoint(kTileLeft, row * rowHeight + kTileTop);
}

int CILContainer::gapIndex() const
{
    return tiles.indexOf(nullptr);
}

void CILContainer::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutTiles();
}
