#pragma once

#include <QString>

// The JavaScript the program runs itself (the engine guards, the stand-ins of published
// objects, a statistic's set-up, a web page's injected code) lives in .js files compiled in
// through Qt's resource system, under ":/scripts/". A library's resources are registered by
// that library before its first read (Q_INIT_RESOURCE), so that every executable linking the
// static library finds them.
class ScriptResources
{
public:
    // The text of a compiled-in script, read as UTF-8. A missing one is a fault of the build
    // and ends the program with its name.
    static QString text(const QString &path);
    // This library's scripts: the guards and the stand-ins.
    static QString guards();
    static QString standIn();
};
