#include "TemplateDownloader.h"

#include "ReplyLimits.h"

#include "CDocHeadInfo.h"
#include "CStorage.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

const QLatin1String kMarker(".znt?");
const QLatin1String kImageFolderMark("/img");
const QLatin1String kTemplatesPath("/znttemplates/");
const int kBeforeTemplate = 50;
const int kTemplateArrived = 99;

bool succeeded(const QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

} // namespace

TemplateDownloader::TemplateDownloader(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

TemplateDownloader::~TemplateDownloader()
{
    // A local loop still waiting for an image must not outlive what it waits for.
    if (m_imageLoop)
        m_imageLoop->quit();
}

QUrl TemplateDownloader::baseAddress(const QString &siteAddress)
{
    QString site = siteAddress.trimmed();
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    if (site.isEmpty())
        return QUrl();
    const QUrl base(site + kTemplatesPath, QUrl::StrictMode);
    if (!base.isValid() || !isWebAddress(base) || base.host().isEmpty())
        return QUrl();
    return base;
}

bool TemplateDownloader::isWebAddress(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

bool TemplateDownloader::isTemplateLink(const QUrl &url)
{
    return url.toString().contains(kMarker, Qt::CaseInsensitive);
}

QStringList TemplateDownloader::fileList(const QUrl &url)
{
    const QString text = url.toString();
    const int marker = text.indexOf(kMarker, 0, Qt::CaseInsensitive);
    if (marker < 0)
        return QStringList();
    return text.mid(marker + kMarker.size()).split(QLatin1Char(','), Qt::KeepEmptyParts);
}

QString TemplateDownloader::imageName(const QString &entry)
{
    const int mark = entry.indexOf(kImageFolderMark, 0, Qt::CaseInsensitive);
    const QString name = mark >= 0 ? entry.mid(mark + 1) : entry;
    // The collection file names its pictures by the store's names; any other file would lie
    // unused in the image folder, and such a name can hold no folder part either.
    return CStorage::isImageFileName(name) ? name : QString();
}

bool TemplateDownloader::isOnSiteHost(const QUrl &url) const
{
    return url.isValid() && isWebAddress(url) && !url.host().isEmpty()
           && url.host().compare(m_base.host(), Qt::CaseInsensitive) == 0;
}

void TemplateDownloader::report(int value)
{
    emit progressChanged(value);
}

bool TemplateDownloader::start(const QUrl &link, QList<TemplateImageFile> *images)
{
    m_cancelled = false;
    const QPointer<TemplateDownloader> alive(this);
    report(0);
    // The link comes from a page: only the template site itself is asked for a collection
    // (the network layer would read a file: address just as well).
    if (!m_base.isValid() || !isTemplateLink(link) || !isOnSiteHost(link)) {
        emit finished(QByteArray());
        return false;
    }

    const QStringList entries = fileList(link);
    const int count = entries.size();
    const QString base = m_base.toString();
    for (int i = 0; i < count; ++i) {
        const QString &entry = entries.at(i);
        const QString name = imageName(entry);
        // No request for what would not be kept.
        const QUrl url(base + entry);
        if (!name.isEmpty() && isOnSiteHost(url)) {
            const QByteArray data = fetchImage(url);
            if (!alive || m_cancelled)
                return false;
            if (!data.isEmpty() && images)
                images->append(TemplateImageFile(name, data));
        }
        report(qRound(100.0 * (i + 1) / (count + 1)));
        if (!alive || m_cancelled)
            return false;
    }

    report(kBeforeTemplate);
    if (!alive || m_cancelled)
        return false;
    m_templateReply = m_network->get(QNetworkRequest(link));
    // A collection structure is small; an answer that grows past one, or never ends, is cut.
    ReplyLimits::guard(m_templateReply, ReplyLimits::kCollectionBytes, m_templateTimeoutMs);
    connect(m_templateReply.data(), &QNetworkReply::finished, this, &TemplateDownloader::onTemplateReply);
    return true;
}

QByteArray TemplateDownloader::fetchImage(const QUrl &url)
{
    const QPointer<TemplateDownloader> alive(this);
    QNetworkReply *reply = m_network->get(QNetworkRequest(url));
    ReplyLimits::guard(reply, ReplyLimits::kResourceBytes, 0);
    QEventLoop loop;
    m_imageLoop = &loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(m_imageTimeoutMs);
    if (!reply->isFinished())
        loop.exec();
    // The manager, and the reply with it, went with this object.
    if (!alive)
        return QByteArray();
    m_imageLoop = nullptr;

    QByteArray data;
    // What arrived of an unfinished or failed answer is a cut picture or an error page.
    if (!m_cancelled && reply->isFinished() && succeeded(reply))
        data = reply->readAll();
    reply->disconnect(&loop);
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
    return data;
}

void TemplateDownloader::onTemplateReply()
{
    QNetworkReply *reply = m_templateReply;
    m_templateReply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    if (m_cancelled)
        return;
    QByteArray data;
    if (succeeded(reply)) {
        data = reply->readAll();
        CDocHeadInfo head;
        // An error page or anything else that is not a collection makes no collection.
        if (!data.isEmpty() && !readDocumentHeader(QString(), &head, QString(), &data))
            data.clear();
    }
    report(kTemplateArrived);
    emit finished(data);
}

void TemplateDownloader::cancel()
{
    m_cancelled = true;
    if (m_imageLoop)
        m_imageLoop->quit();
    if (QNetworkReply *reply = m_templateReply) {
        m_templateReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}
