#include "CStorage.h"

#include "CheckedFileWriter.h"
#include "RegularFile.h"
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

#include <algorithm>
#include <cstdio>
#include <vector>

Q_LOGGING_CATEGORY(lcStorage, "zt.storage")

namespace {

// Loaded thumbnails kept in memory; beyond it whole records are dropped.
constexpr int kMaxLoadedThumbnails = 65;
// Files one background task makes: a record's two pictures, as most collections have, about
// 5 ms of work, so a task someone waits for ends soon.
constexpr int kThumbFilesPerTask = 2;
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
QImage CStorage::readFirstImage(const QString &path, const QSize &bound)
{
    // The cache folder is the collection's: whatever took a file's name there (a pipe from an
    // unpacked archive or a shared folder) is passed over, never waited on.
    QFile file(path);
    if (!openRegularFile(file))
        return QImage();
    QImageReader reader(&file, "jpg");
    if (bound.isValid()) {
        // Asked for a smaller size, the reader has the JPEG decoder shrink by a half or a quarter
        // while decoding, for about that share of the work, and scales the rest smoothly.
        const QSize size = reader.size();
        if (size.width() > bound.width() || size.height() > bound.height())
            reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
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
void CStorage::writeThumbnailBytes(const QByteArray &bytes, const QString &path)
{
    ++(onOwnThread() ? m_writesByGui : m_writesByWorkers);
    const QString part = path + QStringLiteral(".part");
    // Whatever sits at the side file's name (a leftover, a link) goes first; the file is then
    // made new, so the bytes never land anywhere but in the cache folder.
    QFile::remove(part);
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || !CheckedFileWriter::renameInPlace(part, path, nullptr, CheckedFileWriter::NoFolderSync))
        QFile::remove(part);
}

void CStorage::removeThumbnailFilesExcept(const QSet<int> &used)
{
    const QString folder = imageSettings.cachePath();
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    std::lock_guard<std::mutex> lock(thumbMutex);
    const QStringList names = dir.entryList({QStringLiteral("i*")}, QDir::Files | QDir::NoSymLinks);
    for (const QString &name : names) {
        qulonglong digits = 0;
        const int id = cacheFileIdDigits(name, &digits) ? int(quint32(digits)) : 0;
        if (!used.contains(id) || name.startsWith(QLatin1String("it")))
            QFile::remove(dir.filePath(name));
    }
}

void CStorage::writeThumbnailFile(const QList<QImage> &thumbnails, int id)
{
    writeThumbnailBytes(encodeThumbnails(thumbnails), thumbnailCacheFile(id));
}

QByteArray CStorage::thumbnailBytes(const QString &imagePath, const QSize &size)
{
    const QImage source = readImageFile(imagePath);
    QList<QImage> thumbs;
    if (!source.isNull())
        thumbs.append(source.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    thumbs.removeAll(QImage());
    return encodeThumbnails(thumbs);
}

bool CStorage::onOwnThread() const
{
    return QThread::currentThread() == thread();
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

    // Only the GUI thread knows the background work.
    const bool gui = threadId == -1 && onOwnThread();
    const int limit = qMin(vals.size(), imageSettings.thumbsPerRecord);
    const QSize size = thumbnailSize();
    for (int i = 0; i < vals.size(); ++i) {
        const int id = vals.at(i).id;
        const QString file = thumbnailCacheFile(id);
        bool present = false;
        if (gui && isPending(file)) {
            // Under way already: a reading leaves it to the background and has the record told
            // when it comes; anyone else gets it made (or waited for) now. Either way it is
            // written once.
            if (updateOnly)
                m_thumbWaiting[file].append(thumbId);
            else
                completeThumbnail(file);
            present = true;
        } else {
            present = updateOnly ? QFile::exists(file) : !readFirstImage(file).isNull();
        }
        if (!present && gui && updateOnly) {
            // A collection's reading: its missing thumbnails are made in the background, while the
            // window goes on.
            queueThumbnail(file, id, thumbId);
            present = true;
        }

        // A worker decodes and scales into images of its own, so several tasks build at once;
        // only the cache file and the hashes need the lock. The GUI path reads the image cache.
        QByteArray workerBytes;
        if (!present && threadId != -1)
            workerBytes = thumbnailBytes(imageFilePath(id), size);

        std::lock_guard<std::mutex> lock(thumbMutex);
        if (!present && threadId != -1) {
            writeThumbnailBytes(workerBytes, file);
        } else if (!present) {
            const QImage source = cachedImage(id);
            QList<QImage> thumbs;
            if (!source.isNull())
                thumbs.append(source.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            thumbs.removeAll(QImage());
            writeThumbnailBytes(encodeThumbnails(thumbs), file);
        }
        if (i < limit)
            thumbFiles[thumbId].append(file);
    }
    emit recordThumbnailsChanged(thumbId);
    if (gui)
        startQueuedThumbnails();
}

// ---- Thumbnails made in the background --------------------------------------------------

bool CStorage::isPending(const QString &cacheFile) const
{
    return m_thumbQueued.contains(cacheFile) || m_thumbRunning.contains(cacheFile);
}

void CStorage::queueThumbnail(const QString &cacheFile, int imageId, int record)
{
    m_thumbQueued.insert(cacheFile, ThumbnailJob{imageFilePath(imageId), cacheFile, thumbnailSize()});
    m_thumbQueue.push_back(cacheFile);
    m_thumbWaiting[cacheFile].append(record);
}

int CStorage::pendingThumbnailCount() const
{
    return m_thumbQueued.size() + m_thumbRunning.size();
}

// Hands queued files to workers, a record's worth a task, no more tasks than the pool has
// threads: a task handed out is at work, so waiting for one never waits behind others.
void CStorage::startQueuedThumbnails()
{
    while (m_thumbTasks.size() < m_thumbPool.maxThreadCount() && !m_thumbQueued.isEmpty()) {
        QVector<ThumbnailJob> jobs;
        QStringList files;
        while (jobs.size() < kThumbFilesPerTask && !(m_thumbUrgent.empty() && m_thumbQueue.empty())) {
            std::deque<QString> &from = m_thumbUrgent.empty() ? m_thumbQueue : m_thumbUrgent;
            const QString file = from.front();
            from.pop_front();
            auto queued = m_thumbQueued.find(file);
            if (queued == m_thumbQueued.end())
                continue; // made meanwhile, or asked for twice
            jobs.append(queued.value());
            files.append(file);
            m_thumbQueued.erase(queued);
        }
        if (jobs.isEmpty())
            break;
        auto *task = new QFutureWatcher<void>(this);
        for (const QString &file : qAsConst(files))
            m_thumbRunning.insert(file, task);
        m_thumbTasks.insert(task, files);
        connect(task, &QFutureWatcherBase::finished, this, [this, task] { thumbnailTaskFinished(task); });
        ThreadCheckerHints::handedOver(this);
        std::lock_guard<std::mutex> lock(thumbMutex);
        task->setFuture(QtConcurrent::run(&m_thumbPool, [this, jobs] { makeThumbnailsTask(jobs); }));
    }
}

// On a worker: reads only the jobs, made under thumbMutex when the task was queued (the thread
// checker's view of the hand-over, as in loadThumbIconTask).
void CStorage::makeThumbnailsTask(const QVector<ThumbnailJob> &queued)
{
    ThreadCheckerHints::takenOver(this);
    QVector<ThumbnailJob> jobs;
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        jobs = queued;
    }
    for (const ThumbnailJob &job : qAsConst(jobs)) {
        const QByteArray bytes = thumbnailBytes(job.image, job.size);
        std::lock_guard<std::mutex> lock(thumbMutex);
        writeThumbnailBytes(bytes, job.cache);
    }
}

void CStorage::thumbnailTaskFinished(QFutureWatcher<void> *task)
{
    // Also reached when the GUI thread waited for the task itself: the second time finds nothing.
    auto found = m_thumbTasks.find(task);
    if (found == m_thumbTasks.end())
        return;
    const QStringList files = found.value();
    m_thumbTasks.erase(found);
    task->deleteLater();
    for (const QString &file : files) {
        auto running = m_thumbRunning.find(file);
        if (running != m_thumbRunning.end() && running.value() == task) {
            m_thumbRunning.erase(running);
            thumbnailArrived(file);
        }
    }
    startQueuedThumbnails();
}

bool CStorage::completeThumbnail(const QString &cacheFile)
{
    auto queued = m_thumbQueued.find(cacheFile);
    if (queued != m_thumbQueued.end()) {
        const ThumbnailJob job = queued.value();
        m_thumbQueued.erase(queued);
        const QByteArray bytes = thumbnailBytes(job.image, job.size);
        {
            std::lock_guard<std::mutex> lock(thumbMutex);
            writeThumbnailBytes(bytes, job.cache);
        }
        thumbnailArrived(cacheFile);
        return true;
    }
    auto running = m_thumbRunning.find(cacheFile);
    if (running == m_thumbRunning.end())
        return false;
    QFutureWatcher<void> *task = running.value();
    // Never holding thumbMutex: the worker writes through it.
    task->waitForFinished();
    ThreadCheckerHints::takenOver(this);
    thumbnailTaskFinished(task);
    return true;
}

void CStorage::thumbnailArrived(const QString &cacheFile)
{
    QVector<int> records = m_thumbWaiting.take(cacheFile);
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    {
        // Whatever was loaded of these records before is stale now.
        std::lock_guard<std::mutex> lock(thumbMutex);
        for (int record : qAsConst(records))
            thumbImageCount -= thumbImages.take(record).size();
    }
    for (int record : qAsConst(records))
        emit recordThumbnailsChanged(record);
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
    const QString file = thumbnailCacheFile(id);
    QImage thumb = readFirstImage(file);
    // One under way in the background is finished rather than made a second time.
    if (thumb.isNull() && onOwnThread() && completeThumbnail(file))
        thumb = readFirstImage(file);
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
    if (onOwnThread() && !(m_thumbQueued.isEmpty() && m_thumbRunning.isEmpty())) {
        for (const QString &file : thumbnailFiles(index))
            completeThumbnail(file);
    }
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

QList<QImage> CStorage::readyThumbnails(int index, const QSize &bound)
{
    const QStringList files = thumbnailFiles(index);
    bool pending = false;
    if (onOwnThread()) {
        for (const QString &file : files) {
            if (m_thumbQueued.contains(file)) {
                m_thumbUrgent.push_back(file);
                pending = true;
            } else if (m_thumbRunning.contains(file)) {
                pending = true;
            }
        }
    }
    if (!pending && (!bound.isValid() || hasLoadedThumbnails(index)))
        return recordThumbnails(index);
    // Not kept in memory: while incomplete they are read again once the rest has come.
    QList<QImage> made;
    for (const QString &file : files) {
        if (pending && isPending(file))
            continue;
        const QImage image = readFirstImage(file, bound);
        if (!image.isNull())
            made.append(image);
    }
    return made;
}

namespace {

// Where record `key` stands once the records marked in `dropped` are gone (`below[i]`: how many
// of them stand before i, the last entry counting them all); -1 for a dropped one. Negative keys
// are no record's and stay.
int indexAfterRemoval(int key, const std::vector<bool> &dropped, const std::vector<int> &below)
{
    if (key < 0)
        return key;
    if (key >= int(dropped.size()))
        return key - below.back();
    return dropped[size_t(key)] ? -1 : key - below[size_t(key)];
}

// The hash without the indexes marked in `dropped`, every later index moved down.
template <typename T>
QHash<int, T> withoutIndexes(const QHash<int, T> &hash, const std::vector<bool> &dropped, const std::vector<int> &below)
{
    QHash<int, T> result;
    result.reserve(hash.size());
    for (auto it = hash.constBegin(); it != hash.constEnd(); ++it) {
        const int moved = indexAfterRemoval(it.key(), dropped, below);
        if (it.key() < 0 || moved >= 0)
            result.insert(moved, it.value());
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
    // The records still waiting for thumbnails move with the rest.
    for (auto it = m_thumbWaiting.begin(); it != m_thumbWaiting.end(); ++it) {
        QVector<int> moved;
        for (int record : qAsConst(it.value())) {
            const int now = indexAfterRemoval(record, dropped, below);
            if (record < 0 || now >= 0)
                moved.append(now);
        }
        it.value() = moved;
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
    // The records that asked are gone or start over; workers finish what they have.
    m_thumbQueue.clear();
    m_thumbUrgent.clear();
    m_thumbQueued.clear();
    m_thumbWaiting.clear();
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        thumbFiles.clear();
        thumbImages.clear();
        thumbImageCount = 0;
    }
    emit cachesCleared();
}

void CStorage::refreshAll(const std::function<void()> &between)
{
    clearCaches();
    const QString cache = imageSettings.cachePath();
    if (cache.isEmpty())
        return;
    const QFileInfoList entries = QDir(cache).entryInfoList(QDir::Files | QDir::NoSymLinks);
    constexpr int kFilesPerSlice = 500;
    for (int first = 0; first < entries.size(); first += kFilesPerSlice) {
        {
            std::lock_guard<std::mutex> lock(thumbMutex);
            const int end = std::min<int>(entries.size(), first + kFilesPerSlice);
            for (int i = first; i < end; ++i)
                QFile::remove(entries.at(i).absoluteFilePath());
        }
        if (between)
            between();
    }
}
