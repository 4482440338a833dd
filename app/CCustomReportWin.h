#pragma once

#include <QDialog>

class CAppSettings;
class CCustomReport;
class CDataFile;

// The report manager's window ("Choose Report"). Enter, Return and Escape are dropped, so it
// closes only through Done and the window's close button.
class CCustomReportWin : public QDialog
{
    Q_OBJECT
public:
    CCustomReportWin(CDataFile *doc, CAppSettings *settings, QWidget *parent);

    CCustomReport *body = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
