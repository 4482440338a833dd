#pragma once

#include <QUrl>

#include <functional>

class CAppSettings;
class QWidget;

// The one place where the program hands an address to the desktop (browser, mail program,
// PDF viewer, file browser).
//
// Normally the address goes to QDesktopServices. A test installs a handler that takes the
// address instead, so that no browser starts and the address can be checked.
class UrlOpener
{
public:
    // Returns what the desktop (or the handler) reported.
    using Handler = std::function<bool(const QUrl &)>;

    // Installs a handler (an empty one restores normal behaviour). Returns the previous one.
    static Handler install(Handler handler);

    // False, and nothing opened, for an empty or invalid address: an address setting left
    // empty keeps its feature quiet. What Qt prints when the desktop has no program for the
    // address (no launcher, no browser) is kept off the terminal; the caller reports it.
    static bool open(const QUrl &url);

    // For a command the user started: opens the address, or says in a message box why
    // nothing opened: no address is configured, the file is missing, or nothing on the system
    // took it. True when it opened.
    static bool openForUser(const QUrl &url, CAppSettings *settings, QWidget *parent);

    // The message a command the user started shows when its address setting is empty.
    static void sayNoAddress(CAppSettings *settings, QWidget *parent);
};
