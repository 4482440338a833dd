/*
 * Sends the parsers' requests, bounds them and sorts their ends into one Failure. send() admits an
 * address by its form and starts it under limits of size and time. A receiver then claims the
 * answer with takeCurrent() or gives it up with dropCurrent(), and asks failureOf() what became of
 * it; fetch() does all this in one blocking call. The host rules here also serve ParserReply and
 * the page interceptor, and read one table, shared by the whole process, that setConfiguredHost()
 * fills.
 */
#include "ParserRequest.h"

#include "CZntReader.h"
#include "ParserReply.h"
#include "ParserScriptEngine.h"
#include "ReplyLimits.h"
#include "Translation.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

const char ParserRequest::kUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/52.0.2743.116 "
    "Safari/537.36";
const char ParserRequest::kAccept[] = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

// Judges the form only: scheme and a non-empty host. Whether the host lies in the local network is
// decided later, in ParserReply or the page interceptor.
bool ParserRequest::isAllowed(const QUrl &url, bool dataToo)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data"))
        return dataToo;
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

namespace {

// An empty name marks an unset slot, a null address a host given by name, and port -1 any port.
struct ConfiguredHost
{
    QString name;
    QHostAddress address;
    int port = -1;
};

ConfiguredHost &configuredHost(int slot)
{
    static ConfiguredHost hosts[ParserRequest::ConfiguredSlots];
    // A slot out of range is clamped, not refused: -1 gives slot 0.
    return hosts[qBound(0, slot, int(ParserRequest::ConfiguredSlots) - 1)];
}

// An IPv4 address inside IPv6 (::ffff:a.b.c.d) is that IPv4 address.
QHostAddress plainAddress(const QHostAddress &address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4) : address;
}

} // namespace

bool ParserRequest::isLocalAddress(const QHostAddress &address)
{
    const QHostAddress a = plainAddress(address);
    // What is no address at all counts as local and is thereby refused.
    if (a.isNull())
        return true;
    if (a.isLoopback() || a.isLinkLocal() || a.isSiteLocal() || a.isUniqueLocalUnicast())
        return true;
    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 ip = a.toIPv4Address();
        const auto within = [ip](quint32 net, int bits) { return (ip >> (32 - bits)) == (net >> (32 - bits)); };
        return within(0x00000000, 8)       // "this network": 0.0.0.0 reaches the own machine
               || within(0x0A000000, 8)    // 10/8
               || within(0xAC100000, 12)   // 172.16/12
               || within(0xC0A80000, 16)   // 192.168/16
               || within(0x64400000, 10);  // 100.64/10, the carrier's shared private range
    }
    return a == QHostAddress(QHostAddress::AnyIPv6);
}

void ParserRequest::setConfiguredHost(int slot, const QString &address)
{
    ConfiguredHost host;
    const QString text = address.trimmed();
    if (!text.isEmpty()) {
        const QUrl url = QUrl::fromUserInput(text.contains(QLatin1String("://")) ? text : QStringLiteral("http://") + text);
        host.name = url.host().toLower();
        host.address = plainAddress(QHostAddress(host.name));
        host.port = url.port();
    }
    // An empty text stores a fresh entry, which clears the slot.
    configuredHost(slot) = host;
}

bool ParserRequest::isConfiguredHost(const QString &host, int port)
{
    const QString name = host.toLower();
    for (int slot = 0; slot < ConfiguredSlots; ++slot) {
        const ConfiguredHost &c = configuredHost(slot);
        // The whole name must match, so a subdomain of a configured host does not. Callers pass
        // the port really used, 80 or 443 when the address names none.
        if (!c.name.isEmpty() && c.name == name && (c.port == -1 || c.port == port))
            return true;
    }
    return false;
}

bool ParserRequest::isConfiguredHost(const QHostAddress &address, int port)
{
    const QHostAddress a = plainAddress(address);
    for (int slot = 0; slot < ConfiguredSlots; ++slot) {
        const ConfiguredHost &c = configuredHost(slot);
        // Catches a name that resolves to a configured address. A host configured by name has a
        // null address and is matched by name only.
        if (!c.address.isNull() && c.address == a && (c.port == -1 || c.port == port))
            return true;
    }
    return false;
}

QNetworkReply *ParserRequest::send(QNetworkAccessManager *manager, const QUrl &url, Kind kind, int timeoutMs,
                                   bool browserHeaders, bool dataToo, bool anyHost)
{
    if (!manager || !isAllowed(url, dataToo))
        return nullptr;
    QNetworkRequest request(url);
    if (browserHeaders) {
        request.setRawHeader("User-Agent", kUserAgent);
        request.setRawHeader("Accept", kAccept);
    }
    // A redirect is the site's answer, not an address the program goes to by itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Each request has a manager of its own, made under the caller's so that it goes with it at
    // the latest. Qt's abort of a reply does not always close its connection: the network thread
    // may go on reading an endless body, or keep a silent site's connection open, until its
    // manager lets go of its connections. Only a manager that carries nothing else can be told
    // to at once.
    auto *own = new QNetworkAccessManager(manager);
    // A data URL has no host to check, and anyHost waives the check; both take the manager's plain
    // reply.
    QNetworkReply *reply = anyHost || url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0
                               ? own->get(request)
                               : new ParserReply(own, request);
    const ReplyLimits *limits = ReplyLimits::guard(reply, kind == Picture ? kPictureBytes : kTextBytes, timeoutMs);
    QObject::connect(
        reply, &QNetworkReply::finished, own,
        [own, limits = QPointer<const ReplyLimits>(limits)] {
            // This runs queued, when the reply and its limits may be gone, hence the QPointer.
            if (limits && (limits->tooLarge() || limits->timedOut()))
                own->clearConnectionCache();
        },
        // After the abort has run its course.
        Qt::QueuedConnection);
    // The signal comes from within the reply's destruction, while the manager is still its parent,
    // so the manager must go later.
    QObject::connect(reply, &QObject::destroyed, own, &QObject::deleteLater);
    return reply;
}

