#pragma once

#include "CScriptAction.h"
#include "CScriptWatchdog.h"

#include <QElapsedTimer>
#include <QJSEngine>
#include <QString>
#include <QVariant>

class QObject;

// The engine of one parser host. Parser scripts are downloaded code: each evaluation runs under
// a watchdog, and the host is reached only through the one object published as "PTools".
//
// What the scripts spend belongs to the user's action that made them run (CScriptAction): the
// host's entry points open one, or join the one their caller opened, and a request carries it
// to its answer, whose scripts spend what the action has left. An evaluation outside any action
// makes one of its own for as long as it runs. Every evaluation of an action counts against one
// script time (the limit of the action's first evaluation); once one of them is stopped, or
// refused, the whole action is (the outer evaluations stop as soon as they get control back,
// and no further one starts in it). The downloads the host waits for on the action's behalf
// have a total of their own, and the requests it sends for it are bounded in number.
// Evaluations started while another one runs on the thread, in this engine or in another
// host's (a script selecting a parser, a result whose receiver runs the next script...), make
// one chain with it. GUI thread only.
class ParserScriptEngine
{
public:
    // The limit of one evaluation, in milliseconds.
    static constexpr int kScriptLimitMs = 2000;
    // The longest script that is compiled, in characters. Compiling is not interruptible, and
    // some short forms compile in quadratic time (a function of 32 Ki characters of parameters
    // takes about half a second); parser scripts are a few kilobytes.
    static constexpr int kMaxScriptChars = 32 * 1024;
    // What the downloads one action waits for may take together, in milliseconds.
    static constexpr int kChainWaitMs = 60000;
    // The requests the host sends for one action: a search, an item with its page and
    // pictures, a field list take a handful; a script that keeps asking again is cut off.
    static constexpr int kActionRequests = 64;

    // Refused: a script tried to connect to a signal (see ScriptGuards).
    enum Outcome { Finished, Threw, Stopped, TooLarge, Refused };

    ParserScriptEngine();
    ~ParserScriptEngine();
    ParserScriptEngine(const ParserScriptEngine &) = delete;
    ParserScriptEngine &operator=(const ParserScriptEngine &) = delete;

    // Makes `tools` the scripts' "PTools". It stays owned by C++: a script's destroy() is then
    // an error in the script rather than a deletion under its owner.
    void publish(QObject *tools);

    // Evaluates `script` (empty file name, line 1), and the promise reactions it leaves queued,
    // stopping them after `limitMs` of their own time and at the latest when their action's
    // time is used up. A script longer than kMaxScriptChars is not compiled. A throw, a stop or
    // a refusal is written to the debug output after "Script error:".
    Outcome run(const QString &script, int limitMs);

    // Within run(): the time until resume() does not count. The host's receivers of a script's
    // result work meanwhile and may take as long as they need; what they wait for on the web
    // counts against the action's waits (ChainWait), and evaluations they start against its
    // script time. No effect outside run(). Pairs may nest.
    void pause();
    void resume();

    QJSEngine &engine() { return m_engine; }

    // A value a script passed for a QVariant parameter: its objects and arrays arrive wrapped as
    // QJSValue and come out as maps and lists.
    static QVariant plainValue(const QVariant &value);
    // Whether the host refuses `value` a script passed for one of its calls: a list or map
    // larger or deeper than a script's result can sensibly be (ScriptValueBounds). The call
    // then has no effect: the refusal goes to the debug output and is thrown in the script as a
    // RangeError naming `call`.
    static bool refused(const QVariant &value, const char *call);
    // A list of texts a script passed (what the engine makes of a QStringList parameter), or
    // nothing and `*refused` when it is too long (thrown as above).
    static QStringList texts(const QVariant &value, const char *call, bool *refused);

    static bool isTooLarge(const QString &script) { return script.size() > kMaxScriptChars; }

    // The total of an action's waits, for actions that count theirs from now on (shorter only in
    // tests).
    static void setChainWaitLimitMs(int ms);

    // Whether the host may send one more request for the action under way (counting it): not
    // once the action is stopped or has sent kActionRequests. Always, outside any action.
    static bool mayRequest();

    // One wait of the host, inside an action, for a download a script asked for (directly, or
    // through a receiver of its result). It may last allowedMs() at most: what the action has
    // left of its waits, or `wantedMs` outside an action. When nothing is left, or the action
    // was stopped, it is refused and the download is not to be started. The time it lasted
    // counts once it goes.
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
        CScriptAction::Handle m_action;
        QElapsedTimer m_clock;
    };

private:
    friend struct ParserScriptChain;

    static void refuse(const QString &why, const char *call);

    // Declared before the watchdog, which holds a pointer to it and goes first.
    QJSEngine m_engine;
    CScriptWatchdog m_watchdog{&m_engine};
};
