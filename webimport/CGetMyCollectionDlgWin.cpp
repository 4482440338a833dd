#include "CGetMyCollectionDlgWin.h"

#include "CGetMyCollectionDlg.h"
#include "DialogHooks.h"

CGetMyCollectionDlgWin::CGetMyCollectionDlgWin(CDataFile *document, int mode, QWidget *parent) : QDialog(parent)
{
    dialogCreatedHook(this);
    // The form sets the title, the fixed size and the window flags.
    form = new CGetMyCollectionDlg(document, mode, this);
}

CGetMyCollectionDlgWin::~CGetMyCollectionDlgWin() = default;

void CGetMyCollectionDlgWin::reject()
{
    if (form && form->holdsWindow()) {
        form->onAbort();
        return;
    }
    QDialog::reject();
}
