/*
 * Kills the processes the registered runners hold, then the idle ones; the runners themselves stay
 * registered.
 */
#include "CScriptOrigin.h"

// Runners may outlive the origin: with the pointer cleared, their destructors leave its lists
// alone.
CScriptOrigin::~CScriptOrigin()
{
    end();
    for (CScriptRunner *runner : qAsConst(m_runners))
        runner->m_origin = nullptr;
}

void CScriptOrigin::end()
{
    for (CScriptRunner *runner : qAsConst(m_runners))
        runner->endForOrigin();
    const QVector<CScriptRunner::Process> idle = std::move(m_idle);
    m_idle.clear();
    for (CScriptRunner::Process process : idle)
        CScriptRunner::endProcess(&process, "its origin ended while it waited for the origin's next runner");
}
