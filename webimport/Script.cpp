#include "Script.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcScript, "zt.webimport.script")

namespace {

// No picture the program shows comes near this; a larger answer is dropped unread.
constexpr qint64 maxImageBytes = 64 * 1024 * 1024;

QString &colnectHost()
{
    static QString host;
    return host;
}

bool isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
           || scheme == QLatin1String("data");
}

} // namespace

void Script::setColnectImageHost(const QString &host)
{
    colnectHost() = host;
}

QString Script::colnectImageHost()
{
    return colnectHost();
}

QPixmap Script::getImagePixmap(const QString &address, int timeoutMs)
{
    QString text = address;
    const QString host = colnectHost();
    if (!host.isEmpty())
        text.replace(host + QStringLiteral("/images"), host);
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || !isFetchable(url)) {
        qCDebug(lcScript) << "Script::getImagePixmap ERROR: " << "not a web address:" << text.left(200);
        return QPixmap();
    }

    // The manager owns the reply: leaving this function ends a download still running.
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&tooLarge, reply](qint64 received, qint64 total) {
        if (received > maxImageBytes || total > maxImageBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();

    QPixmap pixmap;
    if (tooLarge)
        qCDebug(lcScript) << "Script::getImagePixmap ERROR: " << "answer larger than" << maxImageBytes << "bytes";
    else if (!reply->isFinished() || reply->error() != QNetworkReply::NoError)
        qCDebug(lcScript) << "Script::getImagePixmap ERROR: " << reply->errorString();
    else
        pixmap.loadFromData(reply->readAll());
    return pixmap;
}
