#include "CStorage.h"

#include "CheckedFileBatch.h"
#include "CheckedFileWriter.h"
#include "RegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMutexLocker>

#include <climits>
#include <utility>

namespace {

QMutex imageFileMutex;
QMutex imageCacheMutex;

// Stored images are capped here when the collection sets no size of its own.
const QSize kDefaultMaxImageSize(4096, 4096);
// Larger pictures are refused before decoding: 2^28 pixels already take 1 GiB in memory.
constexpr qint64 kMaxSourcePixels = qint64(1) << 28;
// Free names a new picture tries when other programs keep taking them first.
constexpr int kMaxNameRaces = 100;
// Why a stored picture was not copied.
const QString kUnreadableCopyText = QStringLiteral("The picture cannot be read.");
// A JPEG file larger than this is re-encoded rather than held whole to be copied.
constexpr qint64 kMaxCopiedBytes = CStorage::kMaxImageFileBytes;

bool writesJpeg(const char *format)
{
    return qstricmp(format, "JPG") == 0 || qstricmp(format, "JPEG") == 0;
}

class WaitCursor
{
public:
    WaitCursor() : m_on(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool m_on;
};

} // namespace

idNameImg CStorage::addImage(const QImage &image, const QString &name)
{
    WaitCursor cursor;
    workImage = image;
    if (workImage.isNull()) {
        m_lastAddFailure = PictureUnreadable;
        return idNameImg(-1, QString());
    }
    return storeWorkImage(name);
}

idNameImg CStorage::addImageFile(const QString &path)
{
    QMutexLocker lock(&imageFileMutex);
    WaitCursor cursor;
    m_lastAddFailure = PictureUnreadable;
    const QByteArray unchanged = keptJpegBytes(path);
    if (!unchanged.isEmpty()) {
        QBuffer buffer;
        buffer.setData(unchanged);
        buffer.open(QIODevice::ReadOnly);
        workImage = QImageReader(&buffer, "jpeg").read();
        // The file is the picture: it is stored as it is, so an export and an import again
        // cost it nothing.
        if (workImage.isNull())
            return idNameImg(-1, QString());
        return storeWorkImage(QFileInfo(path).fileName(), &unchanged);
    }
    workImage = readImageFile(path);
    if (workImage.isNull())
        return idNameImg(-1, QString());
    return storeWorkImage(QFileInfo(path).fileName());
}

QByteArray CStorage::keptJpegBytes(const QString &path)
{
    if (!writesJpeg(imageSettings.formats[0].name))
        return QByteArray();
    QFile file(path);
    const qint64 held = openRegularFile(file) ? file.size() : -1;
    if (held < 0 || held > kMaxCopiedBytes)
        return QByteArray();
    // What the file holds and a byte more: a read of the bound itself would take the bound's
    // 64 MiB of memory for every picture, however small. A file that grew meanwhile is written
    // anew from its decoded picture.
    const QByteArray bytes = file.read(held + 1);
    if (bytes.size() > held)
        return QByteArray();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const QSize limit = storedSizeLimit();
    // A picture the store would scale, or turn upright by its orientation tag, is written anew.
    if (reader.format() != "jpeg" || !size.isValid() || qint64(size.width()) * size.height() > kMaxSourcePixels
        || (!limit.isEmpty() && (size.width() > limit.width() || size.height() > limit.height()))
        || reader.transformation() != QImageIOHandler::TransformationNone)
        return QByteArray();
    return bytes;
}

QSize CStorage::storedSizeLimit()
{
    QSize &maxSize = imageSettings.maxImageSize;
    if (maxSize == QSize(-1, -1))
        maxSize = kDefaultMaxImageSize;
    return maxSize;
}

QImage CStorage::readImageFile(const QString &path)
{
    QFile file(path);
    if (!openRegularFile(file))
        return QImage();
    // Told by the content: a name's suffix need not match it.
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxSourcePixels)
        return QImage();
    // Upright as the camera recorded it: the stored copy carries no orientation tag, so a phone
    // picture kept unturned would show on its side everywhere.
    reader.setAutoTransform(true);
    return reader.read();
}

