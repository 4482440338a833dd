#pragma once

#include "ReplyLimits.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QUrl>

class QNetworkReply;

// HTTP GET requests with one extra raw header (the cloud file device's bearer token); the whole
// body of a successful answer goes to the listener as one byte array. A failed download, TLS
// errors included, only writes to the debug stream and emits no finished_.
//
// Every download is bounded (ReplyLimits): cut off once more than its byte limit arrived or
// was announced, or when no byte came for its stall time; a cut download is a failed one.
class DownloadManager : public QObject
{
    Q_OBJECT
public:
    explicit DownloadManager(QObject *parent = nullptr);

    // Starts a GET of url with the header name set to value; the caller may read the reply
    // while it streams, and finished_ then carries only what was left unread.
    QNetworkReply *doDownload(const QUrl &url, QString name, QString value);
    // The bounds of the downloads started from now on (stallMs <= 0: no stall time); until
    // set, those of the program's largest download held in memory.
    void setLimits(qint64 maxBytes, int stallMs);

    QNetworkAccessManager manager;
    QList<QNetworkReply *> currentDownloads;
    QByteArray data; // the body of the last successful download
    qint64 maxBytes = ReplyLimits::kInstallerBytes;
    int stallMs = ReplyLimits::kStallTimeoutMs;

signals:
    void finished(QNetworkReply *reply);
    void finished_(QByteArray data);
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void readyRead();

public slots:
    void downloadFinished(QNetworkReply *reply);
    void sslErrors(QList<QSslError> errors);
    void downloadProgressSlot(qlonglong bytesReceived, qlonglong bytesTotal);
};
