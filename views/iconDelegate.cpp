/*
 * Draws the picture cell of a grid row. paint() goes from the row to the item id held in column 0
 * and from there to the record, gathers its pictures, joins them with imageStrip() and draws the
 * strip scaled and aligned into the cell. Document, table and storage are plain pointers that this
 * class does not delete; without document or table nothing is drawn, and without storage the
 * thumbnails are skipped.
 */
#include "iconDelegate.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CGridDelegate.h"
#include "CStorage.h"
#include "GridRoles.h"
#include "NumericHelpers.h"

#include <QPainter>
#include <QTableWidget>

#include <algorithm>

namespace {

const int kHintSide = 10;
// Icon fields are looked for from the second slot on: slot 0 is the title.
const int kIconSearchStart = 1;

} // namespace

iconDelegate::iconDelegate(CDataFile *document, QTableWidget *table, CStorage *storage, QObject *parent)
    : QItemDelegate(parent), m_document(document), m_table(table), m_storage(storage)
{}

QSize iconDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The same for every cell: paint() fits the strip to the cell, not the cell to the strip.
    return QSize(kHintSide, kHintSide);
}

QImage iconDelegate::imageStrip(const QList<QImage> &images)
{
    int width = 0;
    int tallest = 0;
    for (const QImage &image : images) {
        width += image.width();
        tallest = qMax(tallest, image.height());
    }
    // Pictures of 10x8 and 20x16 give a strip of 34x18, with the first at (1, 5) and the second at
    // (12, 1).
    QImage strip(width + images.size() + 2, tallest + 2, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    int x = 1;
    for (const QImage &image : images) {
        p.drawImage(x, int(tallest / 2.0 - image.height() / 2.0 + 1), image);
        x += image.width() + 1;
    }
    return strip;
}

void iconDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_document || !m_table)
        return;
    const QTableWidgetItem *first = m_table->item(index.row(), 0);
    if (!first)
        return;
    bool isId = false;
    const int id = first->data(GridRoles::ItemId).toInt(&isId);
    // A grid row is not taken for a record index: the record is found by its id, and a missing or
    // non-numeric id leaves the cell unpainted.
    const int recordIndex = isId ? m_document->recordIndexById(id) : -1;
    if (recordIndex < 0 || recordIndex >= m_document->doc.records.size())
        return;
    CDataFile::slinedata *record = m_document->doc.records.at(recordIndex);
    if (!record)
        return;

    const QRect rect = option.rect;
    painter->save();
    // The role is asked first because background() yields a default brush when none is set, and
    // its black counts as a valid colour.
    const QVariant background = first->data(Qt::BackgroundRole);
    if (background.isValid() && first->background().color().isValid())
        painter->fillRect(rect, CGridDelegate::schemeTinted(m_document, first->background().color()));
    if (option.state & QStyle::State_Selected)
        painter->fillRect(rect, CGridDelegate::schemeTinted(m_document, CGridDelegate::selectedFill));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);

    QList<QImage> images = record->iconImages(kIconSearchStart, CDataFile::FT_ICON);
    if (images.isEmpty() && m_storage)
        images = m_storage->readyThumbnails(recordIndex);
    if (images.isEmpty())
        images = {m_document->noImage};
    // Runs after the fallbacks are chosen, so a list of nothing but null images leaves just the
    // background.
    images.erase(std::remove_if(images.begin(), images.end(), [](const QImage &i) { return i.isNull(); }),
                 images.end());
    if (images.isEmpty()) {
        painter->restore();
        return;
    }

    const QImage strip = imageStrip(images);
    int offsetY = 0;
    // Only the vertical offset is taken from the fit; the horizontal place follows from the
    // alignment below.
    const double scale = aspectFitScale(strip.width(), strip.height(), rect.width(), rect.height(), nullptr, &offsetY);
    const int w = qMax(1, int(strip.width() * scale));
    const int h = qMax(1, int(strip.height() * scale));

    // The alignment comes from the cell in column 1; without an item there it is 0 and the strip
    // stays at the left.
    const int alignment = [&] {
        const QTableWidgetItem *cell = m_table->item(index.row(), 1);
        return cell ? cell->textAlignment() : 0;
    }();
    const int centre = Qt::AlignHCenter | Qt::AlignVCenter;
    // The strip is drawn 2 pixels narrower than w: in a cell 100 wide, w = 42 draws 40 pixels,
    // centred at 31 from the cell's left edge.
    int x = rect.x() + 1;
    if (alignment & Qt::AlignLeft)
        x = rect.x() + 1;
    else if ((alignment & centre) == centre)
        x = rect.x() + (rect.width() - (w - 2)) / 2 + 1;
    else if (alignment & Qt::AlignRight)
        x = rect.x() + rect.width() - (w - 2) + 1;
    painter->drawImage(QRect(x, rect.y() + offsetY + 1, w - 2, h - 2), strip);
    painter->restore();
}
