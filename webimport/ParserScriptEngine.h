#pragma once

#include "CScriptAction.h"
#include "CScriptRunner.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVariant>

class QObject;

// The engine of one parser host. Parser scripts are downloaded code: they run in a process of
// their own (CScriptRunner), which the program ends when a script, or one call of a built-in,
// runs past its limit, crashes or exhausts its memory; the host's globals there last from one
// script to the next, until such an end starts a fresh process. The host is reached only through
// the one object published as "PTools", whose calls come back here as messages.
//
// What the scripts spend belongs to the user's action that made them run (CScriptAction): the
// host's entry points open one, or join the one their caller opened, and a request carries it
// to its answer, whose scripts spend what the action has left. An evaluation outside any action
// makes one of its own for as long as it runs. Every evaluation of an action counts against one
// script time (the limit of the action's first evaluation), the processor time of the script
// process, so the host's own work on a call (its receivers, its waits) never counts; once one
// evaluation is stopped, or refused, no further one starts in the action. The downloads the host
// waits for on the action's behalf have a total of their own, and the requests it sends for it
// are bounded in number. GUI thread only.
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

    // Refused: a script tried to connect to a signal. Oversized: a script handed the host a
    // value larger than a script's result can be (counts and lengths are checked before
    // anything is taken).
    enum Outcome { Finished, Threw, Stopped, TooLarge, Refused, Oversized };

    ParserScriptEngine();
    ~ParserScriptEngine();
    ParserScriptEngine(const ParserScriptEngine &) = delete;
    ParserScriptEngine &operator=(const ParserScriptEngine &) = delete;

    // The origin whose script processes this engine's scripts run in (CScriptRunner::setOrigin):
    // the parser host's, so that a process that ran a parser's scripts serves nothing else. An
    // engine of no origin has a process of its own, which ends with it.
    void setOrigin(CScriptOrigin *origin) { m_runner.setOrigin(origin); }

    // Makes `tools` the scripts' "PTools": its public slots, invokables and properties, each
    // call passed on to it. It stays owned by C++ and out of the scripts' reach.
    void publish(QObject *tools);

    // Evaluates `script` (empty file name, line 1), and the promise reactions it leaves queued,
    // stopping them after `limitMs` of their own time and at the latest when their action's
    // time is used up. A script longer than kMaxScriptChars is not compiled. A throw, a stop or
    // a refusal is written to the debug output after "Script error:".
    Outcome run(const QString &script, int limitMs);
    // The same, giving the result's text (for tests that read a script's globals).
    QString textOf(const QString &script, int limitMs);
    // Runs the jobs of `batch` (CScriptRunner::run), many scripts in one message, within the
    // action as run() does: none once the action is stopped (each job then NotRun).
    QVector<CScriptRunner::JobResult> run(const CScriptRunner::Batch &batch);
    // The script process's number: a new one holds none of the globals of the last. A process
    // due for retirement is replaced first (CScriptRunner::retireIfDue), so that a caller that
    // sets globals up in it does so in the one its next scripts run in.
    quint32 generation() const { return m_runner.generation(); }
    void retireIfDue() { m_runner.retireIfDue(); }
    // Between a set-up of globals and the scripts that need them (CScriptRunner::holdRetirement).
    void holdRetirement() { m_runner.holdRetirement(); }
    void releaseRetirement() { m_runner.releaseRetirement(); }

    // Whether the script process holds the globals of the scripts run so far: false before the
    // first script and after a process was ended (the next script starts a fresh one).
    bool holdsGlobals() const { return m_runner.isRunning(); }

    // A value a script passed for a QVariant parameter, as maps and lists (what the wire
    // delivers already is).
    static QVariant plainValue(const QVariant &value) { return value; }
    // A list of texts a script passed where the host takes one: each entry as text, a text as a
    // list of itself, anything else as an empty list.
    static QStringList texts(const QVariant &value);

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
    Outcome evaluate(const QString &script, int limitMs, QString *text);

    CScriptRunner m_runner;
};
