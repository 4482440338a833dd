#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QTest>

// Waits that count their bound on the clock. A QTRY_ macro counts its bound in steps of its
// loop, so a condition that itself waits (a script run in a web page, a process asked for its
// windows) stretches it to many times its bound on a busy machine; these end at their bound,
// however long one look at the condition takes, and the failure says what did not arrive.
namespace ZtWait {

// Looks at `condition` until it holds or `timeoutMs` have passed on the clock; events are
// processed meanwhile.
template <typename Condition>
bool until(Condition condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(int(qBound<qint64>(1, deadline.remainingTime(), 20)));
    }
}

inline QString missing(const char *what, int timeoutMs)
{
    return QStringLiteral("%1 did not arrive within %2 ms").arg(QString::fromUtf8(what)).arg(timeoutMs);
}

} // namespace ZtWait

// Fails the test with "<what> did not arrive within <n> ms" unless `condition` holds within
// `timeoutMs`.
#define ZT_WAIT_FOR(condition, what, timeoutMs)                                                  \
    do {                                                                                         \
        if (!ZtWait::until([&]() { return bool(condition); }, (timeoutMs)))                      \
            QFAIL(qPrintable(ZtWait::missing(what, (timeoutMs))));                               \
    } while (false)

// Like ZT_WAIT_FOR for `actual == expected`; on time-out the comparison shows both values.
#define ZT_WAIT_COMPARE(actual, expected, what, timeoutMs)                                       \
    do {                                                                                         \
        if (!ZtWait::until([&]() { return (actual) == (expected); }, (timeoutMs))) {             \
            QWARN(qPrintable(ZtWait::missing(what, (timeoutMs))));                               \
            QCOMPARE(actual, expected);                                                          \
        }                                                                                        \
    } while (false)
