#include "CReportCreatorWin.h"

#include "CReportCreator.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "EditorClose.h"

#include <QKeyEvent>
#include <QResizeEvent>

CReportCreatorWin::CReportCreatorWin(CDataFile *doc, CAppSettings *settings, QWidget *parent, int cardsMode)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CReportCreator(doc, settings, this, cardsMode);
}

void CReportCreatorWin::closeEvent(QCloseEvent *event)
{
    if (body && !mayCloseEditor(event, body->designChanged(), [this] { return body->saveTemplate(); },
                                body->settings, body))
        return;
    QDialog::closeEvent(event);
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
