// The controller's side of the card view: its connections, finding an item's card and the card
// template manager.
#include "CCollector.h"

#include "AweasomeAction.h"
#include "CCManagerThumbnailDlgWin.h"
#include "CListView.h"
#include "CListWidget.h"
#include "CManagerThumbnailDlg.h"
#include "CTab.h"
#include "ModalSeam.h"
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
    if (ribbon && ribbon->cardManagerAction())
        connect(ribbon->cardManagerAction(), &QAction::triggered, this, &CCollector::slotOnThumbSet,
                Qt::UniqueConnection);
    CListView *cards = listWidget ? listWidget->thumbview : nullptr;
    if (!cards)
        return;
    connect(cards, &QAbstractItemView::doubleClicked, this, &CCollector::OnThumbItemDoubleClicked,
            Qt::UniqueConnection);
    connect(cards, &CListView::signalSelectAllStart, this, &CCollector::selectAllStart, Qt::UniqueConnection);
    connect(cards, &CListView::signalSelectAllEnd, this, &CCollector::selectAllEnd, Qt::UniqueConnection);
}

void CCollector::slotOnThumbSet()
{
    if (!datafile)
        return;
    // The manager writes into the document as it goes: no autosave may catch it half done.
    stopAutoSave();
    bool changed = false;
    {
        CCManagerThumbnailDlgWin dlg(datafile, datafile->settings, this);
        ModalSeam::exec(&dlg, QStringLiteral("cardsManager"), dlg.windowTitle());
        changed = dlg.body->changed;
    }
    // The cards hold a copy of the template they were built from; a changed list, or a changed
    // template in use, shows only after they are rebuilt.
    if (changed && listWidget && listWidget->thumbview && listWidget->thumbview->isVisible())
        listWidget->updateThumbs(datafile);
    restartAutoSave();
}
