#include "CStorage.h"

#include "ThreadCheckerHints.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <vector>

Q_LOGGING_CATEGORY(lcStorage, "zt.storage")

namespace {

// Loaded thumbnails kept in memory; beyond it whole records are dropped.
constexpr int kMaxLoadedThumbnails = 65;
// Step of the GUI thread's wait for a batch of thumbnail tasks.
constexpr int kBatchPollMs = 5;

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// Thumbnail files hold one or more JPEG images back to back; the first one counts.
QImage CStorage::readFirstImage(const QString &path)
{
    QImageReader reader(path, "jpg");
    return reader.read();
}

QByteArray CStorage::encodeThumbnails(const QList<QImage> &thumbnails)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    for (const QImage &thumb : thumbnails) {
        QImageWriter writer(&buffer, "jpg");
        writer.write(thumb);
    }
    return bytes;
}

// Called holding thumbMutex. The bytes go to a side file that is renamed over the cache file, so
// a reader outside the lock never sees half a thumbnail. No sync to disk: a cache file lost in a
// crash is simply built again.
void CStorage::writeThumbnailBytes(const QByteArray &bytes, int id)
{
    const QString path = thumbnailCacheFile(id);
    const QString part = path + QStringLiteral(".part");
    // Whatever sits at the side file's name (a leftover, a link) goes first; the file is then
    // made new, so the bytes never land anywhere but in the cache folder.
    QFile::remove(part);
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(part);
}

void CStorage::writeThumbnailFile(const QList<QImage> &thumbnails, int id)
{
    writeThumbnailBytes(encodeThumbnails(thumbnails), id);
}

void CStorage::loadThumbIcon(int thumbId, QList<QImage> &iconz, qint64 uid, QList<idNameImg> vals, bool delImg,
                             bool updateOnly, int threadId)
{
    Q_UNUSED(iconz);
    Q_UNUSED(uid);
    qCDebug(lcStorage) << "CStorage::loadThumbIcon(int thumbId, QList <QImage> &iconz, long long int uid, "
                          "QList <idNameImg> vals, bool delImg, bool updateOnly)";
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        thumbFiles.remove(thumbId);
        if (delImg)
            thumbImageCount -= thumbImages.take(thumbId).size();
    }
    if (vals.isEmpty()) {
        emit recordThumbnailsChanged(thumbId);
        return;
    }

    const int limit = qMin(vals.size(), imageSettings.thumbsPerRecord);
    const QSize size = thumbnailSize();
    for (int i = 0; i < vals.size(); ++i) {
        const int id = vals.at(i).id;
        const QString file = thumbnailCacheFile(id);
        const bool present = updateOnly ? QFile::exists(file) : !readFirstImage(file).isNull();

        // A worker decodes and scales into images of its own, so several tasks build at once;
        // only the cache file and the hashes need the lock. The GUI path reads the image cache.
        QByteArray workerBytes;
        if (!present && threadId != -1) {
            QImage source;
            source.load(imageFilePath(id));
            QList<QImage> thumbs;
            if (!source.isNull())
                thumbs.append(source.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            thumbs.removeAll(QImage());
            workerBytes = encodeThumbnails(thumbs);
        }

        std::lock_guard<std::mutex> lock(thumbMutex);
        if (!present && threadId != -1) {
            writeThumbnailBytes(workerBytes, id);
        } else if (!present) {
            const QImage source = cachedImage(id);
            QList<QImage> thumbs;
            if (!source.isNull())
                thumbs.append(source.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            thumbs.removeAll(QImage());
            writeThumbnailFile(thumbs, id);
        }
        if (i < limit)
            thumbFiles[thumbId].append(file);
    }
    emit recordThumbnailsChanged(thumbId);
}

// Debian's Qt is not built for the thread checker, so the pool's hand-over of a task, which
// happens under locks inside Qt, is invisible to it. Everything done to the store before the
// task is queued is marked handed over; the task's copy of its arguments, made while queueing,
// is made and read under thumbMutex. (Hence the reference: the copy is first read here.)
void CStorage::loadThumbIconTask(const LoadThumbIconArgs &task)
{
    ThreadCheckerHints::takenOver(this);
    LoadThumbIconArgs args;
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        args = task;
    }
    loadThumbIcon(args.thumbId, args.iconz, args.uid, args.vals, false, false, args.threadId);
}

QFuture<void> CStorage::startThumbIconTask(const LoadThumbIconArgs &args)
{
    ThreadCheckerHints::handedOver(this);
    std::lock_guard<std::mutex> lock(thumbMutex);
    return QtConcurrent::run(this, &CStorage::loadThumbIconTask, args);
}

void CStorage::waitForThumbTasks(QList<QFuture<void>> &batch)
{
    for (QFuture<void> &f : batch)
        while (!f.isFinished())
            runEventsFor(kBatchPollMs);
    batch.clear();
}

