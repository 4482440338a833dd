// The controller's side of the card view: its connections and finding an item's card.
#include "CCollector.h"

#include "CListView.h"
#include "CListWidget.h"
#include "viewListItemData.h"
#include "viewListModel.h"

bool CCollector::selectCardOfItem(int itemId)
{
    CListView *cards = listWidget ? listWidget->thumbview : nullptr;
    viewListModel *model = listWidget ? listWidget->model() : nullptr;
    if (!cards || !model)
        return false;
    for (int row = 0; row < model->items.size(); ++row) {
        if (model->items.at(row)->itemId == itemId) {
            cards->setCurrentIndex(model->index(row, 0));
            return true;
        }
    }
    return false;
}

void CCollector::wireCardView()
{
    CListView *cards = listWidget ? listWidget->thumbview : nullptr;
    if (!cards)
        return;
    connect(cards, &QAbstractItemView::doubleClicked, this, &CCollector::OnThumbItemDoubleClicked,
            Qt::UniqueConnection);
    connect(cards, &CListView::signalSelectAllStart, this, &CCollector::selectAllStart, Qt::UniqueConnection);
    connect(cards, &CListView::signalSelectAllEnd, this, &CCollector::selectAllEnd, Qt::UniqueConnection);
}
