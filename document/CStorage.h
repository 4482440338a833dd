#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVector>
#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "idNameImg.h"

class CAppSettings;
class CheckedFileBatch;
class CProgressDialog;
class QWidget;

// The argument record of one thumbnail task (one record's images).
struct LoadThumbIconArgs
{
    int thumbId = 0;          // the record's index in the document
    QList<QImage> iconz;
    qint64 uid = 0;           // the record's unique id
    QList<idNameImg> vals;    // the record's images
    int threadId = -1;        // -1 is the GUI thread; any other value selects the worker path
};

// The images of the open collection: numbered JPEG files in the collection's image folder,
// their thumbnails cached on disk (one file per image in the ".cch" folder) and in memory,
// built on the GUI thread or in worker tasks.
//
// Thumbnails a collection's reading finds missing are made in the background, by worker tasks
// on a pool of the store's own (a core is left to the GUI thread, and the global pool stays free
// for the work the GUI thread waits for). The views ask for what is made so far and are told of
// each record's thumbnails as they arrive; everything else that reads thumbnails has a record's
// pending ones made first. Each file is made once, whoever asks for it while it is under way.
//
// Locks: thumbMutex guards the thumbnail hashes and the writing of cache files; the
// process-wide image-file mutex is held for the whole of addImageFile; the process-wide
// image-cache mutex while an entry of the image cache is replaced. Either of the first two
// may be held when the image-cache mutex is taken, never the other way round, and the first
// two are never held together.
class CStorage : public QObject
{
    Q_OBJECT
public:
    struct sImageFormat
    {
        char name[32];
        int quality;
    };

    struct sImageSettings
    {
        sImageSettings();

        QString imagesPath() const { return m_imagesPath; }
        void setImagesPath(const QString &path) { m_imagesPath = path; }
        QString cachePath() const { return m_cachePath; }
        void setCachePath(const QString &path) { m_cachePath = path; }

        QSize maxImageSize;       // stored images are scaled down to fit it
        int cacheSize = 0;        // entries of the in-memory image cache
        int halfCacheSize = 0;
        QSize limitSize;
        QSize limitSize2;
        QString tempPath;
        int limitCount = 8192;
        int limitCount2 = 8192;
        sImageFormat formats[4];  // the first one writes stored images
        int thumbsPerRecord = 1;  // images of a record whose cache files are remembered
        int thumbSizeClass = 1;   // 1: 256, 2: 384, 3: 512 pixels square
        int docValue = 0;

    private:
        QString m_imagesPath;     // both folders end in "/"
        QString m_cachePath;
    };

    // One entry of the in-memory image cache; age grows towards kOldestAge while unused.
    struct imageCacheEntry
    {
        QImage image;
        int id = -1;
        int age = 0x4000;
    };

    static constexpr int kOldestAge = 0x4000;
    // Thumbnail tasks in flight at once; bounds the memory held by queued argument records.
    static constexpr int kThumbTaskBatch = 50;
    // thumbsPerRecord when every picture of a record has its thumbnail remembered and shown.
    static constexpr int kEveryPicture = std::numeric_limits<int>::max();
    // The largest picture file the store keeps: a JPEG file kept as it came is at most this
    // large, and a picture written anew (at most 4096 x 4096 by default) stays well below it.
    static constexpr qint64 kMaxImageFileBytes = qint64(64) * 1024 * 1024;

    CStorage(QObject *parent, sImageSettings settings);
    ~CStorage() override;

    // ---- image files -------------------------------------------------------------
    // Store an image (or an image file) as a new image file. id -1 and an empty name when the
    // image is null or unreadable, or when the file could not be written (lastAddFailure tells
    // which). The image folder is made when the first picture needs it.
    idNameImg addImage(const QImage &image, const QString &name);
    // A JPEG file that needs no scaling is stored byte for byte; any other picture is decoded
    // and written anew.
    idNameImg addImageFile(const QString &path);
    // A picture file as the store would take it, turned upright by its orientation tag: null
    // when unreadable, or when its size alone shows it too large to decode safely.
    static QImage readImageFile(const QString &path);

    // Why the last addImage or addImageFile gave id -1.
    enum AddFailure { NoFailure, PictureUnreadable, FolderNotWritable };
    AddFailure lastAddFailure() const { return m_lastAddFailure; }

