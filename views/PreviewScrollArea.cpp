/*
 * Passes each resize on as a signal, after the base class has handled the event itself.
 */
#include "PreviewScrollArea.h"

#include <QResizeEvent>

PreviewScrollArea::PreviewScrollArea(CAppSettings *settings, QString name, QWidget *parent)
    : ScrollArea(settings, name, parent)
{
}

void PreviewScrollArea::resizeEvent(QResizeEvent *event)
{
    ScrollArea::resizeEvent(event);
    emit sizeChanged(event->size());
}
