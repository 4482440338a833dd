#include <QtTest>

#include "CAppSettings.h"
#include "SingleInstance.h"
#include "ZtTestEnvironment.h"

#include <QProcess>

// The zentari-settings command run as a user runs it, on the settings file of the test's own
// folders: it fills the address settings (the cloud registration among them) and reads them
// back, keeps the rest of the file, and refuses while the program runs or before it ever ran.

namespace {

const char kTool[] = ZT_SETTINGS_TOOL;
const QString kToken = QStringLiteral("TOKEN-kept-by-the-tool-31");

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runTool(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(QString::fromLatin1(kTool), arguments);
    Run r;
    if (!p.waitForStarted(10000))
        return r;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QString settingsFile()
{
    return CAppSettings().localDataPath() + QStringLiteral("/zntset.cfg");
}

} // namespace

class TstSettingsTool : public QObject
{
    Q_OBJECT
private slots:
    void beforeTheFirstStart()
    {
        QVERIFY(!QFile::exists(settingsFile()));
        const Run r = runTool({"set", "address.cloud.appKey", "k3y0fthe0app0z1"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("start Zentari once first"), qPrintable(r.err));
        // Made now, the file would take the program's first start from it.
        QVERIFY(!QFile::exists(settingsFile()));
    }

    void setsAndReads()
    {
        {
            CAppSettings s;
            s.cloudToken = kToken;
            s.recentDocuments = QStringList{"/somewhere/a.znt"};
            QVERIFY(s.saveSettings());
        }
        Run r = runTool({"set", "address.cloud.appKey", "k3y0fthe0app0z1"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        // The secret from standard input, and the name without its "address.".
        r = runTool({"set", "cloud.appSecret", "-"}, "s3cr3t0f0app0z1\nnot this line\n");
        QCOMPARE(r.exitCode, 0);
        r = runTool({"get", "cloud.appKey"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("k3y0fthe0app0z1\n"));

        CAppSettings loaded;
        loaded.loadSettings();
        QCOMPARE(loaded.address(QLatin1String(CAppSettings::kCloudAppKey)), QStringLiteral("k3y0fthe0app0z1"));
        QCOMPARE(loaded.address(QLatin1String(CAppSettings::kCloudAppSecret)), QStringLiteral("s3cr3t0f0app0z1"));
        QCOMPARE(loaded.cloudToken, kToken);
        QCOMPARE(loaded.recentDocuments, QStringList{"/somewhere/a.znt"});

        // Back to the default: empty for the registration, the public host for an address.
        QCOMPARE(runTool({"unset", "address.cloud.appKey"}).exitCode, 0);
        QCOMPARE(runTool({"set", "address.cloud.api", "127.0.0.1:8443"}).exitCode, 0);
        QCOMPARE(runTool({"unset", "address.cloud.api"}).exitCode, 0);
        QCOMPARE(runTool({"get", "address.cloud.appKey"}).out, QString());
        QCOMPARE(runTool({"get", "address.cloud.api"}).out, QStringLiteral("api.dropboxapi.com\n"));
    }

    void refusesWhileTheProgramRuns()
    {
        CAppSettings before;
        QVERIFY(before.saveSettings());
        const QByteArray bytes = [] {
            QFile f(settingsFile());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        SingleInstance running;
        QCOMPARE(running.start(QByteArray()), SingleInstance::Serving);
        QProcess p;
        // The probe is answered by the event loop of this process while the tool waits.
        p.start(QString::fromLatin1(kTool), {"set", "address.cloud.appKey", "k3y0fthe0app0z1"});
        QVERIFY2(QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 30000),
                 "the tool did not end");
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains("Zentari is running"));
        QFile f(settingsFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"put", "cloud.appKey", "x"};
        QTest::newRow("set without a value") << QStringList{"set", "cloud.appKey"};
        QTest::newRow("get with a value") << QStringList{"get", "cloud.appKey", "x"};
        QTest::newRow("no name") << QStringList{"get", "address."};
    }
    void usage()
    {
        QFETCH(QStringList, arguments);
        const Run r = runTool(arguments);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.startsWith("Usage:"), qPrintable(r.err));
    }
};

ZT_TEST_GUILESS_MAIN(TstSettingsTool)
#include "tst_settingstool.moc"
