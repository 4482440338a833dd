#include "CDataFilterDlgWin.h"

#include "CDataFilterDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QKeyEvent>

namespace {
constexpr int kWidth = 800;
constexpr int kHeight = 600;
} // namespace

CDataFilterDlgWin::CDataFilterDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CDataFilterDlg(document, settings, this);

    setWindowTitle(translateText(QStringLiteral("Filter Editor")));
    body->resize(kWidth, kHeight);
    resize(kWidth, kHeight);
    setFixedSize(kWidth, kHeight);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    centreDialog(this, parent, kWidth, kHeight);
}

void CDataFilterDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
