#include "CCollector.h"

#include "AppLogging.h"
#include "AweasomePushButton.h"
#include "CCategoryList.h"
#include "CDataGrid.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CFastEdit.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CTab.h"
#include "CWView.h"
#include "GridRoles.h"
#include "ItemChangeMark.h"
#include "MyQWebEnginePage.h"
#include "ScrollArea.h"
#include "WaitMs.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>

#include <functional>
#include <utility>

namespace {

// The nudge that makes the panes lay themselves out again around the embedded form.
constexpr int kLayoutNudgeWidth = 10;
constexpr int kLayoutSettleMs = 10;
// The list keeps at least this part (a third) of the width it shares with the preview when
// fast edit widens the preview for its form.
constexpr int kListShareDivisor = 3;

} // namespace

MyQWebEnginePage *CCollector::keptWebPage() const
{
    return m_keptWebPage;
}

void CCollector::deleteEdlg()
{
    if (!edlg)
        return;
    // The form the panel shows goes with the window; its hold on autosave goes with it.
    releaseFastEditSuspension();
    if (edlg->body && edlg->body->webView()) {
        if (MyQWebEnginePage *page = edlg->body->webView()->webPage()) {
            // A page the view made itself is its child and would go with it.
            if (page->parent() == edlg->body->webView())
                page->setParent(this);
            m_keptWebPage = page;
        }
    }
    delete edlg;
    edlg = nullptr;
}

void CCollector::initWview()
{
    if (edlg && edlg->body && m_keptWebPage)
        edlg->body->webPage = m_keptWebPage;
}

void CCollector::releaseFastEditSuspension()
{
    if (!fastEditSuspended)
        return;
    fastEditSuspended = false;
    restartAutoSave();
}

void CCollector::onFastEditRecordChanged(CDataFile::slinedata *record)
{
    // The modal runs of the form mark their own changes once they end, and Cancel there takes
    // back what was written meanwhile.
    if (!record || !datafile || !edlg || !itemPreview || !itemPreview->fastEdit
        || !itemPreview->fastEdit->isAncestorOf(edlg->body) || !doc->records.contains(record))
        return;
    // An edited item gets a new static id when ids are next handed out.
    record->uid = 0;
    datafile->modified = true;
}

void CCollector::onFastEditKeyNotUsed(QKeyEvent *event)
{
    // The form's own window keeps its keys; only the form embedded in the panel stands in for
    // the list.
    if (!edlg || !itemPreview || !itemPreview->fastEdit || !itemPreview->fastEdit->isAncestorOf(edlg->body))
        return;
    if (event->key() != Qt::Key_Delete && event->key() != Qt::Key_Backspace)
        return;
    event->accept();
    OnDelItem();
}

void CCollector::makeFastEditKeys()
{
    // Control and Alt chords type nothing into a field, so they are taken before the field with
    // the keyboard sees them (one that claims a chord keeps it), while the keyboard is anywhere
    // in the panel. Delete and Backspace edit text there: they act only where no field used them
    // (onFastEditKeyNotUsed). Each command writes what the form holds into its item first.
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::CTRL + Qt::Key_N), [this] { OnAddItem(); }},
        {QKeySequence(Qt::ALT + Qt::Key_A), [this] { OnAddItem(); }},
        {QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_N), [this] { OnAddItemWeb(); }},
        {QKeySequence(Qt::CTRL + Qt::ALT + Qt::Key_N), [this] { OnCopyItem(); }},
    };
    for (const auto &key : keys) {
        auto *shortcut = new QShortcut(key.first, itemPreview->scrollFastEdit);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, key.second);
    }
}

void CCollector::finishPreviousFastEdit()
{
    CEntryDlg *body = edlg->body;
    CDataFile::slinedata *record = body->record;
    if (!record)
        return;
    // A record deleted since it was shown is not written into: its memory is gone.
    const int position = doc->records.indexOf(record);
    if (position < 0) {
        body->record = nullptr;
        return;
    }
    body->OnOk(true);
    // The form shows what it has just written.
    m_fastEditFilledAt = ItemChangeMark::current();
    CDataGrid *grid = listWidget->dataGrid;
    // The row is looked up and filled with sorting off, so that it cannot move meanwhile.
    const bool sorting = grid->isSortingEnabled();
    grid->setSortingEnabled(false);
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem *cell = grid->item(row, 0);
        bool isNumber = false;
        if (cell && cell->data(GridRoles::ItemId).toInt(&isNumber) == record->id && isNumber) {
            fillItemRow(row, position);
            break;
        }
    }
    grid->setSortingEnabled(sorting);
    catList->buildCategoryMenu(datafile);
    if (cardViewShown())
        OnThumb();
    refreshStatistics();
}

bool CCollector::fastEditHoldsTyping() const
{
    // The form counts while it sits in the panel, shown or put away: the entry window takes it
    // for its own runs, and their changes are marked when the run ends.
    return edlg && edlg->body && edlg->body->record && itemPreview && itemPreview->fastEdit
           && itemPreview->fastEdit->isAncestorOf(edlg->body) && edlg->body->holdsUnwrittenChanges();
}

