/*
 * Turns mouse, key and drop events into edits of the current page. A press chooses a drag mode and
 * stores the frame's geometry through startDrag; trackMouse then applies each move, leaving size
 * changes to scaleStep, until a release, a leave or a move without the left button ends the drag.
 * The handlers are linked by activeItem, dragMode and the values stored at the press, with
 * positions in page units. Deleting and restacking act on the selection instead, and a drop is
 * only passed on as a signal.
 */
#include "CReportPE.h"

#include "CREPage.h"
#include "CREPageItem.h"
#include "CStyle.h"
#include "EditorWindowOf.h"
#include "InfoBoxes.h"
#include "NumericHelpers.h"
#include "Translation.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// What the editor window's field and element lists carry when one of their entries is dragged.
const QString kItemListFormat = QStringLiteral("application/x-qabstractitemmodeldatalist");

constexpr int kFadeOutSteps = 3;
constexpr int kFadeInSteps = 5;
// Handle numbers are indexes into the 11 rectangles filled by handleRects. In scaleStep 0 to 3 are
// the corners (top left, top right, bottom left, bottom right) and 4 to 6 the left, right and
// bottom edges.
constexpr int kMoveHandle = 7;
constexpr int kRotateHandle = 8;

// Decides what a size handle does: these kinds get DragResize, where width and height change
// independently, and other content gets DragScale, where the corners keep the proportion.
bool isDataBound(const CREPageItem *content)
{
    switch (content ? content->kind : 0) {
    case REKindField:
    case REKindLabel:
    case REKindImageField:
    case REKindIconField:
    case REKindBarcode:
        return true;
    default:
        return false;
    }
}

