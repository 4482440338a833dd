#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CTagsDlg;

// The wrapper of "Show items with Tags". Enter, Return and Escape are dropped, so it closes
// only through "Done" or the window's close button.
class CTagsDlgWin : public QDialog
{
    Q_OBJECT
public:
    CTagsDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent = nullptr);

    CTagsDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
