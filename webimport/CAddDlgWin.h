#pragma once

#include <QDialog>

class CAddDlg;
class CAppSettings;
class CDataFile;

// The wrapper of "Add": Enter, Return and Escape are dropped; it closes through the form or the
// title bar's close button. It owns the form.
class CAddDlgWin : public QDialog
{
    Q_OBJECT
public:
    CAddDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent);
    ~CAddDlgWin() override;

    CAddDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
