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
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CDataFilterDlg(document, settings, this);

    setWindowTitle(translateText(QStringLiteral("Filter Editor")));
    body->resize(kDataFilterDlgWinWidth, kDataFilterDlgWinHeight);
    resize(kDataFilterDlgWinWidth, kDataFilterDlgWinHeight);
    setFixedSize(kDataFilterDlgWinWidth, kDataFilterDlgWinHeight);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    centreDialog(this, parent, kDataFilterDlgWinWidth, kDataFilterDlgWinHeight);
}

void CDataFilterDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
