#pragma once

#include <QDialog>

class CAppSettings;
class CDataFile;
class CTEFieldDlg;

// The wrapper of the form editor's field dialog. Enter, Return and Escape are dropped, so it
// closes only through Ok, Cancel or the window's close button; the close button asks whether to
// keep the entries changed (Ok) or drop them, while there are any.
class CTEFieldDlgWin : public QDialog
{
    Q_OBJECT
public:
    CTEFieldDlgWin(CDataFile *document, CAppSettings *settings, QWidget *parent);

    CTEFieldDlg *body = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool baselineTaken = false;
};
