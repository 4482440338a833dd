#pragma once

#include <QDialog>

class CAppSettings;
class CImgAdj;
class CStorage;

// The wrapper of the image editor. Enter, Return and Escape are dropped, so it closes only
// through OK, Cancel or the window's close button.
class CImgAdjWin : public QDialog
{
    Q_OBJECT
public:
    CImgAdjWin(QWidget *parent, CStorage *store, CAppSettings *settings);

    // Returns Rejected at once when the body already gave up while taking the picture, so a
    // failed load never shows an empty editor.
    int exec() override;

    CImgAdj *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
