// The controller's report commands.
#include "CCollector.h"

#include "AutoSaveHold.h"
#include "CCustomReport.h"
#include "CCustomReportWin.h"
#include "ModalSeam.h"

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
