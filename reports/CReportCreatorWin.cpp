/*
 * Hosts the creator body in a dialog: change checks, saving and the settings lookup are answered
 * by the body, and a resize gives it the window's new size.
 */
#include "CReportCreatorWin.h"

#include "CReportCreator.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>
#include <QResizeEvent>

CReportCreatorWin::CReportCreatorWin(CDataFile *doc, CAppSettings *settings, QWidget *parent, int cardsMode)
    : EditorDialog(parent, false)
{
    dialogCreatedHook(this);
    body = new CReportCreator(doc, settings, this, cardsMode);
}

bool CReportCreatorWin::hasChanges()
{
    return body && body->designChanged();
}

bool CReportCreatorWin::keepChanges()
{
    return body->saveTemplate();
}

CAppSettings *CReportCreatorWin::editorSettings() const
{
    return body ? body->settings : nullptr;
}

void CReportCreatorWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}

void CReportCreatorWin::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The body stays null until the constructor's last statement, so an earlier resize stops here.
    if (body)
        body->resize(event->size());
}
