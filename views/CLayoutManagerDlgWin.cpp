#include "CLayoutManagerDlgWin.h"

#include "CLayoutManagerDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CLayoutManagerDlgWin::CLayoutManagerDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    body = new CLayoutManagerDlg(document, settings, this);
}

void CLayoutManagerDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!managerDialogKey(this, event))
        QDialog::keyPressEvent(event);
}
