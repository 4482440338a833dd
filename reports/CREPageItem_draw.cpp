// Drawing of report and card elements: one routine for the page editor, page previews,
// printing and the cards, told apart by the draw mode.

#include "CREPageItem.h"

#include "BarcodeImage.h"
#include "BarcodeType.h"
#include "CDrawMode.h"
#include "CardPictureSource.h"
#include "CQrCodeEncoder.h"
#include "CREPage.h"
#include "CStorage.h"
#include "CStyle.h"
#include "HtmlText.h"
#include "NumericHelpers.h"
#include "Translation.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Search hits are marked in this colour wherever report texts show them.
const QString kSearchHitColor = QStringLiteral("#F6CA29");
// The editor's placeholder texts and frames of pictures and block references.
const QColor kPlaceholderInk(50, 50, 50, 255);
// Width of the editor's field and label markers; the text starts after them.
constexpr int kMarkerWidth = 18;
// A typed text stands this far inside its box: 2 from the top and left, 1 from the bottom and
// right.
constexpr int kTextInsetLead = 2;
constexpr int kTextInsetTrail = 1;
// Characters kept beyond the estimate of what a preview's area can show, so that a cut
// never shows short of the area.
constexpr int kPreviewTextSlack = 200;

// The text sizing rule: the font's point size read as pixels a quarter larger, so that text
// has the same size in page units on every device. A font without a point size (one set in
// pixels) stays as it is.
QFont pixelFont(const QFont &font)
{
    QFont f(font);
    if (font.pointSizeF() > 0) {
        const int pixels = int(font.pointSizeF() * 1.25);
        f.setPixelSize(std::max(1, pixels));
    }
    return f;
}

QFont itemFont(const QFont &font)
{
    QFont f(font);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// A layout scale from a file or a caller may be anything; the text is divided by it.
double usableRenderScale(double scale)
{
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

// Pen styles a file may name: Qt's plain styles; a custom dash has no pattern to draw with.
Qt::PenStyle shapePenStyle(int style)
{
    return style >= Qt::NoPen && style <= Qt::DashDotDotLine ? Qt::PenStyle(style) : Qt::SolidLine;
}

// The font engine draws small letters (below about 64 pixels) from pictures it renders once
// for the painter's transform. Under a transform that stretches one direction far more than the
// other, a small letter's picture comes out long and a pixel or less high, and past a stretch of
// about 200 the engine fails to render it (the program ended there). Text is drawn only where
// the stretch is at most what an element's own placement may make (its frame stretched, its
// content turned: CREPageItem::kMaxStretch), well inside that; further stretched text (only
// blocks drawn inside blocks, or content stretched on its stretched frame, get there) is left
// out, as is text the transform flattens (one that cannot be inverted) or puts in perspective.
constexpr double kMaxTextStretch = CREPageItem::kMaxStretch;

bool lettersDrawable(const QPainter *painter)
{
    const QTransform t = painter->combinedTransform();
    if (!t.isAffine())
        return false;
    double most = 0.0;
    double least = 0.0;
    CREPageItem::scaleRange(t, &most, &least);
    return least > 0.0 && most <= least * kMaxTextStretch * (1.0 + 1e-9);
}

// Sets the pen used for the texts of fields and labels.
void setTextPen(QPainter *painter, const QColor &color)
{
    painter->setPen(QPen(QBrush(color), 1, Qt::SolidLine));
}

// A value longer than its box shows whole lines only, the last one ending in this.
const QChar kEllipsis(0x2026);

// The first `keep` characters of `text` without the blanks (and the half of a character) they
// end in, so that the ellipsis follows the last word shown.
int keptLength(const QString &text, int keep)
{
    int n = std::max(0, std::min(keep, int(text.size())));
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate())
        --n;
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return n;
}

QString elidedText(const QString &text, int keep)
{
    return text.left(keptLength(text, keep)) + kEllipsis;
}

// The largest k of 0..n for which fits(k) holds, -1 when not even fits(0) does. Adding a
// character to a text never takes a line away, so fits holds for every k below one it holds
// for.
template<typename Fits>
int longestFitting(int n, Fits fits)
{
    if (!fits(0))
        return -1;
    int low = 0;
    int high = n;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// Where the last line of a laid-out document ends, in its own coordinates.
qreal lastLineBottom(const QTextDocument &document)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    qreal bottom = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Lays the document out as far as this block.
        layout->blockBoundingRect(block);
        const QTextLayout *lines = block.layout();
        if (!lines || lines->lineCount() == 0)
            continue;
        const QTextLine last = lines->lineAt(lines->lineCount() - 1);
        bottom = std::max(bottom, lines->position().y() + last.y() + last.height());
    }
    return bottom;
}

