/*
 * Runs parser scripts through m_runner and charges what they cost to the CScriptAction under way.
 * Single scripts go through evaluate(), which turns the runner's result into an Outcome, while a
 * batch goes to the runner as a whole after the same test for a stopped action. Host requests and
 * download waits draw on counters kept in that action, where a negative value means that counting
 * has not begun.
 */
#include "ParserScriptEngine.h"

#include "ParserLogging.h"

#include <optional>

Q_LOGGING_CATEGORY(lcParser, "zt.webimport.parser")

namespace {

// Shared by all engines. An action copies it at its first ChainWait, so a later change leaves a
// count already begun alone.
int chainWaitLimitMs = ParserScriptEngine::kChainWaitMs;

} // namespace

ParserScriptEngine::ParserScriptEngine() = default;

ParserScriptEngine::~ParserScriptEngine() = default;

void ParserScriptEngine::publish(QObject *tools)
{
    m_runner.publish(QStringLiteral("PTools"), tools);
}

ParserScriptEngine::Outcome ParserScriptEngine::run(const QString &script, int limitMs)
{
    return evaluate(script, limitMs, nullptr);
}

QString ParserScriptEngine::textOf(const QString &script, int limitMs)
{
    // Stays empty unless the evaluation finishes, so a caller cannot tell a failed script from one
    // with an empty result.
    QString text;
    evaluate(script, limitMs, &text);
    return text;
}

QVector<CScriptRunner::JobResult> ParserScriptEngine::run(const CScriptRunner::Batch &batch)
{
    std::optional<CScriptAction> ownAction;
    // A new CScriptAction becomes the current one, which the next test relies on when it
    // dereferences current().
    if (!CScriptAction::current())
        ownAction.emplace();
    // One default result per job, so that the caller can still match results to jobs by index.
    if (CScriptAction::current()->stopped)
        return QVector<CScriptRunner::JobResult>(batch.jobs.size());
    return m_runner.run(batch);
}

ParserScriptEngine::Outcome ParserScriptEngine::evaluate(const QString &script, int limitMs, QString *text)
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
    const CScriptAction::Handle action = CScriptAction::current();
    if (action->stopped) {
        qCDebug(lcParser).noquote() << "Script error: not run, the scripts that started it were stopped";
        return Stopped;
    }
    const CScriptRunner::Result result = m_runner.evaluate(script, qMax(0, limitMs));
    // Refusal is tested before stop and error, so a result with several flags set gets the Outcome
    // of the first.
    if (result.refused) {
        // No further script of the action runs.
        action->stopped = true;
        if (result.text == CScriptRunner::connectRefusedText()) {
            qCDebug(lcParser).noquote() << "Script error: the script tried to connect to a signal of the program";
            return Refused;
        }
        qCDebug(lcParser).noquote() << "Script error: the host refused a value:" << result.text;
        return Oversized;
    }
    if (result.stopped) {
        qCDebug(lcParser).noquote() << "Script error: the script ran too long and was stopped";
        return Stopped;
    }
    if (result.isError) {
        qCDebug(lcParser).noquote() << "Script error:" << result.text;
        return Threw;
    }
    if (text)
        *text = result.text;
    return Finished;
}

QStringList ParserScriptEngine::texts(const QVariant &value)
{
    // A list of 1 and "a" gives "1" and "a"; a bare 1 or a map gives an empty list.
    const int type = value.userType();
    if (type == QMetaType::QString)
        return QStringList{value.toString()};
    if (type != QMetaType::QVariantList && type != QMetaType::QStringList)
        return QStringList();
    QStringList list;
    for (const QVariant &entry : value.toList())
        list << entry.toString();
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
    // The first request sets 64 and leaves 63; the 64th leaves 0, and the 65th is turned down.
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
        // With 60000 left and 30000 wanted, 30000 are allowed; with 5000 left, only 5000.
        m_allowedMs = m_action->stopped ? 0 : int(qBound<qint64>(0, m_action->waitLeftMs, m_allowedMs));
        if (m_allowedMs <= 0)
            qCDebug(lcParser).noquote() << "download not started: the scripts' waits are used up";
    }
    // Started for a refused wait too, since the destructor reads elapsed(), which needs a started
    // timer.
    m_clock.start();
}

ParserScriptEngine::ChainWait::~ChainWait()
{
    // Never below zero, which stands for waits not counted yet.
    if (m_action)
        m_action->waitLeftMs = qMax<qint64>(0, m_action->waitLeftMs - m_clock.elapsed());
}
