#include "CScriptWatchdog.h"

#include "ScriptGuards.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>

#include <pthread.h>
#include <unistd.h>

namespace {

// While a run is paused, the thread looks at it this often.
constexpr int kPausedLookMs = 10;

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

// The engine queues a promise reaction as an event of a type of its own, posted to an object
// of its own. The two types (a reaction, and the resolution of a promise by a "thenable") are
// found once, on a thread of their own where nothing else is posted: each candidate type is
// delivered there until a probe engine's reaction has run. Zero when not found (or without an
// application object, which delivers events): reactions then only ever meet an interrupted
// engine.
struct PromiseJobTypes
{
    int reaction = 0;
    int thenable = 0;
};

const PromiseJobTypes &promiseJobTypes()
{
    static const PromiseJobTypes types = [] {
        PromiseJobTypes found;
        if (!QCoreApplication::instance())
            return found;
        std::unique_ptr<QThread> probe(QThread::create([&found] {
            QJSEngine engine;
            engine.evaluate(QStringLiteral("var reacted = false, resolved = false;"
                                           "Promise.resolve().then(function () { reacted = true; });"
                                           "new Promise(function (r) { r({ then: function () { resolved = true; } }); });"));
            const QJSValue global = engine.globalObject();
            for (int type = QEvent::MaxUser; type >= QEvent::User && !(found.reaction && found.thenable); --type) {
                QCoreApplication::sendPostedEvents(nullptr, type);
                if (!found.reaction && global.property(QStringLiteral("reacted")).toBool())
                    found.reaction = type;
                if (!found.thenable && global.property(QStringLiteral("resolved")).toBool())
                    found.thenable = type;
            }
        }));
        probe->start();
        probe->wait();
        return found;
    }();
    return types;
}

// Counts the promise jobs delivered while it filters the application's events.
class PromiseJobCounter : public QObject
{
public:
    explicit PromiseJobCounter(const PromiseJobTypes &types) : m_types(types) {}
    int delivered = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const int type = event->type();
        if (type == m_types.reaction || (m_types.thenable && type == m_types.thenable))
            ++delivered;
        return false;
    }

private:
    const PromiseJobTypes &m_types;
};

} // namespace

CScriptWatchdog::CScriptWatchdog(QJSEngine *engine)
{
    watch(engine);
}

void CScriptWatchdog::watch(QJSEngine *engine)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Q_ASSERT(!m_armed);
    m_guards.reset();
    m_engine = engine;
    if (!m_engine)
        return;
    m_guards = std::make_unique<ScriptGuards>(m_engine);
    // No script code runs until the first arm().
    m_engine->setInterrupted(true);
}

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
    arm(milliseconds, -1);
}

void CScriptWatchdog::arm(int milliseconds, qint64 threadCpuNs)
{
    m_action = CScriptAction::current();
    if (m_action) {
        // The first run of an action sets its time; a stopped action runs nothing more.
        if (m_action->leftMs < 0)
            m_action->leftMs = qMax(0, milliseconds);
        milliseconds = m_action->stopped ? 0 : int(qMin<qint64>(milliseconds, qMax<qint64>(0, m_action->leftMs)));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deadline = QDeadlineTimer(qMax(0, milliseconds));
    m_limitNs = qint64(qMax(0, milliseconds)) * 1000000;
    m_clock = threadClock();
    // The caller's reading is of the same clock unless threads have none of their own.
    m_startNs = threadCpuNs >= 0 && m_clock != CLOCK_MONOTONIC ? threadCpuNs : nowNs(m_clock);
    m_pausedAtNs = -1;
    m_armed = true;
    m_fired = false;
    m_engine->setInterrupted(false);
    if (!isRunning())
        start();
    // A thread already sleeping until an earlier deadline looks again then and finds this
    // one; waking it for every short evaluation would cost more than the evaluation.
    if (m_sleepingUntil.isForever() || m_deadline < m_sleepingUntil)
        m_wake.notify_all();
}

bool CScriptWatchdog::disarm()
{
    bool fired = false;
    qint64 used = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // (A thread's processor clock is read by a system call: only when an action counts it.)
        if (m_action)
            used = usedNs();
        m_armed = false;
        m_engine->setInterrupted(true);
        fired = m_fired;
        m_fired = false;
    }
    if (m_action) {
        m_action->charge(used);
        if (fired)
            m_action->stopped = true;
        m_action.reset();
    }
    return fired;
}

void CScriptWatchdog::pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_armed && m_pausedAtNs < 0)
        m_pausedAtNs = nowNs(m_clock);
}

qint64 CScriptWatchdog::resume(qint64 mostNs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pausedAtNs < 0)
        return 0;
    const qint64 spent = nowNs(m_clock) - m_pausedAtNs;
    m_pausedAtNs = -1;
    if (!m_armed)
        return 0;
    const qint64 credit = qMax<qint64>(0, qMin(spent, mostNs));
    m_startNs += credit;
    return credit;
}

void CScriptWatchdog::settle()
{
    // Only a script that reached the engine's promises can have queued a reaction.
    if (!m_guards || !m_guards->promisesUsed())
        return;
    const PromiseJobTypes &types = promiseJobTypes();
    QCoreApplication *app = QCoreApplication::instance();
    // The application's filters see only the events of its own thread.
    if (!types.reaction || !app || QThread::currentThread() != app->thread())
        return;
    PromiseJobCounter counter(types);
    app->installEventFilter(&counter);
    // A reaction may queue the next one, which comes only with the next delivery; an endless
    // chain ends when the watchdog stops the run (the jobs still queued then meet an
    // interrupted engine later).
    do {
        counter.delivered = 0;
        QCoreApplication::sendPostedEvents(nullptr, types.reaction);
        if (types.thenable)
            QCoreApplication::sendPostedEvents(nullptr, types.thenable);
    } while (counter.delivered > 0 && !m_engine->isInterrupted());
    app->removeEventFilter(&counter);
}

int CScriptWatchdog::refusals() const
{
    return m_guards ? m_guards->refusals() : 0;
}

void CScriptWatchdog::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (!m_armed) {
            m_sleepingUntil = QDeadlineTimer(QDeadlineTimer::Forever);
            m_wake.wait(lock);
        } else if (m_deadline.hasExpired()) {
            if (m_pausedAtNs >= 0) {
                // Handing a value over: looked at again once that is done.
                m_deadline = QDeadlineTimer(kPausedLookMs);
                continue;
            }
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
