/*
 * Wraps the formula editor in a modal window and answers its base class's questions about unsaved
 * text. The text noted by `takeBaseline` is what `hasChanges` compares against, and `keepChanges`
 * takes the same path as the Ok button.
 */
#include "CFormulaDlgWin.h"

#include "AweasomePlainTextEdit.h"
#include "CFormulaDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "EditorLists.h"
#include "Translation.h"

#include <QKeyEvent>

namespace {
constexpr int kWidth = 500;
constexpr int kHeight = 380;
}

CFormulaDlgWin::CFormulaDlgWin(CDataFile *datafile, CAppSettings *settings, int fieldIndex, QWidget *parent)
    : EditorDialog(parent, true)
{
    dialogCreatedHook(this);
    body = new CFormulaDlg(datafile, settings, fieldIndex, this);

    fitEditorWrapper(this, body, translateText(QStringLiteral("Edit Formula")), kWidth, kHeight);
}

void CFormulaDlgWin::takeBaseline()
{
    shownText = body->editor->toPlainText();
}

bool CFormulaDlgWin::hasChanges()
{
    // Ok and Cancel end the dialog without a close event; this is the window's close button.
    return body->editor->toPlainText() != shownText;
}

bool CFormulaDlgWin::keepChanges()
{
    // This also sets `accepted` and accepts the dialog, so the caller cannot tell it from a click
    // on Ok.
    body->OnOk();
    return true;
}

CAppSettings *CFormulaDlgWin::editorSettings() const
{
    return body->settings;
}

void CFormulaDlgWin::keyPressEvent(QKeyEvent *event)
{
    // Dropped keys must not reach QDialog, which closes on Escape and presses the default button
    // on Enter.
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