// Where the first line of a laid-out document ends, in its own coordinates; 0 without lines.
qreal firstLineBottom(const QTextDocument &document)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block);
        const QTextLayout *lines = block.layout();
        if (!lines || lines->lineCount() == 0)
            continue;
        const QTextLine first = lines->lineAt(0);
        return lines->position().y() + first.y() + first.height();
    }
    return 0;
}

// The text QPainter::drawText shows whole in `area` with `flags`: the text itself when all of
// it fits; otherwise as much as fits in whole lines, ending in "…"; nothing when not even one
// line fits. Measured by the painter itself, so the lines are the ones it draws.
QString wholeLines(QPainter *painter, const QRectF &area, int flags, const QString &text)
{
    const QRectF unbounded(area.x(), area.y(), area.width(), std::max(area.height(), 1.0) * 1000.0);
    const auto fits = [&](const QString &t) {
        return painter->boundingRect(unbounded, flags, t).height() <= area.height();
    };
    if (text.isEmpty() || fits(text))
        return text;
    const int keep = longestFitting(text.size(), [&](int k) { return fits(elidedText(text, k)); });
    return keep < 0 ? QString() : elidedText(text, keep);
}

// Draws `text` as drawText would, but in whole lines only. A box lower than one line shows
// the first line all the same, cut at the box's bottom: a text that shows nothing at all looks
// like no text, where a cut line tells the user to make the box taller.
void drawWholeLines(QPainter *painter, const QRectF &area, int flags, const QString &text)
{
    if (!lettersDrawable(painter))
        return;
    QString shown = wholeLines(painter, area, flags, text);
    if (!shown.isEmpty()) {
        painter->drawText(area, flags, shown);
        return;
    }
    if (text.isEmpty())
        return;
    QString first = text.left(text.at(0).isHighSurrogate() ? 2 : 1);
    if (first.trimmed().isEmpty())
        first = QStringLiteral("X");
    const QRectF unbounded(area.x(), area.y(), std::max(area.width(), 1.0), 1e6);
    const qreal line = painter->boundingRect(unbounded, flags, first).height();
    const QRectF oneLine(area.x(), area.y(), area.width(), std::max(area.height(), line));
    shown = wholeLines(painter, oneLine, flags, text);
    // Narrower than its first letter and an ellipsis: the clip alone cuts the text.
    if (shown.isEmpty())
        shown = text;
    painter->save();
    painter->setClipRect(area, Qt::IntersectClip);
    painter->drawText(oneLine, flags, shown);
    painter->restore();
}

} // namespace

