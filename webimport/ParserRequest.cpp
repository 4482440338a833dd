#include "ParserRequest.h"

#include "CZntReader.h"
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

bool ParserRequest::isAllowed(const QUrl &url, bool dataToo)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data"))
        return dataToo;
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QNetworkReply *ParserRequest::send(QNetworkAccessManager *manager, const QUrl &url, Kind kind, int timeoutMs,
                                   bool browserHeaders, bool dataToo)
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
    QNetworkReply *reply = own->get(request);
    const ReplyLimits *limits = ReplyLimits::guard(reply, kind == Picture ? kPictureBytes : kTextBytes, timeoutMs);
    QObject::connect(
        reply, &QNetworkReply::finished, own,
        [own, limits = QPointer<const ReplyLimits>(limits)] {
            if (limits && (limits->tooLarge() || limits->timedOut()))
                own->clearConnectionCache();
        },
        // After the abort has run its course.
        Qt::QueuedConnection);
    QObject::connect(reply, &QObject::destroyed, own, &QObject::deleteLater);
    return reply;
}

void ParserRequest::dropCurrent(QPointer<QNetworkReply> &current, QObject *receiver)
{
    if (!current)
        return;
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
    if (redirectExpected && status >= 300 && status <= 399)
        return NoFailure;
    return Unreachable;
}

ParserRequest::Result ParserRequest::fetch(const QUrl &url, Kind kind, int timeoutMs, bool browserHeaders,
                                           bool dataToo, bool redirectExpected)
{
    Result result;
    // The manager owns the reply: leaving this function ends a download still running.
    QNetworkAccessManager manager;
    QNetworkReply *reply = send(&manager, url, kind, timeoutMs, browserHeaders, dataToo);
    if (!reply)
        return result;
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The reply's own limit ends it; this only makes sure the wait ends too.
        QTimer::singleShot(timeoutMs + 1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    result.failure = failureOf(reply, redirectExpected);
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
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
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
    }
    return QString();
}

QString ParserRequest::noAddressMessage()
{
    return translateText(QStringLiteral("The parser gave no address."));
}

QUrl ParserRequest::scriptAddress(const QString &text)
{
    return QUrl::fromEncoded(text.toUtf8(), QUrl::TolerantMode);
}
