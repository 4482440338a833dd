#include "CScriptDlgWin.h"

#include "CScriptDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"

#include <QKeyEvent>

CScriptDlgWin::CScriptDlgWin(CDataFile *datafile, CAppSettings *settings, CSDLItem *item, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CScriptDlg(datafile, settings, item, this);

    const int w = CScriptDlg::kWidth;
    const int h = body->dialogHeight();
    setWindowTitle(body->title);
    body->resize(w, h);
    resize(w, h);
    setFixedSize(w, h);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    // Over the window the opener sits in (the opener is a page or panel of it).
    centreDialogOver(this, parent ? parent->parentWidget() : nullptr, w, h);
}

void CScriptDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