void CREPageItem::draw(QPainter *painter, CDrawMode *drawMode, CStyle *style,
                       const CDataFile::sFormulaElement *fastSearchParam, bool isSelMode, bool renderBigFont)
{
    if (!painter || !drawMode || !style)
        return;
    painter->save();
    painter->setTransform(transform_, true);
    if (renderBigFont)
        painter->setRenderHint(QPainter::TextAntialiasing, true);

    switch (kind) {
    case REKindFrame: drawFrame(painter, drawMode, style, fastSearchParam, isSelMode); break;
    case REKindImage:
        if (!image.isNull())
            painter->drawImage(QRectF(0, 0, size.width(), size.height()), image);
        break;
    case REKindText: drawStaticText(painter); break;
    case REKindShape: drawShape(painter); break;
    case REKindField: drawFieldValue(painter, *drawMode, *style, fastSearchParam, isSelMode); break;
    case REKindLabel: drawLabel(painter, *drawMode, *style); break;
    case REKindImageField: drawImageField(painter, *drawMode, *style); break;
    case REKindBlock: drawBlockReference(painter, drawMode, style); break;
    case REKindIconField: drawIconField(painter, *drawMode, *style); break;
    case REKindBarcode: {
        const QImage symbol = barcodeImage(displayText_, barcodeType, color);
        if (barcodeType == QrCode) {
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            drawFittedPicture(painter, symbol);
        } else if (!symbol.isNull() && size.width() > 0 && size.height() > 0) {
            // A row of bars is read across: fitted by its aspect into a low box it came out a
            // pixel or less a module and grey, which no scanner reads. It fills the box instead,
            // with hard edges.
            painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter->drawImage(QRectF(0, 0, size.width(), size.height()), symbol);
        }
        break;
    }
    default: break;
    }
    // In the designer an item whose field the collection no longer has is crossed out in red:
    // it prints nothing, and the user sees which items to remove or point at another field.
    if (!drawMode->card && !drawMode->render && namesRemovedField()) {
        painter->setPen(QPen(QColor(Qt::red), 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        const QRectF box(0, 0, size.width() - 1, size.height() - 1);
        painter->drawRect(box);
        painter->drawLine(box.topLeft(), box.bottomRight());
        painter->drawLine(box.bottomLeft(), box.topRight());
    }
    painter->restore();
}

void CREPageItem::drawFrame(QPainter *painter, CDrawMode *mode, CStyle *style,
                            const CDataFile::sFormulaElement *fastSearch, bool isSelMode)
{
    if (!partner)
        return;
    // A shape is its own outline: clipping it to the frame would cut its stroke.
    if (partner->kind != REKindShape)
        painter->setClipPath(outline_, Qt::IntersectClip);
    partner->renderScale = renderScale;
    // A barcode too small for its content is marked: the designer shows the bars under the
    // mark, a printout the mark alone (bars that narrow print as a grey smear).
    const bool unreadable = barcodeTooNarrow();
    if (!unreadable || !mode->render)
        partner->draw(painter, mode, style, fastSearch, isSelMode, false);
    if (unreadable)
        partner->drawBarcodeMark(painter);

    const bool framed = partner->frameStyle != 0;
    if (framed || (mode->boundaries && !mode->render)) {
        painter->setClipping(false);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QBrush(framed ? partner->frameColor : style->color), 1, Qt::SolidLine));
        painter->drawPath(outline_);
    }
}

void CREPageItem::drawStaticText(QPainter *painter)
{
    if (!lettersDrawable(painter))
        return;
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setFont(itemFont(font));
    setTextPen(painter, color);
    const QRectF area(0, 0, size.width(), size.height());
    const QPointF c = area.center();
    const QRectF b = painter->boundingRect(area, alignment, displayText_);
    painter->drawText(QRectF(c.x() - b.width() / 2 - 1, c.y() - b.height() / 2 - 1, b.width() + 2, b.height() + 2),
                      alignment, displayText_);
}

void CREPageItem::drawShape(QPainter *painter)
{
    painter->fillPath(outline_, QBrush(color, Qt::SolidPattern));
    if (outlinePenWidth > 0) {
        painter->strokePath(outline_, QPen(QBrush(outlinePenColor), int(outlinePenWidth),
                                           shapePenStyle(outlinePenStyle)));
    }
}

bool CREPageItem::searchCoversField(const CDataFile::sFormulaElement *fastSearch) const
{
    if (!fastSearch)
        return true;
    if (!key.isEmpty() && fastSearch->extraTexts.contains(key, Qt::CaseSensitive))
        return true;
    return doc && fastSearch->fieldIndex >= 0 && fastSearch->fieldIndex < doc->doc.docHeader.size()
        && doc->doc.docHeader.at(fastSearch->fieldIndex).key == key;
}

int CREPageItem::fieldValueLimit(const QFont &layoutFont, const QSizeF &area)
{
    const QFontMetricsF metrics(layoutFont);
    const double dot = metrics.horizontalAdvance(QLatin1Char('.'));
    const double line = metrics.lineSpacing();
    const double fits = dot > 0 && line > 0 ? (area.width() / dot) * (area.height() / line + 1) : 0.0;
    const double limit = std::min(fits, double(INT_MAX - kPreviewTextSlack));
    return std::max(0, int(limit)) + kPreviewTextSlack;
}

QString CREPageItem::fieldValueHtml(const QFont &layoutFont, const QSizeF &area, bool cutToArea, bool highlight,
                                    int keep) const
{
    QString text = displayText_;
    // With folding the search copy is the folded text, which must line up with the text
    // character by character; a stale copy of another length would misplace the marks.
    const bool folded = doc && doc->searchFoldingApplies() && foldedText.size() == displayText_.size();
    QString searchCopy = folded ? foldedText : displayText_;
    if (cutToArea) {
        // A rough count of the characters the area can hold, so that a long value is not laid
        // out whole for a small picture.
        const int limit = fieldValueLimit(layoutFont, area);
        text = text.left(limit);
        searchCopy = searchCopy.left(limit);
    }
    if (keep >= 0) {
        const int n = keptLength(text, keep);
        text = text.left(n) + kEllipsis;
        searchCopy = searchCopy.left(n) + kEllipsis;
    }
    if (highlight) {
        // The marked text is HTML already, its value escaped on the way: it must not be
        // escaped a second time, or the marks would show as tag text.
        const QString marked = highlightSearchHits(searchCopy, doc, text, kSearchHitColor);
        return buildPreviewHtmlFromMarkup(marked, &layoutFont, color, alignment, true);
    }
    return buildPreviewHtml(text, &layoutFont, color, alignment, true);
}

