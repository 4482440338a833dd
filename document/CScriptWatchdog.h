#pragma once

#include <QDeadlineTimer>
#include <QThread>

#include <condition_variable>
#include <ctime>
#include <mutex>

class QJSEngine;

// Stops a script engine that runs past a deadline. Scripts come from collection files,
// templates and cloud copies, so none may hold the program: the owner arms the watchdog
// before it hands control to the engine and disarms it afterwards. One thread serves every
// evaluation; it sleeps while nothing is armed and starts with the first arm().
//
// The limit counts the processor time of the thread that armed the watchdog, not the time on
// the clock: a script that finishes at once on an idle machine is not stopped because the
// machine was busy with other work meanwhile. (Where threads have no clock of their own, the
// time on the clock counts.)
//
// When the limit is reached while armed, the watchdog interrupts the engine (every script
// then fails at once) and disarm() reports it; the owner must then re-enable the engine
// with setInterrupted(false). No interruption can arrive after disarm() has returned.
class CScriptWatchdog : public QThread
{
public:
    explicit CScriptWatchdog(QJSEngine *engine);
    ~CScriptWatchdog() override;

    void arm(int milliseconds);
    // True when the deadline passed since the last arm().
    bool disarm();

protected:
    void run() override;

private:
    // Nanoseconds of processor time the armed thread has used, or the time on the clock
    // where threads keep no account of their own.
    qint64 usedNs() const;

    QJSEngine *m_engine;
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
    bool m_armed = false;
    bool m_fired = false;
    bool m_quit = false;
};
