#pragma once

#include <QDialog>

class CAppSettings;
class CPageSetupDlg;
class QPrinter;

// The wrapper of the page set-up form. Enter, Return and Escape are dropped, so the dialog closes
// only through Ok, Cancel or the window's close button.
class CPageSetupDlgWin : public QDialog
{
    Q_OBJECT
public:
    CPageSetupDlgWin(QPrinter *printer, CAppSettings *settings, QWidget *parent);

    CPageSetupDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
