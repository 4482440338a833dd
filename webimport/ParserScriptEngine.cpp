#include "ParserScriptEngine.h"

#include "ParserLogging.h"
#include "ScriptValueBounds.h"

#include <QQmlEngine>
#include <QVector>

#include <optional>

#include <ctime>

Q_LOGGING_CATEGORY(lcParser, "zt.webimport.parser")

namespace {

// The thread's processor time in milliseconds: what the watchdog counts too, so that a busy
// machine does not eat a script's time.
qint64 threadCpuMs()
{
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0 && clock_gettime(CLOCK_MONOTONIC, &t) != 0)
        return 0;
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int chainWaitLimitMs = ParserScriptEngine::kChainWaitMs;

} // namespace

// The evaluations under way on one thread, outermost first.
struct ParserScriptChain
{
    struct Frame
    {
        ParserScriptEngine *engine = nullptr;
        // Script time this evaluation has left; the time of the ones inside it counts too.
        qint64 leftMs = 0;
        int pauses = 0;
    };
    QVector<Frame> frames;
    // While the innermost evaluation's time counts: since when, and whose watchdog is armed.
    bool clockRunning = false;
    qint64 clockStartMs = 0;
    // The action the evaluations count against, while any runs.
    CScriptAction::Handle action;

    static ParserScriptChain &current()
    {
        thread_local ParserScriptChain chain;
        return chain;
    }

    void stopClock()
    {
        if (!clockRunning)
            return;
        clockRunning = false;
        const qint64 used = threadCpuMs() - clockStartMs;
        for (Frame &f : frames)
            f.leftMs -= used;
        // The watchdog charges the action and marks it stopped when it fired.
        frames.last().engine->m_watchdog.disarm();
        if (action->stopped)
            markStopped();
    }

    void startClock()
    {
        if (clockRunning || frames.isEmpty() || frames.last().pauses > 0 || action->stopped)
            return;
        qint64 left = frames.first().leftMs;
        for (const Frame &f : qAsConst(frames))
            left = qMin(left, f.leftMs);
        clockRunning = true;
        clockStartMs = threadCpuMs();
        // The watchdog gives no more than the action has left.
        frames.last().engine->m_watchdog.arm(int(qMax<qint64>(0, left)));
    }

    // Every evaluation of the chain fails as soon as it runs script code again, and the action
    // runs no further one.
    void markStopped()
    {
        action->stopped = true;
        for (Frame &f : frames)
            f.engine->m_engine.setInterrupted(true);
    }

    int topmostOf(const ParserScriptEngine *engine) const
    {
        for (int i = frames.size() - 1; i >= 0; --i) {
            if (frames.at(i).engine == engine)
                return i;
        }
        return -1;
    }
};

ParserScriptEngine::ParserScriptEngine() = default;

ParserScriptEngine::~ParserScriptEngine() = default;

void ParserScriptEngine::publish(QObject *tools)
{
    // (The ownership flag lives with Qt's QML engine class; no such engine is made.) Set before
    // the object is first wrapped: a wrapped object without a parent would belong to the engine.
    QQmlEngine::setObjectOwnership(tools, QQmlEngine::CppOwnership);
    m_engine.globalObject().setProperty(QStringLiteral("PTools"), m_engine.newQObject(tools));
}

ParserScriptEngine::Outcome ParserScriptEngine::run(const QString &script, int limitMs)
{
    if (isTooLarge(script)) {
        qCDebug(lcParser).noquote() << "Script error: the script is too large to run:" << script.size() << "characters";
        return TooLarge;
    }
    // Outside any action the evaluation makes one of its own, which ends with it; what waits
    // for the action runs then.
    std::optional<CScriptAction> ownAction;
    if (!CScriptAction::current())
        ownAction.emplace();
    ParserScriptChain &chain = ParserScriptChain::current();
    if (chain.frames.isEmpty())
        chain.action = CScriptAction::current();
    // From here on the time is this evaluation's, and counts for every one it runs inside.
    chain.stopClock();
    if (chain.action->stopped) {
        if (chain.frames.isEmpty())
            chain.action.reset();
        qCDebug(lcParser).noquote() << "Script error: not run, the scripts that started it were stopped";
        return Stopped;
    }
    ParserScriptChain::Frame frame;
    frame.engine = this;
    frame.leftMs = qMax(0, limitMs);
    chain.frames.append(frame);
    const int refusals = m_watchdog.refusals();
    chain.startClock();

    const QJSValue result = m_engine.evaluate(script, QString(), 1);
    // The reactions the script queued are its own work, under its limit.
    if (chain.clockRunning)
        m_watchdog.settle();

    chain.stopClock();
    const bool refused = m_watchdog.refusals() != refusals;
    chain.frames.removeLast();
    if (refused)
        chain.markStopped();
    const bool stopped = chain.action->stopped;
    if (chain.frames.isEmpty())
        chain.action.reset();
    else
        chain.startClock();

    if (refused) {
        qCDebug(lcParser).noquote() << "Script error: the script tried to connect to a signal of the program";
        return Refused;
    }
    if (stopped) {
        qCDebug(lcParser).noquote() << "Script error:"
                                    << "the script ran too long and was stopped";
        return Stopped;
    }
    if (result.isError()) {
        qCDebug(lcParser).noquote() << "Script error:" << result.toString();
        return Threw;
    }
    return Finished;
}

