#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// Keeps the program to one running instance per user and carries a later start's arguments
// to it. The first start listens on a local socket in a folder only the user can enter; a
// later one connects, hands over its payload and ends. A lock file around the choice makes
// one of two simultaneous starts the server and the other its first client; a socket left
// behind by a killed instance answers nobody and is replaced.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum Outcome {
        HandedOff, // a running instance took the payload: this start ends
        Serving,   // this process is the instance now
        Alone      // neither was possible (no private folder, no socket); run without hand-off
    };

    // Largest payload a client may send, and how long it may take to send it.
    static const int kMaxPayloadBytes = 64 * 1024;
    static const int kReadTimeoutMs = 5000;

    // folder: where the socket and its lock live; empty for the per-user default.
    explicit SingleInstance(const QString &folder = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Hands the payload to a running instance, or becomes the instance.
    Outcome start(const QByteArray &payload);

    // The serving instance of this process, if any; the controller connects to it.
    static SingleInstance *current();

    // A private folder under the runtime folder (or the private temporary folder).
    static QString defaultFolder();
    QString socketPath() const;

signals:
    // One client's whole payload, received up to its disconnect; nothing is decoded here.
    void payloadReceived(const QByteArray &payload);

private slots:
    void acceptConnections();

private:
    bool handTo(const QByteArray &payload);
    void finishClient(QLocalSocket *socket);
    void dropClient(QLocalSocket *socket);

    QString m_folder;
    QLocalServer *m_server = nullptr;
    QHash<QLocalSocket *, QByteArray> m_pending;
};