void ParserRequest::dropCurrent(QPointer<QNetworkReply> &current, QObject *receiver)
{
    if (!current)
        return;
    // The pointer is cleared and the receiver disconnected before abort(), which can emit
    // finished() at once and would otherwise run the receiver's handler for a dropped load.
    QNetworkReply *old = current;
    current = nullptr;
    old->disconnect(receiver);
    old->abort();
    old->deleteLater();
}

bool ParserRequest::takeCurrent(QNetworkReply *reply, QPointer<QNetworkReply> &current, QObject *receiver)
{
    if (!reply)
        return false;
    // Deletion is scheduled for a stale reply too; being deferred, it leaves the caller time to
    // read a current one.
    reply->disconnect(receiver);
    reply->deleteLater();
    if (reply != current)
        return false;
    current = nullptr;
    return true;
}

ParserRequest::Failure ParserRequest::failureOf(QNetworkReply *reply, bool redirectExpected)
{
    if (!reply)
        return Refused;
    // The specific causes come first: a refused or cut-off reply also carries an error and would
    // otherwise count as merely Unreachable.
    if (const auto *checked = qobject_cast<ParserReply *>(reply)) {
        if (checked->refusedLocal())
            return LocalNetwork;
    }
    if (const ReplyLimits *limits = reply->findChild<ReplyLimits *>()) {
        if (limits->tooLarge())
            return TooLarge;
        if (limits->timedOut())
            return Unreachable;
    }
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError)
        return Unreachable;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Data URLs have no status.
    if (!statusValue.isValid())
        return NoFailure;
    const int status = statusValue.toInt();
    if (status >= 200 && status <= 299)
        return NoFailure;
    // Redirects are not followed, so a 302 arrives here without an error and passes only where the
    // caller expects it.
    if (redirectExpected && status >= 300 && status <= 399)
        return NoFailure;
    return Unreachable;
}

ParserRequest::Result ParserRequest::fetch(const QUrl &url, Kind kind, int timeoutMs, bool browserHeaders,
                                           bool dataToo, bool redirectExpected, bool anyHost)
{
    Result result;
    // Inside an action the wait is the action's too.
    const ParserScriptEngine::ChainWait wait(timeoutMs);
    if (wait.refused()) {
        result.failure = Unreachable;
        return result;
    }
    // The manager owns the reply: leaving this function ends a download still running.
    QNetworkAccessManager manager;
    QNetworkReply *reply = send(&manager, url, kind, wait.allowedMs(), browserHeaders, dataToo, anyHost);
    if (!reply)
        return result;
    // A reply that has already finished would not emit finished() again, and the loop would wait
    // for its timer.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The reply's own limit ends it; this only makes sure the wait ends too.
        QTimer::singleShot(wait.allowedMs() + 1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    result.failure = failureOf(reply, redirectExpected);
    // After the timer ended the wait, an unfinished reply is Unreachable whatever its limits say.
    if (!reply->isFinished())
        result.failure = Unreachable;
    if (result.failure == NoFailure) {
        result.body = reply->readAll();
        result.location = reply->rawHeader("Location");
    }
    return result;
}

QImage ParserRequest::decodePicture(const QByteArray &bytes)
{
    // QBuffer wants a non-const array; the copy shares its bytes, as nothing writes to it.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Read from the header, before any pixels are decoded. The product below is taken in 64 bits,
    // as 50000 x 50000 overflows an int.
    const QSize size = reader.size();
    // A picture whose size its header does not give is not decoded blind.
    if (!size.isValid() || qint64(size.width()) * size.height() > CZntReader::kMaxPicturePixels)
        return QImage();
    return reader.read();
}

QString ParserRequest::message(Failure failure)
{
    switch (failure) {
    case NoFailure:
        return QString();
    case Refused:
        return translateText(QStringLiteral("The address was refused: only http and https addresses are used."));
    case Unreachable:
        return translateText(QStringLiteral("The site could not be reached."));
    case TooLarge:
        return translateText(QStringLiteral("The answer was too large."));
    case Unreadable:
        return translateText(QStringLiteral("The answer could not be read."));
    case LocalNetwork:
        return translateText(QStringLiteral("The address was refused: it belongs to the local network."));
    }
    // The switch has no default, so a compiler that checks enums can point out a Failure added
    // without a text.
    return QString();
}

QString ParserRequest::noAddressMessage()
{
    return translateText(QStringLiteral("The parser gave no address."));
}

QUrl ParserRequest::scriptAddress(const QString &text)
{
    // Tolerant parsing keeps an existing %20 and turns a stray % into %25. The result is not
    // judged here; send() does that.
    return QUrl::fromEncoded(text.toUtf8(), QUrl::TolerantMode);
}
