#include "CScriptWatchdog.h"

#include <QJSEngine>

CScriptWatchdog::CScriptWatchdog(QJSEngine *engine) : m_engine(engine) {}

CScriptWatchdog::~CScriptWatchdog()
{
    {
        QMutexLocker lock(&m_mutex);
        m_quit = true;
        m_wake.wakeAll();
    }
    wait();
}

void CScriptWatchdog::arm(int milliseconds)
{
    QMutexLocker lock(&m_mutex);
    m_deadline = QDeadlineTimer(qMax(0, milliseconds));
    m_armed = true;
    m_fired = false;
    if (!isRunning())
        start();
    m_wake.wakeAll();
}

bool CScriptWatchdog::disarm()
{
    QMutexLocker lock(&m_mutex);
    m_armed = false;
    const bool fired = m_fired;
    m_fired = false;
    return fired;
}

void CScriptWatchdog::run()
{
    QMutexLocker lock(&m_mutex);
    while (!m_quit) {
        if (!m_armed) {
            m_wake.wait(&m_mutex);
        } else if (m_deadline.hasExpired()) {
            // Under the mutex, so that disarm() never returns with an interruption still to come.
            m_engine->setInterrupted(true);
            m_fired = true;
            m_armed = false;
        } else {
            m_wake.wait(&m_mutex, m_deadline);
        }
    }
}
