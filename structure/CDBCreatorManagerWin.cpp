/*
 * Wraps the chooser in a window fixed to its body's size and decides, on closing, whether to emit
 * managerRequested. The decision rests on the body's reopenManagerOnClose, which the body holds at
 * false while its own actions close the window.
 */
#include "CDBCreatorManagerWin.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDBCreatorManager.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QCloseEvent>
#include <QKeyEvent>

CDBCreatorManagerWin::CDBCreatorManagerWin(CDataFile *doc, CAppSettings *settings, QWidget *parent) : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CDBCreatorManager(doc, settings, this);

    setWindowTitle(translateText(QStringLiteral("Create New")));
    const QSize size = body->size();
    resize(size);
    setFixedSize(size);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    centreDialog(this, parent, size.width(), size.height());
}

void CDBCreatorManagerWin::keyPressEvent(QKeyEvent *event)
{
    // Escape leaves without a choice, as the close button does.
    if (!managerDialogKey(this, event))
        QDialog::keyPressEvent(event);
}

void CDBCreatorManagerWin::closeEvent(QCloseEvent *event)
{
    // The base class goes first because it may ignore the event, and a window that stays open must
    // not ask for the manager.
    QDialog::closeEvent(event);
    if (event->isAccepted() && body->reopenManagerOnClose)
        emit managerRequested();
}
