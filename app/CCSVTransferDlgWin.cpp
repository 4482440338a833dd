/*
 * Hosts the CSV options form in a dialog and filters the keys that reach it.
 */
#include "CCSVTransferDlgWin.h"

#include "CCSVTransferDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CCSVTransferDlgWin::CCSVTransferDlgWin(CDataFile *doc, CAppSettings *settings, QWidget *parent, int mode)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    setProperty("CCSVTransferDlgWin_", true);
    // The form must be this dialog's direct child, since it closes and sizes its parentWidget().
    body = new CCSVTransferDlg(doc, settings, this, mode);
}

void CCSVTransferDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
