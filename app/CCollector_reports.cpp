// The controller's report commands, and what the report runs share: the item choice from the
// grid and the progress window.
#include "CCollector.h"

#include "AutoSaveHold.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCustomReport.h"
#include "CCustomReportWin.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CWizardContentList.h"
#include "CWizardContentListWin.h"
#include "GridReportColumns.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QHeaderView>
#include <QPushButton>

#include <algorithm>

namespace {

// The report progress window and its own Cancel button.
constexpr int kCollectorReportsProgressWidth = 250;
constexpr int kCollectorReportsProgressHeight = 80;
// With x 160 and width 80 the button ends at 240, and with y 55 and height 20 at 75, which leaves
// 10 pixels to the right and 5 below in the 250 by 80 window. A change to either size has to keep
// it inside.
const QRect kCancelRect(160, 55, 80, 20);

} // namespace

void CCollector::OnTACT()
{
    if (!datafile)
        return;
    // The editor writes template files and a run lets events through page by page: no
    // autosave may start in between.
    AutoSaveHold hold(this);
    CCustomReportWin dialog(datafile, settings, this);
    dialog.body->listPane = listWidget;
    ModalSeam::exec(&dialog, QStringLiteral("reportManager"), dialog.windowTitle());
}

void CCollector::slotOnContentList()
{
    slotOnContentList(0);
}

void CCollector::slotOnCards()
{
    slotOnContentList(1);
}

// Runs the wizard, notes the records the grid lists, then opens the report manager on the report
// path the wizard gave. The mode (0 or 1 from the two slots above) goes to the wizard only; all
// later steps are the same for both.
void CCollector::slotOnContentList(int mode)
{
    if (!datafile)
        return;
    AutoSaveHold hold(this);
    QString path;
    {
        CWizardContentListWin wizard(datafile, settings, mode, this);
        ModalSeam::exec(&wizard, QStringLiteral("contentListWizard"), wizard.windowTitle());
        if (wizard.body->result != 0)
            return;
        // Copied out here because the wizard is destroyed at the end of this block, before the
        // manager is built.
        path = wizard.body->reportPath;
    }

    // The manager prints what the grid lists now, whatever becomes of the grid later.
    QList<int> records;
    for (int row : gridRowsInShownOrder(false)) {
        const int index = recordOfGridRow(row);
        // One row without a record ends the whole command, so the manager never opens on a partial
        // list.
        if (index < 0)
            return;
        records.append(index);
    }
    CCustomReportWin manager(datafile, settings, this);
    manager.body->recordIndexes = records;
    manager.show();
    manager.body->selectReportByPath(path);
    manager.body->OnEdit();
    // The manager was shown without modality for the editor to open over it; its own run
    // shows it again, modal.
    manager.hide();
    ModalSeam::exec(&manager, QStringLiteral("reportManager"), manager.windowTitle());
}

QList<int> CCollector::gridRowsInShownOrder(bool selectedOnly) const
{
    // The leading :: is needed: inside the class the plain name finds this one-argument member,
    // which hides the free function. Without a list widget the free function gets a null grid.
    return ::gridRowsInShownOrder(listWidget ? listWidget->dataGrid : nullptr, selectedOnly);
}

// Returns false only when the user backs out of the scope question. A row without a record still
// adds its negative index, so the caller has to check each entry, as OnGenFullPDFReport does.
bool CCollector::chooseReportItems(QList<int> *records)
{
    records->clear();
    QList<int> rows;
    if (!chooseReportRows(&rows))
        return false;
    records->reserve(rows.size());
    for (int row : qAsConst(rows))
        records->append(recordOfGridRow(row));
    return true;
}

bool CCollector::chooseReportRows(QList<int> *rows)
{
    rows->clear();
    const CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    // A missing grid counts as an empty choice, not as a cancel: callers see true and an empty
    // list.
    if (!grid)
        return true;
    bool selectedOnly = false;
    // The question is asked only when something is selected; otherwise all listed rows are taken.
    // An answer of -2 cancels, 0 keeps the selected rows, and any other value takes the whole
    // grid.
    if (grid->selectionModel() && grid->selectionModel()->hasSelection()) {
        const int scope = askPrintItemsScope(settings, this);
        if (scope == -2)
            return false;
        selectedOnly = scope == 0;
    }
    *rows = gridRowsInShownOrder(selectedOnly);
    return true;
}

void CCollector::addProgressCancel(CProgressDialog *progress)
{
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    // The progress window is the button's parent and deletes it, so no pointer is kept here.
    auto *cancel = new QPushButton(translateText(QStringLiteral("Cancel")), progress);
    if (style)
        style->applyStyleSheet(cancel, CAppStyle::rejectButtonRole);
    cancel->setFixedSize(kCancelRect.size());
    cancel->move(kCancelRect.topLeft());
    progress->hideCancelButton();
    progress->setFixedSize(kCollectorReportsProgressWidth, kCollectorReportsProgressHeight);
    connect(cancel, &QPushButton::clicked, progress, &CProgressDialog::cancel);
}

// The window comes back already shown, so a caller that wants it modal must hide it, set the
// modality and show it again. It is also a Qt child of this object: the returned pointer must be
// gone or released before the collector is destroyed, or the window would be deleted twice.
std::unique_ptr<CProgressDialog> CCollector::makeReportProgress(int maximum, int value, const QString &label)
{
    std::unique_ptr<CProgressDialog> progress(new CProgressDialog(label.isEmpty() ? translateText(QStringLiteral("Generating report...")) : label,
                                                                  translateText(QStringLiteral("Cancel")), 0, maximum,
                                                                  this, Qt::CustomizeWindowHint | Qt::WindowTitleHint));
    if (settings && settings->appstyle)
        progress->setStyleSheet(settings->appstyle->progressBarSheet);
    addProgressCancel(progress.get());
    centreDialog(progress.get(), this, kCollectorReportsProgressWidth, kCollectorReportsProgressHeight);
    progress->setValue(value);
    progress->show();
    return progress;
}

std::unique_ptr<CProgressDialog> CCollector::showStoppableReportProgress()
{
    std::unique_ptr<CProgressDialog> progress = makeReportProgress(100, 0);
    // Modality only takes when the window is shown again.
    progress->hide();
    progress->setWindowModality(Qt::ApplicationModal);
    // The button from addProgressCancel is stored in no member, so it is found among the window's
    // children; the built-in one is left out.
    for (QPushButton *button : progress->findChildren<QPushButton *>()) {
        if (button != progress->cancelButton)
            connect(button, &QPushButton::clicked, this, &CCollector::onStopReport);
    }
    // Clicks and the canceled signal lead to the same slot, so it has to bear being called more
    // than once in a run.
    connect(progress.get(), &CProgressDialog::canceled, this, &CCollector::onStopReport);
    // Cleared before the window is shown again, so that a stop left from an earlier run does not
    // carry over into this one.
    stopRequested = false;
    progress->setValue(0);
    progress->show();
    return progress;
}
