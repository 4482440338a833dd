#include "CReportPE.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDrawMode.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CStyle.h"
#include "NumericHelpers.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kZoomStep = 1.1;
constexpr double kZoomMax = 2.0;
constexpr double kZoomMin = 0.2;
constexpr double kZoomNormal = 0.75;
constexpr int kScrollSingleStep = 8;
constexpr int kFadeIntervalMs = 30;
// A new image element is never stored larger than this on its longer side.
constexpr int kLongestImageSide = 1024;
const QString kDataItemFont = QStringLiteral("Arial");

// Whole page units of a length that may come from a file: negative, huge or undefined values
// would make the conversion to int undefined.
int wholeUnits(double length)
{
    if (!std::isfinite(length) || length <= 0)
        return 0;
    return length >= 1e6 ? 1000000 : int(length);
}

} // namespace

void CReportPE::setCurrentPage(CREPage *page)
{
    currentPage_ = page;
    selectionFades.clear();
    activeItem = nullptr;
    dragMode = DragNone;
}

QSize CReportPE::contentSize() const
{
    const QSizeF page = currentPage_ ? currentPage_->pageSize() : QSizeF(0, 0);
    // std::lround takes halves away from zero.
    return QSize(int(std::lround(page.width() * zoom + 2 * viewMargin)),
                 int(std::lround(page.height() * zoom + 2 * viewMargin)));
}

QPointF CReportPE::pageOrigin() const
{
    const QSize content = contentSize();
    const int dx = std::max(0, (viewport()->width() - content.width()) / 2);
    const int dy = std::max(0, (viewport()->height() - content.height()) / 2);
    return QPointF(dx + viewMargin - horizontalScrollBar()->value(), dy + viewMargin - verticalScrollBar()->value());
}

QTransform CReportPE::pageTransform() const
{
    const QPointF origin = pageOrigin();
    QTransform t;
    t.translate(origin.x(), origin.y());
    t.scale(zoom, zoom);
    return t;
}

QPointF CReportPE::toPage(const QPointF &viewportPos) const
{
    return pageTransform().inverted().map(viewportPos);
}

void CReportPE::refreshView()
{
    const QSize content = contentSize();
    const QSize port = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - port.width()));
    horizontalScrollBar()->setPageStep(port.width() / 2);
    horizontalScrollBar()->setSingleStep(kScrollSingleStep);
    verticalScrollBar()->setRange(0, std::max(0, content.height() - port.height()));
    verticalScrollBar()->setPageStep(port.height() / 2);
    verticalScrollBar()->setSingleStep(kScrollSingleStep);
    // A line every second snap position; page drawing leaves out spacings of 1 or less.
    drawMode->gridX = showGrid == 1 ? 2 * gridStepX : 0.0;
    drawMode->gridY = showGrid == 1 ? 2 * gridStepY : 0.0;
    viewport()->update();
}

void CReportPE::resizeEvent(QResizeEvent *)
{
    refreshView();
}

void CReportPE::OnZoomIn()
{
    zoom *= kZoomStep;
    if (zoom > kZoomMax)
        zoom = kZoomMax;
    refreshView();
}

void CReportPE::OnZoomOut()
{
    zoom /= kZoomStep;
    if (zoom < kZoomMin)
        zoom = kZoomMin;
    refreshView();
}

void CReportPE::OnZoomNormal()
{
    zoom = kZoomNormal;
    refreshView();
}

void CReportPE::OnGrid()
{
    showGrid = showGrid == 1 ? 0 : 1;
    refreshView();
}

void CReportPE::OnSnap()
{
    snapToGrid = snapToGrid == 1 ? 0 : 1;
}

void CReportPE::OnBoundaries()
{
    drawMode->boundaries = !drawMode->boundaries;
    viewport()->update();
}

void CReportPE::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    if (!currentPage_) {
        painter.fillRect(viewport()->rect(), palette().window());
        return;
    }
    const QTransform t = pageTransform();
    painter.setTransform(t);
    currentPage_->draw(&painter, drawMode, style, true, true);
    painter.resetTransform();
    paintPageFrame(painter, t.mapRect(QRectF(QPointF(0, 0), currentPage_->pageSize())));
    painter.setTransform(t);
    paintSelection(painter);
}

