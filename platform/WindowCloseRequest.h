#pragma once

#include <QByteArray>

// The window system's request to close a window, seen among its native events. Qt drops the
// request when a modal window blocks the window it is for; a window that must still answer it
// (the main window while a job runs under a progress window) looks for it here.
class WindowCloseRequest
{
public:
    // True when `message` (a native event of type `eventType`, as QWidget::nativeEvent gets
    // it) asks to close its window: on X11 the window manager's WM_DELETE_WINDOW message.
    static bool isCloseRequest(const QByteArray &eventType, void *message);
};
