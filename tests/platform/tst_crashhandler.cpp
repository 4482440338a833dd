#include <QtTest>

#include "CrashHandler.h"
#include "ZtTestEnvironment.h"

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_customHandlerRan = 0;
void customHandler(int)
{
    g_customHandlerRan = 1;
}

// Runs `body` in a child process and returns its wait status.
template <typename Body>
int inChild(Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The signals are raised on purpose: no core files.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // The test framework's own fault handlers are inherited; a program starts without them.
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            ::signal(sig, SIG_DFL);
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestCrashHandler : public QObject
{
    Q_OBJECT

private slots:
    // A child dying of a fault leaves a report with name, version, signal, time and
    // backtrace, and still dies of that same signal.
    void faultLeavesAReport_data()
    {
        QTest::addColumn<int>("sig");
        QTest::addColumn<QString>("name");
        QTest::newRow("segmentation fault") << int(SIGSEGV) << "SIGSEGV";
        QTest::newRow("abort") << int(SIGABRT) << "SIGABRT";
        QTest::newRow("arithmetic") << int(SIGFPE) << "SIGFPE";
        QTest::newRow("bus error") << int(SIGBUS) << "SIGBUS";
        QTest::newRow("illegal instruction") << int(SIGILL) << "SIGILL";
    }

    void faultLeavesAReport()
    {
        QFETCH(int, sig);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString folder = dir.path() + "/reports/deeper";
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const int status = inChild([&] {
            QString error;
            if (!CrashHandler::install("ZentariVellomanquist", "6.1.4", folder, &error))
                ::_exit(3);
            ::raise(sig);
        });
        QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(status)));
        QCOMPARE(WTERMSIG(status), sig);

        const QStringList reports = QDir(folder).entryList({"crash-*.txt"}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        const QFileInfo info(folder + "/" + reports.first());
        QCOMPARE(info.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        const QString report = QString::fromUtf8(readFile(info.filePath()));
        QVERIFY2(report.startsWith("Application: ZentariVellomanquist\nVersion: 6.1.4\n"), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Signal: %1 (%2)\n").arg(name).arg(sig)), qPrintable(report));
        const QRegularExpression time("Time: (\\d+) seconds");
        const QRegularExpressionMatch m = time.match(report);
        QVERIFY2(m.hasMatch(), qPrintable(report));
        QVERIFY(m.captured(1).toLongLong() >= before);
        QVERIFY(m.captured(1).toLongLong() <= QDateTime::currentSecsSinceEpoch());
        // At least the handler's and the raising frames.
        const int backtrace = report.indexOf("Backtrace:\n");
        QVERIFY(backtrace > 0);
        QVERIFY2(report.mid(backtrace).count('\n') >= 3, qPrintable(report));
    }

    // A report is written only as a new file: an entry that took its name before the fault (a
    // link to another of the user's files, or a file) is not written through or over.
    void takenReportNameLeftAlone_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link to another file") << true;
        QTest::newRow("a file") << false;
    }

    void takenReportNameLeftAlone()
    {
        QFETCH(bool, link);
        QTemporaryDir dir;
        const QString other = dir.path() + "/notes.txt";
        {
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("the user's notes") == 16);
        }
        const QString folder = dir.path() + "/reports";
        const int status = inChild([&] {
            QString error;
            if (!CrashHandler::install("Z", "1.0.0", folder, &error))
                ::_exit(3);
            const QString taken = CrashHandler::reportPath();
            if (link ? !QFile::link(other, taken) : !QFile::copy(other, taken))
                ::_exit(4);
            ::raise(SIGSEGV);
        });
        QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(status)));
        QCOMPARE(readFile(other), QByteArray("the user's notes"));
        const QStringList reports = QDir(folder).entryList({"crash-*.txt"}, QDir::Files | QDir::System);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(readFile(folder + "/" + reports.first()), QByteArray("the user's notes"));
    }

    // Uninstalling gives the signals back to whoever had them.
    void uninstallRestoresTheOldHandlers()
    {
        QTemporaryDir dir;
        const int status = inChild([&] {
            ::signal(SIGSEGV, customHandler);
            QString error;
            if (!CrashHandler::install("Z", "1.0.0", dir.path(), &error))
                ::_exit(3);
            if (!CrashHandler::isInstalled() || CrashHandler::reportPath().isEmpty())
                ::_exit(4);
            // A second install is refused and changes nothing.
            if (CrashHandler::install("Z", "1.0.0", dir.path(), &error) || error.isEmpty())
                ::_exit(5);
            CrashHandler::uninstall();
            if (CrashHandler::isInstalled())
                ::_exit(6);
            ::raise(SIGSEGV);
            ::_exit(g_customHandlerRan ? 0 : 7);
        });
        QVERIFY2(WIFEXITED(status), qPrintable(QString::number(status)));
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // A folder that cannot be made: install says why and installs nothing.
    void failedInstallSaysWhy()
    {
        QTemporaryDir dir;
        QFile blocker(dir.path() + "/file");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString error;
        QVERIFY(!CrashHandler::install("Z", "1.0.0", dir.path() + "/file/reports", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!CrashHandler::isInstalled());
        QVERIFY(CrashHandler::reportPath().isEmpty());
    }
};

ZT_TEST_GUILESS_MAIN(TestCrashHandler)
#include "tst_crashhandler.moc"
