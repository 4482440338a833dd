#include <QtTest>

#include "CScriptAction.h"
#include "CScriptOrigin.h"
#include "CScriptRunner.h"
#include "MessageCollector.h"
#include "ScopedVariable.h"
#include "ScriptHangCeiling.h"
#include "ScriptProcesses.h"
#include "TestTimeScale.h"
#include "ZtTestEnvironment.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFileInfo>

#include <csignal>
#include <ctime>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

const int kLimitMs = 300;

// Processor time a process has used, in milliseconds.
qint64 processCpuMs(qint64 pid)
{
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(pid_t(pid), &clock) != 0 || clock_gettime(clock, &t) != 0)
        return -1;
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Processes that keep one processor busy for as long as they live.
struct BusyProcesses
{
    BusyProcesses(int count, int cpu)
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::sched_setaffinity(0, sizeof one, &one);
                for (volatile unsigned long n = 0;; n = n + 1) {
                }
            }
            if (pid > 0)
                pids.append(pid);
        }
    }
    ~BusyProcesses()
    {
        for (const pid_t pid : qAsConst(pids)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    QVector<pid_t> pids;
};

// An object the scripts see as "Host".
class TestHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int answer READ answer)
    Q_PROPERTY(QString label READ label WRITE setLabel)
public:
    explicit TestHost(CScriptRunner *runner) : m_runner(runner) {}

    int answer() const { return 42; }
    QString label() const { return m_label; }
    void setLabel(const QString &label) { m_label = label; }
    Q_INVOKABLE QString bracket(const QString &t) { return QLatin1Char('[') + t + QLatin1Char(']'); }

    Q_INVOKABLE int add(int a, int b) { return a + b; }
    // Overloads chosen by the argument's type.
    Q_INVOKABLE QString kind(double) { return QStringLiteral("number"); }
    Q_INVOKABLE QString kind(const QString &) { return QStringLiteral("text"); }
    Q_INVOKABLE int count(const QVariantList &items) { return items.size(); }
    Q_INVOKABLE QVariant echo(const QVariant &v) { return v; }
    Q_INVOKABLE QString repeated(const QString &t, int n) { return t.repeated(n); }
    // Work the program does for a call: `ms` of this thread's processor time.
    Q_INVOKABLE void burn(int ms)
    {
        // At least `ms` of processor time: the reading is whole milliseconds, so the start may lie
        // up to one past it.
        const qint64 end = ztThreadCpuMs() + ms;
        while (ztThreadCpuMs() <= end) {
        }
    }
    // Waits `ms` on the clock in an event loop, taking no processor time, as a download does.
    Q_INVOKABLE QString waitFor(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        return QStringLiteral("arrived");
    }
    // Keeps a script function for later.
    Q_INVOKABLE void keep(const QVariant &f) { kept = f.value<CScriptCallback>(); }
    // Calls a script function back while the script waits for this call.
    Q_INVOKABLE double applyNow(const QVariant &f, double x)
    {
        return m_runner->call(f.value<CScriptCallback>(), {x}, 1000).number;
    }

    // Within a call: a request whose process dies, then one more, which a fresh process gets
    // while the outer request is already lost.
    Q_INVOKABLE QString afterADeath()
    {
        m_runner->evaluate("Array.prototype.includes.call({length: 1e15}, 1)", 300);
        return m_runner->evaluate("'left behind'", 1000).text;
    }

    CScriptCallback kept;

signals:
    void told(const QString &text);

private:
    CScriptRunner *m_runner;
    QString m_label;
};

// An object the scripts see as "Origin": ends its origin while a script's call waits for it.
class OriginEnder : public QObject
{
    Q_OBJECT
public:
    explicit OriginEnder(CScriptOrigin *origin) : m_origin(origin) {}
    Q_INVOKABLE void endNow() { m_origin->end(); }

private:
    CScriptOrigin *m_origin;
};

// Waits, within a bound, until process `pid` has stopped itself (SIGSTOP; "t" under a tracer).
bool waitForStopped(qint64 pid)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ztScaledMs(20000)) {
        const QList<QByteArray> fields = processStat(pid);
        if (!fields.isEmpty() && (fields.first() == "T" || fields.first() == "t"))
            return true;
        QThread::msleep(5);
    }
    return false;
}

class TestScriptRunner : public QObject
{
    Q_OBJECT

    // One runner for the tables: its process serves every row, and a row that ends it shows
    // that the next row gets a fresh one.
    CScriptRunner m_runner;
    TestHost m_host{&m_runner};

private slots:
    void initTestCase() { m_runner.publish("Host", &m_host); }
    void cleanup() { m_runner.limits = ScriptWire::Limits(); }