// Scales workImage to the collection's size and writes it under the next free id, or writes
// `unchanged` (workImage's own file, of a size and kind the store keeps) as it is. The id is
// handed out only once the file is complete on disk; a failed write leaves no file behind.
idNameImg CStorage::storeWorkImage(const QString &name, const QByteArray *unchanged)
{
    // Whatever stops it from here on is the folder's.
    m_lastAddFailure = FolderNotWritable;
    // A collection copied without its picture folder, or whose folder was never made, gets it
    // with its first picture.
    const QString folder = imageSettings.imagesPath();
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        return idNameImg(-1, QString());
    int id = nextImageId;

    const QByteArray encoded = unchanged ? QByteArray() : encodedWorkImage();
    if (!unchanged && encoded.isEmpty())
        return idNameImg(-1, QString());
    const QByteArray &bytes = unchanged ? *unchanged : encoded;
    // The free name goes to the new picture only while it is still free: a picture another
    // program (the same collection open twice) put there meanwhile is kept, and the next free
    // name is taken.
    for (int race = 0;; ++race) {
        const QString path = newImageFilePath(QStringLiteral("img.jpg"), id);
        if (path.isEmpty())
            return idNameImg(-1, QString());
        CheckedFileWriter file(path, CheckedFileWriter::ReplaceLink);
        file.setTargetMustBeNew();
        if (file.open() && file.write(bytes) == bytes.size()) {
            if (m_failNextWrite) {
                m_failNextWrite = false;
                file.cancel();
            }
            if (file.commit())
                break;
        }
        if (!file.targetTaken() || race == kMaxNameRaces || id == INT_MAX)
            return idNameImg(-1, QString());
        ++id;
    }

    storeInImageCache(workImage, id);
    nextImageId = id + 1;
    m_lastAddFailure = NoFailure;
    return idNameImg(id, name.isEmpty() ? QString::number(id) : name);
}

QByteArray CStorage::encodedWorkImage()
{
    const QSize maxSize = storedSizeLimit();
    if (!maxSize.isEmpty() && (workImage.width() > maxSize.width() || workImage.height() > maxSize.height()))
        workImage = workImage.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Encoded in memory: an image writer may seek, the file is written straight through.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    const sImageFormat &format = imageSettings.formats[0];
    QImageWriter writer(&buffer, QByteArray(format.name));
    writer.setQuality(format.quality);
    if (!writer.write(workImage))
        return QByteArray();
    return encoded;
}

int CStorage::queueImageCopy(int sourceId, const std::function<void()> &turn)
{
    const QString source = imageFilePath(sourceId);
    const int ticket = m_copyIds.size();
    m_copyIds.append(-1);
    const QString folder = imageSettings.imagesPath();
    // A store without a folder of its own writes beside the process, one picture at a time; so
    // does a copy asked for while a batch is being synced.
    if (folder.isEmpty() || m_committingCopies) {
        m_copyIds[ticket] = addImageFile(source).id;
        if (m_copyIds[ticket] >= 0)
            return ticket;
        noteCopyFailure(CheckedFileWriter::describe(source, m_lastAddFailure == PictureUnreadable
                                                                ? kUnreadableCopyText
                                                                : QStringLiteral("The picture cannot be written.")));
        return -1;
    }
    QMutexLocker lock(&imageFileMutex);
    m_lastAddFailure = PictureUnreadable;
    const QByteArray bytes = bytesOfCopy(source);
    if (bytes.isEmpty()) {
        noteCopyFailure(CheckedFileWriter::describe(source, kUnreadableCopyText));
        return -1;
    }
    m_lastAddFailure = FolderNotWritable;
    if (!QDir().mkpath(folder)) {
        noteCopyFailure(CheckedFileWriter::describe(folder, QStringLiteral("The folder cannot be made.")));
        return -1;
    }
    if (m_copyBatch && m_copyFolder != folder)
        commitImageCopies();
    if (!m_copyBatch) {
        m_copyBatch = std::make_unique<CheckedFileBatch>(QFileInfo(folder).absoluteFilePath());
        m_copyFolder = folder;
    }
    if (!queueCopyBytes(ticket, source, bytes))
        return -1;
    m_copyIds[ticket] = kCopyQueued;
    m_lastAddFailure = NoFailure;
    const bool full = m_copyBatch->pending() >= kImageBatchFiles || m_copyBatch->pendingBytes() >= kImageBatchBytes;
    lock.unlock();
    if (full)
        commitImageCopies(turn);
    return ticket;
}

QByteArray CStorage::bytesOfCopy(const QString &source)
{
    // The store's own file is copied as it is; one of another kind or size (put there by hand)
    // is decoded and written anew, as a picture from outside would be.
    QByteArray bytes = keptJpegBytes(source);
    if (bytes.isEmpty()) {
        workImage = readImageFile(source);
        if (!workImage.isNull())
            bytes = encodedWorkImage();
        workImage = QImage();
    }
    return bytes;
}

