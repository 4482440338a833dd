#pragma once

#include <QDialog>
#include <QSize>

class CAppSettings;
class CEntryDlg;
class CStorage;

// The window of the entry form: gives the form its size, keeps it on the screen, remembers
// whether the user maximised it, and runs it modally for the controller.
class CEntryDlgWin : public QDialog
{
    Q_OBJECT
public:
    static constexpr int minimumWidth = 600;
    static constexpr int minimumHeight = 470;

    CEntryDlgWin(QWidget *parent, CStorage *store, CAppSettings *settings, bool defaultValuesMode);
    ~CEntryDlgWin() override;

    void setSaveWithoutClosing(bool on);
    void resize(int w, int h);
    void resize(const QSize &size);
    // Grows the window until the current page fits.
    void adjustSizeToContent();
    // Keeps the window on the primary screen (unless it was maximised at the end of the last
    // run), then runs it modally with its form inside it (taken back from wherever fast edit
    // put it); returns the run's result.
    int fitToScreen();
    bool rememberMaximized();

    bool defaultValuesMode = false;
    CAppSettings *settings = nullptr; // not owned
    bool wasMaximized = false;
    CEntryDlg *body = nullptr;
    QSize storedSize;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Escape that reaches the window (the form has no focus) closes through the form, as it
    // does on the form: asked about changes as the close button is, the hidden web search stopped.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void takeBackBody();
    // The end of a run, however it ends (the close button, Escape, done): the form lets go of
    // the record and the camera.
    void releaseRecordAndCamera();
};
