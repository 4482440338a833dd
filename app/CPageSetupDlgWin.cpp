/*
 * Creates the page set-up body as the dialog's child and passes on to QDialog just the key presses
 * that dropDialogKey does not claim.
 */
#include "CPageSetupDlgWin.h"

#include "CPageSetupDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CPageSetupDlgWin::CPageSetupDlgWin(QPrinter *printer, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CPageSetupDlg(printer, settings, this);
}

void CPageSetupDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
