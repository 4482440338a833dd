// The pointer side of the form editor: selecting tiles, the context menu, and dragging the
// selected tiles to a new place on the grid.
#include "CTmplEditor.h"

#include "AweasomeListWidget.h"
#include "CTEPage.h"
#include "CTEPageItem.h"
#include "ScrollArea.h"

#include <QApplication>
#include <QBitmap>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The drag names no tiles: the editor knows them (draggedTiles), and only its own drags count.
const QString kTileMime = QStringLiteral("int/x-tm-item");
// Of 255, so the picture under the pointer stays slightly see-through.
constexpr int kDragAlpha = 200;
// Dropped tiles snap to the grid: x - 4 and y + 4 rounded down to a multiple of 8, in 16 bits.
constexpr int kSnapMask = 0xFFF8;
constexpr int kDropLeft = 4;

} // namespace

// Gives every pixel the same alpha, fully transparent ones included, so a caller that needs the
// old outline has to save it first.
void setImageAlpha(QImage &image, int alpha)
{
    // Both formats keep a pixel as one 32-bit QRgb, which the cast of the scan line below relies
    // on.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
    }
}

// Works only while the canvas is a descendant of this widget; the mapping goes through the widgets
// between them, so the scroll position is accounted for.
QPoint CTmplEditor::toCanvas(const QPoint &bodyPoint) const
{
    return canvas->mapFrom(this, bodyPoint);
}

bool CTmplEditor::onCanvas(const QPoint &bodyPoint) const
{
    // Only the part of the canvas the scroll area shows can be pressed.
    const QWidget *view = canvasArea->viewport();
    return view->rect().contains(view->mapFrom(this, bodyPoint)) && canvas->rect().contains(toCanvas(bodyPoint));
}

// The borders do not count: a tile at x 8 with width 16 is hit from 9 to 23. An index outside the
// list is simply not hit, so callers may pass -1.
bool CTmplEditor::tileContains(int x, int y, int index) const
{
    if (index < 0 || index >= tiles.size())
        return false;
    const QRect g = tiles.at(index)->geometry();
    return g.x() < x && x < g.x() + g.width() && g.y() < y && y < g.y() + g.height();
}

// Searches from the end, so where tiles overlap the later one in the list wins; -1 means none.
int CTmplEditor::tileAt(int x, int y) const
{
    for (int i = tiles.size() - 1; i >= 0; --i) {
        if (tileContains(x, y, i))
            return i;
    }
    return -1;
}

// Unlike tileAt, finds a selected tile even when an unselected one lies over it.
int CTmplEditor::selectedTileAt(int x, int y) const
{
    for (int i = tiles.size() - 1; i >= 0; --i) {
        if (tiles.at(i)->isSelected() && tileContains(x, y, i))
            return i;
    }
    return -1;
}

void CTmplEditor::mousePressEvent(QMouseEvent *event)
{
    // A press off the canvas leaves (0, 0) here; mouseMoveEvent puts the remembered point through
    // onCanvas before it starts a drag.
    pressPos = QPoint(0, 0);
    if (!onCanvas(event->pos()))
        return;
    pressPos = event->pos();
    const QPoint p = toCanvas(event->pos());
    const int top = tileAt(p.x(), p.y());
    const Qt::KeyboardModifiers mods = event->modifiers();

    // Ctrl is tested first, so it wins over Shift. It toggles the top tile and leaves the others
    // as they are.
    if (event->button() == Qt::LeftButton && (mods & Qt::ControlModifier)) {
        if (top >= 0)
            tiles.at(top)->setSelected(!tiles.at(top)->isSelected());
        syncListToTiles();
    } else if (event->button() == Qt::LeftButton && (mods & Qt::ShiftModifier)) {
        // Adds the topmost tile not yet selected, so repeated Shift presses on one spot work down
        // through overlapping tiles.
        for (int i = tiles.size() - 1; i >= 0; --i) {
            if (!tiles.at(i)->isSelected() && tileContains(p.x(), p.y(), i)) {
                tiles.at(i)->setSelected(true);
                break;
            }
        }
        syncListToTiles();
    } else if (event->button() == Qt::LeftButton) {
        if (selectedTiles().isEmpty()) {
            selectTile(top, true);
        } else if (selectedTileAt(p.x(), p.y()) < 0) {
            // A press on one of the selected tiles keeps them all, so a drag moves them together.
            selectTile(-1, true);
            if (top >= 0)
                selectTile(top, true);
        }
    } else if (event->button() == Qt::RightButton) {
        if (top < 0)
            return;
        // The tile joins the selection without the others being dropped.
        tiles.at(top)->setSelected(true);
        syncListToTiles();
        // popup() returns at once, so the field list below is still brought into line while the
        // menu is open.
        contextMenu->popup(event->globalPos());
    }

    if (top >= 0) {
        // The list follows without OnFieldChanged, which would move the canvas or reselect.
        connectFieldList(false);
        // Row 0 is skipped. The other rows carry an index into header, checked before use, and the
        // match goes by key, so rows and tiles need not be in the same order.
        for (int r = 1; r < fieldList->count(); ++r) {
            const int d = fieldList->item(r)->data(Qt::UserRole).toInt();
            if (d >= 0 && d < header.size() && header.at(d).key == tiles.at(top)->key) {
                fieldList->setCurrentRow(r);
                break;
            }
        }
        connectFieldList(true);
        updateButtons();
    }
}

