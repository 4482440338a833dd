#pragma once

#include <QUrl>

#include <functional>

class CAppSettings;
class QWidget;

// The one place where the program hands an address to the desktop (browser, mail program).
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
    // empty keeps its feature quiet.
    static bool open(const QUrl &url);

    // For a command the user started: opens the address, or says in a message box why
    // nothing opened: no address is set (`setting` names its address setting), or nothing
    // on the system took it. True when it opened.
    static bool openForUser(const QUrl &url, const QString &setting, CAppSettings *settings, QWidget *parent);
};
