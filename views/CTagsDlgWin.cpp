#include "CTagsDlgWin.h"

#include "CTagsDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QKeyEvent>

namespace {
constexpr int kWidth = 400;
constexpr int kHeight = 500;
} // namespace

CTagsDlgWin::CTagsDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CTagsDlg(document, settings, this);

    setWindowTitle(translateText(QStringLiteral("Show items with Tags")));
    body->resize(kWidth, kHeight);
    resize(kWidth, kHeight);
    setFixedSize(kWidth, kHeight);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    centreDialog(this, parent, kWidth, kHeight);
}

void CTagsDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
