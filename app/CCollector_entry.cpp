#include "CCollector.h"

#include "CEntryDlg.h"
#include "CEntryDlgWin.h"

void CCollector::rebuildEntryWindow()
{
    deleteEdlg();
    edlg = new CEntryDlgWin(this, m_pStorage, settings, false);
    initWview();
    connect(edlg->body, &CEntryDlg::recordChanged, this, &CCollector::onFastEditRecordChanged);
    connect(edlg->body, &CEntryDlg::keyNotUsed, this, &CCollector::onFastEditKeyNotUsed);
    // Queued: a fill changes every editor before the form knows what it shows.
    connect(edlg->body, &CEntryDlg::editorEdited, this, &CCollector::refreshWindowTitle, Qt::QueuedConnection);
    // A window without its pages shows an empty form, in its own window and in fast edit alike.
    if (datafile)
        edlg->body->buildPages(datafile, true);
}

void CCollector::deleteEntryWindow()
{
    // The controller is going: a suspension given back now could start a save, so it is dropped.
    fastEditSuspended = false;
    deleteEdlg();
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