void CCollector::writePendingFastEdit()
{
    if (!fastEditHoldsTyping() || !listWidget || !listWidget->dataGrid || !catList)
        return;
    finishPreviousFastEdit();
    refreshWindowTitle();
}

void CCollector::widenPreviewForForm()
{
    if (!edlg || !edlg->body || !innerSplitter || innerSplitter->orientation() != Qt::Horizontal)
        return;
    const int list = innerSplitter->indexOf(listWidget);
    const int preview = innerSplitter->indexOf(itemPreview);
    if (list < 0 || preview < 0)
        return;
    const int wanted = edlg->body->pageSize.width() - edlg->body->pageRoom();
    QList<int> sizes = innerSplitter->sizes();
    const int listFloor = (sizes.at(list) + sizes.at(preview)) / kListShareDivisor;
    const int gain = qMin(wanted, sizes.at(list) - listFloor);
    if (gain <= 0)
        return;
    // A second widening while the form is shown keeps the first one's starting point.
    if (splitBeforeFastEdit.isEmpty() || innerSplitter->sizes() != splitForFastEdit)
        splitBeforeFastEdit = sizes;
    sizes[list] -= gain;
    sizes[preview] += gain;
    innerSplitter->setSizes(sizes);
    splitForFastEdit = innerSplitter->sizes();
    // The preview lays its panes out again at its new width, the form with them.
    itemPreview->updateSize();
}

void CCollector::restoreListWidth()
{
    if (!splitBeforeFastEdit.isEmpty() && innerSplitter && innerSplitter->sizes() == splitForFastEdit)
        innerSplitter->setSizes(splitBeforeFastEdit);
    splitBeforeFastEdit.clear();
    splitForFastEdit.clear();
}

void CCollector::OnFastEdit(bool showHiddenButtons)
{
    qCDebug(ztApp) << "CCollector::OnFastEdit()";
    if (!itemPreview) {
        qCDebug(ztApp) << "ERR 132412315453 itemPreview == NULL";
        return;
    }
    if (!listWidget) {
        qCDebug(ztApp) << "ERR 132412315453 listWidget == NULL";
        return;
    }
    if (!datafile) {
        qCDebug(ztApp) << "ERR 132412315453 datafile == NULL";
        return;
    }
    if (ribbon) {
        ribbon->detailsButton()->setChecked(false);
        ribbon->statisticButton()->setChecked(false);
        ribbon->editButton()->setChecked(true);
    }
    // Showing the panel and an item in it changes nothing the collection keeps: what the
    // form writes marks it (onFastEditRecordChanged).

    CDataGrid *grid = listWidget->dataGrid;
    if (!edlg || !edlg->body || !grid || grid->currentRow() < 0)
        return;
    if (!catList) {
        qCDebug(ztApp) << "ERR 132412315453 catList == NULL";
        return;
    }
    finishPreviousFastEdit();

    const QTableWidgetItem *cell = grid->item(grid->currentRow(), 0);
    bool isNumber = false;
    const int id = cell ? cell->data(GridRoles::ItemId).toInt(&isNumber) : 0;
    const int position = isNumber ? datafile->recordIndexById(id) : -1;
    if (position < 0)
        return;
    CDataFile::slinedata *record = doc->records.at(position);

    // One suspension for as long as the form is embedded, not one per item shown.
    if (!fastEditSuspended) {
        stopAutoSave();
        fastEditSuspended = true;
    }

    CEntryDlg *body = edlg->body;
    body->itemId = position;
    body->updateLayout(datafile, record, false, position, false, false, true);
    m_fastEditFilledAt = ItemChangeMark::current();
    const QList<QPushButton *> buttons{body->okButton, body->cancelButton, body->applyButton, body->prevButton,
                                       body->nextButton};
    for (QPushButton *b : buttons) {
        if (b)
            b->hide();
    }
    if (body->editTemplateButton)
        body->editTemplateButton->setVisible(false);

    buildRecordThumbnails(position);

    // The panel takes the form itself, so that it is drawn and edited there; the entry window
    // takes it back when it next runs.
    // The pane may be narrower than the entry window's smallest width; the window restores it
    // when it takes the form back.
    body->setMinimumWidth(0);
    itemPreview->OnFastEdit(body, true);
    if (showHiddenButtons) {
        for (QPushButton *b : buttons) {
            if (b)
                b->show();
        }
    }

    const int w = width();
    const int h = height();
    edlg->adjustSizeToContent();
    if (CFastEdit *panel = itemPreview->fastEdit) {
        // The pane is usually narrower than the entry window: the form takes the pane's width.
        QSize formSize = edlg->size();
        formSize.setWidth(qMin(formSize.width(), itemPreview->fastEditRoom()));
        panel->setMinimumSizeClamped(formSize);
        panel->resizeClamped(formSize);
        panel->setFreeResize(false);
    }
    // The form fills the panel at its new size.
    itemPreview->updateSize();
    widenPreviewForForm();
    waitMs(1);
    resize(w + kLayoutNudgeWidth, h);
    resize(w, h);
    waitMs(kLayoutSettleMs);
}
