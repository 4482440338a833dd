#include "CStorage.h"
#include "CheckedFileBatch.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <utility>

#include <sys/stat.h>

namespace {

void setFormat(CStorage::sImageFormat &f, const char *name, int quality)
{
    std::memset(f.name, 0, sizeof f.name);
    std::strncpy(f.name, name, sizeof f.name - 1);
    f.quality = quality;
}

const QLatin1String kImagePrefix("img");
const QLatin1String kImageSuffix(".jpg");
const QLatin1String kCachePrefix("ij");
constexpr int kImageIdDigits = 8;
constexpr int kCacheIdDigits = 16;
// What a longer name of a cache file adds to it.
constexpr int kLongerNameExtra = 17;

bool isLowerHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

} // namespace

CStorage::sImageSettings::sImageSettings()
    : limitSize(2048, 2048), limitSize2(2048, 2048)
{
    halfCacheSize = cacheSize / 2;
    setFormat(formats[0], "JPG", 100);
    setFormat(formats[1], "TIFF", -1);
    setFormat(formats[2], "BMP", -1);
    setFormat(formats[3], "BMP", -1);
}

CStorage::CStorage(QObject *parent, sImageSettings settings)
    : QObject(parent), imageSettings(std::move(settings))
{
    imageCache.resize(size_t(qMax(0, imageSettings.cacheSize)));
    // One core stays with the GUI thread, which fills the views while the thumbnails are made.
    m_thumbPool.setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
}

CStorage::~CStorage()
{
    // Nothing more is handed out; what workers have is finished, since they write through this
    // store's lock.
    m_thumbQueue.clear();
    m_thumbUrgent.clear();
    m_thumbQueued.clear();
    m_thumbPool.waitForDone();
}

QString CStorage::imageFileName(int id)
{
    return kImagePrefix + QStringLiteral("%1").arg(quint32(id), kImageIdDigits, 16, QLatin1Char('0')) + kImageSuffix;
}

int CStorage::imageIdFromFileName(const QString &fileName)
{
    if (fileName.size() != kImagePrefix.size() + kImageIdDigits + kImageSuffix.size()
        || !fileName.startsWith(kImagePrefix) || !fileName.endsWith(kImageSuffix))
        return -1;
    const QStringRef digits = fileName.midRef(kImagePrefix.size(), kImageIdDigits);
    for (QChar c : digits)
        if (!isLowerHex(c))
            return -1;
    const quint32 id = digits.toUInt(nullptr, 16);
    // Ids are ints; a name beyond their range is not one the store ever wrote.
    return id > quint32(INT_MAX) ? -1 : int(id);
}

QString CStorage::imageFilePath(int id, bool folderOnly) const
{
    if (folderOnly)
        return imageSettings.imagesPath();
    return imageSettings.imagesPath() + imageFileName(id);
}

QString CStorage::newImageFilePath(const QString &sourceName, int &id) const
{
    const QFileInfo source(sourceName);
    const QString base = source.completeBaseName();
    const QString suffix = source.suffix();
    for (int i = id;; ++i) {
        if (i == -1)
            return QString();
        const QString candidate = imageSettings.imagesPath() + base
                                  + QStringLiteral("%1").arg(quint32(i), kImageIdDigits, 16, QLatin1Char('0'))
                                  + QLatin1Char('.') + suffix;
        // A link counts as taken even when its target is gone: the image would be written
        // through it, outside the collection.
        const QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink() && !m_namedIds.contains(i)) {
            id = i;
            return QFileInfo(candidate).absoluteFilePath();
        }
        if (i == INT_MAX)
            return QString();
    }
}

// The digest covers the image file's modification time to the millisecond and its size, so
// that rewriting an image, even within the same second, gives its thumbnail a new name.
QString CStorage::thumbnailCacheFile(int id) const
{
    const QString cache = imageSettings.cachePath();
    const QFileInfo image(imageFilePath(id));
    const qint64 stamp = image.exists() ? image.lastModified().toMSecsSinceEpoch() : -1;
    const qint64 size = image.exists() ? image.size() : -1;
    const QByteArray key = (cache + QString::number(stamp) + QLatin1Char(':') + QString::number(size)).toUtf8();
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex());
    return cache + kCachePrefix + digest
           + QStringLiteral("%1").arg(qulonglong(quint32(id)), kCacheIdDigits, 16, QLatin1Char('0'));
}

