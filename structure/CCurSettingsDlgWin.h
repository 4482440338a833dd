#pragma once

#include <QDialog>

class CAppSettings;
class CCurSettingsDlg;
class CDataFile;

// The wrapper of the "Currency, Date Settings" dialog. Enter, Return and Escape are dropped,
// so it closes only through its buttons or the window's close button.
class CCurSettingsDlgWin : public QDialog
{
    Q_OBJECT
public:
    CCurSettingsDlgWin(CDataFile *doc, CAppSettings *settings, QWidget *parent);

    CCurSettingsDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
