#include <QtTest>

#include "BoundedRegExp.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QDir>
#include <QFile>

#include <cerrno>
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
// hours is not left behind at 100 % of a core when the program dies during the match.
class TestBoundedRegExp : public QObject
{
    Q_OBJECT

private slots:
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
