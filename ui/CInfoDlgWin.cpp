/*
 * Hosts a message box body in a dialog and turns its outcome into one result code. runModal hands
 * the dialog to ModalSeam; then either the seam's own answer or the value a button slot left in
 * body->result is returned. The show and key handlers follow two flags, which a caller therefore
 * sets before the run.
 */
#include "CInfoDlgWin.h"

#include "CInfoDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ModalSeam.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVariant>

CInfoDlgWin::CInfoDlgWin(CAppSettings *settings, QWidget *parent, double scale, int width)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    setProperty("CInfoDlgWin_", true);
    body = new CInfoDlg(settings, this, scale, width);
}

void CInfoDlgWin::keepButtonCase()
{
    if (!body)
        return;
    for (QPushButton *b : {body->okButton, body->cancelButton}) {
        b->setProperty("theUpperCase2", false);
        // Sheets select on the property; a changed value shows only after a new polish.
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
}

int CInfoDlgWin::runModal(const QString &kind)
{
    bool answered = false;
    const int code = ModalSeam::exec(this, kind, windowTitle(), body ? body->label->text() : QString(), &answered);
    if (!body)
        return code;
    // Without an answer from the seam the exec code is dropped and the stored result stands, so a
    // box closed with no button pressed gives the initial -1.
    if (answered)
        body->result = code;
    return body->result;
}

void CInfoDlgWin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (activateOnShow) {
        activateWindow();
        raise();
    }
}

void CInfoDlgWin::keyPressEvent(QKeyEvent *event)
{
    // Tested before dropDialogKey, which would swallow Escape.
    if (escapeCloses && body && event && event->key() == Qt::Key_Escape) {
        event->accept();
        body->OnCancel();
        return;
    }
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
