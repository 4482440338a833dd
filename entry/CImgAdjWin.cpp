/*
 * Frames the image editor body in a fixed 800 x 640 dialog and hands a key to QDialog only when
 * dropDialogKey has not taken it.
 */
#include "CImgAdjWin.h"

#include "CImgAdj.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QKeyEvent>

namespace {
constexpr int kWidth = 800;
constexpr int kHeight = 640;
}

CImgAdjWin::CImgAdjWin(QWidget *parent, CStorage *store, CAppSettings *settings)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CImgAdj(this, store, settings);

    setWindowTitle(translateText(QStringLiteral("Edit Image")));
    // No layout ties the body to the window, so both take their size from the same two constants.
    body->resize(kWidth, kHeight);
    resize(kWidth, kHeight);
    setFixedSize(kWidth, kHeight);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setMouseTracking(true);

    centreDialog(this, parent, kWidth, kHeight);
}

int CImgAdjWin::exec()
{
    if (body->closedOnFailure())
        return QDialog::Rejected;
    return QDialog::exec();
}

void CImgAdjWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
