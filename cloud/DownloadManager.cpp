/*
 * Runs GET requests through one network manager and hands each successful body on as a byte array.
 * doDownload starts a request and lists its reply; the manager's finished signal later leads to
 * downloadFinished, which reads the body, announces it, takes the reply off the list and schedules
 * its deletion. Several downloads may run at once, but they share the one data member.
 */
#include "DownloadManager.h"

#include "CloudLogging.h"
#include "CloudTls.h"

#include <QNetworkReply>
#include <QNetworkRequest>

DownloadManager::DownloadManager(QObject *parent)
    : QObject(parent)
{
    // Slots run in the order they were connected, so whoever listens to finished finds data
    // already set and the reply off the list.
    connect(&manager, &QNetworkAccessManager::finished, this, &DownloadManager::downloadFinished);
    connect(&manager, &QNetworkAccessManager::finished, this, &DownloadManager::finished);
}

QNetworkReply *DownloadManager::doDownload(const QUrl &url, QString name, QString value)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(cloudSslConfiguration());
    // UTF-8, not the local 8-bit encoding: under a C locale that would turn anything beyond
    // ASCII into "?".
    request.setRawHeader(name.toUtf8(), value.toUtf8());
    QNetworkReply *reply = manager.get(request);
    // The limits are handed over per reply, so a later setLimits leaves this one alone.
    ReplyLimits::guard(reply, maxBytes, 0, stallMs);
    connect(reply, &QNetworkReply::downloadProgress, this, &DownloadManager::downloadProgressSlot);
    connect(reply, &QNetworkReply::readyRead, this, &DownloadManager::readyRead);
    connect(reply, &QNetworkReply::sslErrors, this, &DownloadManager::sslErrors);
    currentDownloads.append(reply);
    return reply;
}

void DownloadManager::setLimits(qint64 bytes, int ms)
{
    maxBytes = bytes;
    stallMs = ms;
}

void DownloadManager::downloadFinished(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(ztCloud).noquote() << QStringLiteral("reply->errorString()   ") + reply->errorString();
    } else {
        data = reply->readAll();
        emit finished_(data);
    }
    currentDownloads.removeAll(reply);
    // The reply is still delivering its signal here, and finished goes out after this slot, so it
    // must not be deleted at once.
    reply->deleteLater();
}

void DownloadManager::sslErrors(QList<QSslError> errors)
{
    // Reported, never ignored: the reply then ends with an error.
    for (const QSslError &error : errors)
        qCDebug(ztCloud).noquote() << QStringLiteral("SSL error: ") + error.errorString();
}

void DownloadManager::downloadProgressSlot(qlonglong bytesReceived, qlonglong bytesTotal)
{
    emit downloadProgress(bytesReceived, bytesTotal);
}
