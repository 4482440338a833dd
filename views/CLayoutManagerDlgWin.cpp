#include "CLayoutManagerDlgWin.h"

#include "CLayoutManagerDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "EditorClose.h"

#include <QKeyEvent>

CLayoutManagerDlgWin::CLayoutManagerDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    body = new CLayoutManagerDlg(document, settings, this);
}

void CLayoutManagerDlgWin::showEvent(QShowEvent *event)
{
    if (body && !baselineTaken) {
        body->takeBaseline();
        baselineTaken = true;
    }
    QDialog::showEvent(event);
}

void CLayoutManagerDlgWin::closeEvent(QCloseEvent *event)
{
    const auto keep = [this] {
        body->OnOk();
        return true;
    };
    if (body && !mayCloseEditor(event, !body->leaving && baselineTaken && body->hasChanges(), keep, body->settings,
                                this))
        return;
    QDialog::closeEvent(event);
}

void CLayoutManagerDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!managerDialogKey(this, event))
        QDialog::keyPressEvent(event);
}
