#include "CCollector.h"

#include "AweasomeAction.h"
#include "AweasomePopupMenuColumnar.h"
#include "CCatManagerDlg.h"
#include "CCatManagerDlgWin.h"
#include "CCategoryList.h"
#include "CStatusWidget.h"
#include "ModalSeam.h"
#include "Translation.h"

namespace {

const int kGlyphManager = 0xF085;

} // namespace

void CCollector::addCategoryManagerEntry()
{
    if (!catList || categoryManagerEntry)
        return;
    // The ribbon has no place for it; the menu of the tree's category fields is where the
    // categories the manager edits are chosen.
    AweasomePopupMenuColumnar *menu = catList->m_pPopupMenu;
    categoryManagerEntry = new AweasomeAction(menu->iconScale(), kGlyphManager,
                                              translateText(QStringLiteral("Category Manager")), menu->menuFont(), this);
    connect(categoryManagerEntry, &QAction::triggered, this, &CCollector::OnCategoryManager);
    catList->setTrailingAction(categoryManagerEntry);
}

void CCollector::OnCategoryManager()
{
    if (!datafile)
        return;
    // The dialog renumbers the values the form's Tags editors tick: what fast edit holds goes
    // into its item before.
    writePendingFastEdit();
    const bool fastEditWasShown = fastEditShown();
    // The dialog rewrites the items' tags while it runs: no autosave may write them half done.
    stopAutoSave();
    bool changed = false;
    {
        CCatManagerDlgWin dlg(datafile, settings, this);
        ModalSeam::exec(&dlg, QStringLiteral("categoryManager"), dlg.windowTitle());
        changed = dlg.body->changedDocument();
    }
    // The dialog wrote every change into the document already; it never marks it modified.
    // Opened and closed with nothing done, it leaves the collection as it was.
    if (changed)
        datafile->modified = true;
    refillViews(true, false, QString());
    if (catList)
        catList->buildCategoryMenu(datafile);
    if (cardViewShown())
        OnThumb();
    // The Tags editors of the form list the values as they were.
    rebuildEmbeddedEntryForm();
    stat->addMessage(translateText(QStringLiteral("Categories updated")));
    restartAutoSave();
    runFastEditCheck(fastEditWasShown);
}
