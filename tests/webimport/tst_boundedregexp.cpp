#include <QtTest>

#include "BoundedRegExp.h"
#include "TestTimeScale.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegExp>
#include <QScopeGuard>

#include <cerrno>
#include <sched.h>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pattern QRegExp backtracks on for hours over a long run of "a"s.
const char kCatastrophic[] = "(a+)\\1\\1\\1$";

// What /proc says of a process: its parent and its state letter; state 0 when it is gone.
struct ProcessState
{
    pid_t parent = 0;
    char state = 0;
};

ProcessState stateOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // "pid (name) state parent ...": the name may hold anything, up to the last ")".
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (close < 0 || fields.size() < 2 || fields.at(0).isEmpty())
        return {};
    return {pid_t(fields.at(1).toInt()), fields.at(0).at(0)};
}

bool running(pid_t pid)
{
    const char state = stateOf(pid).state;
    return state != 0 && state != 'Z' && state != 'X';
}

// The processes whose parent is `pid`.
QList<pid_t> childrenOf(pid_t pid)
{
    QList<pid_t> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t p = pid_t(entry.toInt(&number));
        if (number && stateOf(p).parent == pid)
            children << p;
    }
    return children;
}

} // namespace

// The forked match of a rating pattern goes with the program: a pattern that would run for
// hours is not left behind at 100 % of a core when the program dies during the match. A match is
// ended by the processor time it used, not by a busy machine.
class TestBoundedRegExp : public QObject
{
    Q_OBJECT

private slots:
    // Three busy processes share the one processor the match runs on: the match gets a quarter
    // of it and takes about four times its processor time on the clock, beyond its limit of
    // three times that; it still ends with its match.
    void busyProcessorIsNoLongMatch()
    {
        // A match of some tenths of a second of processor time: the text grows until it is.
        const QString pattern = QStringLiteral("(a+)\\1\\1\\1$");
        QString text;
        qint64 used = 0;
        for (int n = 100; n <= 1 << 16 && used < 100; n *= 2) {
            text = QString(n, QLatin1Char('a')) + QLatin1Char('!');
            QRegExp rx(pattern);
            const qint64 start = ztThreadCpuMs();
            rx.indexIn(text);
            used = ztThreadCpuMs() - start;
        }
        QVERIFY2(used >= 100, qPrintable(QString("the longest text took %1 ms").arg(used)));
        const int limitMs = int(3 * used);

        cpu_set_t before;
        QVERIFY(::sched_getaffinity(0, sizeof before, &before) == 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(::sched_getcpu(), &one);
        QVERIFY(::sched_setaffinity(0, sizeof one, &one) == 0);
        QList<pid_t> busy;
        auto restore = qScopeGuard([&] {
            for (pid_t b : busy)
                ::kill(b, SIGKILL);
            for (pid_t b : busy) {
                while (::waitpid(b, nullptr, 0) < 0 && errno == EINTR) {
                }
            }
            ::sched_setaffinity(0, sizeof before, &before);
        });
        for (int i = 0; i < 3; ++i) {
            const pid_t b = ::fork();
            QVERIFY(b >= 0);
            if (b == 0) {
                for (;;) {
                }
            }
            busy << b;
        }

        QElapsedTimer clock;
        clock.start();
        const BoundedRegExp::Match match = BoundedRegExp::indexIn(pattern, text, limitMs);
        QVERIFY2(!match.stopped, qPrintable(QString("stopped after %1 ms on the clock, its limit %2 ms of its own")
                                                .arg(clock.elapsed())
                                                .arg(limitMs)));
        QCOMPARE(match.position, -1);
    }

    void matchEndsWithTheProgram()
    {
        const QString text = QString(20000, QLatin1Char('a')) + QLatin1Char('!');
        // A process of its own stands for the program: it starts the match, with minutes to
        // spare, and is killed during it.
        const pid_t program = ::fork();
        QVERIFY(program >= 0);
        if (program == 0) {
            BoundedRegExp::indexIn(QString::fromLatin1(kCatastrophic), text, 10 * 60 * 1000);
            ::_exit(0);
        }
        pid_t match = 0;
        const bool started = ZtWait::until(
            [&] {
                const QList<pid_t> children = childrenOf(program);
                match = children.isEmpty() ? 0 : children.first();
                return match != 0 && running(match);
            },
            10000);
        ::kill(program, SIGKILL);
        while (::waitpid(program, nullptr, 0) < 0 && errno == EINTR) {
        }
        QVERIFY2(started, "the match was never started in a child");

        const bool ended = ZtWait::until([&] { return !running(match); }, 10000);
        if (!ended)
            ::kill(match, SIGKILL);
        QVERIFY2(ended, "the match went on after the program had died");
    }
};

ZT_TEST_GUILESS_MAIN(TestBoundedRegExp)
#include "tst_boundedregexp.moc"