void CREPageItem::drawFieldValue(QPainter *painter, const CDrawMode &mode, const CStyle &style,
                                 const CDataFile::sFormulaElement *fastSearch, bool isSelMode)
{
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setFont(itemFont(font));
    setTextPen(painter, color);

    if (!mode.card && !mode.render) {
        painter->drawImage(QPointF(0, 0), style.fieldMarker);
        const QFont previous = painter->font();
        painter->setFont(pixelFont(font));
        drawWholeLines(painter, QRectF(kMarkerWidth, 0, size.width() - kMarkerWidth, size.height()),
                       alignment | Qt::TextWordWrap, displayText_);
        painter->setFont(previous);
        return;
    }

    if (mode.plainText) {
        drawWholeLines(painter, QRectF(0, 0, size.width() - kMarkerWidth, size.height()),
                       alignment | Qt::TextWordWrap, displayText_);
        return;
    }

    if (!lettersDrawable(painter))
        return;
    const double scale = usableRenderScale(renderScale);
    const double tw = size.width() * scale;
    const double th = size.height() * scale;
    QFont layoutFont = itemFont(font);
    if (font.pointSizeF() > 0)
        layoutFont.setPointSize(std::max(1, int(font.pointSizeF() * scale)));
    layoutFont = pixelFont(layoutFont);

    QTextDocument text;
    text.setTextWidth(tw);
    // The width takes the document's margin on both sides; the drawing below moves the margin
    // out of the area again.
    text.setPageSize(QSizeF(int(8 + tw), int(th * 10)));
    text.setDefaultFont(layoutFont);

    const bool highlight = isSelMode && searchCoversField(fastSearch);
    const QFont layout = text.defaultFont();
    const QSizeF area(tw, th);
    text.setHtml(fieldValueHtml(layout, area, mode.card, highlight));
    // The document's top margin lies above the area (it is moved out below): a line shows whole
    // when it ends within the area's height past that margin. A value that runs past the area
    // keeps only such lines, the last one ending in "…"; a line cut through its letters would
    // show the reader neither the line nor that something follows.
    // An area lower than one line keeps the first line, cut at the area's bottom by the clip of
    // the drawing below, rather than showing nothing.
    const qreal bottom = std::max(text.documentMargin() + int(th), firstLineBottom(text));
    if (lastLineBottom(text) > bottom) {
        const int longest = std::min(int(displayText_.size()), fieldValueLimit(layout, area));
        const int keep = longestFitting(longest, [&](int k) {
            text.setHtml(fieldValueHtml(layout, area, mode.card, highlight, k));
            return lastLineBottom(text) <= bottom;
        });
        if (keep < 0)
            return;
        text.setHtml(fieldValueHtml(layout, area, mode.card, highlight, keep));
    }

    painter->scale(1 / scale, 1 / scale);
    painter->translate(-4, -4);
    text.drawContents(painter, QRectF(0, 0, int(tw) + 4, int(th) + 4));
    painter->translate(4, 4);
}

int CREPageItem::literalTextHeight(const QFont &font)
{
    // Measured as the drawing measures, on a raster painter; one unit spare for devices whose
    // glyph metrics round a little differently (a PDF).
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&probe);
    painter.setFont(pixelFont(font));
    const qreal line = painter.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::TextWordWrap,
                                            QStringLiteral("Xg")).height();
    return int(std::ceil(line)) + 1 + kTextInsetLead + kTextInsetTrail;
}

