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
    // The window's kind is given as the dialog is made: set after the body, it makes the
    // dialog a window again, and every widget of the body is styled anew.
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    dialogCreatedHook(this);
    body = new CCatManagerDlg(document, settings, this);

    setWindowTitle(translateText(QStringLiteral("Category Manager")));
    body->resize(kWidth, kHeight);
    resize(kWidth, kHeight);
    setFixedSize(kWidth, kHeight);

    // Centred on the opener's window, as the other dialogs stand (Qt's own placement guesses
    // at a window frame and stands off centre where there is none); alone, on the screen.
    centreDialog(this, parent, kWidth, kHeight);
}

void CCatManagerDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!managerDialogKey(this, event))
        QDialog::keyPressEvent(event);
}
