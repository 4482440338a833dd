#include "CImgAdjWin.h"

#include "CImgAdj.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "Translation.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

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
    body->resize(kWidth, kHeight);
    resize(kWidth, kHeight);
    setFixedSize(kWidth, kHeight);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setMouseTracking(true);

    QRect over;
    if (parent) {
        const QWidget *w = parent->window();
        over = QRect(w->x(), w->y(), w->width(), w->height());
    }
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        over = screen->geometry();
    const int x = over.x() + (over.width() - kWidth) / 2;
    const int y = over.y() + (over.height() - kHeight) / 2;
    move(qMax(0, x), qMax(0, y));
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
