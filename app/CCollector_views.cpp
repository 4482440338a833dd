// Switching the list pane between grid and cards and the right-hand pane between details and
// statistics, the two scale sliders, the card-template menu, the layout manager command and
// the full refresh of derived data.
#include "CCollector.h"
#include "CFormulaEngine.h"

#include "AppLogging.h"
#include "AweasomeAction.h"
#include "AweasomeMenuActionWidget.h"
#include "AweasomePopupMenu.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CCamWidget.h"
#include "CDataGrid.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CGridDelegate.h"
#include "CItemPreview.h"
#include "CLayoutManagerDlg.h"
#include "CLayoutManagerDlgWin.h"
#include "CListView.h"
#include "CListWidget.h"
#include "CManagerThumbnailDlg.h"
#include "CStatusWidget.h"
#include "CTab.h"
#include "CTableWidgetItem.h"
#include "CardTemplateHeader.h"
#include "ModalSeam.h"
#include "PixLabel.h"
#include "PreviewLayouts.h"
#include "RowSelection.h"
#include "Translation.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScreen>
#include <QSlider>

#include <algorithm>
#include <numeric>

using D = CDataFile;

namespace {

const QString kViewKey = QStringLiteral("dataViewer");
const QString kViewList = QStringLiteral("List");
const QString kViewThumb = QStringLiteral("Thumb");
const QString kPaneKey = QStringLiteral("details");
const QString kPaneDetails = QStringLiteral("Details");
const QString kPaneStat = QStringLiteral("Stat");

// Card scales this close to 100 % are taken as 100 %, so the slider can be put back exactly.
constexpr int kSnapLow = 90;
constexpr int kSnapHigh = 110;
constexpr int kFullScale = 100;
// The card settings before anything is stored: no template chosen yet.
constexpr int kNoCardSettings = -2;
// The thumbnail column of the grid is 80 pixels per thumbnail shown, less a 2 pixel gap.
constexpr int kCollectorViewsThumbnailWidthStep = 80;

// The card-template menu opens under the ribbon's Cards button: the ribbon's height times this
// below its top, and then 39 pixels up so that its first row meets the button.
constexpr double kCardMenuDrop = 1.67;
constexpr int kCardMenuLift = 39;
const int kCollectorViewsGlyphCheck = 0xF00C;

} // namespace

// ---- Grid and cards --------------------------------------------------------------------------

void CCollector::OnList()
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (grid)
        grid->setFocus();
    // The view is kept in the collection; choosing the one it keeps already changes nothing.
    const bool viewChanged = datafile && datafile->doc.props.value(kViewKey) != kViewList;
    if (datafile)
        datafile->doc.props.insert(kViewKey, kViewList);
    if (ribbon) {
        ribbon->listButton()->setChecked(true);
        ribbon->cardsButton()->setChecked(false);
    }
    if (listWidget) {
        if (grid)
            grid->show();
        if (listWidget->wvbkg)
            listWidget->wvbkg->show();
        if (listWidget->thumbview)
            listWidget->thumbview->hide();
    }
    if (viewChanged)
        datafile->modified = true;
}

void CCollector::OnThumb()
{
    // Also called to rebuild the cards shown: only a switch changes what the collection keeps.
    const bool viewChanged = datafile && datafile->doc.props.value(kViewKey) != kViewThumb;
    if (datafile)
        datafile->doc.props.insert(kViewKey, kViewThumb);
    if (ribbon) {
        ribbon->listButton()->setChecked(false);
        ribbon->cardsButton()->setChecked(true);
    }
    if (listWidget) {
        if (listWidget->thumbview)
            listWidget->thumbview->show();
        // While a collection is opened the grid is refilled and sorted after the view is
        // chosen: the cards are built once, from the rows the open ends with.
        if (m_holdCards)
            m_cardsHeld = true;
        else
            listWidget->updateThumbs(datafile);
        if (CDataGrid *grid = listWidget->dataGrid) {
            grid->clearFocus();
            grid->hide();
        }
        if (listWidget->wvbkg)
            listWidget->wvbkg->hide();
    }
    if (!m_cardsHeld)
        slotUpdateThumbsSelect();
    if (viewChanged)
        datafile->modified = true;
}

