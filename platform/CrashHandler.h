#pragma once

#include <QString>

// Writes a small report when the process dies of a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT): application name, version, signal, time and backtrace, into a file whose path is
// fixed when the handler is installed. The handler then lets the signal take its normal
// course, so the process still ends as it would have. Nothing is sent anywhere.
class CrashHandler
{
public:
    // Prepares the report path in reportFolder (made when missing) and installs the handlers
    // on an alternate stack, so that a stack overflow is reported too. False with
    // *errorText set when the handler could not be installed; the program goes on without.
    static bool install(const QString &appName, const QString &version, const QString &reportFolder,
                        QString *errorText);
    // Puts back the handlers that were there before install.
    static void uninstall();
    static bool isInstalled();

    // The file the next report goes to; empty while not installed.
    static QString reportPath();

    // The per-user folder reports go to.
    static QString defaultReportFolder();
};
