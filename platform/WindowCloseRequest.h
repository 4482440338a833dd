#pragma once

#include <QByteArray>
#include <qwindowdefs.h>

// The window system's request to close a window, seen among its native events. Qt drops the
// request when a modal window blocks the window it is for; a window that must still answer it
// (the main window while a job runs under a progress window) looks for it here.
class WindowCloseRequest
{
public:
    // True when `message` (a native event of type `eventType`, as QWidget::nativeEvent gets
    // it, or a native event filter) asks to close a window: on X11 the window manager's
    // WM_DELETE_WINDOW message. `window` (when given) receives the window it is for.
    static bool isCloseRequest(const QByteArray &eventType, void *message, WId *window = nullptr);
};
