#pragma once

#include "CScriptAction.h"

#include <QDeadlineTimer>
#include <QThread>

#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>

class QJSEngine;
class ScriptGuards;

// Stops a script engine that runs past a deadline. Scripts come from collection files,
// templates, parser files and cloud copies, so none may hold the program: the owner arms the
// watchdog before it hands control to the engine and disarms it afterwards. One thread serves
// every evaluation; it sleeps while nothing is armed and starts with the first arm().
//
// The engine runs script code only while the watchdog is armed: it is interrupted from the
// start and again at every disarm(), so that code the engine would run at another time (a
// promise reaction the event loop delivers later, a setter reached from C++) ends at once
// instead of running unwatched. Its built-ins are guarded before any script runs
// (ScriptGuards): no script can connect a function of its own to a signal, and the built-ins
// that would run long in one call are bounded or replaced by interruptible ones.
//
// The limit counts the processor time of the thread that armed the watchdog, not the time on
// the clock: a script that finishes at once on an idle machine is not stopped because the
// machine was busy with other work meanwhile. (Where threads have no clock of their own, the
// time on the clock counts.) While a CScriptAction is open, the run counts against the
// action's budget as well: it gets no more than the action has left, and a stop stops the
// action.
//
// When the limit is reached while armed, the watchdog interrupts the engine (every script
// then fails at once) and disarm() reports it. No interruption can arrive after disarm() has
// returned.
class CScriptWatchdog : public QThread
{
public:
    // `engine` may be null: one to watch comes with watch().
    explicit CScriptWatchdog(QJSEngine *engine);
    ~CScriptWatchdog() override;

    // Watches `engine` from now on (null: none), guarding it as the constructor does; only while
    // disarmed. The engine watched before gets no more interruptions, and its guards go. One
    // thread so serves engine after engine: the script process makes no thread once it is
    // sealed, and starts the thread (start()) before that.
    void watch(QJSEngine *engine);

    void arm(int milliseconds);
    // The same, counting the limit from `threadCpuNs`, a reading of the arming thread's
    // processor time (CLOCK_THREAD_CPUTIME_ID, in nanoseconds) that the caller took at or before
    // this call: reading that clock costs a system call, which may cost as much as a short
    // evaluation. An earlier reading only makes the limit count from earlier. Negative: read now.
    void arm(int milliseconds, qint64 threadCpuNs);
    // True when the deadline passed since the last arm().
    bool disarm();

    // Within an armed run: the arming thread's time from pause() to resume() is not the
    // script's (it hands a value across to the program or takes one in) up to `mostNs`; the
    // run is not stopped meanwhile. resume() gives what was let off (counting neither against
    // the limit nor against the action).
    void pause();
    qint64 resume(qint64 mostNs);

    // Within an armed run, after the script: runs the promise reactions the script left queued,
    // and those they queue in turn, so that they count against the run (the watchdog stops
    // them like any script) instead of running later from the event loop.
    void settle();

    // How many times scripts of the engine tried to connect to a signal (each attempt was
    // refused and thrown as a TypeError in the script).
    int refusals() const;

protected:
    void run() override;

private:
    // Nanoseconds of processor time the armed thread has used, or the time on the clock
    // where threads keep no account of their own.
    qint64 usedNs() const;

    QJSEngine *m_engine = nullptr;
    std::unique_ptr<ScriptGuards> m_guards;
    // The action the armed run counts against; only the arming thread touches it.
    CScriptAction::Handle m_action;
    // Standard ones rather than QMutex and QWaitCondition: the thread checker sees only locks
    // taken outside Qt's libraries when those are not built for it.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // When the limit could be reached at the earliest: the armed thread cannot use more
    // processor time than passes on the clock.
    QDeadlineTimer m_deadline;
    qint64 m_limitNs = 0;
    qint64 m_startNs = 0;
    clockid_t m_clock = CLOCK_MONOTONIC;
    // What the thread's current (or last) wait lasts until.
    QDeadlineTimer m_sleepingUntil{QDeadlineTimer::Forever};
    // Where a pause began (below zero: none).
    qint64 m_pausedAtNs = -1;
    bool m_armed = false;
    bool m_fired = false;
    bool m_quit = false;
};
