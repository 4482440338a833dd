#pragma once

#include <QDialog>

class CAppSettings;
class CCSVTransferDlg;
class CDataFile;

// The wrapper of the CSV options dialog. Enter, Return and Escape are dropped, so it closes only
// through its buttons or the window's close button; its exec() result means nothing, the body's
// `accepted` tells.
class CCSVTransferDlgWin : public QDialog
{
    Q_OBJECT
public:
    CCSVTransferDlgWin(CDataFile *doc, CAppSettings *settings, QWidget *parent, int mode);

    CCSVTransferDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
