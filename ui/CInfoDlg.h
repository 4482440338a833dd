#pragma once

#include <QWidget>

class CAppSettings;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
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

    // Where the label's text does not fit the box (a long list of files), shows it instead in
    // a read-only area that scrolls, in a box grown (up to the free area of its screen) so
    // that as much of it as fits is seen at once; the area has the keyboard, so that the text
    // can be scrolled, selected and copied at once, and the mouse selects in it too. The buttons
    // go to the new bottom edge at the same places. False, and nothing changed, where the text
    // fits. Called after the text is set, before the box is shown.
    bool showAsLongText();

    QPushButton *okButton;
    QPushButton *cancelButton;
    CAppSettings *settings;        // not owned
    QLineEdit *pathEdit = nullptr; // not owned; the folder line OnBrowseBackUp reads and fills
    QLabel *label;
    // Set by showAsLongText: the scrolling area that shows the label's text in its place.
    QPlainTextEdit *textArea = nullptr; // a child of the body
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
    // Sizes the box and its window to w by h pixels, centred on the caller's window, and puts
    // the label and the two buttons in their places.
    void layOut(int w, int h);
};
