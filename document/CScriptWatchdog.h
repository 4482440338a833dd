#pragma once

#include <QDeadlineTimer>
#include <QThread>

#include <condition_variable>
#include <mutex>

class QJSEngine;

// Stops a script engine that runs past a deadline. Scripts come from collection files,
// templates and cloud copies, so none may hold the program: the owner arms the watchdog
// before it hands control to the engine and disarms it afterwards. One thread serves every
// evaluation; it sleeps while nothing is armed and starts with the first arm().
//
// When the deadline passes while armed, the watchdog interrupts the engine (every script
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
    QJSEngine *m_engine;
    // Standard ones rather than QMutex and QWaitCondition: the thread checker sees only locks
    // taken outside Qt's libraries when those are not built for it.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QDeadlineTimer m_deadline;
    // What the thread's current (or last) wait lasts until.
    QDeadlineTimer m_sleepingUntil{QDeadlineTimer::Forever};
    bool m_armed = false;
    bool m_fired = false;
    bool m_quit = false;
};
