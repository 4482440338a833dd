/*
 * Sizes and paints the card view's cells from the record pointer that the model hands out under
 * the display role. `sizeHint` scales the record's shared page size, while `paint` copies the
 * record into the one off-screen widget, renders that widget at the cell's position and lays the
 * selection veil over it. As every cell goes through the same widget, its `card` must be set
 * before each render. The widget's picture cache is resized on the way to suit the number of cards
 * in sight.
 */
#include "viewItemDelegate.h"

#include "CardGeometry.h"
#include "viewListItemData.h"
#include "viewListItemWidget.h"
#include "viewListModel.h"

#include <QAbstractScrollArea>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Fewest pictures the card view keeps, however large its cards are.
constexpr int kSmallestCache = 32;

viewListItemData *cardOf(const QModelIndex &index)
{
    return index.data(Qt::DisplayRole).value<viewListItemData *>();
}

// The cards a view shows at once when its cells are `cell` large, with a partly shown one at
// each edge.
int cardsOnScreen(const QWidget *view, const QSize &cell)
{
    // A scroll area is measured by its viewport, without scroll bars and frame. An 800 x 600
    // viewport with 200 x 300 cells gives (4 + 2) * (2 + 2) = 24 cards, for which `paint` asks for
    // a capacity of 48; a result of 0 leaves the minimum of 32.
    const auto *area = qobject_cast<const QAbstractScrollArea *>(view);
    const QSize visible = area ? area->viewport()->size() : (view ? view->size() : QSize());
    if (cell.width() <= 0 || cell.height() <= 0 || visible.isEmpty())
        return 0;
    return (visible.width() / cell.width() + 2) * (visible.height() / cell.height() + 2);
}

} // namespace

viewItemDelegate::viewItemDelegate(CStorage *store, QObject *parent)
    : QItemDelegate(parent), widget(new viewListItemWidget(store, nullptr))
{}

viewItemDelegate::~viewItemDelegate()
{
    delete widget;
}

QSize viewItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const viewListItemData *card = cardOf(index);
    if (!card || !card->cardWidth || !card->cardHeight)
        return QSize();
    const double f = cardFactor(*card);
    return QSize(cardSide(*card->cardWidth * f), cardSide(*card->cardHeight * f));
}

void viewItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    viewListItemData *card = cardOf(index);
    if (!card || !painter)
        return;
    widget->card = *card;
    widget->cache.setCapacity(std::max(kSmallestCache, 2 * cardsOnScreen(option.widget, option.rect.size())));
    widget->resize(int(std::lround(option.rect.width() * 2.0)), int(std::lround(option.rect.height() * 2.0)));

    painter->save();
    painter->translate(option.rect.topLeft());
    // The widget is twice the cell; its white must not cover the neighbouring cards.
    painter->setClipRect(QRect(QPoint(0, 0), option.rect.size()), Qt::IntersectClip);
    widget->render(painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter->setBrush(QBrush(QColor(100, 100, 100, 20), Qt::SolidPattern));
    painter->setPen(QColor(150, 150, 150));
    if (option.state & QStyle::State_Selected) {
        // The flag is set on the model's record, not on the widget's copy, so repeated paints of a
        // selected card emit the signal once until the flag is cleared.
        if (!card->selectedSeen) {
            card->selectedSeen = true;
            emit widget->selected();
        }
        // A one-pixel outline reaches one pixel past the width given to drawRect, hence the 1
        // taken off: a card 200 wide at factor 1 passes 199 to `cardSide`.
        const double f = cardFactor(*card);
        const int w = card->cardWidth ? cardSide(*card->cardWidth * f - 1) : 0;
        const int h = card->cardHeight ? cardSide(*card->cardHeight * f - 1) : 0;
        painter->drawRect(0, 0, w, h);
    }
    painter->restore();
}
