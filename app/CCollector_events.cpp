// What the user does in the item grid, its header, the category tree and the item preview:
// selecting and opening items, stepping through them inside the entry window, the header's
// column menu, column moves and widths, and the command states that follow a selection.
#include "CCollector.h"

#include "AppLogging.h"
#include "AweasomeAction.h"
#include "AweasomeDropDownComboBox.h"
#include "AweasomeFastSearch.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CCategoryList.h"
#include "CCustomHeaderView.h"
#include "CDataGrid.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CItemPreview.h"
#include "CListView.h"
#include "CListWidget.h"
#include "CTab.h"
#include "CTreeWidget.h"
#include "GridRoles.h"
#include "CTableWidgetItem.h"
#include "ScrollArea.h"
#include "Translation.h"
#include "UrlOpener.h"
#include "WaitMs.h"

#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeWidgetItem>
#include <QUrl>

using D = CDataFile;

namespace {

const int kGlyphCheck = 0xF00C;
const char *const kAlignments[] = {"Left", "Center", "Right"};
// Keeps the header menu this far inside the screen's right edge.
const int kMenuScreenMargin = 10;
// The smallest column width a drag may leave; narrower columns cannot be grabbed again.
const int kMinColumnWidth = 8;
const int kOpenWaitMs = 10;
// Lets the grid lay out the column it has just shown before its width is set.
const int kShowColumnWaitMs = 1;
const int kEntryExitAccepted = 0;
// The form was closed through its Edit Template button.
const int kEntryExitEditTemplate = 10;
const QString kDataScheme = QStringLiteral("data://");
const QString kFileScheme = QStringLiteral("file://");

} // namespace

int CCollector::recordOfGridRow(int row, int *itemId) const
{
    const CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid || !datafile || row < 0)
        return -1;
    const QTableWidgetItem *first = grid->item(row, 0);
    if (!first)
        return -1;
    bool isNumber = false;
    const int id = first->data(GridRoles::ItemId).toInt(&isNumber);
    if (!isNumber)
        return -1;
    if (itemId)
        *itemId = id;
    const int p = datafile->recordIndexById(id);
    return p >= 0 && p < doc->records.size() ? p : -1;
}

int CCollector::currentGridItemId() const
{
    const CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    int id = -1;
    if (!grid || recordOfGridRow(grid->currentRow(), &id) < 0)
        return -1;
    return id;
}

bool CCollector::restoreCurrentItem(int itemId)
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid || itemId < 0)
        return false;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem *cell = grid->item(row, 0);
        bool isNumber = false;
        if (!cell || cell->data(GridRoles::ItemId).toInt(&isNumber) != itemId || !isNumber)
            continue;
        QItemSelectionModel *selection = grid->selectionModel();
        const QModelIndex index = grid->model()->index(row, 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The row is brought into view once the grid has taken its new rows in: a search
        // cleared shows the item among all the others.
        grid->doItemsLayout();
        grid->scrollTo(index);
        return true;
    }
    return false;
}

void CCollector::showCurrentItem(bool reload)
{
    if (!itemPreview)
        return;
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    const int p = grid && datafile ? recordOfGridRow(grid->currentRow()) : -1;
    if (p >= 0) {
        D::slinedata *record = doc->records.at(p);
        if (reload || currentItemMemo != p || itemPreview->shownRecord() != record) {
            currentItemMemo = p;
            itemPreview->showItem(datafile, record);
        }
        return;
    }
    if (reload || currentItemMemo != -1 || !itemPreview->showsWelcome()) {
        currentItemMemo = -1;
        itemPreview->showWelcome();
    }
}

