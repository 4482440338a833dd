#pragma once

#include <QDialog>

class CAppSettings;
class CCustomReport;
class CDataFile;

// The report manager's window ("Choose Report"). Enter and Return are dropped; it closes
// through Done, the window's close button or Escape (which acts as that button).
class CCustomReportWin : public QDialog
{
    Q_OBJECT
public:
    CCustomReportWin(CDataFile *doc, CAppSettings *settings, QWidget *parent);

    CCustomReport *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
