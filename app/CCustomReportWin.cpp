/*
 * Wraps the report manager in a dialog. The body, built as a child, titles, sizes and places this
 * window itself; key presses go to managerDialogKey before QDialog.
 */
#include "CCustomReportWin.h"

#include "CCustomReport.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CCustomReportWin::CCustomReportWin(CDataFile *doc, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    setProperty("CCustomReportWin_", true);
    // The body lists the collection's templates as it is built.
    body = new CCustomReport(doc, settings, this);
}

void CCustomReportWin::keyPressEvent(QKeyEvent *event)
{
    if (!managerDialogKey(this, event))
        QDialog::keyPressEvent(event);
}