void CCollector::selectAfterListChange()
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid || !datafile)
        return;
    // A refill keeps the current item's row current and highlighted where it still lists it,
    // and leaves no row current otherwise. A row made current without a highlight (the grid
    // does so when it takes the focus with none) is no one's choice.
    const int row = grid->currentRow();
    int itemId = -1;
    if (recordOfGridRow(row, &itemId) >= 0 && grid->selectionModel()->isRowSelected(row, QModelIndex())) {
        if (cardViewShown())
            selectCardOfItem(itemId);
        return;
    }
    if (!selectFirsItem())
        grid->setCurrentCell(-1, -1);
}

// ---- Command states ------------------------------------------------------------------------

void CCollector::updateControlStatus()
{
    updateControlStatus(false, false);
}

void CCollector::updateControlStatus(bool isSelectedGrid)
{
    updateControlStatus(isSelectedGrid, false);
}

void CCollector::updateControlStatus(bool isSelectedGrid, bool notSetTableFocus)
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!notSetTableFocus && grid)
        grid->setFocus();

    const bool noDocument = !datafile || datafile->isEmpty();
    const bool noItems = !noDocument && datafile->hasNoRecords();
    const bool withDocument = !noDocument;
    for (QWidget *w : {static_cast<QWidget *>(addBtn), static_cast<QWidget *>(addWebBtn),
                       static_cast<QWidget *>(catList)}) {
        if (w)
            w->setEnabled(withDocument);
    }
    if (ribbon) {
        if (QWidget *home = ribbon->page(1))
            home->setEnabled(withDocument);
        const QList<QWidget *> needDocument{
            static_cast<QWidget *>(ribbon->saveAsDropDown()),        ribbon->passwordButton(),     ribbon->reportDropDown(),
            ribbon->defaultValuesButton(),   ribbon->editTemplateButton(), ribbon->filesInDatabaseButton(),
            ribbon->dbSettingsButton(),      ribbon->currencyDateButton(), ribbon->searchBox(),
            ribbon->exportDropDown(),        ribbon->importDropDown(),     ribbon->refreshDbButton(),
            ribbon->trashButton(),           ribbon->calculateButton(),    ribbon->replaceButton(),
            ribbon->layoutDropDown(),        ribbon->styleDropDown()};
        for (QWidget *w : needDocument) {
            if (w)
                w->setEnabled(withDocument);
        }
        // A collection without items can still be backed up; otherwise Backup keeps its state.
        if (noItems && ribbon->backupButton())
            ribbon->backupButton()->setEnabled(true);
    }

    const bool selected = isSelectedGrid || (grid && grid->selectionModel() && grid->selectionModel()->hasSelection());
    if (ribbon && ribbon->printButton())
        ribbon->printButton()->setEnabled(selected);
    if (seriesButton)
        seriesButton->setEnabled(selected);
    // With no row selected there is nothing to edit; putting the form away also ends its hold on
    // autosave.
    if (!selected && edlg && itemPreview)
        itemPreview->closeFastEdit();

    if (ribbon && datafile) {
        if (ribbon->filterButton())
            ribbon->filterButton()->setChecked(datafile->filterId != 0);
        if (ribbon->tagsButton())
            ribbon->tagsButton()->setChecked(doc->categorySelectionOn);
    }
}

// ---- Selection -----------------------------------------------------------------------------

void CCollector::OnGridItemChanged(QTableWidgetItem *item, QTableWidgetItem *prev)
{
    Q_UNUSED(prev)
    OnGridItemChanged(item);
}

