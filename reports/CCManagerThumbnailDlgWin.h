#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CManagerThumbnailDlg;

// The "Cards Manager" window. Enter and Return are dropped; it closes through Done, the
// window's close button or Escape (which acts as that button).
class CCManagerThumbnailDlgWin : public QDialog
{
    Q_OBJECT
public:
    CCManagerThumbnailDlgWin(CDataFile *doc, CAppSettings *settings, QWidget *parent);

    CManagerThumbnailDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