void CStorage::runThumbIconTasks(const QList<LoadThumbIconArgs> &tasks)
{
    QList<QFuture<void>> batch;
    for (const LoadThumbIconArgs &args : tasks) {
        batch.append(startThumbIconTask(args));
        if (batch.size() >= kThumbTaskBatch)
            waitForThumbTasks(batch);
    }
    waitForThumbTasks(batch);
}

QImage CStorage::loadThumbnail(int id, int uid, int width, int height)
{
    Q_UNUSED(uid);
    QImage thumb = readFirstImage(thumbnailCacheFile(id));
    if (thumb.isNull()) {
        std::lock_guard<std::mutex> lock(thumbMutex);
        const QImage source = cachedImage(id);
        if (!source.isNull()) {
            thumb = source.scaled(thumbnailSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QList<QImage> thumbs;
            if (!thumb.isNull())
                thumbs.append(thumb);
            writeThumbnailFile(thumbs, id);
        }
    }
    if (!thumb.isNull())
        thumb = thumb.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return thumb;
}

QList<QImage> CStorage::recordThumbnails(int index)
{
    std::lock_guard<std::mutex> lock(thumbMutex);
    auto found = thumbImages.constFind(index);
    if (found != thumbImages.constEnd())
        return found.value();
    while (thumbImageCount >= kMaxLoadedThumbnails && !thumbImages.isEmpty()) {
        auto first = thumbImages.begin();
        thumbImageCount -= first.value().size();
        thumbImages.erase(first);
    }
    QList<QImage> loaded;
    for (const QString &path : thumbFiles.value(index))
        loaded.append(readFirstImage(path));
    // A record without thumbnail files yet is looked up again next time: its tasks may still run.
    if (!loaded.isEmpty()) {
        thumbImages.insert(index, loaded);
        thumbImageCount += loaded.size();
    }
    return loaded;
}

namespace {

// The hash without the indexes marked in `dropped`, every later index moved down by the
// number of dropped indexes below it (`below[i]`). Negative keys are no record's and stay.
template <typename T>
QHash<int, T> withoutIndexes(const QHash<int, T> &hash, const std::vector<bool> &dropped, const std::vector<int> &below)
{
    QHash<int, T> result;
    result.reserve(hash.size());
    const int limit = int(dropped.size());
    for (auto it = hash.constBegin(); it != hash.constEnd(); ++it) {
        const int key = it.key();
        if (key < 0)
            result.insert(key, it.value());
        else if (key >= limit)
            result.insert(key - below.back(), it.value());
        else if (!dropped[size_t(key)])
            result.insert(key - below[size_t(key)], it.value());
    }
    return result;
}

} // namespace

void CStorage::removeItem(int index)
{
    removeItems(QList<int>{index});
}

void CStorage::removeItems(const QList<int> &indexes)
{
    int limit = 0;
    for (int i : indexes)
        limit = qMax(limit, i + 1);
    if (limit == 0)
        return;
    std::vector<bool> dropped(size_t(limit), false);
    for (int i : indexes) {
        if (i >= 0)
            dropped[size_t(i)] = true;
    }
    // below[i]: dropped indexes under i; its last entry counts them all.
    std::vector<int> below(size_t(limit) + 1, 0);
    for (int i = 0; i < limit; ++i)
        below[size_t(i) + 1] = below[size_t(i)] + (dropped[size_t(i)] ? 1 : 0);

    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        for (int i = 0; i < limit; ++i) {
            if (dropped[size_t(i)])
                thumbImageCount -= thumbImages.value(i).size();
        }
        thumbFiles = withoutIndexes(thumbFiles, dropped, below);
        thumbImages = withoutIndexes(thumbImages, dropped, below);
    }
    emit cachesCleared();
}

QStringList CStorage::thumbnailFiles(int index) const
{
    std::lock_guard<std::mutex> lock(thumbMutex);
    return thumbFiles.value(index);
}

int CStorage::loadedThumbnailCount() const
{
    std::lock_guard<std::mutex> lock(thumbMutex);
    return thumbImageCount;
}

bool CStorage::hasLoadedThumbnails(int index) const
{
    std::lock_guard<std::mutex> lock(thumbMutex);
    return thumbImages.contains(index);
}

void CStorage::clearCaches()
{
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        thumbFiles.clear();
        thumbImages.clear();
        thumbImageCount = 0;
    }
    emit cachesCleared();
}

void CStorage::refreshAll()
{
    clearCaches();
    const QString cache = imageSettings.cachePath();
    if (cache.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(thumbMutex);
    const QDir dir(cache);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::NoSymLinks))
        QFile::remove(entry.absoluteFilePath());
}
