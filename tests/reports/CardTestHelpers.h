#pragma once

#include "CREPage.h"
#include "CREPageItem.h"

#include <QImage>
#include <QRect>
#include <QRectF>

// Places an element (a frame and its content of `kind`) over `rect` and returns the content.
inline CREPageItem *addElement(CREPage *page, int kind, const QRectF &rect)
{
    auto *frame = new CREPageItem(page->doc);
    frame->setKind(REKindFrame);
    auto *content = new CREPageItem(page->doc);
    content->setKind(kind);
    frame->setPartner(content);
    frame->fitToRect(rect, true);
    frame->lockedContent = true;
    page->addItem(frame);
    return content;
}

// The pixels of `area` darker than `grey`: what was drawn there on a white card.
inline int inkedPixels(const QImage &image, const QRect &area, int grey = 160)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(image.pixel(x, y)) < grey ? 1 : 0;
    return n;
}
