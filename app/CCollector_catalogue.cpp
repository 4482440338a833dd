// Import and sync with the collector's collection kept on the on-line catalogue: the controller's
// side of the catalogue dialog (the question before a sync, autosave held while it runs, and
// the refresh after it).
#include "CCollector.h"

#include "AppLogging.h"
#include "AutoSaveHold.h"
#include "CGetMyCollectionDlg.h"
#include "CGetMyCollectionDlgWin.h"
#include "CParserTools.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "Translation.h"

#include <QPointer>

void CCollector::onImportColnect()
{
    qCDebug(ztApp) << "void CCollector::onImportColnect()";
    runColnectDialog(0);
}

void CCollector::onSyncColnect()
{
    qCDebug(ztApp) << "void CCollector::onSyncColnect()";
    if (!datafile || datafile->isEmpty())
        return;
    // Without a parser file nothing could be synchronised: the dialog says so at once, rather
    // than after a warning that items are about to be erased.
    if (scanParserFolders(settings).entries.isEmpty()) {
        runColnectDialog(1);
        return;
    }
    const QString crlf = QStringLiteral("\r\n");
    const QString question = translateText(QStringLiteral("Are You sure?")) + crlf
                             + translateText(QStringLiteral("Synchronization will erase items absent in")) + crlf
                             + translateText(QStringLiteral("Colnect collection")) + crlf
                             + translateText(QStringLiteral("Items without a Colnect link are erased too."));
    if (askQuestion(translateText(QStringLiteral("Warning")), question, settings, this) != 0)
        return;
    runColnectDialog(1);
}

void CCollector::runColnectDialog(int mode)
{
    if (!datafile || datafile->isEmpty())
        return;
    int result = 0;
    {
        AutoSaveHold hold(this);
        QPointer<CGetMyCollectionDlgWin> win = new CGetMyCollectionDlgWin(datafile, mode, this);
        ModalSeam::exec(win, QStringLiteral("colnectImport"), win->windowTitle());
        if (win) {
            result = win->form->resultCode;
            delete win;
        }
        // Items were added or removed: every view, formula and statistic is built again, and
        // the collection is marked changed.
        if (result != 0)
            OnRefreshAll();
    }
}
