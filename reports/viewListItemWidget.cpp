/*
 * Draws one record as a card by running the shared template walk over a list that holds just that
 * record. A paint event takes everything from `card`, which the delegate fills beforehand, and
 * passes it to `renderCard`.
 */
#include "viewListItemWidget.h"

#include "CDrawMode.h"
#include "CREPage.h"
#include "CReportPE.h"
#include "CardGeometry.h"
#include "TemplateWalk.h"

#include <QPainter>

viewListItemWidget::viewListItemWidget(CStorage *store, QWidget *parent) : QWidget(parent), store(store), cache(store)
{}

void viewListItemWidget::renderCard(QPainter *painter, int recordIndex, CDataFile *doc, CReportPE *loader, double scale,
                                    bool highlight, const CDataFile::sFormulaElement *search)
{
    // Counted before the checks, so a call that draws nothing counts too.
    ++renderCount;
    if (!painter || !doc || !loader || recordIndex < 0 || recordIndex >= doc->doc.records.size())
        return;
    const CREPage *current = loader->currentPage();
    if (!current)
        return;
    const QSizeF page = current->pageSize();
    const QRectF area(0, 0, cardSide(page.width() / kCardUnitsPerPixel * scale),
                      cardSide(page.height() / kCardUnitsPerPixel * scale));

    CDrawMode mode(doc);
    mode.card = true;
    mode.render = true;
    mode.pictures = &cache;
    // Fetched once at the card's pixel size; the walk's preparing step below hands the same list
    // to each visited page before it is drawn.
    const QList<QImage> thumbnails = cache.thumbnails(recordIndex, area.size().toSize());
    // Each output page is drawn into the same area, so a page that uses no record lies beneath the
    // page that follows it.
    walkTemplatePages(
        loader, {recordIndex}, BlockBinding::Collect,
        [&](CREPage *instance) {
            instance->searchHighlight = highlight;
            instance->draw(painter, area, &mode, loader->style, true, false);
        },
        [&](CREPage *visited) {
            visited->fastSearch = search;
            visited->setIconImages(thumbnails);
        });
}

void viewListItemWidget::paintEvent(QPaintEvent *)
{
    if (!card.doc)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    renderCard(&painter, card.recordIndex, card.doc, card.loader, cardFactor(card), true, card.fastSearch);
}
