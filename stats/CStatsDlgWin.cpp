#include "CStatsDlgWin.h"

#include "CStatsDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CStatsDlgWin::CStatsDlgWin(CDataFile *document, CAppSettings *settings, CStats *stats, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CStatsDlg(document, settings, stats, this);
}

CStatsDlgWin::~CStatsDlgWin() = default;

void CStatsDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!managerDialogKey(this, event))
        QDialog::keyPressEvent(event);
}
