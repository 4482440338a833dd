#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CDataFilterDlg;

// The wrapper of the "Filter Editor". Enter, Return and Escape are dropped, so it closes only
// through "Done" or the window's close button.
class CDataFilterDlgWin : public QDialog
{
    Q_OBJECT
public:
    CDataFilterDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent = nullptr);

    CDataFilterDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
