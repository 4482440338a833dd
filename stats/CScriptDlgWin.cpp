/*
 * Puts the script editor's body into a dialog window and passes the base class's questions about
 * unsaved text on to it.
 */
#include "CScriptDlgWin.h"

#include "CScriptDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "EditorLists.h"

#include <QKeyEvent>

CScriptDlgWin::CScriptDlgWin(CDataFile *datafile, CAppSettings *settings, CSDLItem *item, QWidget *parent)
    : EditorDialog(parent, false)
{
    dialogCreatedHook(this);
    body = new CScriptDlg(datafile, settings, item, this);

    // The body must exist first, because its title and height depend on the tile's kind.
    fitEditorWrapper(this, body, body->title, CScriptDlg::kWidth, body->dialogHeight());
}

bool CScriptDlgWin::hasChanges()
{
    return body->hasChanges();
}

bool CScriptDlgWin::keepChanges()
{
    body->OnOk();
    return true;
}

CAppSettings *CScriptDlgWin::editorSettings() const
{
    return body->settings;
}

void CScriptDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
