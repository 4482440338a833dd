#include "CReportCreatorWin.h"

#include "CReportCreator.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>
#include <QResizeEvent>

CReportCreatorWin::CReportCreatorWin(CDataFile *doc, CAppSettings *settings, QWidget *parent, int cardsMode)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CReportCreator(doc, settings, this, cardsMode);
}

void CReportCreatorWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}

void CReportCreatorWin::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (body)
        body->resize(event->size());
}
