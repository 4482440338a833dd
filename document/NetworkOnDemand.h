#pragma once

#include <QObject>
#include <QTimer>

class QByteArray;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Sends requests through a QNetworkAccessManager that exists only while they do. Every living
// manager keeps Qt's network configuration manager polling the machine's interfaces every 10 s
// on a thread of its own, so a manager held for the program's life wakes it at rest for
// nothing. This one is made at the first request, kept while any of its replies exists (a
// reply is the manager's child), and let go a short while after the last one is deleted, so
// that a run of requests one after another (a chunked upload, a chain of lists) keeps its
// connection.
//
// The requests themselves are the manager's: what a caller sets on a request (time-outs through
// ReplyLimits, TLS, the redirect policy) and does with a reply is unchanged. A reply must be
// deleted (deleteLater in its handler) for the manager to go.
class NetworkOnDemand : public QObject
{
    Q_OBJECT
public:
    explicit NetworkOnDemand(QObject *parent = nullptr);
    ~NetworkOnDemand() override;

    QNetworkReply *get(const QNetworkRequest &request);
    QNetworkReply *post(const QNetworkRequest &request, const QByteArray &data);

    // The manager of the requests under way (or just ended), null when there is none.
    QNetworkAccessManager *activeManager() const { return m_manager; }
    // How long the manager stays after its last reply is gone; tests shorten it.
    void setLingerMs(int ms) { m_linger.setInterval(ms); }
    static constexpr int kLingerMs = 3000;

signals:
    // Every reply of this sender, as QNetworkAccessManager::finished gives it.
    void finished(QNetworkReply *reply);

private:
    QNetworkAccessManager *manager();
    QNetworkReply *track(QNetworkReply *reply);
    void replyGone();
    void release();

    QNetworkAccessManager *m_manager = nullptr;
    int m_replies = 0;
    QTimer m_linger;
};
