/*
 * Builds a throwaway folder tree and runs a Qt Test object inside it. The macros expand to a whole
 * main, so a test program uses one of them, once. The environment object is made first there, so
 * the application starts with the variables already changed. As the first local it is also
 * destroyed last, and the tree is removed only after the test object and the application are gone.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

// Points every folder the program may write to (home, XDG data/config/cache/runtime,
// documents, temporary files) at a fresh temporary root, before the application
// object exists, so that no test touches the real home folder.
class ZtTestEnvironment
{
public:
    // The root's own place comes from QDir::tempPath() in the initialiser, before the body changes
    // TMPDIR, so it lies in the temporary folder the test was started with.
    ZtTestEnvironment()
        : m_root(QDir::tempPath() + QStringLiteral("/zt-test-XXXXXX"))
    {
        const QString r = m_root.path();
        set("HOME", r + "/home");
        set("XDG_DATA_HOME", r + "/home/.local/share");
        set("XDG_CONFIG_HOME", r + "/home/.config");
        set("XDG_CACHE_HOME", r + "/home/.cache");
        set("XDG_RUNTIME_DIR", r + "/run");
        set("XDG_DOCUMENTS_DIR", r + "/home/Documents");
        set("TMPDIR", r + "/tmp");
        for (const char *d : {"/home/.local/share", "/home/.config", "/home/.cache", "/home/Documents", "/tmp"})
            QDir().mkpath(r + QLatin1String(d));
        QDir().mkpath(r + "/run");
        // Qt expects a runtime folder that only its owner can use (0700), and mkpath alone leaves
        // the mode to the umask.
        QFile::setPermissions(r + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // ZT_KEEP_TEST_ROOT=1 leaves the tree on disk for a look afterwards; unset or empty, the
        // tree is removed.
        m_root.setAutoRemove(qEnvironmentVariableIsEmpty("ZT_KEEP_TEST_ROOT"));
    }

    QString root() const { return m_root.path(); }

private:
    static void set(const char *name, const QString &value)
    {
        qputenv(name, QFile::encodeName(value));
    }

    QTemporaryDir m_root;
};

// Like QTEST_MAIN / QTEST_GUILESS_MAIN, but with the folders redirected first.
#define ZT_TEST_MAIN_IMPL(TestObject, AppClass)                                  \
    int main(int argc, char **argv)                                               \
    {                                                                             \
        ZtTestEnvironment ztEnv;                                                  \
        AppClass app(argc, argv);                                                 \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                  \
        TestObject tc;                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                \
        return QTest::qExec(&tc, argc, argv);                                     \
    }

#define ZT_TEST_GUILESS_MAIN(TestObject) ZT_TEST_MAIN_IMPL(TestObject, QCoreApplication)
#define ZT_TEST_GUI_MAIN(TestObject) ZT_TEST_MAIN_IMPL(TestObject, QGuiApplication)
#define ZT_TEST_WIDGETS_MAIN(TestObject) ZT_TEST_MAIN_IMPL(TestObject, QApplication)
