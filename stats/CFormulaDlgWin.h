#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CFormulaDlg;

// The wrapper of the "Edit Formula" dialog. Enter, Return and Escape are dropped, so it
// closes only through Ok, Cancel or the window's close button. It carries no dynamic
// property for the style sheets.
class CFormulaDlgWin : public QDialog
{
    Q_OBJECT
public:
    CFormulaDlgWin(CDataFile *datafile, CAppSettings *settings, int fieldIndex, QWidget *parent = nullptr);

    CFormulaDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
