#include "CREPage.h"

#include "CDrawMode.h"
#include "CREPageItem.h"
#include "CStyle.h"
#include "NumericHelpers.h"
#include "PlatformFolders.h"

#include <QDate>
#include <QPainter>

#include <algorithm>

namespace {

// Previews fit this square.
constexpr int kPreviewSide = 256;
const QColor kGridColor(222, 222, 222, 255);

// The card-view setting that makes field values of cards show the title field.
bool showsTitleField(const CDataFile &doc)
{
    return doc.doc.cardSettings.size() == 1 && doc.doc.cardSettings.first() == QLatin1String("-1");
}

// A side of the page's clip in whole units. A page far larger than any device (a size from a
// damaged file) is clipped at a side that still leaves QRect room for its right edge.
int clipSide(double side)
{
    constexpr double kMaxSide = 1 << 30;
    return int(std::min(side, kMaxSide));
}

// Marks the page as being drawn for as long as the drawing runs.
class DrawingScope
{
public:
    explicit DrawingScope(bool &flag)
        : flag(flag)
    {
        flag = true;
    }
    ~DrawingScope() { flag = false; }
    DrawingScope(const DrawingScope &) = delete;
    DrawingScope &operator=(const DrawingScope &) = delete;

private:
    bool &flag;
};

} // namespace

QImage CREPage::noImagePicture()
{
    // Card views and printing build many pages; the file is read for the first of them only.
    static const QImage picture(PlatformFolders::programDataFolder() + QStringLiteral("/images/noimage.png"));
    return picture;
}

CREPage::CREPage(CStyle *style, CDataFile *doc)
    : doc(doc)
    , noImageList{noImagePicture()}
    , style(style)
{
}

CREPage::~CREPage()
{
    qDeleteAll(items);
    items.clear();
    delete preview;
    preview = nullptr;
}

void CREPage::addItem(CREPageItem *frame)
{
    if (frame)
        items.append(frame);
}

void CREPage::setSize(QSizeF value)
{
    size = value;
    for (CREPageItem *item : qAsConst(items))
        keepItemInside(item);
}

void CREPage::keepItemInside(CREPageItem *frame)
{
    if (!frame)
        return;
    const QRectF r = frame->mappedSizeRect();
    if (r.left() < 0)
        frame->moveBy(-r.left(), 0);
    if (r.right() > size.width())
        frame->moveBy(size.width() - r.right(), 0);
    if (r.top() < 0)
        frame->moveBy(0, -r.top());
    if (r.bottom() > size.height())
        frame->moveBy(0, size.height() - r.bottom());
}

bool CREPage::itemsAt(const QPointF &point, QList<CREPageItem *> &found) const
{
    found.clear();
    for (CREPageItem *item : items) {
        if (item->kind == REKindFrame && item->transform().map(item->outline()).contains(point))
            found.prepend(item);
    }
    return !found.isEmpty();
}

void CREPage::selectedItems(QList<CREPageItem *> &found, bool all) const
{
    found.clear();
    for (CREPageItem *item : items) {
        if (item->kind == REKindFrame && (all || item->isSelected()))
            found.append(item);
    }
}

void CREPage::clearSelection()
{
    for (CREPageItem *item : qAsConst(items))
        item->setSelected(false);
}

void CREPage::drawSelection(QPainter *painter, const CDrawMode &mode, const CStyle &style,
                            const QList<CREPageItem *> &frames) const
{
    for (CREPageItem *frame : frames) {
        if (frame)
            frame->drawSelection(painter, mode, style, false);
    }
}

void CREPage::setIconImages(const QList<QImage> &images)
{
    iconImages.clear();
    iconImages.append(images);
}

void CREPage::bindRecord()
{
    // Callers bind record indexes they counted themselves; one past the end must not read
    // outside the records.
    if (!doc || recordIndex < 0 || recordIndex >= doc->doc.records.size())
        return;
    CDataFile::slinedata *record = doc->doc.records.at(recordIndex);
    if (!record)
        return;
    const QList<CDataFile::sheaderdata> &header = doc->doc.docHeader;

    for (CREPageItem *frame : qAsConst(items)) {
        CREPageItem *content = frame->partner;
        if (!content)
            continue;
        switch (content->kind) {
        case REKindField: {
            // An item of a field the collection no longer has prints nothing: what it holds is
            // the field's old name, which on paper would read as the item's value.
            const int field = showsTitleField(*doc) ? doc->doc.titleField : doc->headerIndexByKey(content->key);
            content->applyText(field >= 0 ? doc->fieldText(record, field, true, false) : QString());
            break;
        }
        case REKindBarcode: {
            // A barcode of its own text has no key and keeps the text; one of a removed field
            // draws nothing rather than encoding the field's old name.
            if (content->key.isEmpty())
                break;
            const int field = doc->headerIndexByKey(content->key);
            content->applyText(field >= 0 ? doc->fieldText(record, field, true, false) : QString());
            break;
        }
        case REKindLabel:
            if (content->key == QLatin1String("#pagenumber")) {
                content->applyText(QString::number(pageNumber));
            } else if (content->key == QLatin1String("#date")) {
                content->applyText(QDate::currentDate().toString(doc->doc.dateFormat.dateFormat));
            } else if (content->key == QLatin1String("#dbname")) {
                content->applyText(doc->doc.docName);
            } else if (!content->literalText && !content->key.isEmpty() && !content->key.startsWith(QLatin1Char('#'))) {
                // A field's name; a removed field's prints nothing.
                const int field = doc->headerIndexByKey(content->key);
                content->applyText(field >= 0 && field < header.size() ? header.at(field).caption : QString());
            }
            break;
        case REKindImageField: {
            const int field = doc->headerIndexByKey(content->key);
            const bool isList = field >= 0 && field < header.size() && header.at(field).type == CDataFile::FT_IMAGELIST;
            if (!isList || content->listIndex < 0 || content->listIndex >= record->imageCount(field))
                content->imageId = -1;
            else
                content->imageId = record->imageAt(field, content->listIndex).id;
            break;
        }
        case REKindIconField: {
            const int field = doc->headerIndexByKey(content->key);
            if (field >= 0 && field < header.size() && header.at(field).type == CDataFile::FT_ICON) {
                content->recordIndex = recordIndex;
                content->icons = iconImages.isEmpty() ? &noImageList : &iconImages;
            } else {
                content->recordIndex = -1;
            }
            break;
        }
        default: break;
        }
    }
}