void CREPageItem::drawLabel(QPainter *painter, const CDrawMode &mode, const CStyle &style)
{
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setFont(itemFont(font));
    setTextPen(painter, color);
    const int flags = alignment | Qt::TextWordWrap;
    if (literalText) {
        painter->setFont(pixelFont(font));
        drawWholeLines(painter,
                       QRectF(kTextInsetLead, kTextInsetLead, size.width() - kTextInsetLead - kTextInsetTrail,
                              size.height() - kTextInsetLead - kTextInsetTrail),
                       flags, displayText_);
    } else if (mode.card || mode.render) {
        painter->setFont(pixelFont(font));
        drawWholeLines(painter, QRectF(1, 0, size.width() - 2, size.height()), flags, displayText_);
    } else {
        painter->drawImage(QPointF(0, 0), style.labelMarker);
        drawWholeLines(painter, QRectF(kMarkerWidth, 0, size.width() - kMarkerWidth, size.height()), flags,
                       displayText_);
    }
}

void CREPageItem::drawImageField(QPainter *painter, const CDrawMode &mode, const CStyle &style)
{
    painter->setFont(QFont(QStringLiteral("Arial"), 36));
    painter->setPen(QPen(QBrush(kPlaceholderInk), 1, Qt::SolidLine));
    const QRectF area(0, 0, size.width(), size.height());

    QImage picture = style.picturePlaceholder;
    if (mode.render) {
        picture = QImage();
        CDataFile *source = mode.doc ? mode.doc : doc;
        if (imageId >= 0 && mode.pictures) {
            const QSize device = painter->transform().mapRect(area).size().toSize();
            picture = mode.pictures->picture(imageId, device);
        } else if (imageId >= 0 && source && source->storage) {
            picture = source->storage->cachedImage(imageId);
        }
    }
    if (fitTo == 0) {
        if (!picture.isNull())
            painter->drawImage(QPointF(0, 0), picture);
    } else if (fitTo == 1) {
        drawFittedPicture(painter, picture);
    }
    if (!mode.render && lettersDrawable(painter))
        painter->drawText(area, QString::number(listIndex + 1));
}

void CREPageItem::drawBlockReference(QPainter *painter, CDrawMode *mode, CStyle *style)
{
    // A block that is being drawn already holds this reference, directly or through others:
    // drawing it again would never end.
    const bool drawable = block && listIndex >= 0 && !block->isBeingDrawn();
    if (mode->render) {
        if (drawable) {
            block->recordIndex = recordIndex;
            block->pageNumber = pageNumber;
            block->bindRecord();
            block->draw(painter, mode, style, false, true);
        }
        return;
    }

    painter->setPen(QPen(QBrush(kPlaceholderInk), 0, Qt::SolidLine));
    const QRectF area(0, 0, size.width(), size.height());
    if (drawable) {
        CDrawMode inside(nullptr);
        inside.card = true;
        inside.plainText = true;
        block->recordIndex = recordIndex;
        block->pageNumber = pageNumber;
        block->bindRecord();
        block->draw(painter, &inside, style, false, true);
    } else if (blockPreview) {
        painter->setOpacity(0.8);
        painter->drawImage(area, *blockPreview);
        painter->setOpacity(1.0);
    }
    painter->setFont(QFont(QStringLiteral("Arial"), 24));
    if (frameStyle == 0)
        painter->drawRect(area);
    if (lettersDrawable(painter))
        painter->drawText(area, QStringLiteral("#") + QString::number(order + 1));
}

void CREPageItem::drawIconField(QPainter *painter, const CDrawMode &mode, const CStyle &style)
{
    painter->setFont(QFont(QStringLiteral("Arial"), 36));
    painter->setPen(QPen(QBrush(kPlaceholderInk), 1, Qt::SolidLine));

    QImage picture;
    if (!mode.render) {
        picture = style.picturePlaceholder;
    } else if (icons && recordIndex != -1 && !icons->isEmpty()) {
        const int n = icons->size();
        if (iconNumber != 0) {
            picture = icons->at(std::max(1, std::min(iconNumber, n)) - 1);
        } else {
            // All thumbnails side by side, one pixel apart, centred on one line.
            int width = n + 2;
            int tallest = 0;
            for (const QImage &icon : *icons) {
                width += icon.width();
                tallest = std::max(tallest, icon.height());
            }
            picture = QImage(width, tallest + 2, QImage::Format_ARGB32);
            if (!picture.isNull()) {
                picture.fill(Qt::transparent);
                QPainter all(&picture);
                int x = 1;
                for (const QImage &icon : *icons) {
                    all.drawImage(QPointF(x, int(tallest / 2.0 - icon.height() / 2.0 + 1)), icon);
                    x += icon.width() + 1;
                }
            }
        }
    }

    if (fitTo == 0) {
        if (!picture.isNull())
            painter->drawImage(QPointF(0, 0), picture);
    } else if (fitTo == 1) {
        drawFittedPicture(painter, picture);
    }
}

