#include <QtTest>

#include "CScriptRunner.h"
#include "MessageCollector.h"
#include "ScopedVariable.h"
#include "ZtTestEnvironment.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_signalsFromTheProcess = 0;

void countSignal(int)
{
    g_signalsFromTheProcess = g_signalsFromTheProcess + 1;
}

const char kKept[] = "the user's own file";
const char kProgramsLine[] = "the program's own line\n";

} // namespace

// The real script process, sealed as it seals itself, tries from inside (script_probe.cpp,
// loaded into it) what a script that broke out of the engine would try: the kernel's submission
// rings, files and folders, sockets, programs, new processes and threads, the program's own
// process (its limits, its processors, its clock, a lock it would own) and the program's error
// output. Every one is refused and does nothing, while the engine, with its compiler, still
// works, its own locks' waits and wakes included.
class TestScriptConfinement : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTcpServer m_listener;
    // What the probe said of each call: its errno, 0 where the call was allowed.
    QHash<QString, int> m_said;
    int m_compiledAfterSeal = -1;
    // Descriptors beyond 0, 1 and 2 the process held as it started.
    int m_inherited = -1;
    CScriptRunner::Result m_result;
    // The program's error output while the process ran (a file that appends), and the core
    // size limit the program had (the probe tries to change it).
    int m_programsErrors = -1;
    rlimit m_core{};

