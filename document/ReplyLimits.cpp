/*
 * Watches a network reply through its signals and two timers and aborts it when a limit is passed.
 * Arriving data goes through check(), which renews the idle timer, while the total timer runs on
 * from construction. Both a timer running out and too much data end in stop(), and a reply that
 * finishes stops both timers.
 */
#include "ReplyLimits.h"

#include <QNetworkReply>
#include <QNetworkRequest>

ReplyLimits *ReplyLimits::guard(QNetworkReply *reply, qint64 maxBytes, int totalMs, int idleMs)
{
    if (!reply)
        return nullptr;
    return new ReplyLimits(reply, maxBytes, totalMs, idleMs);
}

ReplyLimits::ReplyLimits(QNetworkReply *reply, qint64 maxBytes, int totalMs, int idleMs)
    : QObject(reply)
    , m_reply(reply)
    , m_maxBytes(maxBytes)
{
    m_total.setSingleShot(true);
    m_idle.setSingleShot(true);
    connect(&m_total, &QTimer::timeout, this, [this] { stop(false); });
    connect(&m_idle, &QTimer::timeout, this, [this] { stop(false); });
    // The announced length is refused before any of the body is taken.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (!m_reply)
            return;
        const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > m_maxBytes)
            stop(true);
    });
    // Raw bytes as they arrive, and what Qt holds unread after decompressing them.
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) { check(received); });
    connect(reply, &QNetworkReply::readyRead, this, [this] {
        if (m_reply)
            check(m_reply->bytesAvailable());
    });
    connect(reply, &QNetworkReply::finished, this, [this] {
        m_total.stop();
        m_idle.stop();
    });
    if (totalMs > 0)
        m_total.start(totalMs);
    if (idleMs > 0) {
        // Without an idle limit the interval stays 0, which check() takes as nothing to renew.
        m_idle.setInterval(idleMs);
        m_idle.start();
    }
}

void ReplyLimits::check(qint64 received)
{
    // start() begins the idle time anew. A timer already stopped is left so, and late data does
    // not revive it.
    if (m_idle.interval() > 0 && m_idle.isActive())
        m_idle.start();
    // Exactly m_maxBytes is still accepted.
    if (received > m_maxBytes)
        stop(true);
}

void ReplyLimits::stop(bool tooLarge)
{
    m_total.stop();
    m_idle.stop();
    if (!m_reply || m_reply->isFinished())
        return;
    // The cause is recorded before abort(), which emits finished() at once, so handlers can
    // already read it there.
    if (tooLarge)
        m_tooLarge = true;
    else
        m_timedOut = true;
    m_reply->abort();
}

bool ReplyLimits::succeeded(QNetworkReply *reply)
{
    if (!reply || !reply->isFinished() || reply->error() != QNetworkReply::NoError)
        return false;
    // A reply without an HTTP status gives 0 here and does not count as succeeded, nor does a
    // redirect that was not followed, such as 302.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
}