void CREPageItem::drawFittedPicture(QPainter *painter, const QImage &picture) const
{
    // A picture or an item without area has nothing to scale.
    if (picture.isNull() || int(size.width()) <= 0 || int(size.height()) <= 0)
        return;
    int offsetX = 0;
    const double s = aspectFitScale(picture.width(), picture.height(), int(size.width()), int(size.height()), &offsetX);
    const int w = std::max(1, int(picture.width() * s));
    const int h = std::max(1, int(picture.height() * s));
    int x = 0;
    switch (alignment) {
    case Qt::AlignLeft: x = 0; break;
    case Qt::AlignHCenter: x = offsetX; break;
    case Qt::AlignRight: x = int(size.width() - w); break;
    default: return;
    }
    painter->drawImage(QRectF(x, 0, w, h), picture);
}

QImage CREPageItem::qrCodeImage(const QString &text, const QColor &colour)
{
    return CQrCodeEncoder::picture(text.toUtf8(), colour.rgb());
}

QImage CREPageItem::barcodeImage(const QString &text, int type, const QColor &colour)
{
    return ::barcodeImage(text, type, colour);
}

double CREPageItem::barcodeModulesAcross(const QImage &symbol, int type)
{
    if (symbol.isNull())
        return 0.0;
    // The renderers' pixels a module: QR 10; Postnet a bar and its space in 6 (two modules);
    // the other bar codes 2.
    if (type == QrCode)
        return symbol.width() / 10.0;
    if (type == Postnet)
        return symbol.width() / 3.0;
    return symbol.width() / 2.0;
}

double CREPageItem::barcodeModuleWidth() const
{
    if (kind != REKindFrame || !partner || partner->kind != REKindBarcode)
        return 0.0;
    const double modules =
        barcodeModulesAcross(barcodeImage(partner->displayText_, partner->barcodeType, Qt::black), partner->barcodeType);
    if (modules <= 0.0)
        return 0.0;
    // The content's box as it lands on the page.
    const QTransform toPage = partner->transform_ * transform_;
    const QPointF origin = toPage.map(QPointF(0, 0));
    const double across = QLineF(origin, toPage.map(QPointF(partner->size.width(), 0))).length();
    const double down = QLineF(origin, toPage.map(QPointF(0, partner->size.height()))).length();
    // A QR symbol keeps its square: the shorter side holds it. Bars fill the box's width.
    return (partner->barcodeType == QrCode ? std::min(across, down) : across) / modules;
}

bool CREPageItem::barcodeTooNarrow() const
{
    const double module = barcodeModuleWidth();
    return module > 0.0 && module < kBarcodeNarrowestModule * kBarcodeModuleUnits;
}

bool CREPageItem::growToFitBarcode()
{
    if (!partner || !partner->key.isEmpty() || rotation_ != 0.0)
        return false;
    const double module = barcodeModuleWidth();
    if (module <= 0.0 || module >= kBarcodeModuleUnits)
        return false;
    const double factor = kBarcodeModuleUnits / module;
    const QRectF now = mappedSizeRect();
    // A QR symbol is as wide as the box's shorter side: both sides grow so that it stays square.
    const bool square = partner->barcodeType == QrCode;
    const QSizeF grown(std::ceil(now.width() * factor), square ? std::ceil(now.height() * factor) : now.height());
    const QTransform before = transform_;
    fitToRect(QRectF(now.topLeft(), grown), false);
    return transform_ != before;
}

void CREPageItem::drawBarcodeMark(QPainter *painter) const
{
    painter->save();
    painter->setClipping(false);
    const QRectF box(0, 0, size.width(), size.height());
    painter->setPen(QPen(QColor(Qt::red), 0, Qt::DashLine));
    // A veil that leaves the bars seen under the words.
    painter->setBrush(QBrush(QColor(255, 255, 255, 140)));
    painter->drawRect(box);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(4, int(std::min(box.height() * 0.5, box.width() / 12.0))));
    painter->setFont(font);
    painter->setPen(QColor(Qt::red));
    if (lettersDrawable(painter))
        painter->drawText(box, Qt::AlignCenter | Qt::TextWordWrap, translateText(QStringLiteral("Barcode does not fit")));
    painter->restore();
}
