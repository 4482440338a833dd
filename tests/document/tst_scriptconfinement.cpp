#include <QtTest>

#include "CScriptRunner.h"
#include "ScopedVariable.h"
#include "ZtTestEnvironment.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_signalsFromTheProcess = 0;

void countSignal(int)
{
    g_signalsFromTheProcess = g_signalsFromTheProcess + 1;
}

const char kKept[] = "the user's own file";

} // namespace

// The real script process, sealed as it seals itself, tries from inside (script_probe.cpp,
// loaded into it) what a script that broke out of the engine would try: the kernel's submission
// rings, files and folders, sockets, programs, new processes and the program's own process. Every
// one is refused and does nothing, while the engine, with its compiler, still works.
class TestScriptConfinement : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTcpServer m_listener;
    // What the probe said of each call: its errno, 0 where the call was allowed.
    QHash<QString, int> m_said;
    int m_compiledAfterSeal = -1;
    CScriptRunner::Result m_result;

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

        // The probe speaks on the process's error output, which is this test's: a file for
        // the while.
        const QString saidPath = m_dir.filePath("said");
        const int said = ::open(QFile::encodeName(saidPath).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        QVERIFY(said >= 0);
        const int errorOutput = ::dup(2);
        ::dup2(said, 2);
        ::close(said);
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
        ::dup2(errorOutput, 2);
        ::close(errorOutput);

        QFile saidFile(saidPath);
        QVERIFY(saidFile.open(QIODevice::ReadOnly));
        for (const QByteArray &line : saidFile.readAll().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() != 3 || words.first() != "probe")
                continue;
            if (words.at(1) == "jit")
                m_compiledAfterSeal = words.at(2).toInt();
            else
                m_said.insert(QString::fromLatin1(words.at(1)), words.at(2).toInt());
        }
        QVERIFY2(!m_said.isEmpty(), "the probe said nothing: it was not loaded, or the process never sealed itself");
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
                                 "prctl_dumpable", "ioctl", "fcntl_setown", "fcntl_setsig"})
            QTest::newRow(call) << QString::fromLatin1(call);
    }
    void refused()
    {
        QFETCH(QString, call);
        QVERIFY2(m_said.contains(call), "the probe did not try it");
        const int error = m_said.value(call);
        QVERIFY2(error == EPERM || error == ENOSYS, qPrintable(QString("%1 gave errno %2").arg(call).arg(error)));
    }

    // What the engine needs of the same calls stays allowed.
    void allowed()
    {
        QCOMPARE(m_said.value("fcntl_getfl", -1), 0);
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
    }
};

ZT_TEST_GUILESS_MAIN(TestScriptConfinement)
#include "tst_scriptconfinement.moc"
