/*
 * Shows a chip list in a scroll area with a permanent vertical bar and no horizontal one, ties the
 * list's signalRel to its own signalPress, and has the list lay out again on each resize.
 */
#include "FieldChipArea.h"

#include "FieldChipList.h"
#include "ScrollBarStyle.h"

FieldChipArea::FieldChipArea(CAppSettings *owner, QString name, QWidget *parent, FieldChipList *list,
                             QString styleName)
    : ScrollArea(owner, name, parent)
    , owner(owner)
    , list(list)
{
    setWidget(list);
    setBackgroundRole(QPalette::Dark);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(list, &FieldChipList::signalRel, this, &FieldChipArea::signalPress);
    applyScrollAreaStyle(this, owner, styleName);
}

void FieldChipArea::resizeEvent(QResizeEvent *event)
{
    // The base class handles the resize first, so the list is laid out after it.
    ScrollArea::resizeEvent(event);
    list->layoutItems();
}

void FieldChipArea::paintEvent(QPaintEvent *event)
{
    ScrollArea::paintEvent(event);
}