bool CCollector::cardViewShown() const
{
    return listWidget && listWidget->thumbview && listWidget->thumbview->isVisible();
}

int CCollector::gridRowHeight() const
{
    const double uiScale = settings ? settings->uiScale : 1.0;
    return qMax(int(thumbSize * uiScale), CGridDelegate::oneLineRowHeight(QFont(), uiScale));
}

int CCollector::gridColumnWidth(int keptWidth) const
{
    const double uiScale = settings ? settings->uiScale : 1.0;
    return qMax(1, qRound(keptWidth * uiScale));
}

int CCollector::keptColumnWidth(int shownWidth) const
{
    const double uiScale = settings && settings->uiScale > 0.0 ? settings->uiScale : 1.0;
    return qRound(shownWidth / uiScale);
}

void CCollector::OnRowList(bool skipSwitch)
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid)
        return;
    const double uiScale = settings ? settings->uiScale : 1.0;
    const int rowHeight = gridRowHeight();
    grid->verticalHeader()->setDefaultSectionSize(qMax(1, rowHeight));
    for (int row = 0; row < grid->rowCount(); ++row)
        grid->setRowHeight(row, rowHeight);
    // The interface scale may have changed: the columns take their widths at it, which is no
    // width the user chose.
    if (datafile && grid->columnCount() == datafile->fieldSummaries.size()) {
        const bool before = columnsByProgram;
        columnsByProgram = true;
        for (int c = 0; c < grid->columnCount(); ++c) {
            if (!grid->isColumnHidden(c))
                grid->setColumnWidth(c, gridColumnWidth(datafile->fieldSummaries.at(c).width));
        }
        columnsByProgram = before;
    }
    const int thumbnails = doc ? doc->thumbSize : 1;
    grid->setIconSize(QSize(thumbnails * kCollectorViewsThumbnailWidthStep - 2, int(thumbSize * uiScale - 2.0)));
    // The style application (skipSwitch) only lays the kept row height out again, at the
    // interface scale of the program's settings: no change of the collection.
    if (datafile && !skipSwitch)
        datafile->modified = true;
}

void CCollector::OnRowList()
{
    OnRowList(false);
}

void CCollector::slotScaledGrid(int val)
{
    thumbSize = val;
    if (listWidget)
        listWidget->setRowHeight(val);
    OnRowList(false);
    const double uiScale = settings ? settings->uiScale : 1.0;
    if (listWidget && listWidget->rowHeightLabel)
        setPixelLabelText(listWidget->rowHeightLabel, int(val * uiScale));
    if (datafile)
        datafile->modified = true;
}

void CCollector::slotScaledThumbs(int val)
{
    if (!listWidget)
        return;
    if (val > kSnapLow && val < kSnapHigh) {
        val = kFullScale;
        if (QSlider *slider = listWidget->cardScaleSlider) {
            disconnect(slider, &QSlider::valueChanged, this, &CCollector::slotScaledThumbs);
            slider->setValue(kFullScale);
            connect(slider, &QSlider::valueChanged, this, &CCollector::slotScaledThumbs);
        }
    }
    *listWidget->cardScale = val / 100.0;
    if (listWidget->thumbview) {
        listWidget->thumbview->reset();
        // The reset forgets the cards' selection; the grid still has it.
        slotUpdateThumbsSelect();
    }
    const int templateIndex =
        datafile && !datafile->doc.cardSettings.isEmpty() ? CListWidget::storedCardIndex(datafile) : kNoCardSettings;
    CListWidget::storeCardScale(templateIndex, val, datafile);
    if (listWidget->cardScaleLabel)
        listWidget->cardScaleLabel->setText(QString::number(val) + QLatin1Char('%'));
    if (datafile)
        datafile->modified = true;
}

