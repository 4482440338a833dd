#include "CDataFilterDlgWin.h"

#include "CDataFilterDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QKeyEvent>

namespace {
constexpr int kDataFilterDlgWinWidth = 800;
constexpr int kDataFilterDlgWinHeight = 600;
} // namespace

CDataFilterDlgWin::CDataFilterDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    // The window's kind is given as the dialog is made: set after the body, it makes the
    // dialog a window again, and every widget of the body is styled anew.
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    dialogCreatedHook(this);
    body = new CDataFilterDlg(document, settings, this);

    setWindowTitle(translateText(QStringLiteral("Filter Editor")));
    body->resize(kDataFilterDlgWinWidth, kDataFilterDlgWinHeight);
    resize(kDataFilterDlgWinWidth, kDataFilterDlgWinHeight);
    setFixedSize(kDataFilterDlgWinWidth, kDataFilterDlgWinHeight);
    centreDialog(this, parent, kDataFilterDlgWinWidth, kDataFilterDlgWinHeight);
}

void CDataFilterDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
