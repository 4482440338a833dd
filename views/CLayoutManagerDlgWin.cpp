/*
 * Frames the layout manager's body as a dialog and passes the base dialog's questions about
 * unsaved changes on to it; keeping the changes runs the same code as Ok.
 */
#include "CLayoutManagerDlgWin.h"

#include "CLayoutManagerDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CLayoutManagerDlgWin::CLayoutManagerDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : EditorDialog(parent, true)
{
    dialogCreatedHook(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    body = new CLayoutManagerDlg(document, settings, this);
}

void CLayoutManagerDlgWin::takeBaseline()
{
    body->takeBaseline();
}

bool CLayoutManagerDlgWin::hasChanges()
{
    // Ok and Cancel set leaving before they close, so that close does not ask again.
    return !body->leaving && body->hasChanges();
}

bool CLayoutManagerDlgWin::keepChanges()
{
    body->OnOk();
    return true;
}

CAppSettings *CLayoutManagerDlgWin::editorSettings() const
{
    return body->settings;
}

void CLayoutManagerDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!managerDialogKey(this, event))
        QDialog::keyPressEvent(event);
}
