#pragma once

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
