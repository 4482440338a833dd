#pragma once

#include <QDialog>

class CAppSettings;
class CPaperSizeDlg;

// The wrapper of the paper and card size form. Enter, Return and Escape are dropped, so the
// dialog closes only through Ok, Cancel or the window's close button.
class CPaperSizeDlgWin : public QDialog
{
    Q_OBJECT
public:
    CPaperSizeDlgWin(CAppSettings *settings, QWidget *parent, bool sizeOnly, int mode);

    CPaperSizeDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