void CCollector::slotPopupScaleThumbsWrapper()
{
    // The menu row would keep its hover look while the pop-up covers it.
    if (AweasomeMenuActionWidget *row = ribbon && ribbon->cardScaleAction() ? ribbon->cardScaleAction()->menuWidget() : nullptr) {
        row->setIconState(false);
        row->updateStyle();
    }
    if (listWidget)
        listWidget->slotPopupScaleThumbs();
}

// ---- The card-template menu ------------------------------------------------------------------

QStringList CCollector::cardTemplateNames() const
{
    // One name per stored template, in the document's order: the menu's rows are positions
    // (OnCatChange stores the row). A template whose head cannot be read keeps its place under
    // its number.
    QStringList names;
    if (!datafile)
        return names;
    // The menu shows titles only: no preview is decoded for it.
    const QList<QByteArray> &stored = datafile->doc.cardTemplates;
    for (int i = 0; i < stored.size(); ++i) {
        QString title;
        names << (readCardTemplateTitle(stored.at(i), &title) && !title.isEmpty() ? title : QString::number(i + 1));
    }
    return names;
}

void CCollector::fillCardTemplateMenu(const QStringList &templates, int screenHeight, int rowHeight)
{
    int current = -1;
    if (datafile && !datafile->doc.cardSettings.isEmpty()) {
        bool isNumber = false;
        const int stored = datafile->doc.cardSettings.at(0).toInt(&isNumber);
        if (isNumber && stored >= 0 && stored < templates.size())
            current = stored;
    }

    for (QAction *action : qAsConst(cardTemplateActions)) {
        disconnect(action, &QAction::triggered, this, &CCollector::OnCatChange);
        delete action;
    }
    cardTemplateActions.clear();
    delete cardTemplateGroup;
    cardTemplateGroup = new QActionGroup(this);
    // The "Next" submenus of the previous opening go with the menu's other leftovers.
    for (QMenu *next : cardTemplatePopup->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        delete next;
    cardTemplatePopup->clear();

    if (ribbon) {
        if (const AweasomePopupMenuColumnar *details = ribbon->detailsMenu())
            cardTemplatePopup->setItemHeight(details->itemHeight());
    }
    cardTemplatePopup->setCheckMode(false);
    AweasomeAction *manager = ribbon ? ribbon->cardManagerAction() : nullptr;
    if (manager)
        cardTemplatePopup->addAweasomeAction(manager);
    if (ribbon && ribbon->cardScaleAction())
        cardTemplatePopup->addAweasomeAction(ribbon->cardScaleAction());
    cardTemplatePopup->addSeparator();

    const QFont font = manager ? manager->font() : cardTemplatePopup->menuFont();
    const double iconScale = manager ? manager->iconScale() : cardTemplatePopup->iconScale();
    const auto makeEntry = [&](const QString &text, bool checked) {
        auto *action = new AweasomeAction(iconScale, kCollectorViewsGlyphCheck, text, cardTemplateGroup, font, this);
        action->setCheckable(true);
        action->setChecked(checked);
        cardTemplateActions.append(action);
        connect(action, &QAction::triggered, this, &CCollector::OnCatChange);
        return action;
    };

    cardTemplatePopup->addAweasomeAction(makeEntry(translateText(QStringLiteral("Default")), current == -1));

    if (templates.isEmpty())
        return;
    // The first template row opens in the menu itself and gives the height of a row.
    AweasomeAction *first = makeEntry(templates.first(), current == 0);
    cardTemplatePopup->addAweasomeAction(first);
    if (rowHeight <= 0)
        rowHeight = cardTemplatePopup->actionGeometry(first).height();
    const QVector<int> depths = CItemPreview::statChooserDepths(screenHeight, rowHeight, templates.size());
    QMenu *menu = cardTemplatePopup;
    int depth = 0;
    for (int j = 1; j < templates.size(); ++j) {
        if (depths.at(j) > depth) {
            auto *next = new QMenu(QStringLiteral(" ") + translateText(QStringLiteral("Next")), menu);
            menu->addMenu(next);
            menu = next;
            ++depth;
        }
        AweasomeAction *entry = makeEntry(templates.at(j), j == current);
        if (menu == cardTemplatePopup)
            cardTemplatePopup->addAweasomeAction(entry);
        else
            menu->addAction(entry);
    }
}

void CCollector::OnThumbSelSet()
{
    if (!cardTemplatePopup)
        return;
    QPoint at;
    int screenHeight = 0;
    if (ribbon) {
        AweasomePushButton *cards = ribbon->cardsButton();
        at = ribbon->mapToGlobal(cards->pos());
        at.setY(int(at.y() + ribbon->height() * kCardMenuDrop));
        at.setX(at.x() - cards->width() / 2);
    }
    const QScreen *screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        screenHeight = screen->geometry().height();
    fillCardTemplateMenu(cardTemplateNames(), screenHeight, 0);
    cardTemplatePopup->popup(QPoint(at.x(), at.y() - kCardMenuLift));
}

void CCollector::OnCatChange()
{
    int chosen = -1;
    for (int i = 0; i < cardTemplateActions.size(); ++i) {
        if (cardTemplateActions.at(i)->isChecked()) {
            chosen = i;
            break;
        }
    }
    if (chosen >= 0 && datafile) {
        // Entry 0 of the menu is the built-in card, stored as -1.
        QStringList &cardSettings = datafile->doc.cardSettings;
        const QString value = QString::number(chosen - 1);
        if (cardSettings.isEmpty())
            cardSettings.append(value);
        else
            cardSettings[0] = value;
    }
    OnThumb();
}

// ---- Selection from the grid to the cards ----------------------------------------------------

void CCollector::slotUpdateThumbsSelect()
{
    CListView *cards = listWidget ? listWidget->thumbview : nullptr;
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    QItemSelectionModel *selection = cards ? cards->selectionModel() : nullptr;
    if (!selection || !grid)
        return;
    connectCardSelection(false);
    QAbstractItemModel *model = cards->model();
    const int r = grid->currentRow();
    if (r >= 0)
        cards->setCurrentIndex(model->index(r, 0));
    // The grid's selected rows, read from its ranges at once, become the cards' selection in
    // one change; the rows count down to the first one without an item.
    int rows = 0;
    while (rows < grid->rowCount() && grid->item(rows, 0)) {
        if (auto *cell = dynamic_cast<CTableWidgetItem *>(grid->item(rows, 0)))
            cell->datafile = datafile;
        ++rows;
    }
    std::vector<bool> chosen = selectedRowFlags(grid->selectionModel()->selection(), rows);
    if (std::find(chosen.begin(), chosen.end(), true) == chosen.end())
        selection->clearSelection();
    else
        selection->select(rowRunsSelection(model, chosen), QItemSelectionModel::ClearAndSelect);
    connectCardSelection(true);
}

// ---- Details and statistics ------------------------------------------------------------------

void CCollector::OnDetails()
{
    if (datafile)
        datafile->doc.props.insert(kPaneKey, kPaneDetails);
    if (ribbon) {
        ribbon->detailsButton()->setChecked(true);
        ribbon->statisticButton()->setChecked(false);
        ribbon->editButton()->setChecked(false);
    }
    if (itemPreview)
        itemPreview->OnDetails();
    // Rendered again: the statistics or fast edit may have been shown while the item changed.
    showCurrentItem(true);
    // Autosave is left as it is: a switch during an open must not let a save in half-way.
}

void CCollector::OnStat()
{
    if (edlg && edlg->body && edlg->body->cameraWidget)
        edlg->body->cameraWidget->OnStopCam();
    if (datafile)
        datafile->doc.props.insert(kPaneKey, kPaneStat);
    if (ribbon) {
        if (AweasomePushButton *details = ribbon->detailsButton())
            details->setChecked(false);
        if (AweasomePushButton *statistic = ribbon->statisticButton())
            statistic->setChecked(true);
        if (AweasomePushButton *edit = ribbon->editButton())
            edit->setChecked(false);
    }
    if (itemPreview)
        itemPreview->OnStat();
    // Which pane shows is kept with the next save; showing another one is no change to save.
}

// ---- The layout manager ----------------------------------------------------------------------

void CCollector::OnLayoutManager()
{
    if (!datafile) {
        qCDebug(ztApp) << "ERR 32102020 datafile == NULL";
        return;
    }
    if (!settings) {
        qCDebug(ztApp) << "ERR 32102020 settings == NULL";
        return;
    }
    if (!itemPreview) {
        qCDebug(ztApp) << "ERR 32102020 itemPreview == NULL";
        return;
    }
    stopAutoSave();
    int changes = 0;
    {
        CLayoutManagerDlgWin dialog(datafile, settings, this);
        if (!dialog.body) {
            qCDebug(ztApp) << "ERR 32102020 dlg->mainWidget == NULL";
            restartAutoSave();
            return;
        }
        connect(dialog.body, &CLayoutManagerDlg::previewData, itemPreview,
                QOverload<const D::layoutType *>::of(&CItemPreview::OnTemplateChange));
        ModalSeam::exec(&dialog, QStringLiteral("layoutManager"), dialog.windowTitle());
        changes = dialog.body->result;
    }

    if (changes > 0) {
        if (!parseLayoutLines(datafile, datafile->decodedLayouts)) {
            datafile->buildDefaultLayout();
            datafile->decodeLayouts(false);
            parseLayoutLines(datafile, datafile->decodedLayouts);
        }
        stat->addMessage(translateText(QStringLiteral("Layout updated...")));
        CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
        if (QTableWidgetItem *item = grid ? grid->currentItem() : nullptr) {
            if (auto *cell = dynamic_cast<CTableWidgetItem *>(item))
                cell->datafile = datafile;
            currentItemMemo = -1;
            OnGridItemChanged(item);
        }
        datafile->modified = true;
        // The current item in the new layout; the welcome page only without one.
        showCurrentItem(true);
    }
    itemPreview->updateLayoutMenu();
    restartAutoSave();
}

// ---- Refreshing everything -------------------------------------------------------------------

void CCollector::OnRefreshAll()
{
    refreshAllSteps({});
}

void CCollector::refreshAllSteps(const std::function<void(double percent)> &step)
{
    if (!m_pStorage) {
        qCDebug(ztApp) << "ERR  98143654848 m_pStorage == NULL";
        return;
    }
    if (!datafile) {
        qCDebug(ztApp) << "ERR  981431654848 datafile == NULL";
        return;
    }
    if (!itemPreview) {
        qCDebug(ztApp) << "ERR  9814316549848 itemPreview == NULL";
        return;
    }
    if (!listWidget) {
        qCDebug(ztApp) << "ERR  98143116549848 listWidget == NULL";
        return;
    }
    if (!listWidget->dataGrid) {
        qCDebug(ztApp) << "ERR  981431165249848 listWidget->dataGrid == NULL";
        return;
    }
    constexpr double kCacheShare = 20;
    constexpr double kFormulaShare = 70;
    int slice = 0;
    m_pStorage->refreshAll([&] {
        if (step)
            step(std::min(kCacheShare, ++slice * 0.5));
    });
    // Every record's formulas as one pass, whose turns report to the command's progress window
    // when it has one (which has no Cancel: the refresh runs to its end), or else show the
    // window's own.
    QVector<int> all(doc->records.size());
    std::iota(all.begin(), all.end(), 0);
    CFormulaEngine::Turn turn;
    if (step) {
        turn = [&step](int done, int total) {
            step(kCacheShare + kFormulaShare * done / qMax(1, total));
            return true;
        };
    }
    datafile->formulaEngine().recalculate(all, CFormulaEngine::Recalc::Every, turn);
    if (step)
        step(kCacheShare + kFormulaShare);
    itemPreview->slotStatsRefresh();
    {
        // The views' refill reports the rest of the way, letting the events through as it goes.
        if (step)
            m_refillStep = [&step](double percent) {
                step(kCacheShare + kFormulaShare + (100.0 - kCacheShare - kFormulaShare) * percent / 100.0);
            };
        OnChangeStructure(true);
        m_refillStep = nullptr;
    }
    if (!selectFirsItem())
        listWidget->dataGrid->setCurrentCell(-1, -1);
}
