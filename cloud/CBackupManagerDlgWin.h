#pragma once

#include <QDialog>

class CAppSettings;
class CBackupManagerDlg;
class CDataFile;

// The wrapper of the "Backup Manager". Enter, Return and Escape are dropped, so it closes only
// after a restore or through the window's close button.
class CBackupManagerDlgWin : public QDialog
{
    Q_OBJECT
public:
    CBackupManagerDlgWin(CDataFile *datafile, CAppSettings *settings, QWidget *parent);

    CBackupManagerDlg *dlg = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
