#include "CFormulaDlgWin.h"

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
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CFormulaDlg(datafile, settings, fieldIndex, this);

    fitEditorWrapper(this, body, translateText(QStringLiteral("Edit Formula")), kWidth, kHeight);
}

void CFormulaDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
