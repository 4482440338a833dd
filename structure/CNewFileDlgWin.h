#pragma once

#include <QByteArray>
#include <QDialog>

class CAppSettings;
class CDataFile;
class CNewFileDlg;

// The wrapper of the "New Collection" dialog. Enter, Return and Escape are dropped, so it
// closes only through Create, Cancel or the window's close button.
class CNewFileDlgWin : public QDialog
{
    Q_OBJECT
public:
    CNewFileDlgWin(CDataFile *doc, CAppSettings *settings, QWidget *parent, int mode, QByteArray *templateBytes);

    CNewFileDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
