/*
 * Hands the settings and the collection to the body it creates, and gives QDialog just the keys
 * that dropDialogKey turns down.
 */
#include "CSettingsDlgWin.h"

#include "CSettingsDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CSettingsDlgWin::CSettingsDlgWin(CAppSettings *settings, CDataFile *document, QWidget *parent) : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CSettingsDlg(settings, document, this);
}

void CSettingsDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
