/*
 * Hosts the size form in a dialog window and lets QDialog handle just those key presses that
 * dropDialogKey does not claim.
 */
#include "CPaperSizeDlgWin.h"

#include "CPaperSizeDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CPaperSizeDlgWin::CPaperSizeDlgWin(CAppSettings *settings, QWidget *parent, bool sizeOnly, int mode)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CPaperSizeDlg(settings, this, sizeOnly, mode);
}

void CPaperSizeDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
