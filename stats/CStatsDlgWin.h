#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CStats;
class CStatsDlg;

// The Statistic Manager's window, fixed to the body's size. Enter and Return are dropped;
// Escape closes it as the window's close button does (the edits are dropped, as by Cancel).
// It carries no dynamic property for the style sheets.
class CStatsDlgWin : public QDialog
{
    Q_OBJECT
public:
    // `stats` is the view whose settings are edited.
    CStatsDlgWin(CDataFile *document, CAppSettings *settings, CStats *stats, QWidget *parent);
    ~CStatsDlgWin() override;

    CStatsDlg *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
