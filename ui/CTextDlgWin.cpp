#include "CTextDlgWin.h"

#include "AweasomeComboBox.h"
#include "CTextDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "Translation.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace {
constexpr int kWidth = 350;
constexpr int kHeight = 300;
}

CTextDlgWin::CTextDlgWin(void *context, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CTextDlg(context, settings, this);

    setWindowTitle(translateText(QStringLiteral("Style")));
    body->resize(kWidth, kHeight);
    resize(kWidth, kHeight);
    setFixedSize(kWidth, kHeight);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    // Centred over the caller's window, or on the screen when there is none.
    QRect over;
    if (parent) {
        const QWidget *w = parent->window();
        over = QRect(w->x(), w->y(), w->width(), w->height());
    }
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        over = screen->geometry();
    int x = over.x() + (over.width() - kWidth) / 2;
    int y = over.y() + (over.height() - kHeight) / 2;
    move(qMax(0, x), qMax(0, y));
}

void CTextDlgWin::configureSizeCombo()
{
    if (body)
    {
        body->sizeCombo->setAuxFlag(true);
        body->sizeCombo->setAuxValue(3);
    }
}

void CTextDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
