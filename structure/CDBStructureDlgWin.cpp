/*
 * Puts the settings body in a window fixed to the size the body gives itself, and reads the chosen
 * title field from it for the caller. Keys that dropDialogKey takes never reach QDialog.
 */
#include "CDBStructureDlgWin.h"

#include "AweasomeComboBox.h"
#include "CDBStructureDlg.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QKeyEvent>

CDBStructureDlgWin::CDBStructureDlgWin(CDataFile *doc, CAppSettings *settings, QWidget *parent) : QDialog(parent)
{
    dialogCreatedHook(this);
    body = new CDBStructureDlg(doc, settings, this);

    setWindowTitle(translateText(QStringLiteral("Database Settings")));
    const QSize size = body->size();
    resize(size);
    setFixedSize(size);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    centreDialog(this, parent, size.width(), size.height());
}

int CDBStructureDlgWin::titleFieldIndex() const
{
    if (!body || !body->titleFieldCombo)
        return 0;
    // Without a current entry currentData is an invalid QVariant, which toInt turns into 0, as for
    // a missing combo.
    return body->titleFieldCombo->currentData().toInt();
}

void CDBStructureDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
