#include "CTEFieldDlgWin.h"

#include "CTEFieldDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "EditorClose.h"

#include <QKeyEvent>

CTEFieldDlgWin::CTEFieldDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CTEFieldDlg(document, settings, this);
}

void CTEFieldDlgWin::showEvent(QShowEvent *event)
{
    // The editor has loaded the field by now.
    if (body && !baselineTaken) {
        body->takeBaseline();
        baselineTaken = true;
    }
    QDialog::showEvent(event);
}

void CTEFieldDlgWin::closeEvent(QCloseEvent *event)
{
    const auto keep = [this] {
        body->OnOk();
        return body->result == 0;
    };
    if (body && !mayCloseEditor(event, baselineTaken && body->hasChanges(), keep, body->settings, this))
        return;
    QDialog::closeEvent(event);
}

void CTEFieldDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}

void CTEFieldDlgWin::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (body)
        body->resize(size());
}
