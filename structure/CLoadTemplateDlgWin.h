#pragma once

#include <QDialog>

class CDataFile;
class CLoadTemplateDlg;

// The wrapper of the "Load Template" window: a resizable browser window. Its caller connects
// the window's destroyed() to what should follow a window closed without a download (the
// database manager); the body removes that connection once a download starts.
class CLoadTemplateDlgWin : public QDialog
{
    Q_OBJECT
public:
    CLoadTemplateDlgWin(CDataFile *doc, QWidget *parent);

    CLoadTemplateDlg *body = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
