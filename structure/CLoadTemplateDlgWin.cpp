/*
 * Hosts the template browser body in a resizable, maximizable dialog and keeps the body stretched
 * over the whole window.
 */
#include "CLoadTemplateDlgWin.h"

#include "CLoadTemplateDlg.h"
#include "DialogHooks.h"
#include "Translation.h"

#include <QCloseEvent>
#include <QResizeEvent>

CLoadTemplateDlgWin::CLoadTemplateDlgWin(CDataFile *doc, QWidget *parent) : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CLoadTemplateDlg(doc, this);
    setWindowTitle(translateText(QStringLiteral("Load Template")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setMinimumSize(800, 570);
    resize(1000, 820);
    // No layout holds the body, so it gets its size by hand, here and again in resizeEvent().
    body->resize(size());
}

void CLoadTemplateDlgWin::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    body->resize(event->size());
}

void CLoadTemplateDlgWin::closeEvent(QCloseEvent *event)
{
    event->accept();
}
