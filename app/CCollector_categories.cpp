#include "CCollector.h"

#include "CCatManagerDlgWin.h"
#include "CStatusWidget.h"
#include "ModalSeam.h"
#include "Translation.h"

void CCollector::OnCategoryManager()
{
    // The dialog rewrites the items' tags while it runs: no autosave may write them half done.
    stopAutoSave();
    {
        CCatManagerDlgWin dlg(datafile, settings, this);
        ModalSeam::exec(&dlg, QStringLiteral("categoryManager"), dlg.windowTitle());
    }
    // The dialog wrote every change into the document already; it never marks it modified.
    datafile->modified = true;
    stat->addMessage(translateText(QStringLiteral("Categories updated")));
    restartAutoSave();
}
