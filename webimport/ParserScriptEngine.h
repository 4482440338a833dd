#pragma once

#include "CScriptWatchdog.h"

#include <QElapsedTimer>
#include <QJSEngine>
#include <QString>
#include <QVariant>

#include <functional>

class QObject;

// The engine of one parser host. Parser scripts are downloaded code: each evaluation runs under
// a watchdog, and the host is reached only through the one object published as "PTools".
//
// Evaluations started while another one runs on the thread, in this engine or in another
// host's (a script selecting a parser, a result whose receiver runs the next script...), make
// one chain with it: the chain has the script time of its first evaluation, every evaluation
// in it counts against that, and once one of them is stopped the whole chain is (the outer
// ones stop as soon as they get control back, and no further one starts in it). The host's
// downloads that a chain waits for have a total of their own. GUI thread only.
class ParserScriptEngine
{
public:
    // The limit of one evaluation, in milliseconds.
    static constexpr int kScriptLimitMs = 2000;
    // The longest script that is compiled, in characters. Compiling is not interruptible, and
    // some short forms compile in quadratic time (a function of 32 Ki characters of parameters
    // takes about half a second); parser scripts are a few kilobytes.
    static constexpr int kMaxScriptChars = 32 * 1024;
    // What the downloads one chain waits for may take together, in milliseconds.
    static constexpr int kChainWaitMs = 60000;

    enum Outcome { Finished, Threw, Stopped, TooLarge };

    ParserScriptEngine();
    ~ParserScriptEngine();
    ParserScriptEngine(const ParserScriptEngine &) = delete;
    ParserScriptEngine &operator=(const ParserScriptEngine &) = delete;

    // Makes `tools` the scripts' "PTools". It stays owned by C++: a script's destroy() is then
    // an error in the script rather than a deletion under its owner.
    void publish(QObject *tools);

    // Evaluates `script` (empty file name, line 1), stopping it after `limitMs` of its own time
    // and at the latest when its chain's time is used up. A script longer than kMaxScriptChars
    // is not compiled. A throw, a stop or a refusal is written to the debug output after
    // "Script error:".
    Outcome run(const QString &script, int limitMs);

    // Within run(): the time until resume() does not count. The host's receivers of a script's
    // result work meanwhile and may take as long as they need; what they wait for on the web
    // counts against the chain's waits (ChainWait), and evaluations they start against its
    // script time. No effect outside run(). Pairs may nest.
    void pause();
    void resume();

    QJSEngine &engine() { return m_engine; }

    // A value a script passed for a QVariant parameter: its objects and arrays arrive wrapped as
    // QJSValue and come out as maps and lists.
    static QVariant plainValue(const QVariant &value);

    static bool isTooLarge(const QString &script) { return script.size() > kMaxScriptChars; }

    // Whether an evaluation is under way on this thread.
    static bool chainActive();
    // Runs `work` once the chain under way has ended, or at once when none is: work that must
    // not count as the chain's (an import of many items that a list script reported).
    static void afterChain(std::function<void()> work);
    // The total of the chain's waits, for chains started from now on (shorter only in tests).
    static void setChainWaitLimitMs(int ms);

    // Work of the host that follows what scripts reported, outside any evaluation (an item's
    // pictures an answer listed): while one lives, waits count as a chain's do, against a total
    // of their own. Scopes may nest; the outermost one sets the total.
    class WaitScope
    {
    public:
        WaitScope();
        ~WaitScope();
        WaitScope(const WaitScope &) = delete;
        WaitScope &operator=(const WaitScope &) = delete;
    };

    // One wait of the host, inside a chain, for a download a script asked for (directly, or
    // through a receiver of its result). It may last allowedMs() at most: what the chain has
    // left of its waits, or `wantedMs` outside a chain. When nothing is left it is refused and
    // the download is not to be started. The time it lasted counts once it goes.
    class ChainWait
    {
    public:
        explicit ChainWait(int wantedMs);
        ~ChainWait();
        ChainWait(const ChainWait &) = delete;
        ChainWait &operator=(const ChainWait &) = delete;
        int allowedMs() const { return m_allowedMs; }
        bool refused() const { return m_allowedMs <= 0; }

    private:
        int m_allowedMs;
        bool m_counted;
        QElapsedTimer m_clock;
    };

private:
    friend struct ParserScriptChain;

    // Declared before the watchdog, which holds a pointer to it and goes first.
    QJSEngine m_engine;
    CScriptWatchdog m_watchdog{&m_engine};
};
