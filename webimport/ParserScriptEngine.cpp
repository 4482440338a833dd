#include "ParserScriptEngine.h"

#include "ParserLogging.h"

#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcParser, "zt.webimport.parser")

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
    // A receiver of an outer evaluation's result may run another script here: the outer one is
    // paused meanwhile and takes its state back afterwards.
    const bool outerRunning = m_run.active && !m_run.paused;
    pause();
    const Run outer = m_run;
    m_run = Run();
    m_run.active = true;
    m_run.leftMs = qMax(0, limitMs);
    m_run.clock.start();
    m_watchdog.arm(int(m_run.leftMs));
    const QJSValue result = m_engine.evaluate(script, QString(), 1);
    const bool fired = m_watchdog.disarm() || m_run.fired;
    m_run = outer;
    // Every script would fail at once until the engine is let go again, unless an outer
    // evaluation was stopped already: that one stays stopped.
    if (fired)
        m_engine.setInterrupted(m_run.fired);
    if (outerRunning)
        resume();

    Outcome outcome = Finished;
    if (fired) {
        qCDebug(lcParser).noquote() << "Script error:"
                                    << "the script ran too long and was stopped";
        outcome = Stopped;
    } else if (result.isError()) {
        qCDebug(lcParser).noquote() << "Script error:" << result.toString();
        outcome = Threw;
    }
    return outcome;
}

void ParserScriptEngine::pause()
{
    if (!m_run.active || m_run.paused)
        return;
    m_run.fired = m_watchdog.disarm() || m_run.fired;
    m_run.leftMs -= m_run.clock.elapsed();
    m_run.paused = true;
}

void ParserScriptEngine::resume()
{
    if (!m_run.active || !m_run.paused)
        return;
    m_run.paused = false;
    m_run.clock.start();
    // A script already stopped stays stopped: the engine is still interrupted.
    m_watchdog.arm(int(qMax<qint64>(0, m_run.leftMs)));
}

QVariant ParserScriptEngine::plainValue(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}
