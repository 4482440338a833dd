#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// A small HTTP server on 127.0.0.1 that a test starts itself, so that nothing reaches the
// network. Each path gets a canned answer; a path may also be set to never answer (for
// time-outs), to answer only after a delay, to pause halfway, to send no length or less than it
// announces, or a body without end, and an answer may carry a Location; an answer for a path
// without query serves every query on that path. Answers whose connection the client closed
// before their body's end are listed (cutShort): a download aborted at its limit. Every request is recorded in arrival
// order, its path alone and with its headers; a test may also act on each request as it
// arrives, before it is answered.
//
// HTTPS: useHttps(folder) makes, with the openssl command, a certificate authority and a
// server certificate for the IP address 127.0.0.1 in that (temporary) folder; from then on
// every connection is served over TLS with that certificate and origin() begins with https.
// The client must trust caCertificates() for the run (the cloud code through
// addCloudTestCaCertificates); a second server with its own authority, not trusted, serves
// a certificate the client must refuse:
//
//     QTemporaryDir dir;
//     LocalHttpServer server;
//     QVERIFY2(server.useHttps(dir.path()), qPrintable(server.httpsError()));
//     addCloudTestCaCertificates(server.caCertificates());
//     server.setAnswer("GET", "/2/files/download", answer);
//     ... request server.url("/2/files/download") ...
//
// Answers may be set per method ("GET", "POST") or for any method; a request's body is read
// by its Content-Length and recorded. Every answer says "Connection: close".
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
        QList<QPair<QByteArray, QByteArray>> headers; // sent after the content type
        QList<QByteArray> chunks;     // not empty: chunked, one chunk each, chunkPauseMs apart
        int chunkPauseMs = 0;
        bool closeWithoutAnswer = false; // read the request, then close the connection
        int delayMs = 0;              // > 0: the whole answer only after this pause
        QByteArray location;          // not empty: sent as the Location header
    };

    // One request as it arrived: method, path (with its raw query), header lines in order
    // and body.
    struct Request
    {
        QByteArray method;
        QString path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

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
        m_server.owner = this;
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++m_connections;
                m_sockets << s;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
                connect(s, &QTcpSocket::bytesWritten, this, [this, s](qint64 n) { m_sending[s].sent += n; });
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    const Sending sending = m_sending.take(s);
                    if (!sending.path.isEmpty() && (sending.total < 0 || sending.sent < sending.total))
                        m_cutShort << sending.path;
                });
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

    ~LocalHttpServer() override
    {
        // The listener's sockets outlive this object's other members: what they still report
        // on their way out is not heard.
        for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
            socket->disconnect(this);
    }

    // A PNG file whose header claims width x height pixels: small, but a reader that trusts
    // the header allocates the whole picture.
    static QByteArray pngClaiming(quint32 width, quint32 height)
    {
        QByteArray bytes = png(1, 1);
        // The signature (8), the IHDR chunk's length (4) and type (4), then width and height.
        for (int i = 0; i < 4; ++i) {
            bytes[16 + i] = char((width >> (24 - 8 * i)) & 0xff);
            bytes[20 + i] = char((height >> (24 - 8 * i)) & 0xff);
        }
        // The chunk's CRC covers its type and its 13 bytes of data.
        quint32 crc = 0xffffffffu;
        for (int i = 12; i < 12 + 4 + 13; ++i) {
            crc ^= quint8(bytes.at(i));
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xffffffffu;
        for (int i = 0; i < 4; ++i)
            bytes[29 + i] = char((crc >> (24 - 8 * i)) & 0xff);
        return bytes;
    }

    bool isListening() const { return m_server.isListening(); }
    QString origin() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_https ? "https" : "http").arg(m_server.serverPort());
    }
    QString url(const QString &path) const { return origin() + path; }

    // Makes a certificate authority and a server certificate for 127.0.0.1 in folder (made when
    // missing) and serves every later connection over TLS. False (see httpsError) when openssl
    // fails. With `dnsName` the certificate is for that name only, not for the address.
    bool useHttps(const QString &folder, const QString &dnsName = QString())
    {
        const QDir dir(folder);
        if (!dir.mkpath(QStringLiteral("."))) {
            m_httpsError = QStringLiteral("cannot make ") + folder;
            return false;
        }
        const QString ext = dir.filePath(QStringLiteral("server.ext"));
        QFile extFile(ext);
        if (!extFile.open(QIODevice::WriteOnly)
            || extFile.write("basicConstraints=CA:FALSE\nsubjectAltName="
                             + (dnsName.isEmpty() ? QByteArray("IP:127.0.0.1") : "DNS:" + dnsName.toUtf8())
                             + "\nextendedKeyUsage=serverAuth\n") < 0) {
            m_httpsError = QStringLiteral("cannot write ") + ext;
            return false;
        }
        extFile.close();
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        const QList<QStringList> steps{
            QStringList{"req", "-x509"} + ec
                + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Zentari test CA",
                              "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                              "keyUsage=critical,keyCertSign,cRLSign"},
            QStringList{"req"} + ec
                + QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj",
                              "/CN=" + (dnsName.isEmpty() ? QStringLiteral("127.0.0.1") : dnsName)},
            QStringList{"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                        "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
        };
        for (const QStringList &args : steps) {
            QProcess openssl;
            openssl.setWorkingDirectory(folder);
            openssl.start(QStringLiteral("openssl"), args);
            if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
                || openssl.exitCode() != 0) {
                m_httpsError = QStringLiteral("openssl %1: %2%3")
                                   .arg(args.join(QLatin1Char(' ')), openssl.errorString(),
                                        QString::fromLocal8Bit(openssl.readAllStandardError()));
                return false;
            }
        }
        QFile key(dir.filePath(QStringLiteral("server.key")));
        if (!key.open(QIODevice::ReadOnly)) {
            m_httpsError = QStringLiteral("no server key");
            return false;
        }
        m_server.key = QSslKey(key.readAll(), QSsl::Ec);
        const QList<QSslCertificate> server = QSslCertificate::fromPath(dir.filePath(QStringLiteral("server.pem")));
        m_ca = QSslCertificate::fromPath(dir.filePath(QStringLiteral("ca.pem")));
        if (m_server.key.isNull() || server.isEmpty() || m_ca.isEmpty()) {
            m_httpsError = QStringLiteral("the certificates made do not read");
            return false;
        }
        m_server.certificate = server.first();
        m_https = true;
        return true;
    }
    QString httpsError() const { return m_httpsError; }
    // The authority that signed the server certificate, for the client to trust.
    QList<QSslCertificate> caCertificates() const { return m_ca; }

    void setAnswer(const QString &path, const Answer &answer) { m_answers.insert(path, answer); }
    // Only for requests of that method; before an answer for any method.
    void setAnswer(const QByteArray &method, const QString &path, const Answer &answer)
    {
        m_answers.insert(QString::fromLatin1(method) + QLatin1Char(' ') + path, answer);
    }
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
    // Asked for a request that no canned answer serves, before it gets a 404: a site that makes
    // its answers from the request (a search, an item by its number). True when it filled
    // `answer`. Canned answers, also those set later, go first.
    std::function<bool(const Request &request, Answer *answer)> answerFor;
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
        m_cutShort.clear();
    }
    // The paths of answers whose connection the client closed before the whole body was sent
    // (every one of an endless body): a download aborted at its limit.
    const QStringList &cutShort() const { return m_cutShort; }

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
        QList<QPair<QByteArray, QByteArray>> headers;
        qint64 bodyLength = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            if (colon <= 0)
                continue;
            headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
            if (headers.last().first.compare("Content-Length", Qt::CaseInsensitive) == 0)
                bodyLength = qMax<qint64>(0, headers.last().second.toLongLong());
        }
        // The request is whole once its body has arrived.
        if (buffer.size() - (end + 4) < bodyLength)
            return;
        const QByteArray body = buffer.mid(end + 4, int(bodyLength));
        buffer.remove(0, end + 4 + int(bodyLength));
        const QByteArray method = requestLine.first();
        const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine.at(1)) : QString();
        Request r;
        r.method = method;
        r.path = path;
        r.headers = headers;
        r.body = body;
        if (!unrecordedPaths.contains(path)) {
            m_requests << path;
            m_details << r;
            if (onRequest)
                onRequest(path);
        }
        // A path answered without its query stands for every query on it (search addresses
        // carry numbers drawn anew each time).
        const QString bare = path.section(QLatin1Char('?'), 0, 0);
        const QString byMethod = QString::fromLatin1(method) + QLatin1Char(' ');
        Answer a;
        if (m_answers.contains(byMethod + path)) {
            a = m_answers.value(byMethod + path);
        } else if (m_answers.contains(path)) {
            a = m_answers.value(path);
        } else if (m_answers.contains(byMethod + bare)) {
            a = m_answers.value(byMethod + bare);
        } else if (m_answers.contains(bare)) {
            a = m_answers.value(bare);
        } else if (!answerFor || !answerFor(r, &a)) {
            a = Answer();
            a.status = 404;
            a.contentType = "text/plain";
            a.body = "not found";
        }
        if (a.closeWithoutAnswer) {
            s->disconnectFromHost();
            return;
        }
        if (a.hang)
            return;
        if (a.delayMs > 0) {
            const QPointer<QTcpSocket> guarded(s);
            Answer now = a;
            now.delayMs = 0;
            QTimer::singleShot(a.delayMs, this, [this, guarded, now, path] {
                if (guarded && guarded->state() == QAbstractSocket::ConnectedState)
                    answer(guarded, now, path);
            });
            return;
        }
        answer(s, a, path);
    }

    void answer(QTcpSocket *s, const Answer &a, const QString &path)
    {
        const qint64 length = a.announcedLength >= 0 ? a.announcedLength : a.body.size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + (a.status == 200 ? " OK" : " Error") + "\r\n";
        head += "Content-Type: " + a.contentType + "\r\n";
        if (!a.location.isEmpty())
            head += "Location: " + a.location + "\r\n";
        for (const auto &h : a.headers)
            head += h.first + ": " + h.second + "\r\n";
        if (!a.chunks.isEmpty())
            head += "Transfer-Encoding: chunked\r\n";
        else if (!a.noLength)
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        head += "Connection: close\r\n\r\n";
        Sending &sending = m_sending[s];
        sending.path = path;
        sending.sent = 0;
        sending.total = a.endlessIntervalMs >= 0 ? -1 : head.size() + a.body.size();
        if (!a.chunks.isEmpty()) {
            sending.path.clear();
            s->write(head);
            const QPointer<QTcpSocket> guarded(s);
            for (int i = 0; i <= a.chunks.size(); ++i) {
                // The last step is the empty chunk that ends the body.
                const QByteArray piece = i < a.chunks.size() ? a.chunks.at(i) : QByteArray();
                const bool last = i == a.chunks.size();
                QTimer::singleShot(i * a.chunkPauseMs, this, [guarded, piece, last] {
                    if (!guarded)
                        return;
                    guarded->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
                    if (last)
                        guarded->disconnectFromHost();
                });
            }
            return;
        }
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

    // Hands out TLS sockets once useHttps has made the certificates.
    struct Listener : QTcpServer
    {
        LocalHttpServer *owner = nullptr;
        QSslCertificate certificate;
        QSslKey key;

        void incomingConnection(qintptr descriptor) override
        {
            if (!owner->m_https) {
                QTcpServer::incomingConnection(descriptor);
                return;
            }
            auto *socket = new QSslSocket(this);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
            socket->setLocalCertificate(certificate);
            socket->setPrivateKey(key);
            addPendingConnection(socket);
            socket->startServerEncryption();
        }
    };

    Listener m_server;
    bool m_https = false;
    QString m_httpsError;
    QList<QSslCertificate> m_ca;
    QHash<QString, Answer> m_answers;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_sockets;
    QStringList m_requests;
    QList<Request> m_details;
    // What each connection is sending: the path answered, bytes written and to write (-1: no end).
    struct Sending
    {
        QString path;
        qint64 sent = 0;
        qint64 total = 0;
    };
    QHash<QTcpSocket *, Sending> m_sending;
    QStringList m_cutShort;
    int m_connections = 0;
};
