#include "CFormulaDlgWin.h"

#include "AweasomePlainTextEdit.h"
#include "CFormulaDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "EditorClose.h"
#include "EditorLists.h"
#include "Translation.h"

#include <QKeyEvent>

namespace {
constexpr int kWidth = 500;
constexpr int kHeight = 380;
}

CFormulaDlgWin::CFormulaDlgWin(CDataFile *datafile, CAppSettings *settings, int fieldIndex, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CFormulaDlg(datafile, settings, fieldIndex, this);

    fitEditorWrapper(this, body, translateText(QStringLiteral("Edit Formula")), kWidth, kHeight);
}

void CFormulaDlgWin::showEvent(QShowEvent *event)
{
    // The caller has set the formula by now.
    if (body && !shown) {
        shownText = body->editor->toPlainText();
        shown = true;
    }
    QDialog::showEvent(event);
}

void CFormulaDlgWin::closeEvent(QCloseEvent *event)
{
    // Ok and Cancel end the dialog without a close event; this is the window's close button.
    const auto keep = [this] {
        body->OnOk();
        return true;
    };
    if (body && !mayCloseEditor(event, shown && body->editor->toPlainText() != shownText, keep, body->settings, this))
        return;
    QDialog::closeEvent(event);
}

void CFormulaDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
