#include "MaterializeItemDelegate.h"

#include "COpenFileDlg.h"

#include <QApplication>
#include <QPainter>

// Qt's own blur of QGraphicsBlurEffect. Debian's QtWidgets library exports it, but no public
// header declares it.
void qt_blurImage(QPainter *painter, QImage &blurImage, qreal radius, bool quality, bool alphaOnly,
                  int transposed = 0);

namespace {

const int kShadowReach = 20;         // the shadow image is this much wider on each side
const qreal kBlurRadius = 30;
const QColor kShadowColour(171, 173, 191, 255);
const QColor kNameColour(QStringLiteral("#6281AB"));
// On the chosen card's dark grey (the list's sheet), 5:1 and more.
const QColor kSelectedNameColour(QStringLiteral("#c7ddfa"));
// The same blue, deep enough for the hovered card's grey (the list's sheet): 5.7:1.
const QColor kHoveredNameColour(QStringLiteral("#263d60"));
const int kMaxCachedShadows = 8;
const int kMaterializeItemDelegatePictureSide = 55;

} // namespace

QImage MaterializeItemDelegate::makeShadow(const QSize &card, int fontHeight)
{
    const int w = card.width();
    const int h = card.height();
    QImage shape(w + 2 * kShadowReach, h + 2 * kShadowReach + fontHeight, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // Taller than the card by a line and a little, so that the blur darkens below it more
        // than above it.
        const int below = int(fontHeight * 1.2 + 3);
        p.fillRect(17, 17, w + 6, h + 3 + below, Qt::white);
    }
    QImage blurred(shape.size(), QImage::Format_ARGB32_Premultiplied);
    blurred.fill(Qt::transparent);
    {
        QPainter p(&blurred);
        qt_blurImage(&p, shape, kBlurRadius, false, true);
    }
    {
        QPainter p(&blurred);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(blurred.rect(), kShadowColour);
    }
    return blurred;
}

QImage MaterializeItemDelegate::shadow(const QSize &card, int fontHeight) const
{
    const ShadowKey key{card, fontHeight};
    const auto found = m_shadows.constFind(key);
    if (found != m_shadows.constEnd())
        return found.value();
    if (m_shadows.size() >= kMaxCachedShadows)
        m_shadows.clear();
    const QImage made = makeShadow(card, fontHeight);
    m_shadows.insert(key, made);
    return made;
}

void MaterializeItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyleOptionViewItem card = option;
    initStyleOption(&card, index);
    const QRect r = option.rect;
    const int fontHeight = option.fontMetrics.height();

    painter->save();
    // Squeezed to the card's height plus 30: the shadow shows 5 px above the card and 25 below.
    painter->drawImage(QRect(r.x() - kShadowReach, r.y() - 5, r.width() + 2 * kShadowReach, int(r.height() + 30.0)),
                       shadow(r.size(), fontHeight));
    painter->restore();

    // The decoration role holds a text so that no icon is drawn; the style would still keep
    // the list's icon size (65 x 93) free above the text for it, which pushes the count and
    // size lines off the 65 px card. The card is laid out without a decoration instead.
    card.features &= ~QStyleOptionViewItem::HasDecoration;
    card.decorationSize = QSize();
    const QWidget *view = option.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &card, painter, view);

    painter->save();
    if (option.state & QStyle::State_Selected)
        painter->setPen(kSelectedNameColour);
    else if (option.state & QStyle::State_MouseOver)
        painter->setPen(kHoveredNameColour);
    else
        painter->setPen(kNameColour);
    painter->setFont(index.data(COpenFileDlg::NameFontRole).value<QFont>());
    // The item's text begins with an empty line; the name takes its place.
    painter->drawText(QPoint(r.x() + 17, r.y() + 20), index.data(COpenFileDlg::NameRole).toString());
    const QImage picture = index.data(COpenFileDlg::PictureRole).value<QImage>();
    if (!picture.isNull())
        painter->drawImage(QPoint(r.x() + r.width() - 60, r.y() + 5),
                           picture.scaled(kMaterializeItemDelegatePictureSide, kMaterializeItemDelegatePictureSide, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    painter->restore();
}