bool CStorage::queueCopyBytes(int ticket, const QString &source, const QByteArray &bytes)
{
    for (int race = 0;; ++race) {
        int id = qMax(nextImageId, m_nextCopyId);
        const QString path = newImageFilePath(QStringLiteral("img.jpg"), id);
        const int index = path.isEmpty() ? -1 : m_copyBatch->add(QFileInfo(path).fileName(), bytes);
        if (index >= 0) {
            m_queuedCopies.append(QueuedCopy{ticket, source, id, index});
            m_nextCopyId = id + 1;
            return true;
        }
        // A name another program took first is left to it; the next free one is tried.
        if (path.isEmpty() || !m_copyBatch->lastTaken() || race == kMaxNameRaces || id == INT_MAX) {
            noteCopyFailure(m_copyBatch->stopped() ? QString() : m_copyBatch->lastFailure());
            return false;
        }
        m_nextCopyId = id + 1;
    }
}

void CStorage::commitImageCopies(const std::function<void()> &turn)
{
    for (int race = 0; m_copyBatch && !m_queuedCopies.isEmpty() && !m_committingCopies; ++race) {
        m_committingCopies = true;
        const bool committed = m_copyBatch->commit(turn);
        m_committingCopies = false;
        const QVector<QueuedCopy> queued = std::exchange(m_queuedCopies, {});
        QVector<QueuedCopy> again;
        for (const QueuedCopy &copy : queued) {
            if (committed && m_copyBatch->placed(copy.index)) {
                m_copyIds[copy.ticket] = copy.id;
                nextImageId = qMax(nextImageId, copy.id + 1);
            } else if (committed && m_copyBatch->taken(copy.index) && race < kMaxNameRaces) {
                again.append(copy);
            } else {
                m_copyIds[copy.ticket] = -1;
                noteCopyFailure(committed ? m_copyBatch->fileFailure(copy.index) : m_copyBatch->failure());
            }
        }
        // Written again from the stored picture under the next free names.
        for (const QueuedCopy &copy : qAsConst(again)) {
            const QByteArray bytes = bytesOfCopy(copy.source);
            if (bytes.isEmpty() || !queueCopyBytes(copy.ticket, copy.source, bytes)) {
                m_copyIds[copy.ticket] = -1;
                if (bytes.isEmpty())
                    noteCopyFailure(CheckedFileWriter::describe(copy.source, kUnreadableCopyText));
            }
        }
    }
}

void CStorage::noteCopyFailure(const QString &text)
{
    if (m_copyFailure.isEmpty())
        m_copyFailure = text.isEmpty() ? QStringLiteral("The copy was stopped.") : text;
}

QVector<int> CStorage::takeImageCopies(QString *failure, const std::function<void()> &turn)
{
    commitImageCopies(turn);
    // Asked from a turn of a batch's sync: its own copies were stored one at a time; the batch's
    // tickets stay for the job that queued them.
    const bool within = m_committingCopies;
    QVector<int> ids = within ? m_copyIds : std::exchange(m_copyIds, {});
    for (int &id : ids)
        if (id == kCopyQueued)
            id = -1;
    if (failure)
        *failure = m_copyFailure;
    if (within)
        return ids;
    m_copyFailure.clear();
    m_nextCopyId = 0;
    // A stopped batch (a test's kill) takes nothing more; the next job starts a new one.
    if (m_copyBatch && m_copyBatch->stopped())
        m_copyBatch.reset();
    return ids;
}

QImage CStorage::cachedImage(int id)
{
    if (id < 0)
        return QImage();
    for (imageCacheEntry &e : imageCache)
        if (e.id != id && e.age < kOldestAge)
            ++e.age;
    for (const imageCacheEntry &e : imageCache)
        if (e.id == id)
            return e.image;

    const QString path = imageFilePath(id);
    if (path.isEmpty())
        return QImage();
    const QImage loaded = readImageFile(path);
    if (loaded.isNull())
        return QImage();
    workImage = loaded;
    return storeInImageCache(workImage, id);
}

QImage CStorage::storeInImageCache(const QImage &image, int id)
{
    QMutexLocker lock(&imageCacheMutex);
    imageCacheEntry *oldest = nullptr;
    for (imageCacheEntry &e : imageCache)
        if (!oldest || e.age > oldest->age)
            oldest = &e;
    if (!oldest)
        return workImage;
    oldest->id = id;
    oldest->age = 0;
    oldest->image = image;
    return oldest->image;
}

void CStorage::resetImages()
{
    nextImageId = 1;
    m_nextCopyId = 0;
    m_namedIds.clear();
    {
        QMutexLocker lock(&imageCacheMutex);
        for (imageCacheEntry &e : imageCache) {
            e.id = -1;
            e.age = kOldestAge;
            e.image = QImage();
        }
    }
    // Image ids start again at 1: pictures kept elsewhere under an id may be another's now.
    emit cachesCleared();
}
