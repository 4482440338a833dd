#include "CDropBoxManagerDlgWin.h"

#include "CDropBoxManagerDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CDropBoxManagerDlgWin::CDropBoxManagerDlgWin(CDataFile *datafile, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    // The body gives this window its title, size and place, and lists the cloud copies.
    dlg = new CDropBoxManagerDlg(datafile, settings, this);
    form = dlg;
    dlg->setProperty("CDropBoxManagerDlg_", true);
}

CDropBoxManagerDlgWin::~CDropBoxManagerDlgWin()
{
    delete dlg;
    dlg = nullptr;
    form = nullptr;
}

void CDropBoxManagerDlgWin::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the manager, as the program's other managers close.
    if (managerDialogKey(this, event))
        return;
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        if (dlg)
            dlg->deleteSelected();
    }
    event->accept();
}
