#pragma once

#include <QDialog>

class CAppSettings;
class CCatManagerDlg;
class CDataFile;

// The wrapper of the "Category Manager". Enter and Return are dropped; it closes through "Ok",
// the window's close button or Escape (which acts as that button).
class CCatManagerDlgWin : public QDialog
{
    Q_OBJECT
public:
    CCatManagerDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent = nullptr);

    CCatManagerDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
