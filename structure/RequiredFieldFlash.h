#pragma once

class QLineEdit;

// Tells the user a required line edit is empty: a red border flashes four times with a beep,
// the event loop running through the 50 ms waits; then the edit has exactly its former sheet
// back and the focus.
void flashRequiredField(QLineEdit *edit);
