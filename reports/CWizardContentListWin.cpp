/*
 * Wraps the wizard body in a dialog and filters its keys.
 */
#include "CWizardContentListWin.h"

#include "CWizardContentList.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"

#include <QKeyEvent>

CWizardContentListWin::CWizardContentListWin(CDataFile *doc, CAppSettings *settings, int mode, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    setProperty("CWizardContentListWin_", true);
    // The body sizes and titles this dialog through parentWidget(), so it must be built before
    // centreDialog() reads width() and height().
    body = new CWizardContentList(doc, settings, mode, this);
    // Centred on the opener's window, as the other dialogs stand.
    centreDialog(this, parent, width(), height());
}

void CWizardContentListWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
