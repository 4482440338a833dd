#pragma once

#include "CScriptRunner.h"
#include "TestTimeScale.h"

// What a wait on a script stopped at its limit allows on the clock: the program stops a script
// on its processor time, which a busy machine stretches on the clock without end, and ends a
// process that gets no processor time at all by its own backstop (CScriptRunner); a fresh
// process may then take its start. Only a hang passes this; a test of the limit itself checks
// processor time or the outcome.
inline qint64 ztScriptHangCeilingMs(int limitMs)
{
    const qint64 backstop = qint64(limitMs) * CScriptRunner::kClockFactor + CScriptRunner::kClockSpareMs;
    const qint64 freshProcess = 15000;
    return ztScaledMs(backstop + freshProcess);
}
