/*
 * Frames the page dialog's body and tells whether its title or icon row differs from a stored
 * baseline. The caller fills both before takeBaseline runs; hasChanges then compares with it, and
 * keepChanges goes through the body's own OnOk.
 */
#include "CTEPageDlgWin.h"

#include "AweasomeListWidget.h"
#include "CTEPageDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>
#include <QLineEdit>

CTEPageDlgWin::CTEPageDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : EditorDialog(parent, true)
{
    dialogCreatedHook(this);
    body = new CTEPageDlg(document, settings, this);
}

void CTEPageDlgWin::takeBaseline()
{
    shownTitle = body->titleEdit->text();
    shownIcon = body->iconList->currentRow();
}

bool CTEPageDlgWin::hasChanges()
{
    return !body->leaving && (body->titleEdit->text() != shownTitle || body->iconList->currentRow() != shownIcon);
}

bool CTEPageDlgWin::keepChanges()
{
    body->OnOk();
    // A refused title leaves result other than 0, so the changes count as not kept.
    return body->result == 0;
}

CAppSettings *CTEPageDlgWin::editorSettings() const
{
    return body->settings;
}

void CTEPageDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
