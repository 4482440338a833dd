#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class COpenFileDlg;

// The database manager's window: owns its one body and follows its own size with it.
class COpenFileDlgWin : public QDialog
{
    Q_OBJECT

public:
    COpenFileDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent = nullptr);
    ~COpenFileDlgWin() override;

    COpenFileDlg *body = nullptr; // owned

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
