#pragma once

#include <QDialog>

class CAppSettings;
class CBackupManagerDlg;
class CDataFile;

// The wrapper of the "Backup Manager". Enter and Return are dropped; it closes after a restore,
// through the window's close button or with Escape.
class CBackupManagerDlgWin : public QDialog
{
    Q_OBJECT
public:
    CBackupManagerDlgWin(CDataFile *datafile, CAppSettings *settings, QWidget *parent);

    CBackupManagerDlg *dlg = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
