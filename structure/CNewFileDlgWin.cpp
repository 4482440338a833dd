/*
 * Hosts the new-collection form in a centred dialog of fixed size and filters its key presses
 * before QDialog can act on them.
 */
#include "CNewFileDlgWin.h"

#include "CNewFileDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QKeyEvent>

CNewFileDlgWin::CNewFileDlgWin(CDataFile *doc, CAppSettings *settings, QWidget *parent, int mode,
                               QByteArray *templateBytes)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CNewFileDlg(doc, settings, this, mode, templateBytes);

    setWindowTitle(translateText(QStringLiteral("New Collection")));
    // The body chose its height by mode in its constructor, 150 for mode 2 and 580 otherwise, so
    // it must exist before the window is sized.
    const QSize size = body->size();
    resize(size);
    setFixedSize(size);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    centreDialog(this, parent, size.width(), size.height());
}

void CNewFileDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
