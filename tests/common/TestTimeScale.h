#pragma once

#include <QtGlobal>

#include <ctime>

// How many times slower than a plain build this test runs: an instrumented build (address,
// undefined or thread checks) sets ZT_TEST_TIME_SCALE for its tests, together with longer
// CTest and QtTest time-outs. Only a test's own ceilings stretch with it, the ones that catch a
// hang; a limit the program itself enforces is never scaled.
inline int ztTestTimeScale()
{
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("ZT_TEST_TIME_SCALE", &ok);
    return ok && scale > 1 ? scale : 1;
}

// `ms` stretched by the build's slowdown.
inline qint64 ztScaledMs(qint64 ms)
{
    return ms * ztTestTimeScale();
}

// The processor time the calling thread has used, in milliseconds: what the program's script
// limits count, and what a busy machine does not stretch. A test that tells one limit from
// several compares this.
inline qint64 ztThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
