#include "CFormulaDlgWin.h"

#include "CFormulaDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"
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

    setWindowTitle(translateText(QStringLiteral("Edit Formula")));
    body->resize(kWidth, kHeight);
    resize(kWidth, kHeight);
    setFixedSize(kWidth, kHeight);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    // Over the window the opener sits in (the opener is a page or panel of it).
    centreDialogOver(this, parent ? parent->parentWidget() : nullptr, kWidth, kHeight);
}

void CFormulaDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
