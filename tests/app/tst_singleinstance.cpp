#include <QtTest>

#include "HandOffPayload.h"
#include "SingleInstance.h"
#include "StartedProcesses.h"
#include "ZtTestEnvironment.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QProcess>

#include <csignal>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Besides the test cases, this executable plays one start of the program when it is run
// with ZT_INSTANCE_FOLDER set: it prints "handed-off", "alone" or "serving"; a server then
// prints "got " and the decoded strings of every payload it receives, until it is killed.

namespace {

const char kFolderVariable[] = "ZT_INSTANCE_FOLDER";

int playOneStart(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(qEnvironmentVariable(kFolderVariable));
    const SingleInstance::Outcome outcome =
        instance.start(HandOffPayload::encode({QStringLiteral("/usr/bin/zentari"), app.arguments().value(1)}));
    QTextStream out(stdout);
    if (outcome != SingleInstance::Serving) {
        out << (outcome == SingleInstance::HandedOff ? "handed-off" : "alone") << Qt::endl;
        return 0;
    }
    out << "serving" << Qt::endl;
    QObject::connect(&instance, &SingleInstance::payloadReceived, &app, [&out](const QByteArray &payload) {
        QStringList strings;
        out << "got " << (HandOffPayload::decode(payload, &strings) ? strings.join('|') : QString("?")) << Qt::endl;
    });
    // A forgotten child ends on its own.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    StartedProcesses m_children;

    QString folder() const { return m_dir.path() + "/instance"; }

    QProcess *launch(const QString &document)
    {
        QProcess *p = m_children.add();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kFolderVariable, folder());
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {document});
        return p;
    }

    static QString readLine(QProcess *p)
    {
        // One bound for the whole line, however it comes in pieces.
        QDeadlineTimer deadline(30000);
        while (!p->canReadLine()) {
            if (deadline.hasExpired() || !p->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return QString();
        }
        return QString::fromUtf8(p->readLine()).trimmed();
    }

    static void killHard(QProcess *p)
    {
        ::kill(pid_t(p->processId()), SIGKILL);
        QVERIFY(p->waitForFinished(30000));
    }

private slots:
    void cleanup()
    {
        m_children.endAll();
        QDir(folder()).removeRecursively();
    }

    // Several starts at the same moment: exactly one serves, every other hands its
    // document to it and ends.
    void simultaneousStartsMakeOneServer()
    {
        const int starts = 4;
        QList<QProcess *> all;
        for (int i = 0; i < starts; ++i)
            all.append(launch(QStringLiteral("/d/%1.znt").arg(i)));
        QProcess *server = nullptr;
        QStringList handedDocuments;
        for (int i = 0; i < starts; ++i) {
            QProcess *p = all.at(i);
            const QString line = readLine(p);
            if (line == "serving") {
                QVERIFY2(!server, "two servers");
                server = p;
                continue;
            }
            QCOMPARE(line, QString("handed-off"));
            QVERIFY(p->waitForFinished(30000));
            QCOMPARE(p->exitCode(), 0);
            handedDocuments.append(QStringLiteral("/d/%1.znt").arg(i));
        }
        QVERIFY(server);
        QStringList got;
        for (int i = 0; i < starts - 1; ++i)
            got.append(readLine(server));
        got.sort();
        QStringList expected;
        for (const QString &d : qAsConst(handedDocuments))
            expected.append("got /usr/bin/zentari|" + d);
        QCOMPARE(got, expected);
    }

    // An instance killed without a chance to clean up leaves its socket behind; the next
    // start finds nobody answering there and serves itself.
    void startAfterKilledInstanceServes()
    {
        QProcess *first = launch("/d/a.znt");
        QCOMPARE(readLine(first), QString("serving"));
        killHard(first);
        QVERIFY(QFileInfo::exists(folder() + "/instance.sock"));

        QProcess *second = launch("/d/b.znt");
        QCOMPARE(readLine(second), QString("serving"));
        QProcess *third = launch("/d/c.znt");
        QCOMPARE(readLine(third), QString("handed-off"));
        QCOMPARE(readLine(second), QString("got /usr/bin/zentari|/d/c.znt"));
    }

    // The receiving end keeps nothing of a client that sends too much or never finishes.
    void oversizedOrStalledClientIsDropped_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("finish");
        QTest::newRow("more than 64 KiB") << SingleInstance::kMaxPayloadBytes + 1 << true;
        QTest::newRow("never disconnects") << 16 << false;
    }

    void oversizedOrStalledClientIsDropped()
    {
        QFETCH(int, bytes);
        QFETCH(bool, finish);
        SingleInstance server(folder());
        QCOMPARE(server.start(QByteArray()), SingleInstance::Serving);
        QCOMPARE(SingleInstance::current(), &server);
        QList<QByteArray> received;
        connect(&server, &SingleInstance::payloadReceived, this, [&](const QByteArray &p) { received.append(p); });

        QLocalSocket client;
        client.connectToServer(server.socketPath());
        QVERIFY(client.waitForConnected(5000));
        client.write(QByteArray(bytes, 'x'));
        client.flush();
        if (finish)
            client.disconnectFromServer();
        // The server cuts the client off: too much, or too slow.
        QTRY_VERIFY_WITH_TIMEOUT(client.state() == QLocalSocket::UnconnectedState, 30000);
        QCoreApplication::processEvents();
        QVERIFY(received.isEmpty());

        // and goes on serving the next one.
        QLocalSocket next;
        next.connectToServer(server.socketPath());
        QVERIFY(next.waitForConnected(5000));
        next.write("abc");
        next.flush();
        next.disconnectFromServer();
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 30000);
        QCOMPARE(received.first(), QByteArray("abc"));
    }

    // A socket file nobody listens on (what a killed instance leaves) is replaced.
    void staleSocketFileIsReplaced()
    {
        QVERIFY(QDir().mkpath(folder()));
        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QByteArray path = QFile::encodeName(folder() + "/instance.sock");
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(folder() + "/instance.sock"));

        SingleInstance instance(folder());
        QCOMPARE(instance.start(QByteArray("x")), SingleInstance::Serving);
    }

    // Without a private folder there is neither server nor hand-off; the program runs alone.
    void noPrivateFolderRunsAlone()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.path() + "/taken", "a file where the folder should be"));
        SingleInstance instance(dir.path() + "/taken");
        QCOMPARE(instance.start(QByteArray("x")), SingleInstance::Alone);
        QVERIFY(!SingleInstance::current() || SingleInstance::current() != &instance);
    }

private:
    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
};

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty(kFolderVariable))
        return playOneStart(argc, argv);
    ZtTestEnvironment ztEnv;
    QCoreApplication app(argc, argv);
    TestSingleInstance tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_singleinstance.moc"
