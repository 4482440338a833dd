#include <QtTest>

#include "CAppSettings.h"
#include "OpenDocFixture.h"
#include "StartedProcesses.h"
#include "TestFiles.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QProcess>

// The real program under the X server of the test, looked at and closed from outside.

namespace {

const char kProgram[] = ZT_PROGRAM;
const char kSample[] = ZT_SAMPLES "/Stamps.znt";
const char kCloseWindow[] = ZT_TEST_DATA "/close_window.py";
const char kPython[] = "/usr/bin/python3"; // the one Debian's python3-xlib belongs to
// A start of the program builds its web views; this is a ceiling, not an expectation.
const int kStartMs = 60000;

QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The visible top-level windows of a process.
QStringList windowsOf(qint64 pid)
{
    return run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)})
        .split('\n', Qt::SkipEmptyParts);
}

bool copyTree(const QString &from, const QString &to)
{
    const QFileInfo info(from);
    if (info.isDir()) {
        if (!QDir().mkpath(to))
            return false;
        for (const QString &name : QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (!copyTree(from + "/" + name, to + "/" + name))
                return false;
        }
        return true;
    }
    return QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to);
}

// The title the window manager shows for a window.
QString titleOf(const QString &window)
{
    const QString line = run("xprop", {"-id", window, "_NET_WM_NAME"});
    const int open = line.indexOf('"');
    const int close = line.lastIndexOf('"');
    return open >= 0 && close > open ? line.mid(open + 1, close - open - 1) : QString();
}

QStringList storedRecent()
{
    CAppSettings s;
    s.loadSettings();
    return s.recentDocuments;
}

} // namespace

class TestZentari : public QObject
{
    Q_OBJECT

    StartedProcesses m_started;

    QProcess *startProgram(const QString &folder, const QStringList &arguments,
                           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess *p = m_started.add();
        p->setWorkingDirectory(folder);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(kProgram, arguments);
        return p;
    }

    static QString waitForWindow(QProcess *p)
    {
        QStringList windows;
        // No window in time is what the caller reports.
        (void)QTest::qWaitFor([&] {
            windows = windowsOf(p->processId());
            return !windows.isEmpty() || p->state() == QProcess::NotRunning;
        }, kStartMs);
        return windows.value(0);
    }

    static void closeWindow(const QString &window)
    {
        int code = -1;
        run(kPython, {kCloseWindow, window}, &code);
        QCOMPARE(code, 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath()));
        QVERIFY2(QFileInfo(kProgram).isExecutable(), kProgram);
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is missing (tools/setup.sh)");
        int code = -1;
        run(kPython, {"-c", "import Xlib"}, &code);
        QVERIFY2(code == 0, "python3-xlib is missing (tools/setup.sh)");
        // The program's own data folder beside it, not the test's.
        qunsetenv("ZT_DATA_DIR");
    }

    void cleanup() { m_started.endAll(); }

    // A start with a collection shows the window; a second start from another folder with a
    // relative path hands its collection over and ends at once; closing the window as a
    // window manager would ends the program normally, its settings listing both collections
    // by their absolute paths.
    void startHandOffAndClose()
    {
        const QString root = QDir::homePath() + "/e2e";
        const QString first = root + "/one/Stamps.znt";
        QVERIFY(copyTree(kSample, first));
        QVERIFY(QDir().mkpath(root + "/two"));
        const QString secondFile = writeCollection(root + "/two", "Second", 2, 3);
        QCOMPARE(secondFile, root + "/two/Second.znt");
        const QString firstFile = first + "/Stamps.znt";

        QProcess *running = startProgram(root + "/one", {"Stamps.znt/Stamps.znt"});
        QVERIFY(running->waitForStarted(kStartMs));
        const QString window = waitForWindow(running);
        QVERIFY2(!window.isEmpty(), "no window appeared");
        QCOMPARE(running->state(), QProcess::Running);
        ZT_WAIT_FOR(storedRecent().contains(firstFile), "the first document in the recent list", kStartMs);
        ZT_WAIT_FOR(titleOf(window).startsWith("Zentari - "), "the document's name in the window title", kStartMs);
        QVERIFY2(titleOf(window) != "Zentari - Second", qPrintable(titleOf(window)));

        QProcess *second = startProgram(root, {"two/Second.znt"});
        QVERIFY(second->waitForFinished(kStartMs));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        // The running instance took it.
        ZT_WAIT_FOR(storedRecent().contains(secondFile), "the handed-over document in the recent list", kStartMs);
        ZT_WAIT_COMPARE(titleOf(window), QString("Zentari - Second"), "the handed-over document in the window", kStartMs);
        QCOMPARE(running->state(), QProcess::Running);

        closeWindow(window);
        QVERIFY(running->waitForFinished(kStartMs));
        QCOMPARE(running->exitStatus(), QProcess::NormalExit);
        QCOMPARE(running->exitCode(), 0);

        const QStringList recent = storedRecent();
        QVERIFY2(recent.contains(firstFile), qPrintable(recent.join('\n')));
        QVERIFY2(recent.contains(secondFile), qPrintable(recent.join('\n')));
    }

    // Where the settings file cannot be written the agreement comes up; closing it without
    // accepting ends the program with exit code 0 and leaves no settings behind.
    void agreementNotAcceptedEndsTheStart()
    {
        const QString blocked = QDir::homePath() + "/blocked-data";
        QVERIFY(writeAll(blocked, "a file where the data folder should be"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", blocked);
        QProcess *p = startProgram(QDir::homePath(), {}, env);
        QVERIFY(p->waitForStarted(kStartMs));
        const QString dialog = waitForWindow(p);
        QVERIFY2(!dialog.isEmpty(), "no agreement appeared");
        closeWindow(dialog);
        QVERIFY(p->waitForFinished(kStartMs));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(readAll(blocked), QByteArray("a file where the data folder should be"));
    }
};

ZT_TEST_WIDGETS_MAIN(TestZentari)
#include "tstx_zentari.moc"