void CREPage::updatePreview(bool withBorder)
{
    const double s = aspectFitScale(int(size.width()), int(size.height()), kPreviewSide, kPreviewSide);
    const QSize previewSize(int(size.width() * s), int(size.height() * s));
    if (preview && preview->size() != previewSize) {
        delete preview;
        preview = nullptr;
    }
    if (!preview)
        preview = new QImage(previewSize, QImage::Format_ARGB32);
    // A page without area has nothing to show; its preview stays an empty picture.
    if (preview->isNull())
        return;

    QPainter painter(preview);
    painter.fillRect(QRect(QPoint(0, 0), previewSize), QColor(255, 255, 255, 255));
    // A preview shows the page's layout, not a record's data: it draws without the collection.
    CDrawMode mode(nullptr);
    mode.card = true;
    draw(&painter, QRectF(0, 0, previewSize.width(), previewSize.height()), &mode, style, true, false);
    if (withBorder) {
        painter.setPen(QPen(QBrush(Qt::black), 1, Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(0, 0, previewSize.width() - 1, previewSize.height() - 1);
    }
}

void CREPage::draw(QPainter *painter, CDrawMode *drawMode, CStyle *style, bool drawPaper, bool renderBigFont)
{
    // A page without area (a card size of 0 from a file or a dialog) shows nothing.
    if (!painter || !drawMode || !(size.width() > 0) || !(size.height() > 0))
        return;
    const DrawingScope scope(drawing);
    painter->save();
    const QRectF page(0, 0, size.width(), size.height());
    if (drawPaper) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
        painter->drawRect(page);
    }
    painter->setBrush(Qt::NoBrush);
    if (pageBackground.mode != -1) {
        const QImage &picture = pageBackground.image;
        if (picture.isNull())
            painter->fillRect(page, pageBackground.color);
        else if (pageBackground.mode == 1)
            painter->drawImage(QPointF(0, 0), picture);
        else if (pageBackground.mode == 2)
            painter->drawImage(page, picture);
        else
            painter->fillRect(page, pageBackground.color);
    }

    if (drawMode->gridX > 1 && drawMode->gridY > 1) {
        painter->setPen(QPen(kGridColor));
        for (double y = drawMode->gridY; y < size.height(); y += drawMode->gridY)
            painter->drawLine(QPointF(0, y), QPointF(size.width(), y));
        for (double x = drawMode->gridX; x < size.width(); x += drawMode->gridX)
            painter->drawLine(QPointF(x, 0), QPointF(x, size.height()));
    }

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setClipRect(QRect(0, 0, clipSide(size.width()), clipSide(size.height())), Qt::ReplaceClip);
    for (CREPageItem *item : qAsConst(items)) {
        item->renderScale = renderScale;
        item->draw(painter, drawMode, style, fastSearch, searchHighlight, renderBigFont);
    }
    painter->restore();
}

void CREPage::draw(QPainter *painter, const QRectF &rect, CDrawMode *drawMode, CStyle *style, bool drawPaper,
                   bool renderBigFont)
{
    // No area on either side: nothing to fit, and no scale to divide by.
    if (!painter || !(size.width() > 0) || !(size.height() > 0) || !(rect.width() > 0) || !(rect.height() > 0))
        return;
    const double s = std::min(rect.width() / size.width(), rect.height() / size.height());
    const double dx = roundToDecimals((rect.width() - size.width() * s) / 2, 5);
    const double dy = roundToDecimals((rect.height() - size.height() * s) / 2, 5);
    QTransform t;
    t.translate(rect.left(), rect.top());
    t.translate(dx, dy);
    t.scale(s, s);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->save();
    painter->setTransform(t);
    draw(painter, drawMode, style, drawPaper, renderBigFont);
    painter->restore();
}
