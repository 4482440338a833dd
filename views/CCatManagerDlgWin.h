#pragma once

#include <QDialog>

class CAppSettings;
class CCatManagerDlg;
class CDataFile;

// The wrapper of the "Category Manager". Enter, Return and Escape are dropped, so it closes
// only through "Ok" or the window's close button.
class CCatManagerDlgWin : public QDialog
{
    Q_OBJECT
public:
    CCatManagerDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent = nullptr);

    CCatManagerDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
