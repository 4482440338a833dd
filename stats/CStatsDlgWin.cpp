/*
 * Wraps the statistics settings body in a dialog and detects unsaved edits by comparing the body's
 * settled settings with a snapshot taken at construction.
 */
#include "CStatsDlgWin.h"

#include "CStatsDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CStatsDlgWin::CStatsDlgWin(CDataFile *document, CAppSettings *settings, CStats *stats, QWidget *parent)
    : EditorDialog(parent, false)
{
    dialogCreatedHook(this);
    body = new CStatsDlg(document, settings, stats, this);
    // The body has read the settings: what they settle to now is the Manager unchanged.
    m_opened = body->settledSettings();
}

CStatsDlgWin::~CStatsDlgWin() = default;

bool CStatsDlgWin::hasChanges()
{
    // Once the body is leaving, differences from the snapshot no longer count as changes.
    return body && !body->leaving && body->settledSettings() != m_opened;
}

bool CStatsDlgWin::keepChanges()
{
    body->OnOk();
    return true;
}

CAppSettings *CStatsDlgWin::editorSettings() const
{
    return body ? body->settings : nullptr;
}

void CStatsDlgWin::keyPressEvent(QKeyEvent *event)
{
    // QDialog gets only the keys left unhandled here; by itself it would reject on Escape.
    if (!managerDialogKey(this, event))
        QDialog::keyPressEvent(event);
}