    // ---- copies of stored pictures, many at a time -------------------------------------
    // A copy of the stored picture `id` for a job that copies many (the copy of items): its file
    // is written beside a free name now and put under that name together with the others, one
    // sync for all of them (every kImageBatchFiles files, and at takeImageCopies). A JPEG of the
    // store's kind and size is copied byte for byte, not decoded: its picture and thumbnail are
    // made when first asked for, as for any picture read from the disk. The copy's ticket, or -1
    // where the picture could not be read or written (lastAddFailure says which).
    // `turn`, where given, is called while a batch is synced (CheckedFileBatch::commit): the
    // window may answer meanwhile.
    int queueImageCopy(int id, const std::function<void()> &turn = {});
    // Puts every queued copy on the disk and under its name. The id of each ticket handed out
    // since the last call, in order, -1 for a copy that could not be stored; `failure`, when
    // given, says why the first of those failed (empty when none did).
    QVector<int> takeImageCopies(QString *failure = nullptr, const std::function<void()> &turn = {});
    static constexpr int kImageBatchFiles = 256;
    static constexpr qint64 kImageBatchBytes = qint64(32) * 1024 * 1024;

    QString imageFilePath(int id, bool folderOnly = false) const;
    // The first free name from `id` on: no file (or link) holds it and no item names its id.
    QString newImageFilePath(const QString &sourceName, int &id) const;
    // The ids the open collection's items name. A collection whose folder was lost still names
    // its pictures: a new picture must not take one of those names, or those items would show it.
    void setNamedImageIds(const QSet<int> &ids) { m_namedIds = ids; }

    // The store's own file names are exactly "img" + 8 lower-case hexadecimal digits + ".jpg";
    // anything else in the image folder belongs to the user. -1 for any other name.
    static int imageIdFromFileName(const QString &fileName);
    static bool isImageFileName(const QString &fileName) { return imageIdFromFileName(fileName) >= 0; }
    static QString imageFileName(int id);

    // ---- thumbnail cache files ---------------------------------------------------
    QString thumbnailCacheFile(int id) const;
    // Removes the cache files of images not in `used` (and any file of the old "it" kind),
    // holding the lock the background writers hold, so no file is taken from under them.
    void removeThumbnailFilesExcept(const QSet<int> &used);
    QString thumbnailFilePath(int id, bool folderOnly = false) const;
    QString imagePathForThumbnail(const QString &cacheFilePath) const;
    // The 16 hexadecimal digits that end a cache file's name (the image id in their low 32
    // bits); false for a name without them.
    static bool cacheFileIdDigits(const QString &fileName, qulonglong *digits);
    QSize thumbnailSize() const;

    // ---- in-memory image cache (GUI thread) ----------------------------------------
    // A null image when id < 0 or the file cannot be read. Images come by value: a later
    // call never changes an image already handed out.
    QImage cachedImage(int id);

    // ---- thumbnails ----------------------------------------------------------------
    void loadThumbIcon(int thumbId, QList<QImage> &iconz, qint64 uid, QList<idNameImg> vals, bool delImg,
                       bool updateOnly, int threadId = -1);
    void loadThumbIconTask(const LoadThumbIconArgs &args);
    // One worker task on the global pool.
    QFuture<void> startThumbIconTask(const LoadThumbIconArgs &args);
    // Runs the tasks on the global pool, at most kThumbTaskBatch at a time, and returns once all
    // have finished; the GUI thread keeps handling events while it waits. (The items-from-images
    // command's road; the thumbnails a reading finds missing take the background road below.)
    void runThumbIconTasks(const QList<LoadThumbIconArgs> &tasks);
    // Waits, handling events in short steps, until every task of the batch has finished, then
    // empties it. Futures that were never started count as finished.
    static void waitForThumbTasks(QList<QFuture<void>> &batch);