void CCollector::OnGridItemChanged(QTableWidgetItem *item)
{
    qCDebug(ztApp) << "void CCollector::OnGridItemChanged(QTableWidgetItem *clitem)";
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!item || !grid)
        return;
    const int p = recordOfGridRow(item->row());
    if (p < 0)
        return;
    D::slinedata *record = doc->records.at(p);
    if (currentItemMemo != p) {
        currentItemMemo = p;
        if (itemPreview)
            itemPreview->showItem(datafile, record);
    }
    updateControlStatus(true, false);

    // While the entry window runs, it has the form, also when fast edit was shown before it.
    const bool windowRuns = edlg && edlg->isVisible() && edlg->body;
    if (!windowRuns && itemPreview && itemPreview->isFastEditActive()) {
        // The form follows the selection: the item it showed is written, the chosen one shown.
        if (lastClickedRow != p)
            OnFastEdit(false);
        gridMoveFlag = false;
        if (grid->isVisible())
            grid->setFocus();
    } else if (windowRuns) {
        // The double click that opened the window holds autosave off until it closes; a step
        // inside the window takes no suspension of its own, which nothing would end.
        edlg->body->updateLayout(datafile, record, false, p, false, false, true);
    }

    lastClickedRow = p;
    if (itemPreview)
        itemPreview->updateHtmlPreivewSize();
}

void CCollector::OnGridCurrentRowChanged()
{
    // A refill settles the current row itself once its rows are in place.
    if (!isRefillingGrid())
        showCurrentItem(false);
}

void CCollector::OnCatItemSelected(int id)
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (catList
        && (catList->selectedValue() != categoryMemoValue || catList->selectedFieldIndex() != categoryMemoIndex)) {
        categoryMemoValue = catList->selectedValue();
        categoryMemoIndex = catList->selectedFieldIndex();
        refillViews(true, false, QString());
        if (listWidget)
            listWidget->updateThumbs(datafile);
        // A group or "All": no item was clicked, the list changed all the same.
        if (id == -1)
            selectAfterListChange();
        updateControlStatus(false, false);
    }
    if (id == -1 || !grid)
        return;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QTableWidgetItem *first = grid->item(row, 0);
        bool isNumber = false;
        if (!first || first->data(GridRoles::ItemId).toInt(&isNumber) != id || !isNumber)
            continue;
        grid->setCurrentCell(row, 0);
        emit grid->itemClicked(first);
        break;
    }
    if (listWidget && listWidget->thumbview->isVisible())
        selectCardOfItem(id);
}

void CCollector::selectAllStart()
{
    if (CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr)
        disconnect(grid, &QTableWidget::itemClicked, this,
                   static_cast<void (CCollector::*)(QTableWidgetItem *)>(&CCollector::OnGridItemChanged));
    connectCardSelection(false);
}

void CCollector::selectAllEnd()
{
    if (cardViewShown())
        OnThumbItemChanged(true);
    // Also with the cards hidden: a select-all in the grid must not leave the cards' selection
    // cut off from the grid for good.
    connectCardSelection(true);
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid)
        return;
    const auto slot = static_cast<void (CCollector::*)(QTableWidgetItem *)>(&CCollector::OnGridItemChanged);
    disconnect(grid, &QTableWidget::itemClicked, this, slot);
    connect(grid, &QTableWidget::itemClicked, this, slot);
}

// ---- Opening and stepping --------------------------------------------------------------------

void CCollector::OnThumbItemDoubleClicked()
{
    qCDebug(ztApp) << "CCollector::OnThumbItemDoubleClicked()";
    if (!listWidget) {
        qCDebug(ztApp) << "ERR 56465454123 listWidget == NULL ";
        return;
    }
    CDataGrid *grid = listWidget->dataGrid;
    if (!grid) {
        qCDebug(ztApp) << "ERR 56465454123 listWidget->dataGrid == NULL ";
        return;
    }
    OnGridItemDoubleClicked(grid->item(grid->currentRow(), 0));
}

void CCollector::OnThumbItemDoubleClickedCheck()
{
    if (catList && catList->tree) {
        const QList<QTreeWidgetItem *> selected = catList->tree->selectedItems();
        // A group opens nothing; it only filters the grid.
        if (selected.size() == 1 && selected.first()->childCount() > 0)
            return;
    }
    OnThumbItemDoubleClicked();
}