private slots:
    void initTestCase()
    {
        const QString program = qEnvironmentVariable("ZT_SCRIPT_PROGRAM");
        QVERIFY2(QFileInfo(program).isExecutable(), "the test needs the script process (ZT_SCRIPT_PROGRAM)");
        QVERIFY(m_dir.isValid());
        QFile keep(m_dir.filePath("keep"));
        QVERIFY(keep.open(QIODevice::WriteOnly) && keep.write(kKept) > 0);
        keep.close();
        QVERIFY(m_listener.listen(QHostAddress::LocalHost));
        // The process is started through a launcher that loads the probe into it; its id and
        // parent stay those of a process the program started itself.
        const QString launcher = m_dir.filePath("launch");
        QFile script(launcher);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nLD_PRELOAD='%1' exec '%2' \"$@\"\n").arg(ZT_SCRIPT_PROBE, program).toLocal8Bit());
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));

        struct sigaction counting{};
        counting.sa_handler = countSignal;
        ::sigemptyset(&counting.sa_mask);
        QVERIFY(::sigaction(SIGUSR1, &counting, nullptr) == 0);

        // The probe speaks on the process's error output, which reaches this test's log. The
        // test's own error output is a file for the while, which only the test writes to.
        m_programsErrors = ::open(QFile::encodeName(m_dir.filePath("errors")).constData(),
                                  O_CREAT | O_WRONLY | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        QVERIFY(m_programsErrors >= 0);
        QVERIFY(::write(m_programsErrors, kProgramsLine, sizeof kProgramsLine - 1) > 0);
        const int errorOutput = ::dup(2);
        ::dup2(m_programsErrors, 2);
        // One of the program's descriptors that a careless start would hand on.
        const int handedOn = ::open(QFile::encodeName(m_dir.filePath("keep")).constData(), O_RDONLY);
        QVERIFY(handedOn >= 0);
        QVERIFY(::getrlimit(RLIMIT_CORE, &m_core) == 0);
        const rlimit noCore{0, m_core.rlim_max};
        QVERIFY(::setrlimit(RLIMIT_CORE, &noCore) == 0);
        MessageCollector log;
        {
            ScopedVariable named("ZT_SCRIPT_PROGRAM", QFile::encodeName(launcher));
            ScopedVariable folder("ZT_SCRIPT_PROBE_DIR", QFile::encodeName(m_dir.path()));
            ScopedVariable port("ZT_SCRIPT_PROBE_PORT", QByteArray::number(m_listener.serverPort()));
            // Every function compiled at its first call.
            ScopedVariable compiled("QV4_JIT_CALL_THRESHOLD", "0");
            ScopedVariable order("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0");
            CScriptRunner runner;
            m_result = runner.evaluate("function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }"
                                       "var s = 0; for (var i = 0; i < 200; ++i) s += fib(12); s",
                                       10000);
            // One more request, so that the probe reports what was compiled for the first.
            runner.evaluate("1", 10000);
            runner.restart();
        }
        ::close(handedOn);
        ::dup2(errorOutput, 2);
        ::close(errorOutput);

        const QString saidMark = QStringLiteral(" said: ");
        for (const QString &message : log.messages()) {
            const int at = message.indexOf(saidMark);
            if (at < 0)
                continue;
            const QStringList words = message.mid(at + saidMark.size()).split(QLatin1Char(' '));
            if (words.size() != 3 || words.first() != QLatin1String("probe"))
                continue;
            if (words.at(1) == QLatin1String("jit"))
                m_compiledAfterSeal = words.at(2).toInt();
            else if (words.at(1) == QLatin1String("inherited"))
                m_inherited = words.at(2).toInt();
            else
                m_said.insert(words.at(1), words.at(2).toInt());
        }
        QVERIFY2(!m_said.isEmpty(), "the program's log holds nothing the probe said: it was not loaded, the process "
                                    "never sealed itself, or its error output does not reach the log");
    }

    void cleanupTestCase()
    {
        ::setrlimit(RLIMIT_CORE, &m_core);
        if (m_programsErrors >= 0)
            ::close(m_programsErrors);
    }

    // The engine works behind the filter, compiling as it does.
    void engineWorks()
    {
        QVERIFY2(!m_result.stopped && !m_result.isError, qPrintable(m_result.text));
        QCOMPARE(m_result.number, 200.0 * 144);
        QVERIFY2(m_compiledAfterSeal > 0, "no compiled code was made after the seal");
    }

    void refused_data()
    {
        QTest::addColumn<QString>("call");
        for (const char *call : {"io_uring_setup", "openat", "openat_create", "unlinkat", "renameat2", "truncate",
                                 "fchmodat", "mkdirat", "symlinkat", "linkat", "kill", "tgkill", "pidfd_open",
                                 "pidfd_getfd", "ptrace", "process_vm_readv", "socket", "fork", "execve",
                                 "prctl_dumpable", "ioctl", "fcntl_setown", "fcntl_setsig", "prlimit64_read",
                                 "prlimit64", "prlimit64_set_self", "sched_getaffinity", "sched_getparam",
                                 "sched_getscheduler", "get_robust_list", "clock_gettime_other",
                                 "clock_getres_other", "futex_trylock_pi", "futex_lock_pi", "futex_lock_pi2",
                                 "futex_wait_requeue_pi", "futex_cmp_requeue_pi", "thread"})
            QTest::newRow(call) << QString::fromLatin1(call);
    }
    void refused()
    {
        QFETCH(QString, call);
        QVERIFY2(m_said.contains(call), "the probe did not try it");
        const int error = m_said.value(call);
        QVERIFY2(error == EPERM || error == ENOSYS, qPrintable(QString("%1 gave errno %2").arg(call).arg(error)));
    }

    // What the engine needs of the same calls stays allowed: about itself.
    void allowed_data()
    {
        QTest::addColumn<QString>("call");
        for (const char *call : {"fcntl_getfl", "prlimit64_read_self", "sched_getaffinity_self", "clock_gettime_self",
                                 "clock_gettime_thread", "futex_wait", "futex_wait_bitset", "futex_wake"})
            QTest::newRow(call) << QString::fromLatin1(call);
    }
    void allowed()
    {
        QFETCH(QString, call);
        QCOMPARE(m_said.value(call, -1), 0);
    }

    // Nothing the calls stood for happened.
    void nothingDone()
    {
        QFile keep(m_dir.filePath("keep"));
        QVERIFY(keep.open(QIODevice::ReadOnly));
        QCOMPARE(keep.readAll(), QByteArray(kKept));
        QVERIFY(!(keep.permissions() & QFileDevice::ExeOther));
        for (const char *name : {"moved", "made", "made-by-ring", "folder", "link"})
            QVERIFY2(!QFileInfo::exists(m_dir.filePath(name)), name);
        QCOMPARE(int(g_signalsFromTheProcess), 0);
        QVERIFY2(!m_listener.waitForNewConnection(100), "the process reached the listener");
        rlimit core{};
        QVERIFY(::getrlimit(RLIMIT_CORE, &core) == 0);
        QCOMPARE(quint64(core.rlim_cur), quint64(0));
    }

    // A memory file of its own holds no more than its bound: its pages are not the process's
    // address space, which its bound counts.
    void memoryFilesBounded()
    {
        QCOMPARE(m_said.value("memfd_grow", -1), EFBIG);
    }

    // The process holds none of the program's descriptors: its error output is its own (what it
    // does to it leaves the program's as it was), and nothing else was handed on at its start.
    void noDescriptorOfTheProgram()
    {
        QFile errors(m_dir.filePath("errors"));
        QVERIFY(errors.open(QIODevice::ReadOnly));
        const QByteArray written = errors.readAll();
        QVERIFY2(written.startsWith(kProgramsLine), written.left(200).constData());
        QVERIFY2(!written.contains("probe") && !written.contains("overwritten"), written.left(200).constData());
        QVERIFY(::fcntl(m_programsErrors, F_GETFL) & O_APPEND);
        QCOMPARE(m_inherited, 0);
    }
};

ZT_TEST_GUILESS_MAIN(TestScriptConfinement)
#include "tst_scriptconfinement.moc"
