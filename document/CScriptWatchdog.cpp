#include "CScriptWatchdog.h"

#include <QJSEngine>

#include <pthread.h>
#include <unistd.h>

namespace {

qint64 nowNs(clockid_t clock)
{
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return 0;
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The calling thread's own processor clock, or the monotonic clock.
clockid_t threadClock()
{
    clockid_t clock = CLOCK_MONOTONIC;
#if defined(_POSIX_THREAD_CPUTIME) && _POSIX_THREAD_CPUTIME >= 0
    if (pthread_getcpuclockid(pthread_self(), &clock) != 0)
        clock = CLOCK_MONOTONIC;
#endif
    return clock;
}

} // namespace

CScriptWatchdog::CScriptWatchdog(QJSEngine *engine) : m_engine(engine) {}

CScriptWatchdog::~CScriptWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_wake.notify_all();
    }
    wait();
    // The thread let go of the members last under the mutex. QThread::wait() may return on
    // a flag inside Qt; taking the mutex once more shows the thread checker that order too.
    std::lock_guard<std::mutex> lock(m_mutex);
}

void CScriptWatchdog::arm(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deadline = QDeadlineTimer(qMax(0, milliseconds));
    m_limitNs = qint64(qMax(0, milliseconds)) * 1000000;
    m_clock = threadClock();
    m_startNs = nowNs(m_clock);
    m_armed = true;
    m_fired = false;
    if (!isRunning())
        start();
    // A thread already sleeping until an earlier deadline looks again then and finds this
    // one; waking it for every short evaluation would cost more than the evaluation.
    if (m_sleepingUntil.isForever() || m_deadline < m_sleepingUntil)
        m_wake.notify_all();
}

bool CScriptWatchdog::disarm()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = false;
    const bool fired = m_fired;
    m_fired = false;
    return fired;
}

void CScriptWatchdog::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (!m_armed) {
            m_sleepingUntil = QDeadlineTimer(QDeadlineTimer::Forever);
            m_wake.wait(lock);
        } else if (m_deadline.hasExpired()) {
            const qint64 left = m_limitNs - usedNs();
            if (left > 0) {
                // The thread was kept waiting meanwhile: it may run for what is left.
                m_deadline = QDeadlineTimer(left / 1000000 + 1);
                continue;
            }
            // Under the mutex, so that disarm() never returns with an interruption still to come.
            m_engine->setInterrupted(true);
            m_fired = true;
            m_armed = false;
        } else {
            m_sleepingUntil = m_deadline;
            m_wake.wait_until(lock, m_deadline.deadline<std::chrono::steady_clock>());
        }
    }
}

qint64 CScriptWatchdog::usedNs() const
{
    return nowNs(m_clock) - m_startNs;
}
