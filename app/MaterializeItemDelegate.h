#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QStyledItemDelegate>

// Paints one collection of the database manager's list as a card: a soft shadow around it,
// the list item itself (background and the count and size lines), the collection's name over
// the empty first line and its picture in the top-right corner.
//
// Reads the item roles the manager writes: 280 the name (already cut to the card), 282 the
// picture (QImage), 283 the font of the name.
class MaterializeItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    MaterializeItemDelegate() = default;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The shadow of a card of the given size whose item font is fontHeight pixels high,
    // blurred afresh: (W + 40) x (H + 40 + fontHeight), its shape in the shadow colour.
    static QImage makeShadow(const QSize &card, int fontHeight);
    // The same image, blurred once per card size and font height and reused afterwards.
    QImage shadow(const QSize &card, int fontHeight) const;

private:
    struct ShadowKey
    {
        QSize card;
        int fontHeight = 0;
        bool operator==(const ShadowKey &other) const
        {
            return card == other.card && fontHeight == other.fontHeight;
        }
    };
    friend uint qHash(const ShadowKey &key, uint seed)
    {
        return ::qHash(key.card.width(), seed) ^ ::qHash(key.card.height() * 131 + key.fontHeight, seed);
    }

    // Every card of the list has one size, so this holds one or two images; it is emptied
    // should it ever grow past a handful (a font change, cards of odd sizes).
    mutable QHash<ShadowKey, QImage> m_shadows;
};
