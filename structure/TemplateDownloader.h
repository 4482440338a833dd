#pragma once

#include "TemplateImageFile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;

// Fetches an on-line collection template: the image files its link lists, one after the
// other, then the collection file under the link's own address.
//
// A template link carries the marker ".znt?" (any case) followed by a comma-separated list of
// image paths relative to the template base address. Everything from the server is data: only
// images that arrived whole and whose names are the image store's own are kept, and the
// collection file counts only when it came with a 2xx status and reads as a collection.
class TemplateDownloader : public QObject
{
    Q_OBJECT
public:
    // Images wait at most this long each; a test may lower it.
    static constexpr int defaultImageTimeoutMs = 10000;

    explicit TemplateDownloader(QObject *parent = nullptr);
    ~TemplateDownloader() override;

    // The template base address of a site address (scheme and host, maybe a port): the site
    // followed by "/znttemplates/". Invalid for an empty address or one that is not http(s).
    static QUrl baseAddress(const QString &siteAddress);
    static bool isTemplateLink(const QUrl &url);
    // An http or https address: the only kind the template site's window goes to.
    static bool isWebAddress(const QUrl &url);
    // The entries after the first marker, split at "," with empty parts kept; none when the
    // link has no marker.
    static QStringList fileList(const QUrl &url);
    // The name an entry is stored under: what follows the "/" of its first "/img" (any case),
    // else the whole entry. Empty when that name is not one the image store writes.
    static QString imageName(const QString &entry);

    void setBaseAddress(const QUrl &base) { m_base = base; }
    QUrl baseAddress() const { return m_base; }
    void setImageTimeoutMs(int ms) { m_imageTimeoutMs = ms; }
    // The collection file waits at most this long; a test may lower it.
    void setTemplateTimeoutMs(int ms) { m_templateTimeoutMs = ms; }

    // Fetches the link's images into *images (appended; the caller empties it), waiting in a
    // local event loop for each, then asks for the collection file, whose answer comes through
    // finished(). A link that is not a template link on the base address's host requests
    // nothing and reports failure at once. Returns false when nothing more will follow: the
    // link was refused, or the download was cancelled meanwhile.
    bool start(const QUrl &link, QList<TemplateImageFile> *images);
    // Stops everything still to come: no further image request, the collection file's request
    // aborted, no finished().
    void cancel();
    bool isCancelled() const { return m_cancelled; }

signals:
    // 0 at the start, one step per image, 50 before the collection file, 99 at its answer.
    void progressChanged(int value);
    // The collection file's bytes; empty when it failed (error, non-2xx status, empty body,
    // not a collection) or the link was refused.
    void finished(const QByteArray &templateData);

private:
    bool isOnSiteHost(const QUrl &url) const;
    // The bytes of one image; empty when it did not arrive whole, with success, in time.
    QByteArray fetchImage(const QUrl &url);
    void onTemplateReply();
    void report(int value);

    QUrl m_base;
    int m_imageTimeoutMs = defaultImageTimeoutMs;
    int m_templateTimeoutMs = 120000;
    bool m_cancelled = false;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QEventLoop> m_imageLoop;
    QPointer<QNetworkReply> m_templateReply;
};