    QImage loadThumbnail(int id, int uid, int width, int height);
    // A record's thumbnails. Any still under way in the background are made first (on this thread,
    // or waited for when a worker has them), so a report or a print never misses one.
    QList<QImage> recordThumbnails(int index);
    // For the views, which must not wait: the record's thumbnails made so far. Those still under
    // way are left out and moved to the front of the background work; recordThumbnailsChanged
    // tells when they arrive. With a bound, thumbnails not already in memory are read no larger
    // than it (a JPEG decodes at a half or a quarter of its size for a fraction of the work) and
    // are not kept: the card view, which pages through thousands, keeps its own.
    QList<QImage> readyThumbnails(int index, const QSize &bound = QSize());
    // Thumbnail files still to be made in the background (queued or on a worker).
    int pendingThumbnailCount() const;
    // Thumbnail files written, by the GUI thread and by workers, since the store was made: every
    // missing file is written once.
    int thumbnailsWritten(bool byWorkers) const { return byWorkers ? m_writesByWorkers : m_writesByGui; }
    // Listings of the thumbnail cache folder made to look up a file by its name: one per change of
    // the folder, not one per look-up.
    int cacheFolderListings() const { return m_cacheListings; }
    // Forgets the thumbnails of record `index` (of each of `indexes`); the later records'
    // thumbnails move down to their new positions. One pass over the hashes however many go.
    void removeItem(int index);
    void removeItems(const QList<int> &indexes);

    // What the hashes hold, for the views and for checks.
    QStringList thumbnailFiles(int index) const;
    int loadedThumbnailCount() const;
    bool hasLoadedThumbnails(int index) const;

    // Also drops the background work not yet handed to a worker; what workers have goes on.
    void clearCaches();
    // Drops the caches and removes every file of the thumbnail cache; `between`, when given, is
    // called after each slice of files, the cache unlocked (it may let events through).
    void refreshAll(const std::function<void()> &between = {});
    void resetImages();
    void cleanThumbnailCache(CProgressDialog *progress);

    // ---- pictures no saved file names yet --------------------------------------------
    // Pictures stored for items that the collection's file does not hold yet (an import's):
    // a collection dropped without a save takes them back (dropUnsavedImages: on a close, and
    // whenever the document is cleared for another), a save keeps them (unsavedImagesKept).
    // Each is taken back only while its file is the very one stored: a picture that has
    // replaced it since (a restored folder) stays.
    void noteUnsavedImages(const QList<int> &ids);
    void unsavedImagesKept() { m_unsavedImages.clear(); }
    void dropUnsavedImages();
    bool hasUnsavedImages() const { return !m_unsavedImages.isEmpty(); }

    int nextImageId = 1;
    sImageSettings imageSettings;

    // Test hook: the next image file written fails at its commit, as on a full disk, and
    // leaves no file behind. The flag clears itself.
    void failNextWrite() { m_failNextWrite = true; }

signals:
    // A record's thumbnails were rebuilt or dropped. May come from a worker task's thread.
    void recordThumbnailsChanged(int index);
    // Record indexes moved, or every thumbnail and image handed out may be stale: copies kept
    // outside the store start over.
    void cachesCleared();

private:
    // One thumbnail file to make in the background: everything a worker needs, so it reads
    // nothing of the store's settings, which the next collection's reading may change meanwhile.
    struct ThumbnailJob
    {
        QString image;     // the image file
        QString cache;     // the thumbnail cache file
        QSize size;        // the thumbnail's bounding size
    };

    QImage storeInImageCache(const QImage &image, int id);
    void writeThumbnailFile(const QList<QImage> &thumbnails, int id);
    void writeThumbnailBytes(const QByteArray &bytes, const QString &path);
    static QByteArray encodeThumbnails(const QList<QImage> &thumbnails);
    // The encoded thumbnail of an image file: nothing (an empty cache file) when it cannot be read.
    static QByteArray thumbnailBytes(const QString &imagePath, const QSize &size);
    static QImage readFirstImage(const QString &path, const QSize &bound = QSize());
    idNameImg storeWorkImage(const QString &name, const QByteArray *unchanged = nullptr);
    // workImage scaled to the collection's size (in place) and encoded as the store writes it;
    // empty when it cannot be encoded.
    QByteArray encodedWorkImage();
    // The copies queued: each one's file in m_copyBatch under its id.
    struct QueuedCopy
    {
        int ticket = -1;
        QString source;  // the stored picture copied, read again where its new name was taken
        int id = -1;
        int index = -1;  // in the batch
    };
    // The bytes a copy of the stored picture `source` gets; empty when it cannot be read.
    QByteArray bytesOfCopy(const QString &source);
    // Writes `bytes` under the next free id into the batch (another where a name is taken).
    bool queueCopyBytes(int ticket, const QString &source, const QByteArray &bytes);
    // Commits the batch and gives each queued copy its id; those whose name was taken
    // meanwhile go again under the next free one.
    void commitImageCopies(const std::function<void()> &turn = {});
    void noteCopyFailure(const QString &text);
    // The bytes of the JPEG file at `path` when the store would keep that picture as it is (in
    // the store's own kind, within its size, upright without turning); empty otherwise.
    QByteArray keptJpegBytes(const QString &path);
    // The size stored pictures are scaled down to fit (the default when the collection sets none).
    QSize storedSizeLimit();
    bool onOwnThread() const;

