#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CLayoutManagerDlg;

// The wrapper of the "Layout Manager". Enter, Return and Escape are dropped, so it closes only
// through "Ok", "Cancel" or the window's close button.
class CLayoutManagerDlgWin : public QDialog
{
    Q_OBJECT
public:
    CLayoutManagerDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent = nullptr);

    CLayoutManagerDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
