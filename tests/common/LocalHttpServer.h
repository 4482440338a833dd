#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// A small HTTP server on 127.0.0.1 that a test starts itself, so that nothing reaches the
// network. Each path gets a canned answer; a path may also be set to never answer (for
// time-outs), to pause halfway, to send no length or less than it announces; an answer for a
// path without query serves every query on that path. Every request is recorded in arrival
// order, its path alone and with its headers; a test may also act on each request as it
// arrives, before it is answered.
class LocalHttpServer : public QObject
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray contentType = "application/octet-stream";
        QByteArray body;
        bool hang = false;            // accept the request and never answer
        qint64 announcedLength = -1;  // a Content-Length other than the body's, when >= 0
        bool closeShort = false;      // with announcedLength: close once the body is sent
        bool noLength = false;        // no Content-Length: the body ends when the connection closes
        int pauseMs = 0;              // > 0: half the body at once, the rest after this pause
        int endlessIntervalMs = -1;   // >= 0: no length, the body sent again every this many ms
                                      // until the client goes (at most for a minute)
    };

    // One request as it arrived: method, path and header lines in order.
    struct Request
    {
        QByteArray method;
        QString path;
        QList<QPair<QByteArray, QByteArray>> headers;

        // The value of the first header of that name (any case), empty when there is none.
        QByteArray header(const QByteArray &name) const
        {
            for (const auto &h : headers) {
                if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                    return h.second;
            }
            return QByteArray();
        }
        int headerCount(const QByteArray &name) const
        {
            int n = 0;
            for (const auto &h : headers)
                n += h.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
            return n;
        }
    };

    LocalHttpServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++m_connections;
                m_sockets << s;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    // A PNG picture of the size, as a server would send it.
    static QByteArray png(int width, int height, const QColor &colour = Qt::darkGreen)
    {
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        return bytes;
    }

    bool isListening() const { return m_server.isListening(); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QString url(const QString &path) const { return origin() + path; }

    void setAnswer(const QString &path, const Answer &answer) { m_answers.insert(path, answer); }
    void clearAnswers() { m_answers.clear(); }
    void setFile(const QString &path, const QByteArray &contentType, const QByteArray &body)
    {
        Answer a;
        a.contentType = contentType;
        a.body = body;
        setAnswer(path, a);
    }

    // Called with the path of each request once it is recorded and before it is answered.
    std::function<void(const QString &path)> onRequest;
    // Requests for these paths are answered but not recorded: a browser asks for its icon on
    // its own, whenever a page's load ends, which can fall into the next case's log.
    QStringList unrecordedPaths;

    const QStringList &requests() const { return m_requests; }
    // Connections accepted, also those that never sent a request (a pre-connect, a WebSocket
    // that gave up).
    int connectionCount() const { return m_connections; }
    const QList<Request> &requestDetails() const { return m_details; }
    void clearRequests()
    {
        m_requests.clear();
        m_details.clear();
    }

private:
    void onReadyRead(QTcpSocket *s)
    {
        QByteArray &buffer = m_buffers[s];
        buffer += s->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        buffer.clear();
        const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine.at(1)) : QString();
        if (!unrecordedPaths.contains(path)) {
            m_requests << path;
            Request r;
            r.method = requestLine.first();
            r.path = path;
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines.at(i).indexOf(':');
                if (colon > 0)
                    r.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
            }
            m_details << r;
            if (onRequest)
                onRequest(path);
        }
        // A path answered without its query stands for every query on it (search addresses
        // carry numbers drawn anew each time).
        const QString bare = path.section(QLatin1Char('?'), 0, 0);
        Answer a;
        if (m_answers.contains(path)) {
            a = m_answers.value(path);
        } else if (m_answers.contains(bare)) {
            a = m_answers.value(bare);
        } else {
            a.status = 404;
            a.contentType = "text/plain";
            a.body = "not found";
        }
        if (a.hang)
            return;
        const qint64 length = a.announcedLength >= 0 ? a.announcedLength : a.body.size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + (a.status == 200 ? " OK" : " Error") + "\r\n";
        head += "Content-Type: " + a.contentType + "\r\n";
        if (!a.noLength)
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (a.endlessIntervalMs >= 0) {
            head.replace("Content-Length: " + QByteArray::number(length) + "\r\n", QByteArray());
            s->write(head + a.body);
            auto *timer = new QTimer(s);
            const qint64 until = QDateTime::currentMSecsSinceEpoch() + 60000;
            const QPointer<QTcpSocket> guarded(s);
            connect(timer, &QTimer::timeout, s, [guarded, timer, a, until] {
                if (!guarded || guarded->state() != QAbstractSocket::ConnectedState
                    || QDateTime::currentMSecsSinceEpoch() > until) {
                    timer->stop();
                    return;
                }
                // Only as fast as the client reads.
                if (guarded->bytesToWrite() < (1 << 20))
                    guarded->write(a.body);
            });
            timer->start(a.endlessIntervalMs);
            return;
        }
        if (a.pauseMs > 0) {
            const int half = a.body.size() / 2;
            s->write(head + a.body.left(half));
            const QPointer<QTcpSocket> guarded(s);
            QTimer::singleShot(a.pauseMs, this, [guarded, a, half] {
                if (guarded) {
                    guarded->write(a.body.mid(half));
                    guarded->disconnectFromHost();
                }
            });
            return;
        }
        s->write(head + a.body);
        if (a.announcedLength < 0 || a.closeShort)
            s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_sockets;
    QStringList m_requests;
    QList<Request> m_details;
    int m_connections = 0;
};
