#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CLayoutManagerDlg;

// The wrapper of the "Layout Manager". Enter and Return are dropped; it closes through "Ok",
// "Cancel", the window's close button or Escape (which acts as that button). The close button
// and Escape ask whether to keep the changes made (Ok) or drop them, while there are any.
class CLayoutManagerDlgWin : public QDialog
{
    Q_OBJECT
public:
    CLayoutManagerDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent = nullptr);

    CLayoutManagerDlg *body = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool baselineTaken = false;
};
