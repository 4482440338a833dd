#include "CBackupManagerDlgWin.h"

#include "CBackupManagerDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CBackupManagerDlgWin::CBackupManagerDlgWin(CDataFile *datafile, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    // The body gives this window its title, size and place.
    dlg = new CBackupManagerDlg(datafile, settings, this);
}

void CBackupManagerDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!managerDialogKey(this, event))
        QDialog::keyPressEvent(event);
}
