#pragma once

#include <QDialog>

class CAppSettings;
class CInfoDlg;

// The wrapper dialog of CInfoDlg. Builders create it, run it with runModal, read body->result
// and delete it; it carries the dynamic property "CInfoDlgWin_" = true.
class CInfoDlgWin : public QDialog
{
    Q_OBJECT
public:
    // scale 0 takes the settings' interface scale; width is the box width before scaling.
    CInfoDlgWin(CAppSettings *settings, QWidget *parent, double scale, int width);

    // Lets "Ok" and "Cancel" keep the case they were given instead of the sheet's capitals.
    void keepButtonCase();

    // Escape closes the box as its close button does (result -1). For boxes that only tell
    // something; where the answer matters the wrapper swallows Escape like Enter and Return.
    void setEscapeCloses(bool on) { escapeCloses = on; }

    // The box's window is made the active one as it shows, so that the keys typed at once
    // reach its focused field, also where the window system would leave the keyboard with the
    // window below.
    void takeKeyboardWhenShown() { activateOnShow = true; }

    // Runs the box modally through ModalSeam under the given kind and returns body->result.
    // When a seam handler answers, its answer becomes the result (a handler that clicks a
    // button first returns body->result to keep what the click set).
    int runModal(const QString &kind);

    CInfoDlg *body = nullptr; // a child of the wrapper

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool escapeCloses = false;
    bool activateOnShow = false;
};
