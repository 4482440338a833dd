#pragma once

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
class DownloadManager : public QObject
{
    Q_OBJECT
public:
    explicit DownloadManager(QObject *parent = nullptr);

    // Starts a GET of url with the header name set to value; the caller may read the reply
    // while it streams, and finished_ then carries only what was left unread.
    QNetworkReply *doDownload(const QUrl &url, QString name, QString value);

    QNetworkAccessManager manager;
    QList<QNetworkReply *> currentDownloads;
    QByteArray data; // the body of the last successful download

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