void CReportPE::paintPageFrame(QPainter &painter, const QRectF &page)
{
    const int W = viewport()->width();
    const int H = viewport()->height();
    const int L = int(std::floor(page.left()));
    const int T = int(std::floor(page.top()));
    const int R = int(std::ceil(page.right()));
    const int B = int(std::ceil(page.bottom()));

    CAppStyle *app = settings ? settings->appstyle : nullptr;
    const QImage none;
    const QImage &left = app ? app->pageImages.edgeLeft : none;
    const QImage &right = app ? app->pageImages.edgeRight : none;
    const QImage &top = app ? app->pageImages.edgeTop : none;
    const QImage &bottom = app ? app->pageImages.edgeBottom : none;
    const QImage &lt = app ? app->pageImages.cornerTopLeft : none;
    const QImage &rt = app ? app->pageImages.cornerTopRight : none;
    const QImage &lb = app ? app->pageImages.cornerBottomLeft : none;
    const QImage &rb = app ? app->pageImages.cornerBottomRight : none;

    // Where the page reaches past the viewport some of these areas have no size; a rectangle of
    // negative size would paint mirrored.
    const auto fill = [&painter](const QRect &area, const QColor &colour) {
        if (area.width() > 0 && area.height() > 0)
            painter.fillRect(area, colour);
    };

    // The frame pictures are shadows that fade out to transparent, and so are the corner colours
    // taken from them: without an opaque ground beneath, whatever the viewport held before would
    // show through. The same ground covers the surroundings when the pictures are missing.
    const QColor ground = app ? app->tintToScheme(QColor(128, 128, 128)) : QColor(128, 128, 128);
    fill(QRect(0, 0, W, T), ground);
    fill(QRect(0, B, W, H - B), ground);
    fill(QRect(0, T, L, B - T), ground);
    fill(QRect(R, T, W - R, B - T), ground);
    for (const QImage *picture : {&left, &right, &top, &bottom, &lt, &rt, &lb, &rb}) {
        if (picture->isNull())
            return;
    }

    // The outer corners of the corner pictures.
    const int ltX = L - lt.width(), ltY = T - lt.height();
    const int rtX = R + rt.width(), rtY = T - rt.height();
    const int lbX = L - lb.width(), lbY = B + lb.height();
    const int rbX = R + rb.width(), rbY = B + rb.height();

    const auto stretch = [&painter](const QRect &area, const QImage &picture, const QRect &source = QRect()) {
        if (area.width() > 0 && area.height() > 0)
            painter.drawImage(area, picture, source.isNull() ? picture.rect() : source);
    };

    // Corner areas in the corner colours, overlapping the pictures by a pixel so that no seam
    // shows at fractional zooms.
    fill(QRect(0, 0, ltX + 1, ltY + 1), app->pageImages.cornerColorTopLeft);
    fill(QRect(rtX - 1, 0, W - rtX + 1, rtY + 1), app->pageImages.cornerColorTopRight);
    fill(QRect(0, lbY - 1, lbX + 1, H - lbY + 1), app->pageImages.cornerColorBottomLeft);
    fill(QRect(rbX - 1, rbY - 1, W - rbX + 1, H - rbY + 1), app->pageImages.cornerColorBottomRight);

    // The outermost column or row of each side picture stretched to the viewport edge.
    stretch(QRect(0, T, L - left.width(), B - T), left, QRect(0, 0, 1, left.height()));
    stretch(QRect(R + right.width(), T, W - R - right.width(), B - T), right,
            QRect(right.width() - 1, 0, 1, right.height()));
    stretch(QRect(L, 0, R - L, T - top.height()), top, QRect(0, 0, top.width(), 1));
    stretch(QRect(L, B + bottom.height(), R - L, H - B - bottom.height()), bottom,
            QRect(0, bottom.height() - 1, bottom.width(), 1));

    // The outer column and row of each corner picture stretched beside and above or below it.
    stretch(QRect(0, ltY, ltX, lt.height()), lt, QRect(0, 0, 1, lt.height()));
    stretch(QRect(ltX, 0, lt.width(), ltY), lt, QRect(0, 0, lt.width(), 1));
    stretch(QRect(rtX, rtY, W - rtX, rt.height()), rt, QRect(rt.width() - 1, 0, 1, rt.height()));
    stretch(QRect(R, 0, rt.width(), rtY), rt, QRect(0, 0, rt.width(), 1));
    stretch(QRect(0, B, lbX, lb.height()), lb, QRect(0, 0, 1, lb.height()));
    stretch(QRect(lbX, lbY, lb.width(), H - lbY), lb, QRect(0, lb.height() - 1, lb.width(), 1));
    stretch(QRect(rbX, B, W - rbX, rb.height()), rb, QRect(rb.width() - 1, 0, 1, rb.height()));
    stretch(QRect(R, rbY, rb.width(), H - rbY), rb, QRect(0, rb.height() - 1, rb.width(), 1));

    // The sides along the page and the corners unscaled at its corners.
    stretch(QRect(L - left.width(), T, left.width(), B - T), left);
    stretch(QRect(R, T, right.width(), B - T), right);
    stretch(QRect(L, T - top.height(), R - L, top.height()), top);
    stretch(QRect(L, B, R - L, bottom.height()), bottom);
    painter.drawImage(QPoint(ltX, ltY), lt);
    painter.drawImage(QPoint(R, rtY), rt);
    painter.drawImage(QPoint(lbX, B), lb);
    painter.drawImage(QPoint(R, B), rb);
}

