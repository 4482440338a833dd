#include "CTagsDlgWin.h"

#include "CTagsDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QKeyEvent>

namespace {
constexpr int kTagsDlgWinWidth = 400;
constexpr int kTagsDlgWinHeight = 500;
} // namespace

CTagsDlgWin::CTagsDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    // The window's kind is given as the dialog is made: set after the body, it makes the
    // dialog a window again, and every widget of the body is styled anew.
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    dialogCreatedHook(this);
    body = new CTagsDlg(document, settings, this);

    setWindowTitle(translateText(QStringLiteral("Show items with Tags")));
    body->resize(kTagsDlgWinWidth, kTagsDlgWinHeight);
    resize(kTagsDlgWinWidth, kTagsDlgWinHeight);
    setFixedSize(kTagsDlgWinWidth, kTagsDlgWinHeight);
    centreDialog(this, parent, kTagsDlgWinWidth, kTagsDlgWinHeight);
}

void CTagsDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
