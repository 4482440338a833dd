/*
 * Feeds the statistics view with the records picked in the grid and opens the statistics dialog on
 * that same view. Both item commands go through one overload, which turns grid rows into positions
 * in the document's record list, stores them in the view's subset and then refreshes it.
 */
#include "CCollector.h"

#include "AppLogging.h"
#include "CDataGrid.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CStats.h"
#include "CStatsDlgWin.h"
#include "GridRoles.h"
#include "ModalSeam.h"
#include "RowSelection.h"
#include "ScreenHelpers.h"

void CCollector::OnCalcSelectedItemsStat(bool isVis)
{
    if (!itemPreview || !itemPreview->statview || !datafile)
        return;
    QList<int> &subset = itemPreview->statview->recordSubset;
    // Emptied even when there is no grid, so the refresh at the end never works on an earlier
    // choice.
    subset.clear();
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (grid) {
        const int records = datafile->doc.records.size();
        // Stays empty for the visible case, so the loop must test isVis before it indexes by row.
        const std::vector<bool> selected = isVis ? std::vector<bool>() : selectedGridRowFlags(grid);
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QTableWidgetItem *cell = grid->item(row, 0);
            if (!cell || (!isVis && !selected[size_t(row)]))
                continue;
            // toInt gives 0 for data that is no number; without this flag such a row would be
            // looked up as id 0.
            bool isNumber = false;
            const int id = cell->data(GridRoles::ItemId).toInt(&isNumber);
            const int position = isNumber ? datafile->recordIndexById(id) : -1;
            if (position >= 0 && position < records)
                subset.append(position);
        }
    }
    itemPreview->slotStatsRefresh();
}

void CCollector::OnCalcSelectedItemsStat()
{
    OnCalcSelectedItemsStat(false);
}

void CCollector::OnCalcVisibleItemsStat()
{
    OnCalcSelectedItemsStat(true);
}

void CCollector::OnStatisticManager()
{
    if (!datafile) {
        qCDebug(ztApp) << "ERR 32102021 datafile == NULL";
        return;
    }
    if (!itemPreview || !itemPreview->statview) {
        qCDebug(ztApp) << "ERR 32102021 itemPreview->statview == NULL";
        return;
    }
    stopAutoSave();
    {
        // The inner block destroys the dialog before autosave starts again.
        CStatsDlgWin dialog(datafile, settings, itemPreview->statview, itemPreview);
        // Centred on the main window, as the program's other dialogs stand.
        centreDialog(&dialog, this, dialog.width(), dialog.height());
        ModalSeam::exec(&dialog, QStringLiteral("statisticManager"), dialog.windowTitle());
    }
    restartAutoSave();
}
