#pragma once

#include <QString>

class CAppSettings;
class QKeyEvent;
class QWidget;

// The shared dialog key handling and the warning box, as the dialogs of this folder use them,
// kept in one place until the message boxes take them over.

// The keys the shared dialog key handler drops: Enter, Return and Escape, so that a dialog
// closes only through its buttons or its window's close button.
bool isDroppedDialogKey(const QKeyEvent *event);

// A warning with one Ok button, run through the modal seam as an "info" box.
void showDialogWarning(const QString &title, const QString &text, CAppSettings *settings, QWidget *parent);
