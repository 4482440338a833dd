#include "CScriptDlgWin.h"

#include "CScriptDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "EditorClose.h"
#include "EditorLists.h"

#include <QKeyEvent>

CScriptDlgWin::CScriptDlgWin(CDataFile *datafile, CAppSettings *settings, CSDLItem *item, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CScriptDlg(datafile, settings, item, this);

    fitEditorWrapper(this, body, body->title, CScriptDlg::kWidth, body->dialogHeight());
}

void CScriptDlgWin::closeEvent(QCloseEvent *event)
{
    const auto keep = [this] {
        body->OnOk();
        return true;
    };
    if (body && !mayCloseEditor(event, body->hasChanges(), keep, body->settings, this))
        return;
    QDialog::closeEvent(event);
}

void CScriptDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
