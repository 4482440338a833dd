#pragma once

#include <QDialog>

class CAppSettings;
class QCloseEvent;
class QShowEvent;

// The wrapper of an editor that holds work (the report and card creator, the template editor and
// its field and page dialogs, the Layout Manager, the formula and script editors). Closed other
// than by the editor's own buttons (the window's close button, Escape where it closes the window)
// while the editor holds changes, it asks "Save changes?", as the report creator's Close did: Yes
// keeps them (the editor's own Ok or Save runs), No lets the window close and drops them, and a
// box closed without an answer, or a keep that did not happen (a refused save, a declined
// question of the editor's own), leaves the window open with the work in it.
//
// An editor that measures its changes from what it first showed takes that when the window is
// first shown (its caller has filled it by then); such a window never shown asks nothing.
class EditorDialog : public QDialog
{
    Q_OBJECT
public:
    EditorDialog(QWidget *parent, bool measuredFromShow);

protected:
    // Takes what the editor shows now as unchanged (measuredFromShow only).
    virtual void takeBaseline() {}
    // Whether a close now would drop changes; false for the close the editor's own Ok or Cancel
    // makes (they have decided).
    virtual bool hasChanges() = 0;
    // The editor's own Ok or Save; true once the changes were kept.
    virtual bool keepChanges() = 0;
    virtual CAppSettings *editorSettings() const = 0;

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_measuredFromShow;
    bool m_shown = false;
};
