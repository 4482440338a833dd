#pragma once

#include "CScriptWatchdog.h"

#include <QElapsedTimer>
#include <QJSEngine>
#include <QString>
#include <QVariant>

class QObject;

// The engine of one parser host. Parser scripts are downloaded code: each evaluation runs under
// a watchdog, and the host is reached only through the one object published as "PTools".
class ParserScriptEngine
{
public:
    // The limit of one evaluation, in milliseconds.
    static constexpr int kScriptLimitMs = 2000;

    enum Outcome { Finished, Threw, Stopped };

    ParserScriptEngine();
    ~ParserScriptEngine();
    ParserScriptEngine(const ParserScriptEngine &) = delete;
    ParserScriptEngine &operator=(const ParserScriptEngine &) = delete;

    // Makes `tools` the scripts' "PTools". It stays owned by C++: a script's destroy() is then
    // an error in the script rather than a deletion under its owner.
    void publish(QObject *tools);

    // Evaluates `script` (empty file name, line 1), stopping it after `limitMs` of its own time.
    // A throw or a stop is written to the debug output after "Script error:".
    Outcome run(const QString &script, int limitMs);

    // Within run(): the time until resume() does not count. The host's receivers of a script's
    // result work meanwhile and may take as long as they need. No effect outside run().
    void pause();
    void resume();

    QJSEngine &engine() { return m_engine; }

    // A value a script passed for a QVariant parameter: its objects and arrays arrive wrapped as
    // QJSValue and come out as maps and lists.
    static QVariant plainValue(const QVariant &value);

private:
    // Declared before the watchdog, which holds a pointer to it and goes first.
    QJSEngine m_engine;
    CScriptWatchdog m_watchdog{&m_engine};

    // The evaluation under way (nested ones save and restore it).
    struct Run
    {
        bool active = false;
        bool paused = false;
        bool fired = false;
        qint64 leftMs = 0;
        QElapsedTimer clock;
    };
    Run m_run;
};
