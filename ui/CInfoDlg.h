#pragma once

#include <QWidget>

class CAppSettings;
class QLabel;
class QLineEdit;
class QPushButton;

// The body of the program's message, question and input boxes (wrapped by CInfoDlgWin).
// Builders and other subsystems place their widgets on it, connect their buttons to its slots
// and read `result` after the wrapper has run.
class CInfoDlg : public QWidget
{
    Q_OBJECT
public:
    // scale 0 takes the settings' interface scale; width is the box width before scaling. A
    // scale that is not a number, not positive or above 8 counts as 1.
    CInfoDlg(CAppSettings *settings, QWidget *parent, double scale, int width);

    QPushButton *okButton;
    QPushButton *cancelButton;
    CAppSettings *settings;        // not owned
    QLineEdit *pathEdit = nullptr; // not owned; the folder line OnBrowseBackUp reads and fills
    QLabel *label;
    // -1 until a button slot sets it: 0 first button, -1 second, 1 middle or extra, 2 print all.
    int result = -1;
    double scale;
    int boxWidth;

public slots:
    void OnOk();
    void OnCancel();
    void OnMidle();
    void OnDownload();
    void OnPrintAll();
    // Opens the what's-new page; the box stays open and result is unchanged.
    void OnWhatNes();
    void OnBrowseBackUp();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void finish(int code);
};
