#include "CTEFieldDlgWin.h"

#include "CTEFieldDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"

#include <QKeyEvent>

CTEFieldDlgWin::CTEFieldDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CTEFieldDlg(document, settings, this);
}

void CTEFieldDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}

void CTEFieldDlgWin::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (body)
        body->resize(size());
}
