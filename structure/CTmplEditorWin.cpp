/*
 * Wraps the form editor body in a fixed-size dialog and passes the close-time questions, whether
 * anything changed and whether to keep it, on to that body.
 */
#include "CTmplEditorWin.h"

#include "CTmplEditor.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QKeyEvent>

CTmplEditorWin::CTmplEditorWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : EditorDialog(parent, true)
{
    dialogCreatedHook(this);
    body = new CTmplEditor(document, settings, this);

    setWindowTitle(translateText(QStringLiteral("Template Editor")));
    const QSize size = body->size();
    resize(size);
    setFixedSize(size);
    // CustomizeWindowHint drops the default title bar hints, leaving only the title and close
    // button named here.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    centreDialog(this, parent, size.width(), size.height());
}

void CTmplEditorWin::takeBaseline()
{
    body->takeBaseline();
}

bool CTmplEditorWin::hasChanges()
{
    // Once Ok or Cancel has set leaving, edits no longer count as changes.
    return !body->leaving && body->hasChanges();
}

bool CTmplEditorWin::keepChanges()
{
    body->OnOk();
    // result stays -1 unless Ok applied the structure, so an abandoned Ok returns false.
    return body->result == 0;
}

CAppSettings *CTmplEditorWin::editorSettings() const
{
    return body->settings;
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
