/*
 * Frames a settings body in a window of fixed size: the constructor makes the body first, because
 * the window takes its size and centring from it. Key presses go on to QDialog only when
 * dropDialogKey returns false.
 */
#include "CCurSettingsDlgWin.h"

#include "CCurSettingsDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QKeyEvent>

CCurSettingsDlgWin::CCurSettingsDlgWin(CDataFile *doc, CAppSettings *settings, QWidget *parent) : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CCurSettingsDlg(doc, settings, this);

    setWindowTitle(translateText(QStringLiteral("Currency, Date Settings")));
    const QSize size = body->size();
    resize(size);
    setFixedSize(size);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    centreDialog(this, parent, size.width(), size.height());
}

void CCurSettingsDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