    // A script process that is missing or is no script process is said once (in the window,
    // through the reporter), however many requests meet it; each request ends stopped.
    void missingProgramSaidOnce_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("missing") << "/nonexistent/zentari-script";
        QTest::newRow("no script process") << "/bin/true";
    }
    void missingProgramSaidOnce()
    {
        QFETCH(QString, program);
        if (QFileInfo::exists(QCoreApplication::applicationDirPath() + "/zentari-script"))
            QSKIP("a script process lies beside the test");
        QStringList said;
        CScriptRunner::setProblemReporter([&said](const QString &text) { said.append(text); });
        {
            ScopedVariable named("ZT_SCRIPT_PROGRAM", program.toLocal8Bit());
            CScriptRunner runner;
            const bool first = runner.evaluate("1", kLimitMs).stopped;
            const bool second = runner.evaluate("2", kLimitMs).stopped;
            CScriptRunner::setProblemReporter({});
            QVERIFY(first && second);
        }
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains("zentari-script") || said.first().contains(program), qPrintable(said.first()));
    }

    // The process runs without new rights and under its filter of system calls.
    void processIsConfined()
    {
        CScriptRunner runner;
        QCOMPARE(runner.evaluate("6 * 7", kLimitMs).number, 42.0);
        QFile status(QString("/proc/%1/status").arg(runner.processId()));
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QByteArray text = status.readAll();
        QVERIFY2(text.contains("NoNewPrivs:\t1"), text.constData());
        QVERIFY2(text.contains("Seccomp:\t2"), text.constData());
    }

    // A process past its retirement (set low by the variable) is replaced between requests:
    // every request and every batch still gets its own answer, never the one before it.
    void retiredProcessAnswersItsOwnRequests()
    {
        ScopedVariable retire("ZT_SCRIPT_RETIRE_CPU_MS", "1");
        CScriptRunner runner;
        TestHost host(&runner);
        runner.publish("Host", &host);
        QSet<qint64> processes;
        for (int i = 0; i < 6; ++i) {
            const QString letter(QChar('A' + i));
            const CScriptRunner::Result r = runner.evaluate(
                "var s = 0; for (var k = 0; k < 300000; ++k) s += k; Host.bracket('" + letter + "')", 5000);
            QVERIFY2(!r.stopped, qPrintable(letter));
            QCOMPARE(r.text, "[" + letter + "]");
            processes.insert(runner.processId());
            CScriptRunner::Batch b;
            b.names = QStringList{"x"};
            b.scripts = QStringList{"var s = 0; for (var k = 0; k < 30000; ++k) s += k; x * 2"};
            for (int k = 0; k < 3; ++k) {
                CScriptRunner::Job j;
                j.globals = {{0, QVariant(i * 10 + k)}};
                b.jobs.append(j);
            }
            const QVector<CScriptRunner::JobResult> results = runner.run(b);
            for (int k = 0; k < 3; ++k) {
                QCOMPARE(results.at(k).outcome, CScriptRunner::Ran);
                QCOMPARE(results.at(k).number, 2.0 * (i * 10 + k));
            }
        }
        QVERIFY2(processes.size() > 1, "the process was never retired");
    }

    // An answer left in the pipe by a request that was given up (here the one sent within a call
    // after its process died) is dropped: every later request and batch takes its own.
    void answerLeftBehindIsDropped()
    {
        CScriptRunner runner;
        TestHost host(&runner);
        runner.publish("Host", &host);
        QVERIFY(runner.evaluate("Host.afterADeath()", 5000).stopped);
        QCOMPARE(runner.evaluate("'its own'", 1000).text, QString("its own"));
        CScriptRunner::Batch b;
        b.names = QStringList{"x"};
        b.scripts = QStringList{"x * 2"};
        for (int k = 0; k < 3; ++k) {
            CScriptRunner::Job j;
            j.globals = {{0, QVariant(k + 4)}};
            b.jobs.append(j);
        }
        QVERIFY(runner.evaluate("Host.afterADeath()", 5000).stopped);
        const QVector<CScriptRunner::JobResult> r = runner.run(b);
        for (int k = 0; k < 3; ++k)
            QCOMPARE(r.at(k).number, 2.0 * (k + 4));
    }

    // The program's work on a request's host calls counts against the request's limit and its
    // action's budget: the clock does not start again at each call.
    void hostWorkCounts()
    {
        CScriptRunner runner;
        TestHost host(&runner);
        runner.publish("Host", &host);
        QVERIFY(!runner.evaluate("1", kLimitMs).stopped);
        const qint64 before = ztThreadCpuMs();
        QElapsedTimer clock;
        clock.start();
        const CScriptRunner::Result endless = runner.evaluate("for (;;) Host.burn(20)", 1000);
        const qint64 used = ztThreadCpuMs() - before;
        QVERIFY(endless.stopped);
        QVERIFY2(used < 1000 + 1000, qPrintable(QString("the window's thread spent %1 ms").arg(used)));
        QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(1000), qPrintable(QString::number(clock.elapsed())));
        {
            CScriptAction action(5000);
            const CScriptRunner::Result r = runner.evaluate("for (var i = 0; i < 10; ++i) Host.burn(40); 7", 5000);
            QCOMPARE(r.number, 7.0);
            const qint64 left = CScriptAction::current()->leftMs;
            QVERIFY2(left <= 5000 - 400, qPrintable(QString("%1 ms left of the action").arg(left)));
        }
    }

    // A host call that waits on the clock without processor time (a download: an item page
    // that answers after 20 s, within its request's own time-out) is not the script's time:
    // the script, at a parser's limit, completes.
    void hostCallWaitIsNotTheScripts()
    {
        CScriptRunner runner;
        TestHost host(&runner);
        runner.publish("Host", &host);
        QElapsedTimer clock;
        clock.start();
        const CScriptRunner::Result r = runner.evaluate("Host.waitFor(20000) + ' then ' + Host.waitFor(1)", 2000);
        QVERIFY2(!r.stopped, qPrintable(QString("stopped after %1 ms on the clock").arg(clock.elapsed())));
        QCOMPARE(r.text, QString("arrived then arrived"));
    }

    // What a stop is put down to: the script's own time, or the program's work on its calls
    // (which nothing may hold against the script).
    void stopTellsWhose_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("program");
        QTest::newRow("the program's work") << "Host.burn(800); 1" << true;
        QTest::newRow("the script's own loop") << "for (;;) {}" << false;
        QTest::newRow("the script's loop between quick calls") << "for (;;) Host.add(1, 2)" << false;
    }
    void stopTellsWhose()
    {
        QFETCH(QString, script);
        QFETCH(bool, program);
        const CScriptRunner::Result r = m_runner.evaluate(script, kLimitMs);
        QVERIFY(r.stopped);
        QCOMPARE(r.stoppedByProgram, program);
        QVERIFY(!r.stoppedByClock);
    }

    // A value the program hands back past the process's bounds ends the run with a refusal
    // that names the bound, before anything is copied; the process lives on.
    void answerPastTheBoundIsNamed()
    {
        m_runner.limits.maxTextChars = 1000;
        const CScriptRunner::Result r = m_runner.evaluate("Host.repeated('x', 1001).length", 2000);
        QVERIFY(r.refused);
        QVERIFY2(r.text.contains("Host.repeated") && r.text.contains("1000 characters"), qPrintable(r.text));
        m_runner.limits = ScriptWire::Limits();
        QCOMPARE(m_runner.evaluate("6 * 7", 2000).number, 42.0);
    }

    // A script process that keeps sending batch parts holds nothing past its bounds: a part
    // that finished no job is no progress, and inside an action the whole batch gets what the
    // action has left, whatever its parts report.
    void lyingPartsEndAtTheBounds_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("empty parts") << QByteArray("empty parts");
        QTest::newRow("a job a part") << QByteArray("a job a part");
    }
    void lyingPartsEndAtTheBounds()
    {
        QFETCH(QByteArray, mode);
        // A runner of no origin takes no process another left: it starts the stand-in.
        ScopedVariable program("ZT_SCRIPT_PROGRAM", ZT_SCRIPT_STANDIN_PROGRAM);
        ScopedVariable how("ZT_SCRIPT_STANDIN", mode);
        CScriptRunner runner;
        CScriptRunner::Batch b;
        b.scripts = QStringList{"1"};
        b.limitMs = kLimitMs;
        b.jobs.resize(50);
        const int budgetMs = 1000;
        CScriptAction action(budgetMs);
        const QVector<CScriptRunner::JobResult> r = runner.run(b);
        QVERIFY2(CScriptAction::current()->stopped, "the stand-in ended its batch itself, after 40 s");
        int ran = 0;
        for (const CScriptRunner::JobResult &j : r)
            ran += j.outcome == CScriptRunner::Ran ? 1 : 0;
        // Each reported job took 100 ms of the stand-in's processor time.
        QVERIFY2(ran <= (budgetMs + CScriptRunner::kCpuMarginMs) / 100 + 1, qPrintable(QString("%1 jobs ran").arg(ran)));
    }

    // What the script process writes on its error output reaches the program's log a line at
    // a time, each line cut to its bound and stripped of terminal escapes, all of it within the
    // process's bound; the process is not held up by it, and the request is answered.
    void errorOutputLoggedWithinItsBound()
    {
        ScopedVariable program("ZT_SCRIPT_PROGRAM", ZT_SCRIPT_STANDIN_PROGRAM);
        ScopedVariable how("ZT_SCRIPT_STANDIN", "talkative");
        MessageCollector log;
        CScriptRunner runner;
        CScriptRunner::Batch b;
        b.scripts = QStringList{"1"};
        b.limitMs = kLimitMs;
        b.jobs.resize(3);
        const QVector<CScriptRunner::JobResult> r = runner.run(b);
        QCOMPARE(r.size(), 3);
        for (const CScriptRunner::JobResult &j : r)
            QCOMPARE(int(j.outcome), int(CScriptRunner::Ran));
        runner.restart();
        QStringList said;
        qint64 bytes = 0;
        bool dropped = false;
        const QString mark = QStringLiteral(" said: ");
        for (const QString &m : log.messages()) {
            if (m.contains(QLatin1String("the rest is dropped")))
                dropped = true;
            const int at = m.indexOf(mark);
            if (at < 0)
                continue;
            said.append(m.mid(at + mark.size()));
            bytes += said.last().toUtf8().size() + 1;
        }
        QVERIFY2(said.size() > 2, qPrintable(log.text().left(500)));
        QVERIFY2(said.first().endsWith(QLatin1String("the screen cleared")), qPrintable(said.first()));
        for (const QChar c : said.first())
            QVERIFY2(c.unicode() >= 0x20, "a control character reached the log");
        QCOMPARE(said.at(1), QString(ScriptErrorOutput::kLineMaxBytes, QLatin1Char('L')));
        QVERIFY2(bytes <= ScriptErrorOutput::kLoggedMaxBytes + ScriptErrorOutput::kLineMaxBytes,
                 qPrintable(QString("%1 bytes logged").arg(bytes)));
        QVERIFY2(dropped, "the log does not say that the rest was dropped");
    }

    // A batch far larger than one message (2,048 jobs of 30,000-character texts) goes out in
    // parts; writing it counts against no job, and every job gets its own value.
    void largeBatchEveryValueItsOwn()
    {
        CScriptRunner runner;
        CScriptRunner::Batch b;
        b.names = QStringList{"f_title"};
        b.scripts = QStringList{"f_title.length + f_title.charAt(0)"};
        b.limitMs = 500;
        for (int i = 0; i < 2048; ++i) {
            CScriptRunner::Job j;
            j.globals = {{0, QVariant(QString(30000 - i % 97, QChar('a' + i % 26)))}};
            b.jobs.append(j);
        }
        const QVector<CScriptRunner::JobResult> r = runner.run(b);
        QCOMPARE(r.size(), 2048);
        for (int i = 0; i < r.size(); ++i) {
            QVERIFY2(r.at(i).outcome == CScriptRunner::Ran, qPrintable(QString("job %1: %2").arg(i).arg(r.at(i).outcome)));
            QCOMPARE(r.at(i).text, QString::number(30000 - i % 97) + QChar('a' + i % 26));
        }
    }

    // What jobs hand back is bounded, each value and all together: the job past a bound is
    // stopped (past the total as by the budget, and nothing after it runs).
    void batchValuesBounded()
    {
        CScriptRunner runner;
        CScriptRunner::Batch b;
        b.names = QStringList{"n"};
        // The job past the bound of one value has a script of its own: a stopped script's later
        // jobs are not run.
        b.scripts = QStringList{"'x'.repeat(n)", "'y'.repeat(n)"};
        b.maxValueChars = 1000;
        b.maxTotalChars = 2500;
        for (const int n : {10, 1001, 900, 900, 900, 5}) {
            CScriptRunner::Job j;
            j.script = n == 1001 ? 1 : 0;
            j.globals = {{0, QVariant(n)}};
            b.jobs.append(j);
        }
        const QVector<CScriptRunner::JobResult> r = runner.run(b);
        const QVector<CScriptRunner::Outcome> expected{CScriptRunner::Ran, CScriptRunner::Stopped, CScriptRunner::Ran,
                                                       CScriptRunner::Ran, CScriptRunner::StoppedByBudget,
                                                       CScriptRunner::NotRun};
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(r.at(i).outcome == expected.at(i), qPrintable(QString("job %1: %2").arg(i).arg(r.at(i).outcome)));
        QCOMPARE(r.at(3).text.size(), 900);
    }

    // The clock is only a backstop (set short here): a stop by it is told apart from a stop by
    // the script's own limit, for a request and for a batch's jobs.
    void clockStopIsTold()
    {
        const CScriptRunner::Result own = CScriptRunner().evaluate("for (;;) {}", 20);
        QVERIFY(own.stopped && !own.stoppedByClock);
        ScopedVariable backstop("ZT_SCRIPT_CLOCK_BACKSTOP_MS", "1000");
        CScriptRunner runner;
        const QString slow = "var s = 0; for (var k = 0; k < 1e10; ++k) s += k; s";
        const CScriptRunner::Result r = runner.evaluate(slow, 60000);
        QVERIFY(r.stopped && r.stoppedByClock);
        CScriptRunner::Batch b;
        b.scripts = QStringList{slow, "6 * 7"};
        b.limitMs = 60000;
        for (const int script : {0, 1, 0, 1}) {
            CScriptRunner::Job j;
            j.script = script;
            b.jobs.append(j);
        }
        const QVector<CScriptRunner::JobResult> jobs = runner.run(b);
        QCOMPARE(jobs.at(0).outcome, CScriptRunner::StoppedByClock);
        QCOMPARE(jobs.at(1).number, 42.0);
        QCOMPARE(jobs.at(2).outcome, CScriptRunner::StoppedByClock);
        QCOMPARE(jobs.at(3).number, 42.0);
    }

    // A script using about half its limit beside busy processes on its processor completes
    // with its value: what ends it is its own processor time, not the clock.
    void busyProcessorIsNoHang()
    {
        CScriptRunner runner;
        QVERIFY(!runner.evaluate("function spin(n) { var s = 0; for (var k = 0; k < n; ++k) s += k % 7; return n; }",
                                 kLimitMs)
                     .stopped);
        runner.evaluate("spin(1e6)", 5000);
        const qint64 pid = runner.processId();

        cpu_set_t allowed;
        QVERIFY(::sched_getaffinity(0, sizeof allowed, &allowed) == 0);
        int cpu = 0;
        while (!CPU_ISSET(cpu, &allowed))
            ++cpu;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        QVERIFY(::sched_setaffinity(pid_t(pid), sizeof one, &one) == 0);
        BusyProcesses busy(4, cpu);
        QCOMPARE(busy.pids.size(), 4);
        // How far the loop gets in the processor time of the process, measured warm and beside
        // the same busy processes: sharing a processor (its caches, its other half) slows what a
        // millisecond of it does, and the script is charged for that, as it should be.
        const qint64 before = processCpuMs(pid);
        QCOMPARE(runner.evaluate("spin(4e6)", 5000).number, 4e6);
        const double perMs = 4e6 / qMax<qint64>(1, processCpuMs(pid) - before);
        const int limitMs = 1000;
        const double n = std::floor(perMs * limitMs / 2);
        const CScriptRunner::Result r = runner.evaluate(QString("spin(%1)").arg(n, 0, 'f', 0), limitMs);
        QVERIFY2(!r.stopped, "stopped beside the busy processes");
        QCOMPARE(r.number, n);
    }

    // One call of a built-in that runs in one native step for as long as its input makes it, or
    // takes all memory: the process is stopped (or gives up) and only that run ends; the next
    // evaluation works in a fresh process.
    void hostileBuiltInsEnd_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("includes of a huge length") << "Array.prototype.includes.call({length: 1e15}, 1)";
        QTest::newRow("copyWithin of a long array-like") << "Array.prototype.copyWithin.call({length: 1e6}, 1, 0)";
        QTest::newRow("flat of deep nesting")
            << "var a = []; for (var i = 0; i < 200000; ++i) a = [a]; a.flat(Infinity).length";
        QTest::newRow("fill of 1e8") << "new Array(1e8).fill(0).length";
        QTest::newRow("typed array of 2e9 bytes") << "new Uint8Array(2e9).length";
        QTest::newRow("eval of 8 MB") << "eval('1+'.repeat(4 * 1024 * 1024) + '1')";
        QTest::newRow("sort of 1e8 doubles") << "new Float64Array(1e8).sort().length";
        QTest::newRow("keys of 3e7") << "var o = {}; for (var i = 0; i < 3e7; ++i) o['k' + i] = i; Object.keys(o).length";
        QTest::newRow("backtracking match") << "/a*b/.test('a'.repeat(200000))";
    }
    void hostileBuiltInsEnd()
    {
        QFETCH(QString, script);
        CScriptRunner &runner = m_runner;
        QElapsedTimer clock;
        clock.start();
        const CScriptRunner::Result r = runner.evaluate(script, kLimitMs);
        QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(kLimitMs), qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(r.stopped || r.isError, qPrintable(r.text));
        if (r.stopped)
            QCOMPARE(r.text, CScriptRunner::stoppedText());
        const CScriptRunner::Result next = runner.evaluate("6 * 7", kLimitMs);
        QVERIFY2(!next.stopped, qPrintable(next.text));
        QCOMPARE(next.number, 42.0);
    }

    // A script process serves one origin (a parser host, a collection): a runner takes the one
    // an earlier runner of its own origin left, with a fresh engine, and never one that a
    // runner of another origin left; a runner of no origin takes none and leaves none, its
    // process ends with it.
    void processesKeepToTheirOrigin_data()
    {
        QTest::addColumn<QString>("leftBy");
        QTest::addColumn<QString>("takenBy");
        QTest::newRow("the same origin") << "parser" << "parser";
        QTest::newRow("another origin") << "parser" << "collection";
        QTest::newRow("no origin after an origin") << "parser" << "none";
        QTest::newRow("an origin after no origin") << "none" << "parser";
    }
    void processesKeepToTheirOrigin()
    {
        QFETCH(QString, leftBy);
        QFETCH(QString, takenBy);
        CScriptOrigin parser, collection;
        const auto originNamed = [&](const QString &name) {
            return name == "parser" ? &parser : name == "collection" ? &collection : nullptr;
        };
        qint64 left = 0;
        {
            CScriptRunner first;
            first.setOrigin(originNamed(leftBy));
            QCOMPARE(first.evaluate("var leftBehind = 'code of the first'; 1", kLimitMs).number, 1.0);
            left = first.processId();
        }
        QCOMPARE(isLiveChild(left), leftBy != "none");
        CScriptRunner next;
        next.setOrigin(originNamed(takenBy));
        QCOMPARE(next.evaluate("typeof leftBehind", kLimitMs).text, QString("undefined"));
        QCOMPARE(next.processId() == left, leftBy == takenBy);
    }

    // The end of an origin ends every process of it: the one a runner holds, the one a request
    // is under way in (which ends as the program's stop, held against no script), and those it
    // kept for its next runner. Its runners serve on, each in a fresh process; so does a runner
    // whose origin went before it.
    void originEndsItsProcesses()
    {
        CScriptOrigin origin;
        OriginEnder ender(&origin);
        CScriptRunner holding, calling;
        holding.setOrigin(&origin);
        calling.setOrigin(&origin);
        calling.publish("Origin", &ender);
        QCOMPARE(holding.evaluate("1", kLimitMs).number, 1.0);
        QCOMPARE(calling.evaluate("1", kLimitMs).number, 1.0);
        qint64 kept = 0;
        {
            CScriptRunner gone;
            gone.setOrigin(&origin);
            QCOMPARE(gone.evaluate("1", kLimitMs).number, 1.0);
            kept = gone.processId();
        }
        const QSet<qint64> ended{holding.processId(), calling.processId(), kept};
        QCOMPARE(ended.size(), 3);
        for (const qint64 pid : ended)
            QVERIFY(isLiveChild(pid));

        const CScriptRunner::Result r = calling.evaluate("Origin.endNow(); 'went on'", 5000);
        QVERIFY(r.stopped);
        QVERIFY(r.stoppedByProgram);
        for (const qint64 pid : ended)
            QVERIFY2(!isLiveChild(pid), qPrintable(QString("process %1 outlived its origin").arg(pid)));
        QCOMPARE(holding.evaluate("2", kLimitMs).number, 2.0);
        QCOMPARE(calling.evaluate("3", kLimitMs).number, 3.0);
        QVERIFY(!ended.contains(holding.processId()) && !ended.contains(calling.processId()));

        CScriptRunner outliving;
        qint64 before = 0;
        {
            CScriptOrigin shortLived;
            outliving.setOrigin(&shortLived);
            QCOMPARE(outliving.evaluate("4", kLimitMs).number, 4.0);
            before = outliving.processId();
        }
        QVERIFY(!isLiveChild(before));
        QCOMPARE(outliving.evaluate("5", kLimitMs).number, 5.0);
        QVERIFY(outliving.processId() != before);
    }

    // What the process writes on its error output after its last request reaches the log when
    // it is dropped or ended, however it goes.
    void errorOutputAfterTheLastRequest_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("its runner of no origin goes") << "runner gone";
        QTest::newRow("its runner goes, its origin keeps it") << "kept";
        QTest::newRow("its origin ends under its runner") << "origin ended";
    }
    void errorOutputAfterTheLastRequest()
    {
        QFETCH(QString, end);
        ScopedVariable program("ZT_SCRIPT_PROGRAM", ZT_SCRIPT_STANDIN_PROGRAM);
        ScopedVariable how("ZT_SCRIPT_STANDIN", "last words");
        MessageCollector log;
        CScriptOrigin origin;
        {
            CScriptRunner runner;
            if (end != "runner gone")
                runner.setOrigin(&origin);
            CScriptRunner::Batch b;
            b.scripts = QStringList{"1"};
            b.limitMs = kLimitMs;
            b.jobs.resize(1);
            QCOMPARE(int(runner.run(b).first().outcome), int(CScriptRunner::Ran));
            QVERIFY2(waitForStopped(runner.processId()), "the stand-in did not stop after its last words");
            if (end == "origin ended")
                origin.end();
        }
        QVERIFY2(log.text().contains("the stand-in's last words"), qPrintable(log.text().right(500)));
    }

    // The process keeps its globals between requests; one that ends under a script is replaced
    // and the next request starts afresh.
    void processLivesUntilStopped()
    {
        CScriptRunner runner;
        QCOMPARE(runner.evaluate("var kept = 5; kept", kLimitMs).number, 5.0);
        const qint64 first = runner.processId();
        QVERIFY(first > 0);
        QCOMPARE(runner.evaluate("kept + 1", kLimitMs).number, 6.0);
        QCOMPARE(runner.processId(), first);
        QVERIFY(runner.evaluate("for (;;) {}", kLimitMs).stopped);
        QCOMPARE(runner.evaluate("2 + 2", kLimitMs).number, 4.0);
        // A process that ends under a script (here killed from outside) ends that run only.
        ::kill(pid_t(runner.processId()), SIGKILL);
        QVERIFY(runner.evaluate("1", kLimitMs).stopped);
        const CScriptRunner::Result fresh = runner.evaluate("typeof kept", kLimitMs);
        QCOMPARE(fresh.text, QStringLiteral("undefined"));
        QVERIFY(runner.processId() != first);
    }

    // Runs shorter than a millisecond spend the action's time too, to the nanosecond: an
    // action of many such runs ends at its limit, however long each of them is.
    void shortRunsAddUp()
    {
        CScriptRunner runner;
        CScriptAction action(100);
        QElapsedTimer clock;
        clock.start();
        int runs = 0;
        while (!CScriptAction::current()->stopped && clock.elapsed() < ztScaledMs(30000)) {
            runner.evaluate("for (var i = 0; i < 200; ++i) {} 1", 5000);
            ++runs;
        }
        QVERIFY2(CScriptAction::current()->stopped,
                 qPrintable(QString("%1 runs in %2 ms and %3 ms of the action left")
                                .arg(runs)
                                .arg(clock.elapsed())
                                .arg(CScriptAction::current()->leftMs)));
    }

    // One action, one budget: a stopped run stops the action, whose later runs do not start.
    void actionBudget()
    {
        CScriptRunner runner;
        {
            CScriptAction action(300);
            QElapsedTimer clock;
            clock.start();
            QVERIFY(runner.evaluate("Array.prototype.includes.call({length: 1e15}, 1)", 5000).stopped);
            QVERIFY(runner.evaluate("1", 5000).stopped);
            QVERIFY(CScriptAction::current()->stopped);
            QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(5000), qPrintable(QString::number(clock.elapsed())));
        }
        QCOMPARE(runner.evaluate("2", 5000).number, 2.0);
    }

    void hostCalls_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ints") << "Host.add(2, 3)" << "5";
        QTest::newRow("overload by number") << "Host.kind(1.5)" << "number";
        QTest::newRow("overload by text") << "Host.kind('x')" << "text";
        QTest::newRow("list") << "Host.count([1, 'a', [2, 3], {b: 1}])" << "4";
        QTest::newRow("value back") << "var v = Host.echo({a: [1, 'x', null]}); v.a[1] + v.a.length + v.a[2]" << "x3null";
        QTest::newRow("date back") << "Host.echo(new Date(86400000)).getTime()" << "86400000";
        QTest::newRow("call back within the call") << "Host.applyNow(function (x) { return x * 10; }, 4)" << "40";
        QTest::newRow("wrong arguments") << "try { Host.add('a'); 'no' } catch (e) { 'caught' }" << "caught";
        QTest::newRow("unknown method") << "typeof Host.deleteLater" << "undefined";
        // As the engine shows an object of the program: its properties, its signals (which a
        // script may call among the scripts), and undefined, null or extra arguments.
        QTest::newRow("property read") << "Host.answer" << "42";
        QTest::newRow("property written") << "Host.label = 'x'; Host.label" << "x";
        QTest::newRow("read-only property kept") << "Host.answer = 7; Host.answer" << "42";
        QTest::newRow("signal seen") << "typeof Host.told" << "function";
        QTest::newRow("signal called among the scripts") << "Host.told('x'); 'ok'" << "ok";
        QTest::newRow("undefined for a text") << "Host.bracket(undefined) + Host.bracket(null)" << "[][]";
        QTest::newRow("extra arguments left out") << "Host.add(2, 3, 4)" << "5";
    }

    // A script that connects a function to a signal is refused, also when it catches the
    // guards' error and goes on.
    void connectionRefused()
    {
        const CScriptRunner::Result r = m_runner.evaluate("try { Host.told.connect(function () {}); } catch (e) {} 1", 2000);
        QVERIFY(r.refused);
        QCOMPARE(r.text, CScriptRunner::connectRefusedText());
        QCOMPARE(m_runner.evaluate("2", 2000).number, 2.0);
    }
    void hostCalls()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        const CScriptRunner::Result r = m_runner.evaluate(script, 2000);
        QVERIFY2(!r.stopped && !r.refused && !r.isError, qPrintable(r.text));
        QCOMPARE(r.text, expected);
    }

    // A function handed to the host is called later, in a request of its own; it is gone with
    // the process that kept it.
    void callbackLater()
    {
        CScriptRunner runner;
        TestHost host(&runner);
        runner.publish("Host", &host);
        QVERIFY(!runner.evaluate("var seen = 0; Host.keep(function (a, b) { seen += a; return a * b; })", 2000).stopped);
        QVERIFY(host.kept.isValid());
        const CScriptRunner::Result r = runner.call(host.kept, {6, 7}, 2000, true);
        QCOMPARE(r.number, 42.0);
        QCOMPARE(r.value.toDouble(), 42.0);
        QCOMPARE(runner.evaluate("seen", 2000).number, 6.0);
        runner.restart();
        QVERIFY(runner.call(host.kept, {1, 1}, 2000).stopped);
    }

    // Values too large for the program are refused before anything is allocated, and the run
    // ends there (the script cannot catch it and go on); the next run works.
    void oversizedValuesRefused_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("programMaxChars");
        QTest::newRow("sparse list of 2^32-1") << "try { Host.count(new Array(4294967295)); } catch (e) {} 'went on'" << -1;
        QTest::newRow("dense list of 2e6") << "Host.count(new Array(2e6).fill(1))" << -1;
        QTest::newRow("deep nesting") << "var a = []; for (var i = 0; i < 100; ++i) a = [a]; Host.count(a)" << -1;
        QTest::newRow("text longer than the program takes") << "Host.echo('x'.repeat(1000))" << 100;
    }
    void oversizedValuesRefused()
    {
        QFETCH(QString, script);
        QFETCH(int, programMaxChars);
        CScriptRunner &runner = m_runner;
        if (programMaxChars > 0)
            runner.limits.maxTextChars = programMaxChars;
        QElapsedTimer clock;
        clock.start();
        const CScriptRunner::Result r = runner.evaluate(script, 5000);
        QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(5000), qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(r.refused, qPrintable(r.text));
        QVERIFY(r.text != "went on");
        QCOMPARE(runner.evaluate("Host.add(1, 1)", 2000).number, 2.0);
    }

    // Many evaluations in one message, each with its globals.
    void batch()
    {
        CScriptRunner runner;
        CScriptRunner::Batch b;
        b.names = QStringList{"f_a", "item_id"};
        b.scripts = QStringList{"f_a * 2", "for (;;) {}", "item_id"};
        for (int i = 0; i < 5; ++i) {
            CScriptRunner::Job j;
            j.script = i == 2 ? 1 : (i == 4 ? 2 : 0);
            j.globals = {{0, QVariant(double(i))}, {1, QVariant(i)}};
            j.compile = true;
            j.asFunction = true;
            b.jobs.append(j);
        }
        b.limitMs = 200;
        const QVector<CScriptRunner::JobResult> r = runner.run(b);
        QCOMPARE(r.size(), 5);
        QCOMPARE(r.at(0).outcome, CScriptRunner::Ran);
        QCOMPARE(r.at(0).number, 0.0);
        QVERIFY(r.at(0).compiledNow && r.at(0).callable);
        QCOMPARE(r.at(1).text, QStringLiteral("2"));
        QCOMPARE(r.at(2).outcome, CScriptRunner::Stopped);
        QCOMPARE(r.at(3).number, 6.0);
        QCOMPARE(r.at(4).number, 4.0);

        // A job the process dies on is stopped, and the batch goes on after it in a fresh process.
        b.scripts[1] = "Array.prototype.includes.call({length: 1e15}, 1)";
        const QVector<CScriptRunner::JobResult> killed = runner.run(b);
        QCOMPARE(killed.at(1).outcome, CScriptRunner::Ran);
        QCOMPARE(killed.at(2).outcome, CScriptRunner::Stopped);
        QCOMPARE(killed.at(3).outcome, CScriptRunner::Ran);
        QCOMPARE(killed.at(3).number, 6.0);
        QCOMPARE(killed.at(4).number, 4.0);
    }

    // Messages larger than one read of the pipe (a long script, a batch with a long text)
    // arrive whole, and so do the short ones that follow them.
    void largeMessages()
    {
        CScriptRunner runner;
        const QString longText(300000, QLatin1Char('y'));
        QCOMPARE(runner.evaluate("'" + longText + "'.length", 5000).number, 300000.0);
        CScriptRunner::Batch b;
        b.names = QStringList{"t"};
        b.scripts = QStringList{"t.length"};
        for (int i = 0; i < 3; ++i) {
            CScriptRunner::Job j;
            j.globals = {{0, QVariant(QString(i == 1 ? 200000 : 3, QLatin1Char('x')))}};
            b.jobs.append(j);
        }
        const QVector<CScriptRunner::JobResult> r = runner.run(b);
        QCOMPARE(r.size(), 3);
        QCOMPARE(r.at(0).number, 3.0);
        QCOMPARE(r.at(1).number, 200000.0);
        QCOMPARE(r.at(2).number, 3.0);
        QCOMPARE(runner.evaluate("1 + 1", 2000).number, 2.0);
    }

    // A job's globals reach the script under any name, set in order, each one even when the
    // setter of another throws; jobs with other names in another order get theirs.
    void batchGlobalNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "f_price";
        QTest::newRow("quote and backslash") << "f_a\"b\\c'd";
        QTest::newRow("line breaks") << QString("f_a\nb\rc") + QChar(0x2028) + "d";
        QTest::newRow("letters beyond ASCII") << QString("f_prix_") + QChar(0xe9) + QChar(0x20ac);
        QTest::newRow("an index") << "0";
        QTest::newRow("code in the name") << "x\"] = 1; throw 1; //";
        QTest::newRow("empty") << "";
    }
    void batchGlobalNames()
    {
        QFETCH(QString, name);
        CScriptRunner runner;
        QVERIFY(!runner
                     .evaluate("Object.defineProperty(this, 'f_bad', { set: function () { throw new Error('no'); },"
                               " get: function () { return 'kept'; } })",
                               2000)
                     .stopped);
        CScriptRunner::Batch b;
        b.names = QStringList{"key", "f_bad", name, "item_id"};
        b.scripts = QStringList{"[this[key], f_bad, item_id].join('|')"};
        for (int i = 0; i < 4; ++i) {
            CScriptRunner::Job j;
            const QVector<QPair<int, QVariant>> globals{
                {0, QVariant(name)}, {1, QVariant(i)}, {2, QVariant(QString("v%1").arg(i))}, {3, QVariant(i)}};
            // The last job sets them in another order.
            j.globals = i < 3 ? globals : QVector<QPair<int, QVariant>>{globals.at(3), globals.at(2), globals.at(0)};
            b.jobs.append(j);
        }
        const QVector<CScriptRunner::JobResult> r = runner.run(b);
        QCOMPARE(r.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(r.at(i).outcome, CScriptRunner::Ran);
            QCOMPARE(r.at(i).text, QString("v%1|kept|%1").arg(i));
        }
    }

    // A job that reads only the number gets a number back without its text; any other result
    // keeps its text, and the conversions that run the script's own code still run.
    void batchNumberOnly()
    {
        CScriptRunner runner;
        QVERIFY(!runner.evaluate("var converted = 0", 2000).stopped);
        CScriptRunner::Batch b;
        b.names = QStringList{"item_id"};
        b.scripts = QStringList{"item_id * 2", "'t' + item_id",
                                "({ valueOf: function () { return 7; }, toString: function () { ++converted; return 'seven'; } })",
                                "converted"};
        const struct
        {
            int script;
            bool numberOnly;
        } jobs[] = {{0, true}, {0, false}, {1, true}, {2, true}, {3, true}};
        for (const auto &job : jobs) {
            CScriptRunner::Job j;
            j.script = job.script;
            j.numberOnly = job.numberOnly;
            j.globals = {{0, QVariant(b.jobs.size() + 1)}};
            b.jobs.append(j);
        }
        const QVector<CScriptRunner::JobResult> r = runner.run(b);
        QCOMPARE(r.size(), 5);
        QCOMPARE(r.at(0).number, 2.0);
        QCOMPARE(r.at(0).text, QString());
        QCOMPARE(r.at(1).number, 4.0);
        QCOMPARE(r.at(1).text, QStringLiteral("4"));
        QVERIFY(qIsNaN(r.at(2).number));
        QCOMPARE(r.at(2).text, QStringLiteral("t3"));
        QCOMPARE(r.at(3).number, 7.0);
        QCOMPARE(r.at(3).text, QStringLiteral("seven"));
        QCOMPARE(r.at(4).number, 1.0);
    }
};

ZT_TEST_GUILESS_MAIN(TestScriptRunner)
#include "tst_scriptrunner.moc"
