#include "CTmplEditorWin.h"

#include "CTmplEditor.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "EditorClose.h"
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

void CTmplEditorWin::showEvent(QShowEvent *event)
{
    // The caller has filled the working copies by now: what the window first shows is what a
    // change is measured from.
    if (body && !baselineTaken) {
        body->takeBaseline();
        baselineTaken = true;
    }
    QDialog::showEvent(event);
}

void CTmplEditorWin::closeEvent(QCloseEvent *event)
{
    const auto keep = [this] {
        body->OnOk();
        return body->result == 0;
    };
    if (body && !mayCloseEditor(event, !body->leaving && baselineTaken && body->hasChanges(), keep, body->settings,
                                this))
        return;
    QDialog::closeEvent(event);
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