void CReportPE::paintSelection(QPainter &painter)
{
    if (selectionFades.isEmpty()) {
        QList<CREPageItem *> selected;
        currentPage_->selectedItems(selected, false);
        currentPage_->drawSelection(&painter, *drawMode, *style, selected);
        return;
    }
    for (SelectionFade &fade : selectionFades) {
        if (fade.remaining > 0)
            --fade.remaining;
        // Frames can leave the page by other hands than this view's (the creator's commands);
        // a fade of such a frame only counts down.
        if (!currentPage_->items.contains(fade.item) || fade.total <= 0)
            continue;
        const double part = double(fade.remaining) / fade.total;
        painter.setOpacity(fade.fadeIn ? 1.0 - part : part);
        currentPage_->drawSelection(&painter, *drawMode, *style, {fade.item});
    }
    painter.setOpacity(1.0);
    selectionFades.erase(std::remove_if(selectionFades.begin(), selectionFades.end(),
                                        [](const SelectionFade &fade) { return fade.remaining <= 0; }),
                         selectionFades.end());
    // Only a paint that had fades asks for the next one, so an idle view has no timer running.
    repaintTimer.start(kFadeIntervalMs);
}

CREPageItem *CReportPE::placeElement(CREPageItem *content, int kind, QPoint pos, QSizeF size)
{
    insertPos = toPage(QPointF(pos));
    auto *frame = new CREPageItem(doc);
    frame->setKind(REKindFrame);
    frame->lockedContent = true;
    content->setKind(kind);
    frame->setPartner(content);

    const double w = size.width();
    const double h = size.height();
    QPainterPath outline;
    outline.addRect(QRectF(0, 0, w, h));
    frame->setOutline(outline);
    frame->setSize(QSizeF(w, h));
    content->setSize(QSizeF(w, h));

    const QSizeF page = currentPage_->pageSize();
    if (page.width() < insertPos.x() + w + 1)
        insertPos.setX(page.width() - w - 1);
    if (page.height() < insertPos.y() + h + 1)
        insertPos.setY(page.height() - h - 1);
    frame->moveBy(insertPos.x(), insertPos.y());
    currentPage_->keepItemInside(frame);
    currentPage_->addItem(frame);
    viewport()->update();
    return content;
}

CREPageItem *CReportPE::addDataItem(QString text, QPoint pos, QSize objSz)
{
    if (!currentPage_)
        return nullptr;
    auto *content = new CREPageItem(doc);
    content->setText(text);
    placeElement(content, REKindField, pos, QSizeF(objSz));
    QFont font = content->font;
    font.setFamily(kDataItemFont);
    content->setFont(font);
    return content;
}

CREPageItem *CReportPE::addImageItem(QImage image, QPoint pos)
{
    if (!currentPage_ || image.isNull())
        return nullptr;
    const int longer = std::max(image.width(), image.height());
    if (longer > kLongestImageSide) {
        const double k = double(longer) / kLongestImageSide;
        image = image.scaled(std::max(1, int(image.width() / k)), std::max(1, int(image.height() / k)),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // A quarter of the page's width or height, whether that enlarges the picture or not.
    const QSizeF page = currentPage_->pageSize();
    const double s =
        aspectFitScale(image.width(), image.height(), wholeUnits(page.width() / 4), wholeUnits(page.height() / 4));
    const int w = std::max(1, int(image.width() * s));
    const int h = std::max(1, int(image.height() * s));
    auto *content = new CREPageItem(doc);
    content->image = image;
    return placeElement(content, REKindImage, pos, QSizeF(w, h));
}

CREPageItem *CReportPE::addBlockItem(CREPage *block, QPoint pos)
{
    // A block the report does not own could be deleted under the reference.
    if (!currentPage_ || !block || !blocks.contains(block))
        return nullptr;
    int order = 0;
    for (const CREPageItem *frame : qAsConst(currentPage_->items)) {
        if (frame->partner && frame->partner->kind == REKindBlock)
            ++order;
    }
    const QSizeF page = currentPage_->pageSize();
    // A reference without area could never be hit again.
    int w = std::max(1, wholeUnits(block->pageSize().width()));
    int h = std::max(1, wholeUnits(block->pageSize().height()));
    if (w >= page.width() - 1 || h >= page.height() - 1) {
        const double s = aspectFitScale(w, h, wholeUnits(page.width() - 1), wholeUnits(page.height() - 1));
        w = std::max(1, int(w * s));
        h = std::max(1, int(h * s));
    }
    auto *content = new CREPageItem(doc);
    content->order = order;
    content->block = block;
    content->blockPreview = block->preview;
    content->key = blockIdentity(block);
    content->listIndex = blocks.indexOf(block);
    return placeElement(content, REKindBlock, pos, QSizeF(w, h));
}
