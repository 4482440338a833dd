#include "ParserScriptEngine.h"

#include "ParserLogging.h"

#include <QQmlEngine>
#include <QVector>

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
    bool stopped = false;
    qint64 waitLeftMs = 0;
    // WaitScopes open outside any evaluation.
    int waitScopes = 0;
    QVector<std::function<void()>> after;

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
        if (frames.last().engine->m_watchdog.disarm())
            markStopped();
    }

    void startClock()
    {
        if (clockRunning || frames.isEmpty() || frames.last().pauses > 0 || stopped)
            return;
        qint64 left = frames.first().leftMs;
        for (const Frame &f : qAsConst(frames))
            left = qMin(left, f.leftMs);
        clockRunning = true;
        clockStartMs = threadCpuMs();
        frames.last().engine->m_watchdog.arm(int(qMax<qint64>(0, left)));
    }

    // Every evaluation of the chain fails as soon as it runs script code again.
    void markStopped()
    {
        stopped = true;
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
    ParserScriptChain &chain = ParserScriptChain::current();
    if (chain.frames.isEmpty()) {
        chain.stopped = false;
        if (chain.waitScopes == 0)
            chain.waitLeftMs = chainWaitLimitMs;
    }
    // From here on the time is this evaluation's, and counts for every one it runs inside.
    chain.stopClock();
    if (chain.stopped) {
        qCDebug(lcParser).noquote() << "Script error: not run, the scripts that started it were stopped";
        return Stopped;
    }
    ParserScriptChain::Frame frame;
    frame.engine = this;
    frame.leftMs = qMax(0, limitMs);
    chain.frames.append(frame);
    chain.startClock();

    const QJSValue result = m_engine.evaluate(script, QString(), 1);

    chain.stopClock();
    chain.frames.removeLast();
    const bool stopped = chain.stopped;
    // An engine of an evaluation still under way stays interrupted until that one has ended.
    if (chain.topmostOf(this) < 0)
        m_engine.setInterrupted(false);
    if (chain.frames.isEmpty()) {
        const QVector<std::function<void()>> after = std::move(chain.after);
        chain.after.clear();
        chain.stopped = false;
        for (const std::function<void()> &work : after)
            work();
    } else {
        chain.startClock();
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

bool ParserScriptEngine::chainActive()
{
    return !ParserScriptChain::current().frames.isEmpty();
}

void ParserScriptEngine::afterChain(std::function<void()> work)
{
    ParserScriptChain &chain = ParserScriptChain::current();
    if (chain.frames.isEmpty())
        work();
    else
        chain.after.append(std::move(work));
}

void ParserScriptEngine::setChainWaitLimitMs(int ms)
{
    chainWaitLimitMs = qMax(0, ms);
}

ParserScriptEngine::WaitScope::WaitScope()
{
    ParserScriptChain &chain = ParserScriptChain::current();
    if (chain.frames.isEmpty() && chain.waitScopes == 0)
        chain.waitLeftMs = chainWaitLimitMs;
    ++chain.waitScopes;
}

ParserScriptEngine::WaitScope::~WaitScope()
{
    --ParserScriptChain::current().waitScopes;
}

namespace {

bool waitsCounted()
{
    const ParserScriptChain &chain = ParserScriptChain::current();
    return !chain.frames.isEmpty() || chain.waitScopes > 0;
}

} // namespace

ParserScriptEngine::ChainWait::ChainWait(int wantedMs)
    : m_allowedMs(qMax(0, wantedMs))
    , m_counted(waitsCounted())
{
    if (m_counted) {
        const qint64 left = ParserScriptChain::current().waitLeftMs;
        m_allowedMs = int(qBound<qint64>(0, left, m_allowedMs));
        if (m_allowedMs <= 0)
            qCDebug(lcParser).noquote() << "download not started: the scripts' waits are used up";
    }
    m_clock.start();
}

ParserScriptEngine::ChainWait::~ChainWait()
{
    if (m_counted && waitsCounted())
        ParserScriptChain::current().waitLeftMs -= m_clock.elapsed();
}