void CCollector::OnGridItemDoubleClicked(QTableWidgetItem *item)
{
    lastClickedRow = -1;
    waitMs(kOpenWaitMs);
    if (!item)
        return;
    if (!listWidget) {
        qCDebug(ztApp) << "ERR 5665454123 listWidget == NULL ";
        return;
    }
    if (!datafile) {
        qCDebug(ztApp) << "ERR 5665454123 datafile == NULL ";
        return;
    }
    if (!doc) {
        qCDebug(ztApp) << "ERR 5665454123 doc == NULL ";
        return;
    }
    if (!edlg) {
        qCDebug(ztApp) << "ERR 5665454123 edlg == NULL ";
        return;
    }
    if (!edlg->body) {
        qCDebug(ztApp) << "ERR 5665454123 edlg->mainWidget == NULL ";
        return;
    }
    CDataGrid *grid = listWidget->dataGrid;
    if (!grid) {
        qCDebug(ztApp) << "ERR 5645454123 listWidget->dataGrid == NULL ";
        return;
    }

    const int horizontal = grid->horizontalScrollBar()->value();
    int itemId = -1;
    if (!grid->item(item->row(), 0))
        return;
    const int p = recordOfGridRow(item->row(), &itemId);
    lastGridRow = itemId;
    if (p < 0)
        return;
    D::slinedata *record = doc->records.at(p);

    // Held until the window has closed and the views are refreshed; steps inside the window
    // take none of their own.
    stopAutoSave();
    edlg->setSaveWithoutClosing(true);
    const bool fastEdit = itemPreview && itemPreview->isFastEditActive();
    if (!fastEdit)
        edlg->body->updateLayout(datafile, record, false, p, false, true, true);

    CEntryDlg *form = edlg->body;
    disconnect(form, &CEntryDlg::moveLeft, this, static_cast<void (CCollector::*)()>(&CCollector::OnMoveLeft));
    connect(form, &CEntryDlg::moveLeft, this, static_cast<void (CCollector::*)()>(&CCollector::OnMoveLeft));
    disconnect(form, &CEntryDlg::moveRight, this, &CCollector::OnMoveRight);
    connect(form, &CEntryDlg::moveRight, this, &CCollector::OnMoveRight);

    edlg->setSaveWithoutClosing(true);
    edlg->adjustSizeToContent();
    form->setFocus();
    edlg->fitToScreen();
    edlg->rememberMaximized();
    const int result = form->exitCode;
    // Edit Template with the changes kept (Yes to the form's question, or a step to another
    // item): they stand as after Ok, before the template command runs.
    const bool keptOnTheWayOut = result == kEntryExitEditTemplate && form->changedInRun();

    if (result == kEntryExitAccepted || keptOnTheWayOut) {
        datafile->recalcAllFormulas = true;
        const int gridVertical = grid->verticalScrollBar()->value();
        refillViews(true, false, QString());
        if (catList)
            catList->buildCategoryMenu(datafile);
        if (cardViewShown())
            OnThumb();
        updateControlStatus(false, false);
        datafile->recalcAllFormulas = false;
        // The refill left the scroll range empty until the next layout pass; without the
        // pass the old position would be cut down to 0.
        grid->doItemsLayout();
        grid->verticalScrollBar()->setValue(gridVertical);
        refreshStatistics();
        if (itemPreview) {
            // The form may have stepped to another record; the preview shows the one it ended on.
            const int shown = datafile->recordIndexById(lastGridRow);
            itemPreview->showItem(datafile, shown >= 0 ? doc->records.at(shown) : record);
        }
        // OK on a form the user changed nothing in leaves the collection as its file holds it.
        if (form->changedInRun())
            datafile->modified = true;
    }

    // The form may have changed the pictures, accepted or not: the thumbnails are made anew.
    const int opened = datafile->recordIndexById(itemId);
    if (opened >= 0 && m_pStorage) {
        D::slinedata *shown = doc->records.at(opened);
        const int iconIndex = datafile->headerIndexByType(D::FT_ICON);
        const int listIndex = datafile->headerIndexByType(D::FT_IMAGELIST);
        auto *icon = shown->findFieldAs<D::sfieldIcon>(iconIndex, D::FT_ICON);
        if (icon) {
            QList<QImage> images = icon->icons;
            m_pStorage->loadThumbIcon(opened, images, icon->uid, shown->imageList(listIndex), true, false, -1);
        }
    }

    if (result == kEntryExitEditTemplate)
        OnEditTemplate(false);

    updateControlStatus(false, false);
    restartAutoSave();
    OnCatItemSelected(lastGridRow);
    // The window took the form out of the fast-edit panel for its run, and the refill after an
    // accepted run put the panel away; with the row selected again the panel gets the form back.
    runFastEditCheck(fastEdit);
    grid->horizontalScrollBar()->setValue(horizontal);
}

