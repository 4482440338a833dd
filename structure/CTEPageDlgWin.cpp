#include "CTEPageDlgWin.h"

#include "CTEPageDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CTEPageDlgWin::CTEPageDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CTEPageDlg(document, settings, this);
}

void CTEPageDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
