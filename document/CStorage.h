#pragma once

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

#include "idNameImg.h"

class CAppSettings;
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

    CStorage(QObject *parent, sImageSettings settings);
    ~CStorage() override;

    // ---- image files -------------------------------------------------------------
    // Store an image (or an image file) as a new image file. id -1 and an empty name when the
    // image is null or unreadable, or when the file could not be written.
    idNameImg addImage(const QImage &image, const QString &name);
    // A JPEG file that needs no scaling is stored byte for byte; any other picture is decoded
    // and written anew.
    idNameImg addImageFile(const QString &path);
    // A picture file as the store would take it: null when unreadable, or when its size alone
    // shows it too large to decode safely.
    static QImage readImageFile(const QString &path);

    QString imageFilePath(int id, bool folderOnly = false) const;
    QString newImageFilePath(const QString &sourceName, int &id) const;

    // The store's own file names are exactly "img" + 8 lower-case hexadecimal digits + ".jpg";
    // anything else in the image folder belongs to the user. -1 for any other name.
    static int imageIdFromFileName(const QString &fileName);
    static bool isImageFileName(const QString &fileName) { return imageIdFromFileName(fileName) >= 0; }
    static QString imageFileName(int id);

    // ---- thumbnail cache files ---------------------------------------------------
    QString thumbnailCacheFile(int id) const;
    QString thumbnailFilePath(int id, bool folderOnly = false) const;
    QString imagePathForThumbnail(const QString &cacheFilePath) const;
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
    // have finished; the GUI thread keeps handling events while it waits.
    void runThumbIconTasks(const QList<LoadThumbIconArgs> &tasks);
    // Waits, handling events in short steps, until every task of the batch has finished, then
    // empties it. Futures that were never started count as finished.
    static void waitForThumbTasks(QList<QFuture<void>> &batch);

    QImage loadThumbnail(int id, int uid, int width, int height);
    QList<QImage> recordThumbnails(int index);
    // Forgets the thumbnails of record `index` (of each of `indexes`); the later records'
    // thumbnails move down to their new positions. One pass over the hashes however many go.
    void removeItem(int index);
    void removeItems(const QList<int> &indexes);

    // What the hashes hold, for the views and for checks.
    QStringList thumbnailFiles(int index) const;
    int loadedThumbnailCount() const;
    bool hasLoadedThumbnails(int index) const;

    void clearCaches();
    void refreshAll();
    void resetImages();
    void cleanThumbnailCache(CProgressDialog *progress);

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
    QImage storeInImageCache(const QImage &image, int id);
    void writeThumbnailFile(const QList<QImage> &thumbnails, int id);
    void writeThumbnailBytes(const QByteArray &bytes, int id);
    static QByteArray encodeThumbnails(const QList<QImage> &thumbnails);
    static QImage readFirstImage(const QString &path);
    idNameImg storeWorkImage(const QString &name, const QByteArray *unchanged = nullptr);
    // The bytes of the JPEG file at `path` when the store would keep that picture as it is (in
    // the store's own kind, within its size, upright without turning); empty otherwise.
    QByteArray keptJpegBytes(const QString &path);
    // The size stored pictures are scaled down to fit (the default when the collection sets none).
    QSize storedSizeLimit();

    // A std::mutex, not a QMutex: the worker tasks share it with the GUI thread, and the thread
    // checker sees only locks taken outside Qt's libraries when those are not built for it.
    mutable std::mutex thumbMutex;
    QHash<int, QStringList> thumbFiles;     // record index -> cache files of its first images
    QHash<int, QList<QImage>> thumbImages;  // record index -> loaded thumbnails
    int thumbImageCount = 0;
    std::vector<imageCacheEntry> imageCache;
    QImage workImage;                       // GUI thread only
    bool m_failNextWrite = false;
};

// Re-saves the store's images in folder that exceed size, scaled down to fit it; each is
// replaced by renaming the new file over the old one. With settings a progress window shows.
void resaveFolderImages(const QString &folder, const QSize &size, CAppSettings *settings, QWidget *parent);
