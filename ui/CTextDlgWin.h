#pragma once

#include <QDialog>

class CAppSettings;
class CTextDlg;

// The wrapper of the "Style" dialog. Enter, Return and Escape are dropped, so it closes only
// through OK, Cancel or the window's close button.
class CTextDlgWin : public QDialog
{
    Q_OBJECT
public:
    CTextDlgWin(void *context, CAppSettings *settings, QWidget *parent = nullptr);

    // For title fonts: the size list's stored flag and value the layout manager relies on.
    void configureSizeCombo();

    CTextDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
