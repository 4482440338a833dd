#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CTEPageDlg;

// The wrapper of the form page dialog. Enter, Return and Escape are dropped, so it closes only
// through Ok, Cancel or the window's close button.
class CTEPageDlgWin : public QDialog
{
    Q_OBJECT
public:
    CTEPageDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent);

    CTEPageDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