void CTmplEditor::mouseReleaseEvent(QMouseEvent *)
{
    releaseMouse();
    setCursor(Qt::ArrowCursor);
    pressPos = QPoint(0, 0);
}

// The first press of the pair has already passed through mousePressEvent, so the selection is
// settled by now. No list item was clicked, hence the null argument.
void CTmplEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onCanvas(event->pos()))
        OnFieldDoubleClicked(nullptr);
}

void CTmplEditor::mouseMoveEvent(QMouseEvent *event)
{
    // A move event reports no single button, so the held buttons are tested.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Counts both directions together: with a start distance of 10, 6 across and 3 down make 9 and
    // start nothing.
    if ((event->pos() - pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    if (!onCanvas(pressPos))
        return;
    startDrag();
}

// Runs a whole drag, from choosing the tiles to showing them again. draggedTiles is filled only
// for the length of this call, and dragEnterEvent and dropEvent take that as the sign of the
// editor's own drag.
void CTmplEditor::startDrag()
{
    const QPoint p = toCanvas(pressPos);
    draggedTiles = selectedTiles();
    const int t = tileAt(p.x(), p.y());
    // A press beside the tiles still drags whatever is selected.
    if (t < 0 && draggedTiles.isEmpty())
        return;

    auto *mime = new QMimeData;
    mime->setData(kTileMime, QByteArray());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);

    if (draggedTiles.isEmpty()) {
        selectTile(t, true);
        draggedTiles = {t};
    }

    // The smallest rectangle around all dragged tiles. Tiles of 40 x 16 at (16, 8) and (64, 32)
    // give 88 x 40, with the second drawn at (48, 24).
    QRect r;
    for (int i : qAsConst(draggedTiles))
        r = r.united(tiles.at(i)->geometry());
    QImage image(r.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read and changed.
        QPainter painter(&image);
        for (int i : qAsConst(draggedTiles)) {
            CTEPageItem *tile = tiles.at(i);
            painter.save();
            painter.translate(tile->pos() - r.topLeft());
            tile->paintTile(&painter, false, true);
            painter.restore();
        }
    }
    // Taken before setImageAlpha, which would make the gaps between the tiles as opaque as the
    // tiles themselves.
    const QBitmap mask = QBitmap::fromImage(image.createAlphaMask());
    setImageAlpha(image, kDragAlpha);
    QPixmap picture = QPixmap::fromImage(image);
    picture.setMask(mask);
    drag->setPixmap(picture);
    // The press point within the picture, so the tiles appear to be held where they were grabbed.
    drag->setHotSpot(p - r.topLeft());

    for (int i : qAsConst(draggedTiles))
        tiles.at(i)->setTileVisible(false);
    // Blocks until the drop or a cancel; dropEvent moves the tiles during this call, so the result
    // is not needed.
    drag->exec(Qt::MoveAction);
    // The tiles may have gone while the drag ran its own loop; only those still there show.
    for (int i : qAsConst(draggedTiles)) {
        if (i < tiles.size())
            tiles.at(i)->setTileVisible(true);
    }
    draggedTiles.clear();
}

void CTmplEditor::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag from another editor window has the same format, but draggedTiles is empty here and it
    // is refused.
    if (event->mimeData()->hasFormat(kTileMime) && !draggedTiles.isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CTmplEditor::dragMoveEvent(QDragMoveEvent *) {}

void CTmplEditor::dragLeaveEvent(QDragLeaveEvent *) {}

void CTmplEditor::dropEvent(QDropEvent *event)
{
    // Only the editor's own drag, still running, has tiles to move.
    if (draggedTiles.isEmpty() || !event->mimeData()->hasFormat(kTileMime)) {
        event->ignore();
        return;
    }
    // Both points are in the editor's coordinates, and every tile gets the same shift before
    // limits and snapping.
    const QPoint d = event->pos() - pressPos;
    for (int i : qAsConst(draggedTiles)) {
        if (i < 0 || i >= tiles.size())
            continue;
        CTEPageItem *tile = tiles.at(i);
        int x = tile->x() + d.x();
        int y = tile->y() + d.y();
        // Without this limit a drop past the left edge would make x - 4 negative, and the mask
        // turns -1 into 65528.
        x = qMax(x, kDropLeft);
        y = qMax(y, 0);
        x = qMin(x, canvas->width() - tile->width());
        y = qMin(y, canvas->height() - tile->height());
        // The two directions round differently: 55 becomes 48 as x (51 rounded down) but 56 as y
        // (59 rounded down).
        x = (x - kDropLeft) & kSnapMask;
        y = (y + kDropLeft) & kSnapMask;
        tile->move(x, y);
        tile->updateHandles();
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
