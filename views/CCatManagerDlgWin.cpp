#include "CCatManagerDlgWin.h"

#include "CCatManagerDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QKeyEvent>

namespace {
constexpr int kWidth = 250;
constexpr int kHeight = 510;
} // namespace

CCatManagerDlgWin::CCatManagerDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CCatManagerDlg(document, settings, this);

    setWindowTitle(translateText(QStringLiteral("Category Manager")));
    body->resize(kWidth, kHeight);
    resize(kWidth, kHeight);
    setFixedSize(kWidth, kHeight);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    // Over a parent Qt's own placement stands; alone it is centred on the screen.
    if (!parent)
        centreDialog(this, nullptr, kWidth, kHeight);
}

void CCatManagerDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
