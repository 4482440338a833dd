/*
 * Wraps one GET and judges its host before a connection is opened. The constructor sends a
 * configured host straight to startTo(); an address literal or a name goes through lookedUp(),
 * which either ends the reply with an error or lets startTo() make the inner request. From then on
 * the inner reply's headers are copied here and its body collects in m_buffer, which readData()
 * empties. The end comes from end() or innerFinished(), and both check isFinished() so that
 * receivers hear of it once.
 */
#include "ParserReply.h"

#include "ParserLogging.h"
#include "ParserRequest.h"

#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUrl>

#include <cstring>

std::function<QList<QHostAddress>(const QString &)> ParserReply::resolverForTests;

ParserReply::ParserReply(QNetworkAccessManager *manager, const QNetworkRequest &request)
    : QNetworkReply(manager)
    , m_manager(manager)
    , m_request(request)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    // QIODevice reads only from an open device; without this, readAll() would give nothing.
    open(QIODevice::ReadOnly);

    const QUrl url = request.url();
    const QString host = url.host();
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    if (ParserRequest::isConfiguredHost(host, port)) {
        // A null address tells startTo() to send the request as it stands. The local-network check
        // is skipped, since a configured host may well be there.
        startTo(QHostAddress());
        return;
    }
    const QHostAddress literal(host);
    if (!literal.isNull()) {
        // Later, as any end comes: the caller connects to the reply only once it has it.
        QTimer::singleShot(0, this, [this, literal] { lookedUp({literal}, true); });
        return;
    }
    if (resolverForTests) {
        const QList<QHostAddress> addresses = resolverForTests(host);
        QTimer::singleShot(0, this, [this, addresses] { lookedUp(addresses, !addresses.isEmpty()); });
        return;
    }
    m_lookupId = QHostInfo::lookupHost(host, this, [this](const QHostInfo &info) {
        // Cleared first, so that neither abort() nor the destructor cancels a lookup that is over.
        m_lookupId = -1;
        lookedUp(info.addresses(), info.error() == QHostInfo::NoError);
    });
}

ParserReply::~ParserReply()
{
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    // The request's reply is the manager's child, as the manager's clean-up expects (it deletes
    // every reply below it, children of children included); it goes with this one.
    if (m_inner) {
        m_inner->disconnect(this);
        m_inner->deleteLater();
    }
}

void ParserReply::lookedUp(const QList<QHostAddress> &addresses, bool found)
{
    // An abort() may have ended the reply while this call was queued; going on would send a
    // request nobody waits for.
    if (isFinished())
        return;
    if (!found || addresses.isEmpty()) {
        end(QNetworkReply::HostNotFoundError, QStringLiteral("Host not found"));
        return;
    }
    const QUrl url = m_request.url();
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    // One address of the local network among the name's answers is enough to refuse it: which
    // one a connection would take is not known beforehand.
    for (const QHostAddress &address : addresses) {
        if (ParserRequest::isLocalAddress(address) && !ParserRequest::isConfiguredHost(address, port)) {
            qCDebug(lcParser).noquote() << "address refused (local network):" << url.host();
            // Set before end(), which emits finished() at once: a receiver calling failureOf()
            // there already reads this flag.
            m_refusedLocal = true;
            end(QNetworkReply::ContentAccessDenied,
                QStringLiteral("The address belongs to the local network"));
            return;
        }
    }
    // All addresses have passed by now. The first IPv4 one is preferred; without any, the first of
    // the list is used.
    QHostAddress chosen = addresses.first();
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            chosen = address;
            break;
        }
    }
    const bool literal = !QHostAddress(url.host()).isNull();
    startTo(literal ? QHostAddress() : chosen);
}

void ParserReply::startTo(const QHostAddress &address)
{
    QNetworkRequest request = m_request;
    if (!address.isNull()) {
        // To the address that was checked; the site still sees, and is checked against, its name.
        QUrl target = request.url();
        // Taken before setHost() replaces it: the Host header and the certificate check both need
        // the name.
        const QString name = target.host();
        QByteArray hostHeader = QUrl::toAce(name);
        if (target.port() != -1)
            hostHeader += ':' + QByteArray::number(target.port());
        target.setHost(address.toString());
        request.setUrl(target);
        request.setRawHeader("Host", hostHeader);
        request.setPeerVerifyName(name);
    }
    m_inner = m_manager->get(request);
    connect(m_inner, &QNetworkReply::metaDataChanged, this, [this] {
        copyMetaData();
        emit metaDataChanged();
    });
    connect(m_inner, &QNetworkReply::readyRead, this, [this] {
        if (!m_inner || !m_inner->isOpen())
            return;
        m_buffer += m_inner->readAll();
        emit readyRead();
    });
    connect(m_inner, &QNetworkReply::downloadProgress, this, &QNetworkReply::downloadProgress);
    connect(m_inner, &QNetworkReply::finished, this, &ParserReply::innerFinished);
}

// Runs when the headers arrive and again at the end; setting a header twice just replaces it.
void ParserReply::copyMetaData()
{
    if (!m_inner)
        return;
    // The known headers (type, length, location) are read from the raw ones as they are set.
    for (const QNetworkReply::RawHeaderPair &pair : m_inner->rawHeaderPairs())
        setRawHeader(pair.first, pair.second);
    for (const QNetworkRequest::Attribute attribute :
         {QNetworkRequest::HttpStatusCodeAttribute, QNetworkRequest::HttpReasonPhraseAttribute,
          QNetworkRequest::RedirectionTargetAttribute})
        setAttribute(attribute, m_inner->attribute(attribute));
}

void ParserReply::innerFinished()
{
    if (!m_inner || isFinished())
        return;
    copyMetaData();
    // An aborted reply is closed and has nothing to read.
    if (m_inner->isOpen())
        m_buffer += m_inner->readAll();
    const QNetworkReply::NetworkError error = m_inner->error();
    if (error != QNetworkReply::NoError)
        setError(error, m_inner->errorString());
    // Error, headers and body are in place before the signals, because receivers read them inside
    // finished().
    setFinished(true);
    if (error != QNetworkReply::NoError)
        emit errorOccurred(error);
    emit finished();
}

void ParserReply::end(QNetworkReply::NetworkError error, const QString &text)
{
    if (isFinished())
        return;
    setError(error, text);
    setFinished(true);
    emit errorOccurred(error);
    emit finished();
}

void ParserReply::abort()
{
    if (isFinished())
        return;
    if (m_inner) {
        // The inner reply's own end then leads through innerFinished(), which passes on its error,
        // so end() is not called here.
        m_inner->abort();
        return;
    }
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    end(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

qint64 ParserReply::bytesAvailable() const
{
    // The base class adds what QIODevice has already taken into its own read buffer.
    return m_buffer.size() + QNetworkReply::bytesAvailable();
}

qint64 ParserReply::readData(char *data, qint64 maxSize)
{
    // -1 means the end of the data, 0 only that nothing has come yet.
    if (m_buffer.isEmpty())
        return isFinished() ? -1 : 0;
    // With 10 bytes buffered and a maxSize of 4, 4 are handed over and 6 stay for the next read.
    const qint64 n = qMin<qint64>(maxSize, m_buffer.size());
    std::memcpy(data, m_buffer.constData(), size_t(n));
    m_buffer.remove(0, int(n));
    return n;
}
