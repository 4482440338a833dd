#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CSettingsDlg;

// The wrapper of the "Preferences" dialog. Enter, Return and Escape are dropped, so it closes
// only through its buttons or the window's close button. The body sizes, titles and places it.
class CSettingsDlgWin : public QDialog
{
    Q_OBJECT
public:
    CSettingsDlgWin(CAppSettings *settings, CDataFile *document, QWidget *parent);

    CSettingsDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
