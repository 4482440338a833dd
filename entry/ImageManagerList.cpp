/*
 * Narrows a drag to a copy; without copy on offer none starts.
 */
#include "ImageManagerList.h"

void ImageManagerList::startDrag(Qt::DropActions supportedActions)
{
    if (supportedActions & Qt::CopyAction)
        CEListWidget::startDrag(Qt::CopyAction);
}
