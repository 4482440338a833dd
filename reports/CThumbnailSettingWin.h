#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CThumbnailSetting;

// The quick card creator's window. Enter, Return and Escape are dropped, so it closes only
// through its buttons and the window's close button.
class CThumbnailSettingWin : public QDialog
{
    Q_OBJECT
public:
    CThumbnailSettingWin(CDataFile *doc, CAppSettings *settings, QWidget *parent);

    CThumbnailSetting *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
