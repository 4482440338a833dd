#include "CCManagerThumbnailDlgWin.h"

#include "CManagerThumbnailDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CCManagerThumbnailDlgWin::CCManagerThumbnailDlgWin(CDataFile *doc, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    setProperty("CCManagerThumbnailDlgWin_", true);
    // The body fills its list and makes row 0 current as it is built.
    body = new CManagerThumbnailDlg(doc, settings, this);
}

void CCManagerThumbnailDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!managerDialogKey(this, event))
        QDialog::keyPressEvent(event);
}