QString CStorage::thumbnailFilePath(int id, bool folderOnly) const
{
    if (folderOnly)
        return imageSettings.cachePath();
    const QString path = thumbnailCacheFile(id);
    const QString longer = longerCacheName(path);
    return longer.isEmpty() ? path : longer;
}

// A cache file may stand under a longer name: its own path followed by 17 more characters. The
// folder holds thousands of files and the item preview asks for every image it shows, so the
// folder is listed again only when it has changed (its modification time, to the nanosecond),
// and only names of that one length are kept.
QString CStorage::longerCacheName(const QString &path) const
{
    const QString folder = imageSettings.cachePath();
    if (folder.isEmpty())
        return QString();
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QString();
    const qint64 stamp = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    const QString name = path.mid(folder.size());
    std::lock_guard<std::mutex> lock(m_listingMutex);
    if (folder != m_listedFolder || stamp != m_listedStamp) {
        m_longerNames.clear();
        const QDir dir(folder);
        // The cache's own names all have one length; only one 17 characters longer can match.
        const int longerLength = kCachePrefix.size() + 32 + kCacheIdDigits + kLongerNameExtra;
        QStringList candidates;
        for (const QString &entry : dir.entryList(QDir::AllEntries, QDir::NoSort)) {
            if (entry.size() == longerLength)
                candidates.append(entry);
        }
        // The first in the folder's own order (by name, ignoring case) wins.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        for (const QString &entry : qAsConst(candidates)) {
            const QString key = entry.left(entry.size() - kLongerNameExtra);
            if (!m_longerNames.contains(key))
                m_longerNames.insert(key, dir.filePath(entry));
        }
        m_listedFolder = folder;
        m_listedStamp = stamp;
        ++m_cacheListings;
    }
    if (!path.startsWith(folder))
        return QString();
    return m_longerNames.value(name);
}

bool CStorage::cacheFileIdDigits(const QString &fileName, qulonglong *digits)
{
    if (fileName.size() < kCacheIdDigits)
        return false;
    bool ok = false;
    *digits = fileName.rightRef(kCacheIdDigits).toULongLong(&ok, 16);
    return ok;
}

QString CStorage::imagePathForThumbnail(const QString &cacheFilePath) const
{
    qulonglong id = 0;
    if (!cacheFileIdDigits(QFileInfo(cacheFilePath).fileName(), &id))
        return QString();
    return imageFilePath(int(quint32(id)));
}

QSize CStorage::thumbnailSize() const
{
    switch (imageSettings.thumbSizeClass) {
    case 1:
        return QSize(256, 256);
    case 2:
        return QSize(384, 384);
    case 3:
        return QSize(512, 512);
    default:
        return QSize();
    }
}

namespace {

bool statImageFile(const QString &path, struct stat *info)
{
    return ::lstat(QFile::encodeName(path).constData(), info) == 0 && S_ISREG(info->st_mode);
}

qint64 modifiedNanoseconds(const struct stat &info)
{
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

} // namespace

void CStorage::noteUnsavedImages(const QList<int> &ids)
{
    const QString folder = imageSettings.imagesPath();
    if (folder.isEmpty())
        return;
    for (int id : ids) {
        struct stat info {};
        if (!statImageFile(folder + imageFileName(id), &info))
            continue;
        UnsavedImage image;
        image.id = id;
        image.folder = folder;
        image.device = quint64(info.st_dev);
        image.inode = quint64(info.st_ino);
        image.size = qint64(info.st_size);
        image.modified = modifiedNanoseconds(info);
        m_unsavedImages.append(image);
    }
}

void CStorage::dropUnsavedImages()
{
    const QVector<UnsavedImage> images = std::exchange(m_unsavedImages, {});
    // Every name first, then every removal: a removal changes the cache folder, which the
    // next name would have it listed again for, once per picture.
    QStringList doomed;
    for (const UnsavedImage &image : images) {
        const QString path = image.folder + imageFileName(image.id);
        struct stat info {};
        // Another file under the name (a restored folder's) is not the one stored.
        if (!statImageFile(path, &info) || quint64(info.st_dev) != image.device || quint64(info.st_ino) != image.inode
            || qint64(info.st_size) != image.size || modifiedNanoseconds(info) != image.modified)
            continue;
        doomed.append(path);
        // The cache file is named after its picture file as it stands, in this folder's cache.
        if (imageSettings.imagesPath() == image.folder)
            doomed.append(thumbnailFilePath(image.id));
    }
    for (const QString &path : qAsConst(doomed))
        QFile::remove(path);
}
