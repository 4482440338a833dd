/*
 * Wraps a CTEFieldDlg in a dialog window and passes the base class's questions on to it, so the
 * baseline, the comparison and the outcome stay in the body.
 */
#include "CTEFieldDlgWin.h"

#include "CTEFieldDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CTEFieldDlgWin::CTEFieldDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : EditorDialog(parent, true)
{
    dialogCreatedHook(this);
    body = new CTEFieldDlg(document, settings, this);
}

void CTEFieldDlgWin::takeBaseline()
{
    body->takeBaseline();
}

bool CTEFieldDlgWin::hasChanges()
{
    return body->hasChanges();
}

bool CTEFieldDlgWin::keepChanges()
{
    body->OnOk();
    // A result other than 0 means the entries were not accepted.
    return body->result == 0;
}

CAppSettings *CTEFieldDlgWin::editorSettings() const
{
    return body->settings;
}

void CTEFieldDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}

void CTEFieldDlgWin::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // body stays null until the constructor's last assignment, and a resize may come earlier.
    if (body)
        body->resize(size());
}