void ParserScriptEngine::pause()
{
    ParserScriptChain &chain = ParserScriptChain::current();
    const int at = chain.topmostOf(this);
    if (at < 0)
        return;
    if (at == chain.frames.size() - 1)
        chain.stopClock();
    ++chain.frames[at].pauses;
}

void ParserScriptEngine::resume()
{
    ParserScriptChain &chain = ParserScriptChain::current();
    const int at = chain.topmostOf(this);
    if (at < 0 || chain.frames.at(at).pauses == 0)
        return;
    --chain.frames[at].pauses;
    if (at == chain.frames.size() - 1)
        chain.startClock();
}

QVariant ParserScriptEngine::plainValue(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

void ParserScriptEngine::refuse(const QString &why, const char *call)
{
    const QString text = QStringLiteral("%1 refused %2").arg(QLatin1String(call), why);
    qCDebug(lcParser).noquote() << "Script error: the host" << text;
    // Thrown in the script that made the call: the innermost evaluation under way.
    ParserScriptChain &chain = ParserScriptChain::current();
    if (!chain.frames.isEmpty())
        chain.frames.last().engine->m_engine.throwError(QJSValue::RangeError, text);
}

bool ParserScriptEngine::refused(const QVariant &value, const char *call)
{
    const QString why = ScriptValueBounds::refusal(value);
    if (why.isEmpty())
        return false;
    refuse(why, call);
    return true;
}

QStringList ParserScriptEngine::texts(const QVariant &value, const char *call, bool *refused)
{
    QString why;
    const QStringList list = ScriptValueBounds::texts(value, &why);
    *refused = !why.isEmpty();
    if (*refused)
        refuse(why, call);
    return list;
}

void ParserScriptEngine::setChainWaitLimitMs(int ms)
{
    chainWaitLimitMs = qMax(0, ms);
}

bool ParserScriptEngine::mayRequest()
{
    const CScriptAction::Handle action = CScriptAction::current();
    if (!action)
        return true;
    if (action->stopped) {
        qCDebug(lcParser).noquote() << "request not sent: the scripts that asked for it were stopped";
        return false;
    }
    if (action->requestsLeft < 0)
        action->requestsLeft = kActionRequests;
    if (action->requestsLeft == 0) {
        qCDebug(lcParser).noquote() << "request not sent: the scripts' requests are used up";
        return false;
    }
    --action->requestsLeft;
    return true;
}

ParserScriptEngine::ChainWait::ChainWait(int wantedMs)
    : m_allowedMs(qMax(0, wantedMs))
    , m_action(CScriptAction::current())
{
    if (m_action) {
        if (m_action->waitLeftMs < 0)
            m_action->waitLeftMs = chainWaitLimitMs;
        m_allowedMs = m_action->stopped ? 0 : int(qBound<qint64>(0, m_action->waitLeftMs, m_allowedMs));
        if (m_allowedMs <= 0)
            qCDebug(lcParser).noquote() << "download not started: the scripts' waits are used up";
    }
    m_clock.start();
}

ParserScriptEngine::ChainWait::~ChainWait()
{
    // Never below zero, which stands for waits not counted yet.
    if (m_action)
        m_action->waitLeftMs = qMax<qint64>(0, m_action->waitLeftMs - m_clock.elapsed());
}
