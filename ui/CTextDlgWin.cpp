/*
 * Wraps the style editor body in a fixed-size window and keeps dialog keys from closing it. The
 * body is created and sized first, then the window is fixed and centred.
 */
#include "CTextDlgWin.h"

#include "AweasomeComboBox.h"
#include "CTextDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QKeyEvent>

namespace {
constexpr int kWidth = 350;
constexpr int kHeight = 300;
}

CTextDlgWin::CTextDlgWin(void *context, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CTextDlg(context, settings, this);

    setWindowTitle(translateText(QStringLiteral("Style")));
    // No layout ties the body to the window, so both are given the same size by hand.
    body->resize(kWidth, kHeight);
    resize(kWidth, kHeight);
    setFixedSize(kWidth, kHeight);
    // CustomizeWindowHint turns off the default title bar buttons, leaving the title and the close
    // button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    centreDialog(this, parent, kWidth, kHeight);
}

void CTextDlgWin::configureSizeCombo()
{
    if (body)
    {
        body->sizeCombo->setAuxFlag(true);
        body->sizeCombo->setAuxValue(3);
    }
}

void CTextDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
