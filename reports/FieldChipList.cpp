/*
 * Moves chips out of and into a column whose order is the items list, where a null entry holds the
 * open gap. A change to items shows only after layoutItems(), so the drag and drop code edits the
 * list first and lays out afterwards. A drag carries the chip as bytes: the receiving list builds
 * its own chip in dropEvent(), while startDrag() in the sending list waits for the resulting
 * action and then deletes the dragged chip or puts it back.
 */
#include "FieldChipList.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "DragSeam.h"
#include "FieldChip.h"
#include "StyleSheetText.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>

QString FieldChipList::frameSheet(const CAppSettings *settings)
{
    const QString border = settings && settings->appstyle
                               ? rgbString(settings->appstyle->tintedColor(QStringLiteral("aaaaaa"), 0))
                               : rgbString(QColor(0xaa, 0xaa, 0xaa));
    // The first rule clears all borders; the second outranks it through its attribute selector, so
    // marked labels alone get the line.
    return QStringLiteral("QWidget, QLabel { background: transparent; border: none; }"
                          "                      "
                          "QLabel[werbkw_2=true] { background: transparent; border: 1px solid ")
           + border + QStringLiteral("; }");
}

FieldChipList::FieldChipList(CAppSettings *owner, bool acceptsDrops, QWidget *parent, Metrics metrics)
    : QWidget(parent)
    , owner(owner)
    , metrics(metrics)
    , acceptsDrops(acceptsDrops)
{
    setMouseTracking(true);
    // Source lists take drops too: a drop there ends a drag from a target list as a move.
    setAcceptDrops(true);
}

void FieldChipList::layoutItems()
{
    // Three chips on a 24-pixel pitch give (3 + 1) * 24 = 96 pixels, which leaves a spare row
    // below the last chip.
    int h = items.isEmpty() ? height() : (items.size() + 1) * metrics.rowPitch;
    if (QWidget *viewport = parentWidget())
        h = qMax(h, viewport->height());
    resize(metrics.chipWidth + sideMargins, h);
    for (int i = 0; i < items.size(); ++i) {
        // A gap has no chip to place but still uses up its row, which pushes the later chips down.
        if (FieldChip *chip = items.at(i))
            placeItem(chip, i);
    }
}

void FieldChipList::setDropGap(int x, int y)
{
    // The old gap goes first, so the row is counted among chips alone and at most one gap remains.
    // With y = 60 and a pitch of 24 the new gap opens at index 2, or at index 1 if the list holds
    // one chip.
    items.removeAll(nullptr);
    if (x > 0 && x < width() && y > 0 && y < height())
        items.insert(qMin(y / metrics.rowPitch, items.size()), nullptr);
}

void FieldChipList::placeItem(FieldChip *chip, int row)
{
    chip->setTarget(chipLeft, row * metrics.rowPitch + chipTop);
}

void FieldChipList::OnItemSel(void *v)
{
    emit itemSel(v);
}

void FieldChipList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressPos = event->pos();
}

void FieldChipList::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking also delivers moves with no button held; those must not start a drag.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if ((event->pos() - pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    startDrag();
}

void FieldChipList::startDrag()
{
    FieldChip *chip = qobject_cast<FieldChip *>(childAt(pressPos));
    if (!chip)
        return;
    const int index = items.indexOf(chip);
    if (index < 0)
        return;

    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(FieldChip::mimeType()), chip->payload());
    QPixmap picture;
    chip->renderDragPixmap(&picture);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));

    if (!chip->isTemplate)
        chip->hide();
    // Out of the list while the drag runs, so drop gaps and layouts meanwhile count the other
    // chips only.
    items.removeAt(index);

    // The drag runs its own event loop, in which the window may close.
    QPointer<FieldChipList> self(this);
    QPointer<FieldChip> dragged(chip);
    const Qt::DropAction result = DragSeam::exec(drag, Qt::MoveAction);
    if (!self)
        return;
    // The chip was destroyed during the drag and is already out of items, so only a leftover gap
    // needs closing.
    if (!dragged) {
        items.removeAll(nullptr);
        layoutItems();
        dragFinished();
        return;
    }

    // The list may have changed under the drag (a drop onto this very list), so the index is
    // kept within it.
    const int back = qMin(index, items.size());
    if (result == Qt::MoveAction) {
        if (chip->isTemplate)
            items.insert(back, chip);
        else
            delete chip; // the drop target has made its own copy
    } else {
        // Refused or cancelled: the chip returns to its old row, visible again.
        chip->show();
        items.insert(back, chip);
    }
    items.removeAll(nullptr);
    layoutItems();
    dragFinished();
}

void FieldChipList::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(FieldChip::mimeType())))
        event->accept();
    else
        event->ignore();
}

void FieldChipList::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasFormat(QString::fromLatin1(FieldChip::mimeType()))) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    setDropGap(event->pos().x(), event->pos().y());
    layoutItems();
}

void FieldChipList::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropGap(-1000, -1000);
    layoutItems();
}

void FieldChipList::dropEvent(QDropEvent *event)
{
    const QString format = QString::fromLatin1(FieldChip::mimeType());
    FieldChip *chip = nullptr;
    if (event->mimeData()->hasFormat(format) && isOwnKind(DragSeam::source(event))) {
        chip = newItem();
        // A payload that does not read whole makes no chip: the drop is refused, so the
        // dragged chip goes back to its list.
        if (!chip->readPayload(event->mimeData()->data(format))) {
            delete chip;
            chip = nullptr;
        }
    }
    if (chip) {
        chip->resize(metrics.chipWidth, metrics.chipHeight);
        chip->show();
        connect(chip, &FieldChip::itemSel, this, &FieldChipList::OnItemSel);
        setDropGap(event->pos().x(), event->pos().y());
        const int gap = items.indexOf(nullptr);
        // No gap opens for a point on the widget's very edge, such as x = 0; the chip then goes to
        // the top.
        items.insert(gap < 0 ? 0 : gap, chip);
        items.removeAll(nullptr);
        layoutItems();
        chip->move(chip->targetX(), chip->targetY());
        event->setDropAction(Qt::MoveAction);
        event->accept();
        emit itemSel(nullptr);
        // A source list keeps nothing: this chip served to check the payload, and the accepted
        // move lets startDrag() in the sending list delete its own unless that is a template.
        if (!acceptsDrops) {
            items.removeAll(chip);
            delete chip;
            layoutItems();
        }
    } else {
        event->ignore();
        // A refused drop closes the gap its hovering opened.
        setDropGap(-1000, -1000);
        layoutItems();
    }
    if (relaysDrops())
        emit signalRel();
}