void CCollector::OnMoveLeft()
{
    OnMoveLeft(false);
}

void CCollector::OnMoveRight()
{
    OnMoveLeft(true);
}

void CCollector::OnUpdateCellData(D::slinedata *ld)
{
    Q_UNUSED(ld)
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid)
        return;
    const int row = grid->currentRow();
    const int p = recordOfGridRow(row);
    if (p < 0)
        return;
    // With sorting on, a changed cell would move its row away from under the current index.
    const bool sorting = grid->isSortingEnabled();
    grid->setSortingEnabled(false);
    fillItemRow(row, p);
    grid->setSortingEnabled(sorting);
}

void CCollector::OnMoveLeft(bool isReverse)
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid)
        return;
    const int horizontal = grid->horizontalScrollBar()->value();
    if (!datafile || datafile->isEmpty()) {
        qCDebug(ztApp) << "ERR 1594895  datafile == NULL";
        grid->horizontalScrollBar()->setValue(horizontal);
        return;
    }
    OnUpdateCellData(nullptr);
    datafile->recalcAllFormulas = true;

    const int target = grid->currentRow() + (isReverse ? 1 : -1);
    if (target < 0 || target >= grid->rowCount()) {
        grid->horizontalScrollBar()->setValue(horizontal);
        return;
    }
    const QTableWidgetItem *first = grid->item(target, 0);
    bool isNumber = false;
    const int id = first ? first->data(GridRoles::ItemId).toInt(&isNumber) : -1;
    lastGridRow = id;
    if (isNumber) {
        gridMoveFlag = true;
        // The stepped-to row becomes current and is reported as a click, which loads its item
        // into the open form: the form's OK then writes the item it shows.
        onSelectItem(datafile->recordIndexById(id));
    } else {
        qCDebug(ztApp) << "CCollector::OnMoveLeft(bool isReverse)  ok == false";
        if (edlg) {
            // A one-pixel resize makes the window lay its form out again.
            const QSize size = edlg->size();
            edlg->resize(size.width() - 1, size.height());
            waitMs(kOpenWaitMs);
            edlg->resize(size);
        }
        OnCatItemSelected(lastGridRow);
    }
    grid->horizontalScrollBar()->setValue(horizontal);
}

// ---- The header menu -------------------------------------------------------------------------

