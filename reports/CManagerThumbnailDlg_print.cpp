/*
 * Renders one record through a card template into an image. The template's current page sets the
 * picture size; a walk over the pages then hands the record's thumbnails to each visited page and
 * paints each resulting instance. Where a check fails or nothing gets drawn, the small white
 * picture made first is returned instead.
 */
#include "CManagerThumbnailDlg.h"

#include "CDataFile.h"
#include "CDrawMode.h"
#include "CREPage.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CReportPE.h"
#include "CStorage.h"
#include "CardGeometry.h"
#include "TemplateWalk.h"

#include <QPainter>

namespace {
constexpr int kEmptyCardSide = 10;
}

QImage CManagerThumbnailDlg::slotPrintReport(int id, CDataFile *dat, CReportCreatorWin *dlg, double scale,
                                             bool isSelField, bool renderBigFont)
{
    QImage result(kEmptyCardSide, kEmptyCardSide, QImage::Format_ARGB32);
    result.fill(Qt::white);
    CReportPE *loader = dlg && dlg->body ? dlg->body->view : nullptr;
    if (!dat || !loader || id < 0 || id >= dat->doc.records.size() || !loader->currentPage())
        return result;

    const QSizeF page = loader->currentPage()->pageSize();
    QImage card(cardSide(page.width() / kCardUnitsPerPixel * scale),
                cardSide(page.height() / kCardUnitsPerPixel * scale), QImage::Format_ARGB32);
    // QImage is null when a side is zero or its memory cannot be had, and a painter could not open
    // on it.
    if (card.isNull())
        return result;
    CDrawMode mode(dat);
    mode.card = true;
    mode.render = true;
    // Fetched once before the walk, since each visited page is given the same list; without a
    // storage the list is empty.
    const QList<QImage> thumbnails = dat->storage ? dat->storage->recordThumbnails(id) : QList<QImage>();
    const QRectF area(0, 0, card.width(), card.height());
    bool drawn = false;
    walkTemplatePages(
        loader, {id}, BlockBinding::Collect,
        [&](CREPage *instance) {
            card.fill(Qt::white);
            instance->searchHighlight = isSelField;
            {
                QPainter painter(&card);
                instance->draw(&painter, area, &mode, loader->style, true, renderBigFont);
            }
            drawn = true;
        },
        [&](CREPage *visited) { visited->setIconImages(thumbnails); });
    // Each instance starts on white, so the card holds the last one alone.
    return drawn ? card : result;
}