    // The background work, kept on the GUI thread; a file is in at most one of queued and running.
    bool isPending(const QString &cacheFile) const;
    void queueThumbnail(const QString &cacheFile, int imageId, int record);
    void startQueuedThumbnails();
    void makeThumbnailsTask(const QVector<ThumbnailJob> &jobs);
    void thumbnailTaskFinished(QFutureWatcher<void> *task);
    // Makes a pending file now (queued), or waits for the worker that has it. False when the file
    // is not pending.
    bool completeThumbnail(const QString &cacheFile);
    void thumbnailArrived(const QString &cacheFile);

    // Full paths of the cache folder's entries by their path less its last 17 characters, the
    // first in the folder's order kept; built again whenever the folder has changed.
    QString longerCacheName(const QString &path) const;

    // A std::mutex, not a QMutex: the worker tasks share it with the GUI thread, and the thread
    // checker sees only locks taken outside Qt's libraries when those are not built for it.
    mutable std::mutex thumbMutex;
    QHash<int, QStringList> thumbFiles;     // record index -> cache files of its first images
    QHash<int, QList<QImage>> thumbImages;  // record index -> loaded thumbnails
    int thumbImageCount = 0;
    std::vector<imageCacheEntry> imageCache;
    QImage workImage;                       // GUI thread only
    bool m_failNextWrite = false;
    std::unique_ptr<CheckedFileBatch> m_copyBatch;
    QString m_copyFolder;                   // the folder m_copyBatch writes into
    QVector<QueuedCopy> m_queuedCopies;
    QVector<int> m_copyIds;                 // by ticket: the copy's id, -1 failed, kCopyQueued
    static constexpr int kCopyQueued = -2;
    int m_nextCopyId = 0;                   // after the last id queued
    QString m_copyFailure;
    bool m_committingCopies = false;        // what runs at a turn of the commit stores alone
    AddFailure m_lastAddFailure = NoFailure;
    QSet<int> m_namedIds;
    struct UnsavedImage
    {
        int id = -1;
        QString folder;            // the image folder it was stored in
        quint64 device = 0;        // the file as stored
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modified = -1;      // nanoseconds
    };
    QVector<UnsavedImage> m_unsavedImages;

    std::deque<QString> m_thumbQueue;       // cache files to make, in reading order
    std::deque<QString> m_thumbUrgent;      // ... asked for by a view: handed to workers first
    QHash<QString, ThumbnailJob> m_thumbQueued;
    QHash<QString, QFutureWatcher<void> *> m_thumbRunning;
    QHash<QFutureWatcher<void> *, QStringList> m_thumbTasks;
    QHash<QString, QVector<int>> m_thumbWaiting; // record indexes that show each pending file
    QThreadPool m_thumbPool;
    std::atomic<int> m_writesByGui{0};
    std::atomic<int> m_writesByWorkers{0};

    mutable std::mutex m_listingMutex;      // guards the four below
    mutable QString m_listedFolder;
    mutable qint64 m_listedStamp = -1;
    mutable QHash<QString, QString> m_longerNames;
    mutable std::atomic<int> m_cacheListings{0};
};

// Re-saves the store's images in folder that exceed size, scaled down to fit it; each is
// replaced by renaming the new file over the old one. With settings a progress window shows.
// Answers the images that could not be replaced, each with the reason ("file\nreason", one
// after another), empty when none failed; those keep what they held.
QString resaveFolderImages(const QString &folder, const QSize &size, CAppSettings *settings, QWidget *parent);