void CCollector::OnGridMouseClick(QMouseEvent *event)
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!event || !grid || !datafile || !fieldListMenu)
        return;
    if (event->button() == Qt::RightButton) {
        const int column = grid->columnAt(event->x());
        const QVector<D::sFieldSummary> &columns = datafile->fieldSummaries;
        if (column < 0 || column >= columns.size())
            return;
        const QString key = columns.at(column).key;
        int f = -1;
        for (int i = 0; i < doc->docHeader.size(); ++i) {
            if (doc->docHeader.at(i).key == key) {
                f = i;
                break;
            }
        }
        if (f < 0)
            return;
        const int alignment = doc->docHeader.at(f).align;

        for (AweasomeAction *action : qAsConst(fieldListActions))
            disconnect(action, &QAction::triggered, this, &CCollector::OnGridRowListChange);
        fieldListActions.clear();
        fieldListMenu->clearActions();
        fieldListMenu->clear();
        // The group owns the alignment entries, the holder the column entries: an action made
        // with a group as its parent would join that exclusive group.
        delete columnAlignGroup;
        delete fieldListEntries;
        columnAlignGroup = new QActionGroup(this);
        fieldListEntries = new QObject(this);

        const QFont font = fieldListMenu->menuFont();
        const double iconScale = fieldListMenu->iconScale();
        for (int a = 0; a < 3; ++a) {
            auto *action = new AweasomeAction(iconScale, kGlyphCheck, translateText(QString::fromLatin1(kAlignments[a])),
                                              columnAlignGroup, font, columnAlignGroup);
            action->setCheckable(true);
            action->setData(f);
            action->setChecked(alignment == a);
            fieldListMenu->addAweasomeAction(action);
            connect(action, &QAction::triggered, this, &CCollector::OnClickColumnAlign);
        }
        fieldListMenu->addSeparator();
        for (int k = 0; k < columns.size(); ++k) {
            auto *action = new AweasomeAction(iconScale, kGlyphCheck, columns.at(k).caption.trimmed(), font,
                                              fieldListEntries);
            action->setCheckable(true);
            action->setChecked(columns.at(k).gridPosition >= 1);
            // The first column holds the rows' item ids; it cannot be hidden.
            if (k == 0)
                action->setEnabled(false);
            fieldListActions.append(action);
            fieldListMenu->addAweasomeAction(action);
            connect(action, &QAction::triggered, this, &CCollector::OnGridRowListChange);
        }

        fieldListMenu->move(event->globalPos());
        fieldListMenu->arrangeColumns();
        QPoint position = fieldListMenu->pos();
        const int beyond = position.x() + fieldListMenu->width() + x() - logicalScreenWidth;
        if (beyond > 0)
            position.setX(position.x() - beyond - kMenuScreenMargin);
        fieldListMenu->move(position);
        fieldListMenu->setFixedPosition(position);
        fieldListMenu->showMenu(false);
    }
    updateControlStatus(false, false);
}

void CCollector::OnClickColumnAlign()
{
    if (!columnAlignGroup || !datafile)
        return;
    const QList<QAction *> entries = columnAlignGroup->actions();
    // A click on an entry of the menu chooses that alignment, whatever the entries showed before.
    if (auto *chosen = qobject_cast<AweasomeAction *>(sender()); chosen && entries.contains(chosen)) {
        for (QAction *entry : entries) {
            if (auto *action = qobject_cast<AweasomeAction *>(entry))
                action->setChecked(action == chosen);
        }
    }
    int checked = -1;
    for (int i = 0; i < entries.size() && i < 3; ++i) {
        auto *action = qobject_cast<AweasomeAction *>(entries.at(i));
        if (action ? action->isChecked() : entries.at(i)->isChecked()) {
            checked = i;
            break;
        }
    }
    if (checked < 0)
        return;
    const int f = entries.at(checked)->data().toInt();
    if (f >= 0 && f < doc->docHeader.size())
        doc->docHeader[f].align = qint8(checked);
    refillViews(true, false, QString());
}

