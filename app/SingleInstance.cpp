#include "SingleInstance.h"

#include "AppLogging.h"
#include "PlatformFolders.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QTimer>

namespace {

const char kSocketName[] = "/instance.sock";
const char kLockName[] = "/instance.lock";
// How long a start waits for a running instance to answer and to take the payload.
const int kConnectTimeoutMs = 2000;
const int kWriteTimeoutMs = 5000;
// Longer than any start needs between taking the lock and listening.
const int kLockTimeoutMs = 20000;

SingleInstance *&serving()
{
    static SingleInstance *instance = nullptr;
    return instance;
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder.isEmpty() ? defaultFolder() : folder)
{
}

SingleInstance::~SingleInstance()
{
    if (serving() == this)
        serving() = nullptr;
}

SingleInstance *SingleInstance::current()
{
    return serving();
}

QString SingleInstance::defaultFolder()
{
    const QString root = PlatformFolders::privateTempRoot();
    if (root.isEmpty())
        return QString();
    const QString folder = root + QStringLiteral("/instance");
    return PlatformFolders::ensurePrivateFolder(folder) ? folder : QString();
}

QString SingleInstance::socketPath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1String(kSocketName);
}

SingleInstance::Outcome SingleInstance::start(const QByteArray &payload)
{
    if (m_folder.isEmpty() || !PlatformFolders::ensurePrivateFolder(m_folder)) {
        qCDebug(ztApp) << "SingleInstance: no private folder for the instance socket";
        return Alone;
    }
    // Between the failed connect and the listen nobody else may decide, or two simultaneous
    // starts would both find nobody and both listen. A lock left by a killed process is
    // recognised by its process id and taken over.
    QLockFile lock(m_folder + QLatin1String(kLockName));
    if (!lock.tryLock(kLockTimeoutMs)) {
        qCDebug(ztApp) << "SingleInstance: lock not taken" << lock.error();
        return Alone;
    }
    if (handTo(payload))
        return HandedOff;

    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered, so a socket file still there belongs to an instance that has died.
    QLocalServer::removeServer(socketPath());
    if (!server->listen(socketPath())) {
        qCDebug(ztApp) << "SingleInstance: cannot listen" << server->errorString();
        delete server;
        return Alone;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    serving() = this;
    return Serving;
}

bool SingleInstance::handTo(const QByteArray &payload)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    // Connected means a live instance listens: the payload is its, even if writing it fails.
    if (socket.write(payload) != payload.size())
        qCDebug(ztApp) << "SingleInstance: payload not written" << socket.errorString();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kWriteTimeoutMs)) {
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteTimeoutMs);
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        m_pending.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!m_pending.contains(socket))
                return;
            QByteArray &buffer = m_pending[socket];
            buffer += socket->readAll();
            if (buffer.size() > kMaxPayloadBytes)
                dropClient(socket);
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { finishClient(socket); });
        // A client that neither finishes nor goes away is cut off.
        QPointer<QLocalSocket> guard(socket);
        QTimer::singleShot(kReadTimeoutMs, this, [this, guard] {
            if (guard && m_pending.contains(guard))
                dropClient(guard);
        });
        if (socket->state() != QLocalSocket::ConnectedState)
            finishClient(socket);
    }
}

void SingleInstance::finishClient(QLocalSocket *socket)
{
    if (!m_pending.contains(socket))
        return;
    QByteArray payload = m_pending.take(socket) + socket->readAll();
    socket->deleteLater();
    if (payload.size() > kMaxPayloadBytes)
        return;
    emit payloadReceived(payload);
}

void SingleInstance::dropClient(QLocalSocket *socket)
{
    qCDebug(ztApp) << "SingleInstance: client dropped";
    m_pending.remove(socket);
    socket->abort();
    socket->deleteLater();
}
