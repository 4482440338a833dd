/*
 * Hosts the body widget in a dialog window, resizes it along with the window and lets a key filter
 * see each key press before QDialog does.
 */
#include "COpenFileDlgWin.h"

#include "COpenFileDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>
#include <QResizeEvent>

COpenFileDlgWin::COpenFileDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
{
    dialogCreatedHook(this);
    body = new COpenFileDlg(document, settings, this);
}

COpenFileDlgWin::~COpenFileDlgWin()
{
    delete body;
}

void COpenFileDlgWin::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Still null if a resize arrives before the constructor has created it.
    if (body)
        body->resize(event->size());
}

void COpenFileDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
