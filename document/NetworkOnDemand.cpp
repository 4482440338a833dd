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
        connect(m_manager, &QNetworkAccessManager::finished, this, &NetworkOnDemand::finished);
    }
    return m_manager;
}

QNetworkReply *NetworkOnDemand::track(QNetworkReply *reply)
{
    if (reply) {
        ++m_replies;
        connect(reply, &QObject::destroyed, this, &NetworkOnDemand::replyGone);
    } else if (m_replies == 0) {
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

void NetworkOnDemand::replyGone()
{
    if (m_replies > 0 && --m_replies == 0)
        m_linger.start();
}

void NetworkOnDemand::release()
{
    if (m_replies > 0 || !m_manager)
        return;
    QNetworkAccessManager *gone = m_manager;
    m_manager = nullptr;
    delete gone;
}
