#include "CAddDlgWin.h"

#include "CAddDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CAddDlgWin::CAddDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent) : QDialog(parent)
{
    dialogCreatedHook(this);
    // The form sets the title, the fixed size, the place and the window flags.
    body = new CAddDlg(document, settings, this);
}

CAddDlgWin::~CAddDlgWin() = default;

void CAddDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
