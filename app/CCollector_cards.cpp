// The controller's side of the card view: its connections, finding an item's card, its context
// menu, its selection carried over to the grid, and the card template manager.
#include "CCollector.h"

#include "AweasomeAction.h"
#include "CCManagerThumbnailDlgWin.h"
#include "CDataGrid.h"
#include "CListView.h"
#include "CListWidget.h"
#include "CManagerThumbnailDlg.h"
#include "CTab.h"
#include "GridRoles.h"
#include "ModalSeam.h"
#include "RowSelection.h"
#include "viewListItemData.h"
#include "viewListModel.h"

#include <QItemSelectionModel>
#include <QSet>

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
    connect(cards, &QWidget::customContextMenuRequested, this, &CCollector::OnThumbMouseContext,
            Qt::UniqueConnection);
    connectCardSelection(true);
}

void CCollector::connectCardSelection(bool on)
{
    QItemSelectionModel *selection = listWidget && listWidget->thumbview ? listWidget->thumbview->selectionModel()
                                                                         : nullptr;
    if (!selection)
        return;
    const auto slot = static_cast<void (CCollector::*)()>(&CCollector::OnThumbItemChanged);
    // Dropped first in both cases: the card view's changes reach the grid exactly once.
    disconnect(selection, &QItemSelectionModel::selectionChanged, this, slot);
    if (on)
        connect(selection, &QItemSelectionModel::selectionChanged, this, slot);
}

void CCollector::OnThumbMouseContext(QPoint point)
{
    // The same item menu as the category tree's, for the grid's selection.
    OnThreeMouseContext(point);
}

void CCollector::OnThumbItemChanged()
{
    OnThumbItemChanged(false);
}

void CCollector::OnThumbItemChanged(bool isNotUpdateSelection)
{
    CListView *cards = listWidget ? listWidget->thumbview : nullptr;
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    viewListModel *model = listWidget ? listWidget->model() : nullptr;
    if (!cards || !grid || !model || !cards->selectionModel() || !grid->selectionModel())
        return;
    // The ids of the chosen cards; a grid row takes one away when it shows it, so that an item
    // listed twice is chosen once.
    const std::vector<bool> chosenCards = selectedRowFlags(cards->selectionModel()->selection(), model->items.size());
    QSet<int> chosen;
    for (size_t card = 0; card < chosenCards.size(); ++card) {
        if (chosenCards[card])
            chosen.insert(model->items.at(int(card))->itemId);
    }
    if (chosen.isEmpty() && !isNotUpdateSelection)
        slotUpdateThumbsSelect();

    const auto controlStatus = static_cast<void (CCollector::*)()>(&CCollector::updateControlStatus);
    disconnect(grid, &QTableWidget::itemSelectionChanged, this, controlStatus);
    if (!chosen.isEmpty()) {
        // One pass over the grid and one selection set: however many cards are chosen, the
        // grid's selection changes once and one item is reported clicked, the last one in the
        // grid's order, which is also left current.
        std::vector<bool> rows(size_t(grid->rowCount()), false);
        QTableWidgetItem *last = nullptr;
        int lastRow = -1;
        for (int row = 0; row < grid->rowCount() && !chosen.isEmpty(); ++row) {
            QTableWidgetItem *first = grid->item(row, 0);
            bool isNumber = false;
            const int id = first ? first->data(GridRoles::ItemId).toInt(&isNumber) : 0;
            if (isNumber && chosen.remove(id)) {
                rows[size_t(row)] = true;
                last = first;
                lastRow = row;
            }
        }
        QItemSelectionModel *gridSelection = grid->selectionModel();
        gridSelection->select(rowRunsSelection(grid->model(), rows), QItemSelectionModel::ClearAndSelect);
        if (last) {
            gridSelection->setCurrentIndex(grid->model()->index(lastRow, 0), QItemSelectionModel::NoUpdate);
            emit grid->itemClicked(last);
        }
    }
    connect(grid, &QTableWidget::itemSelectionChanged, this, controlStatus, Qt::UniqueConnection);
    updateControlStatus(false, false);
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
        // The cards are drawn with the item the user is looking at.
        const CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
        const int current = grid ? recordOfGridRow(grid->currentRow()) : -1;
        if (current >= 0)
            dlg.body->setPreviewRecord(current);
        ModalSeam::exec(&dlg, QStringLiteral("cardsManager"), dlg.windowTitle());
        changed = dlg.body->changed;
    }
    // The cards hold a copy of the template they were built from; a changed list, or a changed
    // template in use, shows only after they are rebuilt.
    if (changed && listWidget && listWidget->thumbview && listWidget->thumbview->isVisible())
        listWidget->updateThumbs(datafile);
    restartAutoSave();
}
