#include "CCollector.h"

#include "CEntryDlg.h"
#include "CEntryDlgWin.h"

void CCollector::rebuildEntryWindow()
{
    deleteEntryWindow();
    edlg = new CEntryDlgWin(this, m_pStorage, settings, false);
}

void CCollector::deleteEntryWindow()
{
    delete edlg;
    edlg = nullptr;
}

int CCollector::runEntryWindow(bool saveWithoutClosing)
{
    if (!edlg)
        return -1;
    // An autosave in the middle of an edit would write the record half changed.
    stopAutoSave();
    edlg->setSaveWithoutClosing(saveWithoutClosing);
    edlg->adjustSizeToContent();
    edlg->fitToScreen();
    edlg->rememberMaximized();
    restartAutoSave();
    return edlg->body->exitCode;
}
