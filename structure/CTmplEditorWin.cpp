#include "CTmplEditorWin.h"

#include "CTmplEditor.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QKeyEvent>

CTmplEditorWin::CTmplEditorWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CTmplEditor(document, settings, this);

    setWindowTitle(translateText(QStringLiteral("Template Editor")));
    const QSize size = body->size();
    resize(size);
    setFixedSize(size);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    centreDialog(this, parent, size.width(), size.height());
}

void CTmplEditorWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}

void CTmplEditorWin::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (body)
        body->resize(size());
}
