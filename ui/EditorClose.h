#pragma once

#include <functional>

class CAppSettings;
class QCloseEvent;
class QWidget;

// The editor windows' way out other than by their own buttons (the window's close button,
// Escape): an editor holding changes asks "Save changes?" as the report creator's Close does.
// Yes keeps them (`keep` runs the editor's own Ok or Save and tells whether they were kept),
// No lets the window close and drops them, and a box closed without an answer, or a keep that
// did not happen (a refused save, a declined question of the editor's own), leaves the window
// open with the work in it.
//
// A wrapper's closeEvent reads
//     if (!mayCloseEditor(event, changed, keep, settings, this))
//         return;
//     QDialog::closeEvent(event);
// where `changed` is false for a close the editor's own buttons make (they have decided).
// Returns false after ignoring the event.
bool mayCloseEditor(QCloseEvent *event, bool changed, const std::function<bool()> &keep, CAppSettings *settings,
                    QWidget *window);
