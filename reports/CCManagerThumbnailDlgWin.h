#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CManagerThumbnailDlg;

// The "Cards Manager" window. Enter, Return and Escape are dropped, so it closes only through
// Done and the window's close button.
class CCManagerThumbnailDlgWin : public QDialog
{
    Q_OBJECT
public:
    CCManagerThumbnailDlgWin(CDataFile *doc, CAppSettings *settings, QWidget *parent);

    CManagerThumbnailDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
