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
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CTagsDlg(document, settings, this);

    setWindowTitle(translateText(QStringLiteral("Show items with Tags")));
    body->resize(kTagsDlgWinWidth, kTagsDlgWinHeight);
    resize(kTagsDlgWinWidth, kTagsDlgWinHeight);
    setFixedSize(kTagsDlgWinWidth, kTagsDlgWinHeight);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    centreDialog(this, parent, kTagsDlgWinWidth, kTagsDlgWinHeight);
}

void CTagsDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
