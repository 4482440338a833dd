#include "NetworkOnDemand.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

NetworkOnDemand::NetworkOnDemand(QObject *parent) : QObject(parent)
{
    m_linger.setSingleShot(true);
    m_linger.setInterval(kLingerMs);
    connect(&m_linger, &QTimer::timeout, this, &NetworkOnDemand::release);
}

// The manager, a child, goes with this object after every connection to it is cut, so its
// replies' ends reach nothing here.
NetworkOnDemand::~NetworkOnDemand() = default;

QNetworkAccessManager *NetworkOnDemand::manager()
{
    m_linger.stop();
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(this);
        connect(m_manager, &QNetworkAccessManager::finished, this, &NetworkOnDemand::replyFinished);
    }
    return m_manager;
}

QNetworkReply *NetworkOnDemand::track(QNetworkReply *reply)
{
    if (reply) {
        m_open.insert(reply);
        // A reply deleted before its end (by its caller, or with an aborted run) ends there.
        connect(reply, &QObject::destroyed, this, &NetworkOnDemand::ended);
    } else if (m_open.isEmpty()) {
        m_linger.start();
    }
    return reply;
}

QNetworkReply *NetworkOnDemand::get(const QNetworkRequest &request)
{
    return track(manager()->get(request));
}

QNetworkReply *NetworkOnDemand::post(const QNetworkRequest &request, const QByteArray &data)
{
    return track(manager()->post(request, data));
}

void NetworkOnDemand::replyFinished(QNetworkReply *reply)
{
    emit finished(reply);
    ended(reply);
}

void NetworkOnDemand::ended(QObject *reply)
{
    if (m_open.remove(reply) && m_open.isEmpty())
        m_linger.start();
}

void NetworkOnDemand::release()
{
    if (!m_open.isEmpty() || !m_manager)
        return;
    // Replies still there (ended, not yet deleted) go with it.
    QNetworkAccessManager *gone = m_manager;
    m_manager = nullptr;
    delete gone;
}
