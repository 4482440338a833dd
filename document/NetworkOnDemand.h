#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>

class QByteArray;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Sends requests through a QNetworkAccessManager that exists only while they are under way.
// Every living manager keeps Qt's network configuration manager polling the machine's
// interfaces every 10 s on a thread of its own, so a manager held for the program's life wakes
// it at rest for nothing. This one is made at the first request and let go a short while after
// the last one has ended, so that a run of requests one after another (a chunked upload, a
// chain of lists) keeps its connection.
//
// A request has ended once the handlers of finished() have returned (a handler that runs a
// dialog keeps it under way). Its reply stays valid until then; a handler may deleteLater() it
// as usual, and one that is still there goes with the manager (a reply released inside a modal
// dialog's event loop would otherwise wait for that dialog to close). The requests themselves
// are the manager's: what a caller sets on a request (time-outs through ReplyLimits, TLS, the
// redirect policy) and does with a reply is unchanged.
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
    // How long the manager stays after the last request ended; tests shorten it.
    void setLingerMs(int ms) { m_linger.setInterval(ms); }
    static constexpr int kLingerMs = 3000;

signals:
    // Every reply of this sender, as QNetworkAccessManager::finished gives it.
    void finished(QNetworkReply *reply);

private:
    QNetworkAccessManager *manager();
    QNetworkReply *track(QNetworkReply *reply);
    void replyFinished(QNetworkReply *reply);
    void ended(QObject *reply);
    void release();

    QNetworkAccessManager *m_manager = nullptr;
    // The replies whose requests are under way.
    QSet<QObject *> m_open;
    QTimer m_linger;
};
