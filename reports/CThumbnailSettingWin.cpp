/*
 * Wraps the form in a dialog that owns it as a child, and hands QDialog only the key presses that
 * dropDialogKey() does not claim.
 */
#include "CThumbnailSettingWin.h"

#include "CThumbnailSetting.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CThumbnailSettingWin::CThumbnailSettingWin(CDataFile *doc, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    setProperty("CThumbnailSettingWin_", true);
    body = new CThumbnailSetting(doc, settings, this);
}

void CThumbnailSettingWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
