#pragma once

class QDialog;
class QKeyEvent;

// The key handling the program's dialog wrappers share: Enter, Return and Escape do nothing,
// so a dialog is neither accepted by a default button nor rejected from the keyboard; it
// closes only through its own buttons or the window's close button.
//
// A wrapper's keyPressEvent reads
//     if (!dropDialogKey(event)) QDialog::keyPressEvent(event);
//
// True when the event's key is one of the three and the event must go no further.
bool dropDialogKey(const QKeyEvent *event);

// The managers' key handling (backups, statistics, categories, layouts, reports, cards, new
// collections): Enter and Return do nothing, as above; Escape closes the manager as its
// window's close button does. A manager holds nothing that closing it would lose beyond what
// its close button drops. True when the event must go no further.
bool managerDialogKey(QDialog *dialog, QKeyEvent *event);
