#pragma once

#include "CAppSettings.h"
#include "LocalHttpServer.h"
#include "QDropbox.h"
#include "SyncStream.h"
#include "TestTimeScale.h"

#include <QDataStream>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStringList>
#include <QTimer>

// What the tests of the cloud client share: credentials that must never reach a log, canned
// answers, a log of the client's signals, and a bound on blocking calls.
namespace DropboxTest {

inline const QString kAppKey = QStringLiteral("appkey000000001");
inline const QString kAppSecret = QStringLiteral("APPSECRET-s3cr3t");
inline const QString kToken = QStringLiteral("TOKEN-abc-Bearer-9876");
inline const QString kTokenSecret = QStringLiteral("TOKENSECRET-xyz-5432");

// Settings that send every cloud request to the stand-in at `host`, with the program registered
// and a login already held.
inline void pointCloudAt(CAppSettings &settings, const QString &host)
{
    for (const char *name :
         {CAppSettings::kCloudApiAddress, CAppSettings::kCloudWebAddress, CAppSettings::kCloudContentAddress})
        settings.setAddress(QLatin1String(name), host);
    settings.setAddress(QLatin1String(CAppSettings::kCloudAppKey), kAppKey);
    settings.cloudAppSecret = kAppSecret;
    settings.cloudToken = kToken;
    settings.cloudTokenSecret = kTokenSecret;
}

// A stream as the uploader writes it, from its parts.
inline QByteArray streamOf(const QString &dbName, const QByteArray &database, const QList<QPair<QString, QByteArray>> &files)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(SyncStream::kVersion);
    out << SyncStream::kMagic << dbName << database << quint32(files.size());
    for (const auto &f : files)
        out << f.first << f.second;
    return bytes;
}

// Every message of the run, whatever its kind: none may carry a credential.
inline QMutex g_messagesMutex;
inline QStringList g_messages;
inline QtMessageHandler g_previousHandler = nullptr;

inline void collectMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_messagesMutex);
        g_messages << message;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

inline LocalHttpServer::Answer answer(int status, const QByteArray &body, const QByteArray &type = "application/json")
{
    LocalHttpServer::Answer a;
    a.status = status;
    a.contentType = type;
    a.body = body;
    return a;
}

// The client's signals in arrival order, by name (with the number or error code they carry);
// the three token signals also with their token and secret in tokens.
struct SignalLog
{
    QStringList entries;
    QList<QStringList> tokens;
    int processed = 0;

    explicit SignalLog(QDropbox &c)
    {
        QObject::connect(&c, &QDropbox::errorOccured,
                         [this](QDropbox::Error e) { entries << QStringLiteral("errorOccured(%1)").arg(int(e)); });
        QObject::connect(&c, &QDropbox::tokenExpired, [this] { entries << QStringLiteral("tokenExpired"); });
        QObject::connect(&c, &QDropbox::fileNotFound, [this] { entries << QStringLiteral("fileNotFound"); });
        QObject::connect(&c, &QDropbox::operationFinished,
                         [this](int n) { entries << QStringLiteral("operationFinished(%1)").arg(n); });
        QObject::connect(&c, &QDropbox::requestTokenFinished,
                         [this](const QString &t, const QString &s) {
                             entries << QStringLiteral("requestTokenFinished");
                             tokens << QStringList{QStringLiteral("requestTokenFinished"), t, s};
                         });
        QObject::connect(&c, &QDropbox::accessTokenFinished,
                         [this](const QString &t, const QString &s) {
                             entries << QStringLiteral("accessTokenFinished");
                             tokens << QStringList{QStringLiteral("accessTokenFinished"), t, s};
                         });
        QObject::connect(&c, &QDropbox::tokenChanged,
                         [this](const QString &t, const QString &s) {
                             entries << QStringLiteral("tokenChanged");
                             tokens << QStringList{QStringLiteral("tokenChanged"), t, s};
                         });
        QObject::connect(&c, &QDropbox::accountInfoReceived,
                         [this](const QString &) { entries << QStringLiteral("accountInfoReceived"); });
        QObject::connect(&c, &QDropbox::spaceUsageReceived,
                         [this](const QString &) { entries << QStringLiteral("spaceUsageReceived"); });
        QObject::connect(&c, &QDropbox::metadataReceived,
                         [this](const QString &) { entries << QStringLiteral("metadataReceived"); });
        QObject::connect(&c, &QDropbox::sharedLinkReceived,
                         [this](const QString &) { entries << QStringLiteral("sharedLinkReceived"); });
        QObject::connect(&c, &QDropbox::revisionsReceived,
                         [this](const QString &) { entries << QStringLiteral("revisionsReceived"); });
        QObject::connect(&c, &QDropbox::networkReplyFinishedProcessed, [this](bool) { ++processed; });
    }
};

// Cancels a blocking call that has not come back within its bound, so that a wait that never
// ends fails the test instead of hanging it.
class WaitGuard
{
public:
    WaitGuard(QDropbox &client, int ms)
    {
        QTimer::singleShot(int(ztScaledMs(ms)), &m_context, [this, &client] {
            fired = true;
            client.cancelRequests();
        });
    }
    bool fired = false;

private:
    QObject m_context;
};

} // namespace DropboxTest