Qt::CursorShape handleCursor(int handle)
{
    switch (handle) {
    case 0:
    case 3:
        return Qt::SizeFDiagCursor;
    case 1:
    case 2:
        return Qt::SizeBDiagCursor;
    case 4:
    case 5:
        return Qt::SizeHorCursor;
    case 6:
        return Qt::SizeVerCursor;
    case kMoveHandle:
        return Qt::SizeAllCursor;
    case kRotateHandle:
    case 9:
    case 10:
        return Qt::OpenHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// The scale factor of a transform's axis, 1 where it has none to divide by.
double divisorOf(double factor)
{
    return std::isfinite(factor) && factor != 0 ? factor : 1.0;
}

} // namespace

QPointF CReportPE::snapPoint(QPointF point, int snap) const
{
    // A step of zero or less has no grid points; it would divide by zero or flip the point.
    if (snap != 1 || !(gridStepX > 0) || !(gridStepY > 0))
        return point;
    // Halves round upwards: with a step of 10, 14.9 becomes 10, 15 becomes 20 and -15 becomes -10.
    return QPointF(std::floor(point.x() / gridStepX + 0.5) * gridStepX,
                   std::floor(point.y() / gridStepY + 0.5) * gridStepY);
}

// Checked before a fade is appended, so that a frame is not faded twice at once.
bool CReportPE::hasFade(const CREPageItem *frame) const
{
    return std::any_of(selectionFades.cbegin(), selectionFades.cend(),
                       [frame](const SelectionFade &fade) { return fade.item == frame; });
}

void CReportPE::dropFadesOf(const CREPageItem *frame)
{
    selectionFades.erase(std::remove_if(selectionFades.begin(), selectionFades.end(),
                                        [frame](const SelectionFade &fade) { return fade.item == frame; }),
                         selectionFades.end());
}

CREPageItem *CReportPE::draggedFrame() const
{
    // Only the address is compared, so activeItem is not dereferenced before it is known to be on
    // the page.
    return currentPage_ && activeItem && currentPage_->items.contains(activeItem) ? activeItem : nullptr;
}

// Stores the state that later drag steps start from. It reads activeItem unchecked, so callers set
// that first.
void CReportPE::startDrag(const QPointF &p)
{
    startTransform = activeItem->transform();
    startRotation = activeItem->rotation();
    pressPos = p;
    startRect = activeItem->mappedRect();
    startSize = startRect.size();
}

// Works in two stages. The handles of the frame already selected are tried first, so a press on
// one keeps the selection even where another frame lies beneath; only when no handle starts a drag
// does the press pick a new frame.
void CReportPE::mousePressEvent(QMouseEvent *event)
{
    if (!event) {
        emit selectionChanged();
        return;
    }
    const QPointF p = toPage(event->localPos());
    if (!currentPage_ || !(event->buttons() & Qt::LeftButton)) {
        viewport()->update();
        return;
    }
    // A press begins a new gesture, even when the release of the last one never arrived.
    dragMode = DragNone;

    QList<CREPageItem *> prev;
    currentPage_->selectedItems(prev, false);
    if (!prev.isEmpty()) {
        activeItem = prev.first();
        emit selectionChanged();
        QRectF rects[11];
        activeItem->handleRects(rects, activeItem->mappedRect(), pageTransform(), *style);
        int h = -1;
        // Where handles overlap, the lowest index wins, so size handles go before moving and
        // rotating.
        for (int i = 0; i < 11 && h < 0; ++i) {
            if (rects[i].contains(p))
                h = i;
        }
        if (h == kMoveHandle) {
            dragMode = DragMove;
        } else if (h == kRotateHandle) {
            dragMode = DragRotate;
            startOutline = activeItem->outline();
        } else if (h >= 0 && h <= 6) {
            // The outline is captured before the drag changes it, because a free resize puts it
            // back before each step, as rotating does.
            dragMode = isDataBound(activeItem->partner) ? DragResize : DragScale;
            startOutline = activeItem->outline();
        }
        if (dragMode != DragNone) {
            activeHandle = h;
            startDrag(p);
        }
    }

    if (dragMode == DragNone) {
        currentPage_->clearSelection();
        // The topmost frame under the pointer: what is drawn over a larger frame must stay
        // reachable.
        QList<CREPageItem *> hits;
        currentPage_->itemsAt(p, hits);
        CREPageItem *chosen = hits.isEmpty() ? nullptr : hits.first();
        if (chosen)
            chosen->setSelected(true);
        emit selectionChanged();

        for (CREPageItem *old : qAsConst(prev)) {
            // Going from frame A to frame B fades A out in 3 steps and B in over 5. Pressing the
            // selected frame again starts neither.
            if (old != chosen && !hasFade(old))
                selectionFades.append(SelectionFade{kFadeOutSteps, kFadeOutSteps, false, old});
        }
        if (chosen && !prev.contains(chosen) && !hasFade(chosen))
            selectionFades.append(SelectionFade{kFadeInSteps, kFadeInSteps, true, chosen});

        if (chosen) {
            activeItem = chosen;
            // A frame without content is only selected here. With locked content the drag moves
            // the whole frame; otherwise it shifts the content inside, and the frame itself is
            // moved by its move handle.
            if (chosen->partner) {
                if (chosen->lockedContent) {
                    dragMode = DragMove;
                    activeHandle = kMoveHandle;
                } else {
                    dragMode = DragPanContent;
                }
                startDrag(p);
            }
        }
    }
    viewport()->update();
}

void CReportPE::mouseMoveEvent(QMouseEvent *event)
{
    // A release the view did not see ends the drag at the next move.
    trackMouse(event, !(event->buttons() & Qt::LeftButton) && dragMode != DragNone);
}

void CReportPE::mouseReleaseEvent(QMouseEvent *event)
{
    // On a release, buttons() no longer includes the button let go, so releasing another button
    // while the left one is held does not end the drag.
    if (!(event->buttons() & Qt::LeftButton))
        trackMouse(event, true);
}

void CReportPE::leaveEvent(QEvent *event)
{
    // Leaving brings no position, so the final step uses the last one seen.
    trackMouse(nullptr, true);
    QAbstractScrollArea::leaveEvent(event);
}

// Moving, rotating and sizing are computed from the state at the press and the whole pointer
// distance, so steps don't add up rounding or snapping errors. Panning alone works from step to
// step.
void CReportPE::trackMouse(QMouseEvent *event, bool finish)
{
    QPointF p = lastPos;
    if (event) {
        p = toPage(event->localPos());
        lastPos = p;
    }

    // When the dragged frame has left the page this is null: the step is skipped, but `finish`
    // still ends the drag.
    CREPageItem *frame = dragMode == DragNone ? nullptr : draggedFrame();
    if (dragMode == DragNone) {
        Qt::CursorShape shape = Qt::ArrowCursor;
        QList<CREPageItem *> selected;
        if (currentPage_)
            currentPage_->selectedItems(selected, false);
        if (!selected.isEmpty()) {
            activeItem = selected.first();
            QRectF rects[11];
            activeItem->handleRects(rects, activeItem->mappedRect(), pageTransform(), *style);
            for (int i = 0; i < 11; ++i) {
                if (rects[i].contains(p)) {
                    shape = handleCursor(i);
                    break;
                }
            }
        }
        viewport()->setCursor(shape);
    } else if (frame && dragMode == DragMove) {
        QRectF r = startRect.translated(p - pressPos);
        // With a step of 10, a frame that started at x = 32 and is dragged by 9 goes to 41 and
        // snaps to 40. Keeping it in the page comes second, so at a page edge the frame may lie
        // off the grid.
        r.moveTopLeft(snapPoint(r.topLeft(), snapToGrid));
        r = keepRectInPage(r, currentPage_->pageSize());
        frame->fitToRect(r, false);
        viewport()->update();
    } else if (frame && dragMode == DragRotate) {
        // The centre at the press is the pivot for the whole drag, and the angle is measured there
        // between the press point and the pointer.
        const QPointF c = startRect.center();
        const double a = angleAtVertex(c, pressPos, p);
        frame->setTransform(startTransform);
        frame->setOutline(startOutline);
        // The turn is kept in the rotation only once the drag ends, so that every step turns
        // from the state at the press.
        frame->rotate(-a, finish);
        // Turning the frame can shift the centre of its mapped rectangle; this moves it back onto
        // the pivot.
        const QPointF shift = c - frame->mappedRect().center();
        frame->moveBy(shift.x(), shift.y());
        if (frame->partner) {
            const QPointF oc = startOutline.boundingRect().center();
            // The content's transform is rebuilt, not added to: a turn about the centre of the
            // starting outline by the total angle. A start rotation of 30 with a = -15 gives 45
            // degrees.
            QTransform turn;
            turn.translate(oc.x(), oc.y());
            turn.rotate(startRotation - a);
            turn.translate(-oc.x(), -oc.y());
            frame->partner->setTransform(turn);
        }
        viewport()->update();
    } else if (frame && dragMode == DragPanContent) {
        if (frame->partner) {
            const QTransform t = frame->transform();
            QPointF d = p - pressPos;
            // Brings the pointer's distance into the frame's own scale: in an unrotated frame
            // scaled by 2, a move of 10 page units shifts the content by 5.
            d = QPointF(d.x() / divisorOf(t.m11()), d.y() / divisorOf(t.m22()));
            d = QTransform().rotate(-frame->rotation()).map(d);
            frame->partner->translate(d.x(), d.y());
        }
        // The translation above adds to the content's position, so the next step must measure from
        // here or it would count this distance again.
        pressPos = p;
        viewport()->update();
    } else if (frame && (dragMode == DragScale || dragMode == DragResize)) {
        scaleStep(p);
    }

    // Comes after the step, so the last position still takes effect before the mode is reset.
    if (finish) {
        dragMode = DragNone;
        viewport()->setCursor(Qt::ArrowCursor);
    }
}

// Computes the new rectangle from startRect, then snaps it, limits it and only then applies it. It
// uses activeItem and currentPage_ unchecked; trackMouse has confirmed both through draggedFrame.
void CReportPE::scaleStep(QPointF p)
{
    CREPageItem *frame = activeItem;
    const QSizeF page = currentPage_->pageSize();
    p.setX(qBound(0.0, p.x(), page.width()));
    p.setY(qBound(0.0, p.y(), page.height()));

    const bool scale = dragMode == DragScale;
    const bool corner = activeHandle >= 0 && activeHandle <= 3;
    double dx = p.x() - pressPos.x();
    double dy = p.y() - pressPos.y();
    double ratio = startRect.width() / startRect.height();
    // A frame without area from a file has no proportion to keep.
    if (!std::isfinite(ratio) || ratio <= 0)
        ratio = 1.0;
    QRectF r = startRect;

    // When scaling by a corner, the height follows the horizontal movement alone. A 200 by 100
    // frame has ratio 2, so dragging handle 3 right by 20 adds 10 at the bottom; handle 1 needs
    // the minus sign because its top edge moves up as the right edge moves out. Edge handles
    // change one side and leave the proportion free.
    switch (activeHandle) {
    case 0:
        if (scale)
            dy = dx / ratio;
        r.setLeft(r.left() + dx);
        r.setTop(r.top() + dy);
        break;
    case 1:
        if (scale)
            dy = -dx / ratio;
        r.setRight(r.right() + dx);
        r.setTop(r.top() + dy);
        break;
    case 2:
        if (scale)
            dy = -dx / ratio;
        r.setLeft(r.left() + dx);
        r.setBottom(r.bottom() + dy);
        break;
    case 3:
        if (scale)
            dy = dx / ratio;
        r.setRight(r.right() + dx);
        r.setBottom(r.bottom() + dy);
        break;
    case 4:
        r.setLeft(r.left() + dx);
        break;
    case 5:
        r.setRight(r.right() + dx);
        break;
    case 6:
        r.setBottom(r.bottom() + dy);
        break;
    default:
        return;
    }

    if (scale && corner) {
        // Snap horizontally, then let the vertical edge follow so the ratio survives the snap.
        r.moveLeft(snapPoint(r.topLeft(), snapToGrid).x());
        r.setRight(snapPoint(r.bottomRight(), snapToGrid).x());
        // A 200 by 100 frame at the origin, dragged by 23 at handle 3, is 223 by 111.5. Its right
        // edge snaps to 220, d is 110 - 111.5 = -1.5, and the bottom goes to 110. For the upper
        // handles the top moves instead, so the bottom edge stays.
        const double d = r.width() / ratio - r.height();
        if (activeHandle == 0 || activeHandle == 1)
            r.setTop(r.top() - d);
        else
            r.setBottom(r.bottom() + d);
    } else {
        // Both corners land on the grid, so a frame that began off the grid may also shift on the
        // side not being dragged.
        r.moveTopLeft(snapPoint(r.topLeft(), snapToGrid));
        r.setBottomRight(snapPoint(r.bottomRight(), snapToGrid));
    }

    // Runs after snapping, so its limits take precedence over the grid.
    r = constrainResizeRect(r, page, activeHandle, 0);
    // At the 15-unit minimum a proportional scale would lose its ratio: keep the last step.
    if (scale && corner && roundToDecimals(r.width() / r.height(), 5) != roundToDecimals(ratio, 5))
        return;

    if (scale) {
        frame->fitToRect(r, false);
    } else {
        // Each step starts again from the shape at the press; otherwise it would resize the result
        // of the previous step.
        frame->setOutline(startOutline);
        frame->setTransform(startTransform);
        frame->fitToRect(r, true);
        const QRectF placed = frame->mappedRect();
        // Aligns the top left corner of the fitted frame with the rectangle asked for.
        frame->moveBy(r.left() - placed.left(), r.top() - placed.top());
    }
    viewport()->update();
}

void CReportPE::keyPressEvent(QKeyEvent *event)
{
    // Ignored during a drag, so the frame being dragged is not deleted by a key press.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && dragMode == DragNone)
        deleteSelectedItems();
    QAbstractScrollArea::keyPressEvent(event);
}

void CReportPE::deleteSelectedItems()
{
    QList<CREPageItem *> selected;
    if (currentPage_)
        currentPage_->selectedItems(selected, false);
    if (selected.isEmpty())
        return;

    const QString text = translateText(QStringLiteral("Are You sure?")) + QStringLiteral("\r\n")
                         + translateText(QStringLiteral("Do You want to delete selected item?"));
    // Only the answer 0 goes on to delete.
    if (askQuestion(translateText(QStringLiteral("Question")), text, settings, editorWindowOf(this)) != 0)
        return;

    // The question ran its own event loop: take the selection as it stands now.
    selected.clear();
    if (currentPage_)
        currentPage_->selectedItems(selected, false);
    for (CREPageItem *frame : qAsConst(selected)) {
        // Nothing may point at the frame once it is gone: a fade would paint it, a drag move it.
        dropFadesOf(frame);
        if (activeItem == frame) {
            activeItem = nullptr;
            dragMode = DragNone;
        }
        // Taken off the page before it is deleted, so the list does not keep a dangling pointer.
        currentPage_->items.removeAll(frame);
        delete frame;
        renumberBlockReferences();
    }
    // Without an event this only emits selectionChanged, so listeners learn that the selection is
    // gone.
    mousePressEvent(nullptr);
    viewport()->update();
}

// Needs a current page. The order is kept on the content item, not on its frame: deleting the
// middle one of 0, 1, 2 leaves 0, 2, which becomes 0, 1.
void CReportPE::renumberBlockReferences()
{
    QList<CREPageItem *> references;
    for (CREPageItem *frame : qAsConst(currentPage_->items)) {
        if (frame->partner && frame->partner->kind == REKindBlock)
            references.append(frame->partner);
    }
    std::stable_sort(references.begin(), references.end(),
                     [](const CREPageItem *a, const CREPageItem *b) { return a->order < b->order; });
    for (int i = 0; i < references.size(); ++i)
        references.at(i)->order = i;
}

void CReportPE::moveToFrontSelItems()
{
    restackSelection(true);
}

void CReportPE::moveToBackSelItems()
{
    restackSelection(false);
}

void CReportPE::restackSelection(bool toFront)
{
    QList<CREPageItem *> selected;
    if (currentPage_)
        currentPage_->selectedItems(selected, false);
    if (selected.isEmpty())
        return;
    // Taken in page order: several frames sent to the back end there in reverse order.
    for (CREPageItem *frame : qAsConst(selected)) {
        // The position in this list is the drawing order. With A B C D and B, C selected, to the
        // front gives A D B C and to the back gives C B A D.
        currentPage_->items.removeAll(frame);
        if (toFront)
            currentPage_->items.append(frame);
        else
            currentPage_->items.prepend(frame);
    }
    viewport()->update();
}

void CReportPE::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData() && event->mimeData()->hasFormat(kItemListFormat))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CReportPE::dragMoveEvent(QDragMoveEvent *event)
{
    // No format check is needed here, as Qt sends drag moves only after the enter event was
    // accepted.
    event->acceptProposedAction();
}

void CReportPE::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void CReportPE::dropEvent(QDropEvent *event)
{
    // Only the editor window's lists are dropped here; anything else that reaches the drop
    // (a file from outside) would be taken for the list's current entry.
    if (!event->mimeData() || !event->mimeData()->hasFormat(kItemListFormat)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Nothing is added here; the receiver of the signal gets the viewport position, which is what
    // the add functions take.
    emit itemDropped(event->pos());
}