void CCollector::OnGridRowListChange()
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid || !datafile)
        return;
    QVector<D::sFieldSummary> &columns = datafile->fieldSummaries;
    int next = 0;
    for (const D::sFieldSummary &column : qAsConst(columns))
        next = qMax(next, column.gridPosition);
    ++next;

    // Showing a column resizes its section; that is no width the user chose, and writing it
    // would rebuild the list columns (and their previous orders) under this loop.
    const bool before = columnsByProgram;
    columnsByProgram = true;
    // The waits let events through: the list column is looked up afresh after each.
    bool changed = false;
    // The first column carries the rows' item ids and stays shown whatever its entry says.
    for (int j = 1; j < fieldListActions.size() && j < columns.size(); ++j) {
        const int f = columns.at(j).headerIndex;
        D::sheaderdata *field = f >= 0 && f < doc->docHeader.size() ? &doc->docHeader[f] : nullptr;
        const bool checked = fieldListActions.at(j)->isChecked();
        if (checked && columns.at(j).gridPosition == 0) {
            int order = columns.at(j).previousGridPosition;
            if (order == 0)
                order = next++;
            if (field)
                field->gridPosition = order;
            columns[j].setGridPosition(order);
            changed = true;
            grid->setColumnHidden(j, false);
            waitMs(kShowColumnWaitMs);
            if (j < columns.size())
                grid->setColumnWidth(j, gridColumnWidth(columns.at(j).width));
            waitMs(kShowColumnWaitMs);
        } else if (!checked && columns.at(j).gridPosition != 0) {
            if (field)
                field->gridPosition = 0;
            columns[j].setGridPosition(0);
            grid->setColumnHidden(j, true);
            changed = true;
        }
    }
    columnsByProgram = before;
    // Which columns show is kept in the collection.
    if (changed)
        datafile->modified = true;
    updateControlStatus(false, false);
    slotSubSortingList();
}

void CCollector::OnSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex)
{
    Q_UNUSED(logicalIndex)
    Q_UNUSED(oldVisualIndex)
    Q_UNUSED(newVisualIndex)
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    // A refill puts the sections into the stored order itself; only the user's moves count.
    if (!grid || !datafile || isRefillingGrid() || columnsByProgram)
        return;
    QHeaderView *header = grid->horizontalHeader();
    for (int i = 0; i < header->count(); ++i) {
        auto *item = dynamic_cast<CTableWidgetItem *>(grid->horizontalHeaderItem(i));
        if (!item)
            continue;
        item->datafile = datafile;
        const int f = item->data(GridRoles::FieldIndex).toInt();
        if (f >= 0 && f < doc->docHeader.size())
            doc->docHeader[f].gridPosition = header->isSectionHidden(i) ? 0 : header->visualIndex(i) + 1;
    }
    datafile->updateDocumentState();
    datafile->modified = true;
}

void CCollector::OnSectionResized(int logicalIndex, int oldSize, int newSize)
{
    Q_UNUSED(oldSize)
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid || !datafile || newSize == 0 || isRefillingGrid() || columnsByProgram)
        return;
    auto *item = dynamic_cast<CTableWidgetItem *>(grid->horizontalHeaderItem(logicalIndex));
    if (!item)
        return;
    item->datafile = datafile;
    if (grid->isColumnHidden(logicalIndex))
        return;
    const int f = item->data(GridRoles::FieldIndex).toInt();
    if (f < 0 || f >= doc->docHeader.size())
        return;
    // Kept at the "Normal" scale, whatever scale the user dragged it at.
    doc->docHeader[f].gridWidth = qMax(keptColumnWidth(newSize), kMinColumnWidth);
    datafile->updateDocumentState();
    datafile->modified = true;
}

// ---- The item menu ---------------------------------------------------------------------------

void CCollector::OnGridListMouseClick(QMouseEvent *event)
{
    if (!event || !itemMenu)
        return;
    const double uiScale = settings ? settings->uiScale : 1.0;
    itemMenu->setStyleSheet(QStringLiteral("font-size: ") + QString::number(12 * uiScale, 'g', 6)
                            + QStringLiteral("px;"));
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (event->button() != Qt::RightButton || !grid || !grid->selectionModel()
        || !grid->selectionModel()->hasSelection())
        return;
    if (grid->item(grid->currentRow(), 0))
        itemMenu->popup(event->globalPos());
    updateControlStatus(false, false);
}

