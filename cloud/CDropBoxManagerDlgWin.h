#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CDropBoxManagerDlg;

// The wrapper of the "Dropbox Manager". Delete and Backspace delete the chosen cloud copy;
// Escape closes it as the window's close button does; every other key is dropped, so Enter
// and Return do nothing.
class CDropBoxManagerDlgWin : public QDialog
{
    Q_OBJECT
public:
    CDropBoxManagerDlgWin(CDataFile *datafile, CAppSettings *settings, QWidget *parent);
    ~CDropBoxManagerDlgWin() override;

    CDropBoxManagerDlg *dlg = nullptr;
    // The same body, under the name the controller's cloud command reads it by.
    CDropBoxManagerDlg *form = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