void CCollector::OnThreeMouseContext(QPoint point)
{
    QMouseEvent press(QEvent::MouseButtonPress, point, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    OnGridListMouseClick(&press);
}

// ---- Pictures of the preview -----------------------------------------------------------------

void CCollector::itemViewImageClicked(QString hostName, QString url)
{
    Q_UNUSED(hostName)
    qCDebug(ztApp) << "CCollector::itemViewImageClicked(QString url)" << url;
    if (itemPreview)
        disconnect(itemPreview, &CItemPreview::imageClicked, this, &CCollector::itemViewImageClicked);

    QString text = url;
    if (text.startsWith(kDataScheme))
        text.remove(0, kDataScheme.size());
    qCDebug(ztApp) << "url  " << text;
    // The page reports its pictures as file addresses without the scheme.
    const QUrl address(text.startsWith(QLatin1Char('/')) ? kFileScheme + text : text);
    const QString path = address.isLocalFile() ? QFileInfo(address.toLocalFile()).canonicalFilePath() : QString();
    const QString folder =
        m_pStorage ? QFileInfo(m_pStorage->imageSettings.imagesPath()).canonicalFilePath() : QString();
    // Whatever the page names, only a picture of the open collection is handed to the desktop.
    if (!path.isEmpty() && !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/')))
        UrlOpener::open(QUrl::fromLocalFile(path));
    else
        qCDebug(ztApp) << "CCollector::itemViewImageClicked: not a picture of the collection" << text;

    if (itemPreview)
        connect(itemPreview, &CItemPreview::imageClicked, this, &CCollector::itemViewImageClicked,
                Qt::UniqueConnection);
}

// ---- Wiring ------------------------------------------------------------------------------------

void CCollector::wireGridEvents()
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid)
        return;
    connect(grid, &QTableWidget::itemSelectionChanged, this,
            static_cast<void (CCollector::*)()>(&CCollector::updateControlStatus), Qt::UniqueConnection);
    connect(grid, &QTableWidget::itemDoubleClicked, this, &CCollector::OnGridItemDoubleClicked, Qt::UniqueConnection);
    connect(grid, &CDataGrid::mousePressEventSignal, this, &CCollector::OnGridListMouseClick, Qt::UniqueConnection);
    if (CCustomHeaderView *header = grid->headerView())
        connect(header, &CCustomHeaderView::mousePressEventSignal, this, &CCollector::OnGridMouseClick,
                Qt::UniqueConnection);
    QHeaderView *header = grid->horizontalHeader();
    connect(header, &QHeaderView::sectionMoved, this, &CCollector::OnSectionMoved, Qt::UniqueConnection);
    connect(header, &QHeaderView::sectionResized, this, &CCollector::OnSectionResized, Qt::UniqueConnection);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &CCollector::OnGridMouseClicked, Qt::UniqueConnection);
    connect(grid, &QTableWidget::itemClicked, this,
            static_cast<void (CCollector::*)(QTableWidgetItem *)>(&CCollector::OnGridItemChanged),
            Qt::UniqueConnection);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &CCollector::OnGridCurrentRowChanged, Qt::UniqueConnection);
    connect(grid, &CDataGrid::signalSelectAllStart, this, &CCollector::selectAllStart, Qt::UniqueConnection);
    connect(grid, &CDataGrid::signalSelectAllEnd, this, &CCollector::selectAllEnd, Qt::UniqueConnection);

    if (catList) {
        connect(catList, &CCategoryList::itemSelected, this, &CCollector::OnCatItemSelected, Qt::UniqueConnection);
        connect(catList, &QWidget::customContextMenuRequested, this, &CCollector::OnThreeMouseContext,
                Qt::UniqueConnection);
        connect(catList, &CCategoryList::signalItemDoubleClicked, this, &CCollector::OnThumbItemDoubleClickedCheck,
                Qt::UniqueConnection);
    }
    if (itemPreview)
        connect(itemPreview, &CItemPreview::imageClicked, this, &CCollector::itemViewImageClicked,
                Qt::UniqueConnection);
}
