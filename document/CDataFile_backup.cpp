#include "CDataFile.h"

#include "CAppSettings.h"
#include "CDocHeadInfo.h"
#include "CStorage.h"
#include "CheckedFileWriter.h"
#include "DataProtection.h"
#include "DocumentLogging.h"
#include "FileUtilities.h"
#include "ModalSeam.h"
#include "RegularFile.h"
#include "Translation.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kDocumentSuffix = QStringLiteral(".znt");
// Newest automatic backup, and the only number a manual backup folder carries.
const QString kNewestSlot = QStringLiteral("0");
const char *const kErrorTitle = "Error";
const char *const kWrongFolderText = "Wrong backup folder!";
const char *const kCantCreateText = "Can't create Backup!";
const char *const kRecoveryFolderTitle = "Select path to recovery";
// Said where another collection file reads its pictures from the folder a command would replace.
const char *const kSharedPicturesKeptText =
    "Pictures in a shared folder are not deleted or replaced: nothing was changed.";
// The restore's own messages: the backup manager shows nothing when a restore fails.
const char *const kDamagedBackupText = "This backup is damaged and was not restored:";
const char *const kCantRestoreText = "Can't restore Backup! The database was left as it was:";
// A restore into a chosen folder that did not go through has no collection to name.
const char *const kNothingRestoredText = "Can't restore Backup! Nothing was restored from:";
// A restore the program was killed in, ended by the next open of its collection.
const char *const kFinishedAtOpenText =
    "A restore that was cut off has been finished: the collection is now the one of this backup:";
const char *const kReplacedKeptText = "The collection it replaced is kept in this backup:";
// A journal whose seal no longer verifies because the key that sealed it is gone or another.
// A message box has room for a few lines: these stay short.
const char *const kUnconfirmedRestoreText =
    "This program can no longer confirm a restore it began here: the key that sealed its journal is gone, new or "
    "readable by others. Nothing was moved.";
const char *const kUnconfirmedPicturesText = "The collection's pictures from before that restore are in:";
const char *const kUnconfirmedHelpText =
    "To use them again, put that folder in place of the picture folder (%1) and delete the restore's folder.";
const char *const kUnconfirmedNoPicturesText =
    "Its folder holds none of the collection's pictures from before that restore and can be deleted:";
// The same for a copy swapped in: %1 names what it was ("Save as", "take-back of a cloud copy").
const char *const kUnconfirmedCopyText =
    "This program can no longer confirm a %1 it began here: the key that sealed its journal is gone, new or "
    "readable by others. Nothing was moved. Its folder:";
// A copy saved over a collection, or a cloud copy taken back, ended by the next open.
const char *const kSaveAsFinishedText =
    "A Save as that was cut off has been finished: the collection is now the copy saved from:";
const char *const kSaveAsPreviousText = "The collection file it replaced is kept as:";
const char *const kCloudCopyFinishedText =
    "A take-back of a cloud copy that was cut off has been finished: the collection is now the cloud copy:";
// What a copy's work folder kept for the user holds, and how to use it (a restore's says it in
// its own words). None of them advises deleting a folder that may hold the only copy.
const char *const kHoldsReplacedPicturesText = "The collection's pictures from before it are in:";
const char *const kPutPicturesBackText = "To use them again, put that folder in place of the picture folder (%1).";
const char *const kPicturesOfPreviousText = "They are the pictures of the collection file it replaced, kept as:";
const char *const kHoldsSaveAsCopyText =
    "The copy it was saving, which may be the only one of changes saved nowhere else, is in:";
const char *const kHoldsCloudCopyText = "The cloud copy it was putting in place (it is still in the cloud) is in:";
const char *const kHoldsCopyText = "The collection file it was putting in place is in:";
const char *const kHoldsCopyPicturesText = "Its pictures are in:";
const char *const kUseCopyText =
    "To open that copy, move the file and its picture folder out of this folder together, and give the picture "
    "folder the file's name without \".znt\". Do not delete this folder while the copy is in it.";

// The words of each message about a swap, by what it was: a restore, a Save as, a cloud copy
// taken back, or (a work folder whose journal cannot be read) a copy of either kind.
struct SwapWords
{
    const char *untrusted;
    const char *untrustedSeveral;
    const char *halfDone;
    const char *halfDoneSeveral;
    const char *undone;
    const char *leftOutStay;
    const char *leftOutKeptAside;
};

const SwapWords kRestoreWords{
    "A restore folder that was not left by this program for this collection was left as it is:",
    "Restore folders that were not left by this program for this collection were left as they are:",
    "Can't restore Backup! The replaced database was kept in this folder:",
    "Can't restore Backup! The replaced databases were kept in these folders:",
    kCantRestoreText,
    "Backups do not hold these entries of the replaced picture folder; they were kept in the restored one:",
    "The backup was restored, but entries of the replaced picture folder that backups do not hold could not be put "
    "in the restored one; they were kept in this folder:"};
const SwapWords kSaveAsWords{
    "A Save as folder that was not left by this program for this collection was left as it is:",
    "Save as folders that were not left by this program for this collection were left as they are:",
    "A Save as that was cut off could not be finished or undone; what it holds is kept in this folder:",
    "Save as runs that were cut off could not be finished or undone; what they hold is kept in these folders:",
    "A Save as that was cut off could not be finished and was undone. The collection was left as it was:",
    "A Save as replaces the collection's pictures only: these other entries of the replaced picture folder were "
    "kept in the new one:",
    "The Save as went through, but entries of the replaced picture folder that are not the collection's pictures "
    "could not be put in the new one; they were kept in this folder:"};
const SwapWords kCloudCopyWords{
    "A take-back folder of a cloud copy that was not left by this program for this collection was left as it is:",
    "Take-back folders of cloud copies that were not left by this program for this collection were left as they "
    "are:",
    "A take-back of a cloud copy that was cut off could not be finished or undone; what it holds is kept in this "
    "folder:",
    "Take-backs of cloud copies that were cut off could not be finished or undone; what they hold is kept in these "
    "folders:",
    "A take-back of a cloud copy that was cut off could not be finished and was undone. The collection was left as "
    "it was:",
    "Backups do not hold these entries of the replaced picture folder; they were kept in the one taken back:",
    "The cloud copy was taken back, but entries of the replaced picture folder that backups do not hold could not "
    "be put in its picture folder; they were kept in this folder:"};
const SwapWords kCopyWords{
    "A folder of a Save as or a take-back that was not left by this program for this collection was left as it is:",
    "Folders of a Save as or a take-back that were not left by this program for this collection were left as they "
    "are:",
    "A Save as or a take-back that was cut off could not be finished or undone; what it holds is kept in this "
    "folder:",
    "Save as runs or take-backs that were cut off could not be finished or undone; what they hold is kept in these "
    "folders:",
    "A Save as or a take-back that was cut off could not be finished and was undone. The collection was left as it "
    "was:",
    "These entries of the replaced picture folder were kept in the new one:",
    "Entries of the replaced picture folder could not be put in the new one; they were kept in this folder:"};

// Work folders are hidden and named unlike any backup, so neither the due check nor the
// backup manager ever takes a half-made one for a backup.
const QString kBackupWorkTemplate = QStringLiteral("/.zt-backup-XXXXXX");
const QString kRestoreWorkTemplate = QStringLiteral("/.zt-restore-XXXXXX");
// A whole copy swapped in by the same journal (Save as over a collection, a cloud copy taken back).
const QString kSwapWorkTemplate = QStringLiteral("/.zt-swap-XXXXXX");
// 2000-01-01T00:00:00Z. A manual backup's stamp is the time it was made, so a shorter or
// smaller hexadecimal ending ("stamps_2020", "coll_ab") is part of a collection's name.
constexpr qulonglong kEarliestStamp = 946684800ULL;

// The one place where the backup messages reach the user; `path` and `reason` (the system's
// words for what went wrong), when given, go on lines of their own under the text.
void showBackupMessage(CAppSettings *settings, const char *text, const QString &path = QString(),
                       const QString &reason = QString())
{
    QString body = translateText(QString::fromLatin1(text));
    if (!path.isEmpty())
        body += QLatin1Char('\n') + QDir::toNativeSeparators(path);
    if (!reason.isEmpty())
        body += QLatin1Char('\n') + reason;
    ModalSeam::infoBox(translateText(QString::fromLatin1(kErrorTitle)), body, settings, nullptr);
}

// A backup holds its work folder by an exclusive lock on the folder itself for as long as it
// writes into it. Such locks conflict between processes and between two backups of one process
// alike, and go with a killed process: the sweep of leftovers takes only a folder whose lock it
// gets, so a backup that is still being made is never taken for one.
class WorkFolderLock
{
public:
    enum Result { Held, InUse, Unsupported, Gone };

    WorkFolderLock() = default;
    ~WorkFolderLock() { release(); }
    WorkFolderLock(const WorkFolderLock &) = delete;
    WorkFolderLock &operator=(const WorkFolderLock &) = delete;

    // Takes the lock without waiting. Held only while the path still names the folder locked:
    // it may have been removed or renamed between the open and the lock.
    Result take(const QString &path)
    {
        release();
        const QByteArray name = QFile::encodeName(path);
        m_fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd < 0)
            return Gone;
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            release();
            return error == EWOULDBLOCK ? InUse : Unsupported;
        }
        struct stat held;
        struct stat named;
        if (::fstat(m_fd, &held) != 0 || ::lstat(name.constData(), &named) != 0 || held.st_dev != named.st_dev
            || held.st_ino != named.st_ino) {
            release();
            return Gone;
        }
        return Held;
    }

    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// The last step of every backup into a folder, the rotation of the automatic ones and the
// rename of the new one into its place, is made under an exclusive lock on the backup folder
// itself, waited for. Two programs backing up into one folder, even the same collection,
// then never move or remove a slot the other is moving or removing. Where the file system has
// no locks the step goes on without.
class BackupFolderLock
{
public:
    explicit BackupFolderLock(const QString &folder)
    {
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~BackupFolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    BackupFolderLock(const BackupFolderLock &) = delete;
    BackupFolderLock &operator=(const BackupFolderLock &) = delete;

private:
    int m_fd = -1;
};

// A new work folder from `pattern`, locked by `lock`. Another backup's sweep may take a new
// folder in the moment before its lock: then a fresh one is made. Where the file system has no
// locks the backup goes on without; the check of the copy before the final rename still holds.
std::unique_ptr<QTemporaryDir> lockedWorkFolder(const QString &pattern, WorkFolderLock *lock, QString *reason)
{
    constexpr int kTries = 8;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        std::unique_ptr<QTemporaryDir> work(new QTemporaryDir(pattern));
        if (!work->isValid()) {
            *reason = work->errorString();
            return nullptr;
        }
        const WorkFolderLock::Result held = lock->take(work->path());
        if (held == WorkFolderLock::Held || held == WorkFolderLock::Unsupported)
            return work;
    }
    *reason = qt_error_string(EBUSY);
    return nullptr;
}

// Why an entry of a picture folder is not backed up; empty when it is. A backup holds the
// regular files of the picture folder that are no larger than the store's pictures can be:
// nothing else lies there by the program's hand. A link, a folder, a pipe, a socket or a
// device, and a file claiming a size no picture has (a sparse one claims any), are left out.
QString leftOutReason(const QFileInfo &entry)
{
    if (entry.isSymLink())
        return translateText(QStringLiteral("a link"));
    if (entry.isDir())
        return translateText(QStringLiteral("a folder"));
    if (!entry.isFile())
        return notRegularFileText();
    if (entry.size() > CStorage::kMaxImageFileBytes)
        return translateText(QStringLiteral("larger than a picture can be (%1)"))
            .arg(QLocale().formattedDataSize(entry.size()));
    return QString();
}

bool backedUp(const QFileInfo &entry)
{
    return leftOutReason(entry).isEmpty();
}

// Why backups do not hold an entry of a picture folder; empty when they do. The copy does not
// list hidden entries, and takes of the rest only what backedUp takes.
QString notHeldReason(const QFileInfo &entry)
{
    if (entry.fileName().startsWith(QLatin1Char('.')))
        return translateText(QStringLiteral("a hidden entry"));
    return leftOutReason(entry);
}

// The picture folder's entries as a backup copies them: only what backedUp takes.
bool copyPictures(const QString &source, const QString &destination, CAppSettings *settings, QWidget *parent,
                  CopyFailure *failure)
{
    return copyFolderTree(source, destination, settings, parent, failure, &backedUp);
}

// What a backup of a picture folder will copy and what it leaves out, before it starts.
struct PictureSurvey
{
    qint64 bytes = 0;
    QStringList leftOut; // "name: reason"
};

PictureSurvey surveyPictures(const QString &folder)
{
    PictureSurvey survey;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString reason = leftOutReason(entry);
        if (reason.isEmpty())
            survey.bytes += entry.size();
        else
            survey.leftOut.append(entry.fileName() + QStringLiteral(": ") + reason);
    }
    return survey;
}

// Names every entry of a picture folder, by name: what a backup left out of it, or (with `text`)
// what a restore kept of it. The message box shows a long list in full, scrolling.
void showLeftOut(CAppSettings *settings, const QString &images, const QStringList &leftOut,
                 const char *text = "These entries of the picture folder were left out of the backup:")
{
    const QString body = translateText(QString::fromLatin1(text)) + QLatin1Char('\n') + QDir::toNativeSeparators(images)
        + QLatin1Char('\n') + leftOut.join(QLatin1Char('\n'));
    ModalSeam::infoBox(translateText(QStringLiteral("Warning")), body, settings, nullptr);
}

// What a copy of a picture folder lacks: the entries of the source a backup copies that the
// copy does not hold as a file of the same size.
struct CopyCheck
{
    int entries = 0;
    int missing = 0;
    QString firstMissing; // a path below the copy
};

void checkCopy(const QString &source, const QString &copy, CopyCheck *check)
{
    const QFileInfoList entries = QDir(source).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &from : entries) {
        if (!backedUp(from))
            continue;
        const QFileInfo to(copy + QLatin1Char('/') + from.fileName());
        ++check->entries;
        const bool whole = to.isFile() && !to.isSymLink() && to.size() == from.size();
        if (!whole && check->missing++ == 0)
            check->firstMissing = to.filePath();
    }
}

QString normalisedPath(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString joinPath(const QString &folder, const QString &name)
{
    return withoutTrailingSlash(normalisedPath(folder)) + QLatin1Char('/') + name;
}

// A link counts even when what it points to is gone.
bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Moves an entry to a name that must be free. Where the file system can, the kernel checks
// and renames in one step, so nothing that appears at `to` meanwhile is replaced.
bool renameEntry(const QString &from, const QString &to)
{
    return CheckedFileWriter::renameToFreeName(from, to);
}

// The system's words for the last failed call; empty when it left none.
QString lastSystemReason()
{
    return errno != 0 ? qt_error_string(errno) : QString();
}

bool moveEntry(const QString &from, const QString &to)
{
    return CDataFile::backupRename(from, to);
}

// The real path of a place that may not exist yet: its nearest existing folder resolved
// (links included), the missing rest appended.
QString canonicalPath(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        if (info.path() == existing)
            break;
        rest.prepend(QLatin1Char('/') + info.fileName());
        existing = info.path();
    }
    QString head = QFileInfo(existing).canonicalFilePath();
    if (head.isEmpty())
        head = existing;
    if (head == QLatin1String("/"))
        head.clear();
    return head + rest;
}

// Whether path is folder or lies anywhere below it, by real paths.
bool liesInside(const QString &path, const QString &folder)
{
    const QString p = canonicalPath(path);
    const QString f = canonicalPath(folder);
    return p == f || p.startsWith(f + QLatin1Char('/')) || f.isEmpty();
}

bool sameFile(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty() && canonicalPath(a) == canonicalPath(b);
}

// Why nothing is put in the place of the collection named `name`: a link on the way to its file
// that another user made (which is not followed), named where it is not the name itself, and why.
// Empty when there is none.
QString foreignLinkRefusal(const QString &name)
{
    const QString link = CheckedFileWriter::foreignLink(name);
    if (link.isEmpty())
        return QString();
    const QString why = CheckedFileWriter::foreignLinkText(link);
    return link == QFileInfo(name).absoluteFilePath() ? why : CheckedFileWriter::describe(link, why);
}

// The name of a manual backup of `base` in `folder`: base + "_" + the time stamp. Where a
// backup of the same second is there already (a restore's backup of what it replaces, right
// after another), the next free second is taken.
QString stampedName(const QString &folder, const QString &base)
{
    constexpr int kTries = 1000;
    qint64 seconds = QDateTime::currentSecsSinceEpoch();
    QString name;
    for (int i = 0; i < kTries; ++i, ++seconds) {
        name = base + QLatin1Char('_') + QString::number(seconds, 16);
        if (!entryExists(joinPath(folder, name + kDocumentSuffix + kNewestSlot)))
            break;
    }
    return name;
}

// The collection name of a backup's base name: a manual backup's "_" + stamp is cut off,
// every other name stays whole.
QString nameWithoutStamp(const QString &baseName)
{
    const int cut = baseName.lastIndexOf(QLatin1Char('_'));
    if (cut <= 0)
        return baseName;
    static const QRegularExpression stampPattern(QStringLiteral("^[1-9a-f][0-9a-f]*$"));
    const QString stamp = baseName.mid(cut + 1);
    if (!stampPattern.match(stamp).hasMatch())
        return baseName;
    bool ok = false;
    const qulonglong seconds = stamp.toULongLong(&ok, 16);
    return ok && seconds >= kEarliestStamp ? baseName.left(cut) : baseName;
}

// Reads the whole collection file into a scratch document, as opening it would. The
// scratch document has no image store, so reading it writes nothing anywhere.
// `read`, when given, is shown the document read.
bool documentLoads(const QString &path, CAppSettings *settings, qint64 *saveNumber = nullptr,
                   const std::function<void(const CDataFile &)> &read = nullptr)
{
    QFile file(path);
    if (!openRegularFile(file))
        return false;
    QDataStream stream(&file);
    CDataFile scratch(nullptr, settings);
    if (scratch.load(stream, QFileInfo(path).path() + QLatin1Char('/'), path) != CDataFile::LOAD_OK)
        return false;
    if (saveNumber)
        *saveNumber = scratch.saveNumber();
    if (read)
        read(scratch);
    return true;
}

// Whether two files hold the same bytes.
bool sameContent(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    if (!openRegularFile(fa) || !openRegularFile(fb) || fa.size() != fb.size())
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(kChunk);
        if (x.isEmpty() || fb.read(kChunk) != x)
            return false;
    }
    return fb.atEnd();
}

// A copy of a document file is good when it has the original's size and its head reads.
bool documentCopyReads(const QString &original, const QString &copy)
{
    CDocHeadInfo head;
    return QFileInfo(copy).size() == QFileInfo(original).size() && readDocumentHeader(copy, &head, QString());
}

// What a backup made for a restore hands back instead of showing it: why it was not made (the
// message and the lines under it), and what it left out of the picture folder.
struct BackupReport
{
    QString text; // translated; empty while the backup has not failed
    QString path;
    QString reason;
    QStringList leftOut; // "name: reason"
    QString made;        // the backup folder made
    QString images;      // its copy of the picture folder

    // The message's lines, as they would have stood in its box.
    QString lines() const
    {
        QStringList parts{text};
        if (!path.isEmpty())
            parts << QDir::toNativeSeparators(path);
        if (!reason.isEmpty())
            parts << reason;
        return parts.join(QLatin1Char('\n'));
    }
};

// Copies imageFolder and documentFile, as copyName and copyName + ".znt", into a work
// folder beside target, reads the copy back, runs makeRoom (the rotation of automatic
// backups) and only then renames the work folder to target. False after a message, which
// names what could not be done and why; `stopped`, when given, says whether that was the
// user's Cancel in the copy's progress window, centred over `window`'s window. With `report`
// nothing is shown: the failure, and what was left out, are handed back there.
bool makeBackup(const QString &imageFolder, const QString &documentFile, const QString &targetPath,
                const QString &copyName, CAppSettings *settings, QWidget *window,
                const std::function<void()> &makeRoom, bool *stopped = nullptr, BackupReport *report = nullptr)
{
    const QString images = withoutTrailingSlash(normalisedPath(imageFolder));
    const QString target = withoutTrailingSlash(normalisedPath(targetPath));
    const auto say = [settings, report](const char *text, const QString &path, const QString &reason) {
        if (report)
            *report = {translateText(QString::fromLatin1(text)), path, reason, {}, {}, {}};
        else
            showBackupMessage(settings, text, path, reason);
        return false;
    };
    const auto cantCreate = [&say](const QString &path, const QString &reason) {
        return say(kCantCreateText, path, reason);
    };

    if (!images.isEmpty() && liesInside(target, images))
        return say(kWrongFolderText, QString(), QString());

    const QFileInfo imagesInfo(images);
    const QString parent = QFileInfo(target).path();
    // A collection that never had a picture has no picture folder: its backup holds an empty one.
    const bool noPictures = !images.isEmpty() && !entryExists(images);
    if (images.isEmpty() || (!noPictures && !imagesInfo.isDir()))
        return cantCreate(images, qt_error_string(imagesInfo.exists() ? ENOTDIR : ENOENT));
    const QFileInfo documentInfo(documentFile);
    if (!documentInfo.isFile())
        return cantCreate(documentFile, documentInfo.exists() ? notRegularFileText() : qt_error_string(ENOENT));
    if (!makeRoom && entryExists(target))
        return cantCreate(target, qt_error_string(EEXIST));
    errno = 0;
    if (!QDir().mkpath(parent))
        return cantCreate(parent, lastSystemReason());

    // The room the copies take is there before the first is made.
    const PictureSurvey survey = noPictures ? PictureSurvey() : surveyPictures(images);
    const qint64 needed = survey.bytes + documentInfo.size();
    const QStorageInfo disk(parent);
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < needed)
        return cantCreate(target, qt_error_string(ENOSPC) + QLatin1Char('\n')
                                      + translateText(QStringLiteral("The backup needs %1, %2 are free."))
                                            .arg(QLocale().formattedDataSize(needed),
                                                 QLocale().formattedDataSize(disk.bytesAvailable())));

    CDataFile::removeBackupLeftovers(parent);
    // Declared first, the lock is let go last: after the work folder is renamed, or removed.
    WorkFolderLock lock;
    QString lockReason;
    const std::unique_ptr<QTemporaryDir> workFolder =
        lockedWorkFolder(parent + kBackupWorkTemplate, &lock, &lockReason);
    if (!workFolder)
        return cantCreate(parent, lockReason);
    QTemporaryDir &work = *workFolder;
    const QString imageCopy = work.path() + QLatin1Char('/') + copyName;
    const QString documentCopy = imageCopy + kDocumentSuffix;
    CopyFailure failure{imageCopy, QString()};
    bool picturesCopied = false;
    if (noPictures) {
        errno = 0;
        picturesCopied = QDir().mkdir(imageCopy);
        if (!picturesCopied)
            failure.reason = lastSystemReason();
    } else {
        picturesCopied = CDataFile::backupFolderCopy(images, imageCopy, settings, window, &failure);
    }
    if (stopped)
        *stopped = failure.stopped;
    if (!picturesCopied || !copyFileTo(documentFile, documentCopy, &failure)) {
        // The work folder goes with this return: the user is shown where the file would have
        // been in the backup.
        if (failure.path.startsWith(work.path() + QLatin1Char('/')))
            failure.path = target + failure.path.mid(work.path().size());
        return cantCreate(failure.path, failure.reason);
    }
    if (!documentCopyReads(documentFile, documentCopy))
        return cantCreate(documentCopy, translateText(QStringLiteral("The copy does not read back as it was written.")));
    // Whatever took files out of the work folder meanwhile, a backup that lacks any is not one.
    CopyCheck check;
    if (!noPictures)
        checkCopy(images, imageCopy, &check);
    if (check.missing > 0)
        return cantCreate(target + check.firstMissing.mid(work.path().size()),
                          translateText(QStringLiteral("The backup lacks %1 of the %2 files and folders of the "
                                                       "picture folder."))
                              .arg(check.missing)
                              .arg(check.entries));

    BackupFolderLock folderLock(parent);
    if (makeRoom)
        makeRoom();
    errno = 0;
    if (!moveEntry(work.path(), target))
        return cantCreate(target, lastSystemReason());
    work.setAutoRemove(false);
    if (report) {
        report->leftOut = survey.leftOut;
        report->made = target;
        report->images = target + QLatin1Char('/') + copyName;
    }
    else if (!survey.leftOut.isEmpty())
        showLeftOut(settings, images, survey.leftOut);
    return true;
}

// A manual backup of the collection file documentPath and its image folder into folder (see
// makeBackup for `report`).
bool backupFileToFolder(const QString &documentPath, const QString &folder, CAppSettings *settings, QWidget *parent,
                        BackupReport *report = nullptr)
{
    const QFileInfo file(normalisedPath(documentPath));
    const QString base = file.baseName();
    if (documentPath.isEmpty() || base.isEmpty()) {
        if (report)
            report->text = translateText(QString::fromLatin1(kCantCreateText));
        else
            showBackupMessage(settings, kCantCreateText);
        return false;
    }
    const QString name = stampedName(folder, base);
    // The file given is the one backed up, whatever else lies beside it under the image
    // folder's name.
    return makeBackup(CDataFile::imageFolderOf(file.filePath()), file.filePath(),
                      joinPath(folder, name + kDocumentSuffix + kNewestSlot), name, settings, parent, nullptr, nullptr,
                      report);
}

// ---- The restore's journal ----
// A restore stages the backup's copies in a hidden work folder beside the collection, then
// swaps them in by renames: the live image folder aside, the backup's images in, the file
// last. Before each phase a journal in the work folder says how far it got, so that the next
// open of that collection can finish the swap or undo it. The journal holds a manifest of what
// the restore made and what it moved aside, each by its identity on the disk (the work folder's
// own as well): a copied or unpacked folder, or an entry put in another's place, never has it,
// so a journal is obeyed only where it shows that it was written for what it finds. Identities
// can be chosen by whoever makes the folder (a network share, a disk image), so the journal is
// also sealed: a digest of it under the user's own key (DataProtection), bound to its folder's
// path. A journal without that seal is this program's for no collection.
const QString kJournalName = QStringLiteral("journal");
const QString kStagedImagesName = QStringLiteral("images");
const QString kPreviousImagesName = QStringLiteral("previous-images");
const QString kStagedFileName = QStringLiteral("file.znt");
// Copies are being made: nothing live was touched yet.
const QString kStateStaging = QStringLiteral("staging");
// The copies are whole: the swap may have begun, and goes on to its end.
const QString kStateSwapping = QStringLiteral("swapping");
// The swap could not go on: what it moved goes back.
const QString kStateUndoing = QStringLiteral("undoing");
// The swap went through: only what it left in the work folder is to be cleared away.
const QString kStateFinished = QStringLiteral("finished");
constexpr qint64 kJournalLimit = 64 * 1024;
const QString kKindRestore = QStringLiteral("restore");
const QString kKindSaveAs = QStringLiteral("save-as");
const QString kKindCloudCopy = QStringLiteral("cloud-copy");
const QString kSequenceMarkPrefix = QStringLiteral("sequence-");

// The words of a swap's messages by its kind; an empty kind is a copy of either kind.
const SwapWords &wordsOf(const QString &kind)
{
    if (kind == kKindRestore)
        return kRestoreWords;
    if (kind == kKindSaveAs)
        return kSaveAsWords;
    if (kind == kKindCloudCopy)
        return kCloudCopyWords;
    return kCopyWords;
}

// The kind a work folder's name gives, where its journal cannot tell: a restore's, or a copy's
// of either kind (empty).
QString kindOfFolderName(const QString &work)
{
    return QFileInfo(work).fileName().startsWith(kRestoreWorkTemplate.mid(1).chopped(6)) ? kKindRestore : QString();
}

// The number of a journal write's mark (a plain file named by it), or 0 where the entry is none.
qint64 sequenceMarkNumber(const QFileInfo &entry)
{
    const QString name = entry.fileName();
    if (!name.startsWith(kSequenceMarkPrefix) || !entry.isFile() || entry.isSymLink())
        return 0;
    bool ok = false;
    const qint64 number = name.mid(kSequenceMarkPrefix.size()).toLongLong(&ok);
    return ok && number > 0 ? number : 0;
}

bool isSequenceMark(const QFileInfo &entry)
{
    return sequenceMarkNumber(entry) > 0;
}


struct RestoreJournal
{
    // What is swapped in: a backup (kKindRestore, also a journal of an earlier version that names
    // none), a copy saved over the collection, a cloud copy taken back.
    QString kind;
    // Counts the journal's writes. Each write leaves a mark of its number in the work folder,
    // which a file put back does not take away: a journal whose number is below a mark is an
    // earlier state and is not obeyed.
    qint64 sequence = 0;
    QString state;
    QString file;   // the file replaced (where the collection is a link, the file it points to)
    QString images; // the live image folder
    bool hadImages = false;
    QString digest; // of the staged file: tells, once it has gone, whether it went in
    // The manifest, by entryIdentity.
    QString work;           // the work folder itself
    QString stagedImages;   // the backup's images, staged (recorded once they are whole)
    QString stagedFile;     // the backup's file, staged (likewise)
    QString replacedImages; // the live image folder it replaces; empty when there was none
    // Where the backup of what the restore replaces is made: a restore cut off while it made
    // that backup leaves its unfinished work folder there.
    QString backupFolder;
    QString restoredFrom; // the backup's collection file
    // That backup, once whole: its folder, its copy of the replaced pictures, and when it was
    // begun (milliseconds since 1970): an entry of the replaced folder changed since may hold
    // what the copy does not.
    QString keptIn;
    QString keptImages;
    qint64 keptSince = 0;
    // The restore has said how it ended (or that its folder was kept): a later open that ends
    // it does not say so again.
    bool told = false;
};

// Whether a later journal was written in the folder than the one read.
bool laterJournalWritten(const QString &work, const RestoreJournal &journal)
{
    const QFileInfoList entries =
        QDir(work).entryInfoList({kSequenceMarkPrefix + QLatin1Char('*')}, QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&journal](const QFileInfo &entry) { return sequenceMarkNumber(entry) > journal.sequence; });
}

// What an entry is by its own name (a link is a link, not what it points to): its kind and its
// place on the disk, the inode (the device's number is left out: a disk plugged in again may
// get another). Empty when there is no such entry.
QString entryIdentity(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    const QChar kind = S_ISDIR(st.st_mode) ? QLatin1Char('d') : S_ISREG(st.st_mode) ? QLatin1Char('f') : QLatin1Char('x');
    return QStringLiteral("%1:%2").arg(kind).arg(qulonglong(st.st_ino));
}

bool isEntry(const QString &path, const QString &identity)
{
    return !identity.isEmpty() && entryIdentity(path) == identity;
}

QString fileDigest(const QString &path)
{
    QFile file(path);
    if (!openRegularFile(file))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// What a journal's seal is bound to: the real path of the work folder it was written in.
QByteArray journalContext(const QString &work)
{
    return QByteArrayLiteral("zentari restore journal\n") + QFile::encodeName(QFileInfo(work).canonicalFilePath());
}

QByteArray journalDigest(const QByteArray &body)
{
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256);
}

// Written whole under its name and on the disk before the step it announces: the JSON text on
// its first line, its seal (base64) on the second.
bool writeJournal(const QString &work, RestoreJournal &journal, QString *reason = nullptr)
{
    ++journal.sequence;
    const QJsonObject object{{QStringLiteral("kind"), journal.kind},
                             {QStringLiteral("sequence"), QString::number(journal.sequence)},
                             {QStringLiteral("state"), journal.state},
                             {QStringLiteral("file"), journal.file},
                             {QStringLiteral("images"), journal.images},
                             {QStringLiteral("hadImages"), journal.hadImages},
                             {QStringLiteral("digest"), journal.digest},
                             {QStringLiteral("work"), journal.work},
                             {QStringLiteral("stagedImages"), journal.stagedImages},
                             {QStringLiteral("stagedFile"), journal.stagedFile},
                             {QStringLiteral("replacedImages"), journal.replacedImages},
                             {QStringLiteral("backupFolder"), journal.backupFolder},
                             {QStringLiteral("restoredFrom"), journal.restoredFrom},
                             {QStringLiteral("keptIn"), journal.keptIn},
                             {QStringLiteral("keptImages"), journal.keptImages},
                             {QStringLiteral("keptSince"), QString::number(journal.keptSince)},
                             {QStringLiteral("told"), journal.told}};
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const QByteArray seal = DataProtection::protect(journalDigest(body), journalContext(work));
    if (seal.isEmpty()) {
        if (reason)
            *reason = translateText(QStringLiteral("The key that seals the restore's journal cannot be had:"))
                + QLatin1Char('\n') + QDir::toNativeSeparators(DataProtection::keyFilePath());
        return false;
    }
    // The writer syncs the file and its folder before it answers, so the journal is on the
    // disk before the step it announces. Its mark follows it: a kill between the two leaves a
    // journal newer than every mark, which is obeyed.
    if (!CheckedFileWriter::writeFile(work + QLatin1Char('/') + kJournalName, body + '\n' + seal.toBase64() + '\n',
                                      reason))
        return false;
    CheckedFileWriter::writeFile(work + QLatin1Char('/') + kSequenceMarkPrefix + QString::number(journal.sequence),
                                 QByteArray());
    return true;
}

// How a journal reads: sealed with this user's key for its folder; a journal's text, but
// without a seal that holds; or nothing that could be a journal there.
enum class JournalRead { Sealed, Unsealed, Unreadable };

JournalRead readJournal(const QString &work, RestoreJournal *journal)
{
    QFile in(work + QLatin1Char('/') + kJournalName);
    if (!openRegularFile(in) || in.size() > kJournalLimit)
        return JournalRead::Unreadable;
    const QByteArray content = in.read(kJournalLimit);
    const int lineEnd = content.indexOf('\n');
    const QByteArray body = content.left(lineEnd);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return JournalRead::Unreadable;
    const QJsonObject o = document.object();
    const auto text = [&o](const char *key) { return o.value(QLatin1String(key)).toString(); };
    journal->kind = text("kind");
    if (journal->kind.isEmpty())
        journal->kind = kKindRestore;
    journal->sequence = text("sequence").toLongLong();
    journal->state = text("state");
    journal->file = text("file");
    journal->images = text("images");
    journal->hadImages = o.value(QStringLiteral("hadImages")).toBool();
    journal->digest = text("digest");
    journal->work = text("work");
    journal->stagedImages = text("stagedImages");
    journal->stagedFile = text("stagedFile");
    journal->replacedImages = text("replacedImages");
    journal->backupFolder = text("backupFolder");
    journal->restoredFrom = text("restoredFrom");
    journal->keptIn = text("keptIn");
    journal->keptImages = text("keptImages");
    journal->keptSince = text("keptSince").toLongLong();
    journal->told = o.value(QStringLiteral("told")).toBool();
    const bool known = journal->state == kStateStaging || journal->state == kStateSwapping
                       || journal->state == kStateUndoing || journal->state == kStateFinished;
    const bool knownKind =
        journal->kind == kKindRestore || journal->kind == kKindSaveAs || journal->kind == kKindCloudCopy;
    if (!known || !knownKind || !QDir::isAbsolutePath(journal->file) || !QDir::isAbsolutePath(journal->images))
        return JournalRead::Unreadable;
    // Past the copies, the manifest names what was staged: a folder and a file, never a link.
    if (journal->state != kStateStaging
        && (!journal->stagedImages.startsWith(QLatin1String("d:")) || !journal->stagedFile.startsWith(QLatin1String("f:"))))
        return JournalRead::Unreadable;
    // A work folder may come with a collection's folder from anywhere (an unpacked archive): its
    // journal moves and replaces nothing but a collection file and its image folder lying
    // beside the work folder itself.
    const QFileInfo file(journal->file);
    const QFileInfo images(journal->images);
    const QString parent = canonicalPath(QFileInfo(work).absolutePath());
    if (canonicalPath(file.path()) != parent || canonicalPath(images.path()) != parent
        || file.suffix().compare(QLatin1String("znt"), Qt::CaseInsensitive) != 0 || file.baseName() != images.fileName())
        return JournalRead::Unreadable;
    QByteArray sealed;
    if (lineEnd < 0
        || !DataProtection::unprotect(QByteArray::fromBase64(content.mid(lineEnd + 1).trimmed()), journalContext(work),
                                      &sealed)
        || sealed != journalDigest(body))
        return JournalRead::Unsealed;
    return JournalRead::Sealed;
}

// Whether an unsealed journal may be the program's own for all that: the key that seals
// journals cannot be had now, or was written since the journal was. Nothing tells then who
// wrote it.
bool sealKeyChangedSince(const QString &work)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(work + QLatin1Char('/') + kJournalName).constData(), &st) != 0)
        return false;
    const qint64 written = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    const QDateTime key = DataProtection::keyWrittenAt();
    return !key.isValid() || key.toMSecsSinceEpoch() >= written;
}

// Whether the work folder is the one the journal was written in, holding only what its manifest
// names as the restore made or moved it (a staged entry not yet recorded is at least no link).
bool journalTrusted(const QString &work, const RestoreJournal &journal)
{
    if (!isEntry(work, journal.work))
        return false;
    const bool recorded = journal.state != kStateStaging;
    const auto holds = [&work](const QString &name, const QString &identity, bool known, const QChar &kind) {
        const QString path = work + QLatin1Char('/') + name;
        if (!entryExists(path))
            return true;
        return known ? isEntry(path, identity) : entryIdentity(path).startsWith(kind);
    };
    return holds(kStagedImagesName, journal.stagedImages, recorded, QLatin1Char('d'))
           && holds(kStagedFileName, journal.stagedFile, recorded, QLatin1Char('f'))
           && holds(kPreviousImagesName, journal.replacedImages, true, QLatin1Char('d'));
}

// The new file of a journal rewrite that was cut off: the writer's unfinished name, or the
// name an earlier version gave it ("journal." and six letters).
bool isUnfinishedJournal(const QString &name)
{
    return CheckedFileWriter::isPartName(name, kJournalName) || name.startsWith(kJournalName + QLatin1Char('.'));
}

// What a copy's work folder kept for the user holds, and how to use it: lines to go under the
// folder in a message. `file` and `images` are the collection's file and picture folder, where
// known. Nothing in it is advised to be deleted: the copy of a Save as may be the only one.
QStringList copyHoldings(const QString &work, const QString &kind, const QString &file, const QString &images)
{
    const auto said = [](const char *text) { return translateText(QString::fromLatin1(text)); };
    const auto realFolder = [](const QString &path) { return QFileInfo(path).isDir() && !QFileInfo(path).isSymLink(); };
    const QString previous = work + QLatin1Char('/') + kPreviousImagesName;
    const QString stagedFile = work + QLatin1Char('/') + kStagedFileName;
    const QString staged = work + QLatin1Char('/') + kStagedImagesName;
    const bool fileWaits = QFileInfo(stagedFile).isFile() && !QFileInfo(stagedFile).isSymLink();
    const bool replacedKept = realFolder(previous);
    QStringList lines;
    if (fileWaits) {
        lines << said(kind == kKindSaveAs       ? kHoldsSaveAsCopyText
                      : kind == kKindCloudCopy ? kHoldsCloudCopyText
                                               : kHoldsCopyText)
              << QDir::toNativeSeparators(stagedFile);
        // Once the copy's pictures went in, they are in the collection's picture folder.
        const QString pictures = realFolder(staged) ? staged : replacedKept ? images : QString();
        if (!pictures.isEmpty())
            lines << said(kHoldsCopyPicturesText) << QDir::toNativeSeparators(pictures);
        lines << said(kUseCopyText);
    }
    if (replacedKept) {
        lines << said(kHoldsReplacedPicturesText) << QDir::toNativeSeparators(previous);
        const QString previousFile = file + CheckedFileWriter::kPreviousSuffix;
        if (fileWaits && !images.isEmpty())
            lines << said(kPutPicturesBackText).arg(QDir::toNativeSeparators(images));
        else if (!fileWaits && !file.isEmpty() && entryExists(previousFile))
            lines << said(kPicturesOfPreviousText) << QDir::toNativeSeparators(previousFile);
    }
    return lines;
}

// Names a work folder kept for the user, in the words of what it was: for a copy, with what
// the folder holds and how to use it.
void showKeptFolder(CAppSettings *settings, const QString &kind, const QString &work, const QString &file,
                    const QString &images)
{
    const SwapWords &words = wordsOf(kind);
    showBackupMessage(settings, words.halfDone, work,
                      kind == kKindRestore ? QString() : copyHoldings(work, kind, file, images).join(QLatin1Char('\n')));
}

bool restoreStops(CDataFile::RestoreStep step)
{
    return CDataFile::restoreStepHook && CDataFile::restoreStepHook(step);
}

// Removes the work folder: what the restore made in it, the journal last, then the folder. An
// entry that is not what the manifest names stays, and so does the folder: false then.
bool clearAway(const QString &work, const RestoreJournal &journal, CAppSettings *settings)
{
    const auto at = [&work](const QString &name) { return work + QLatin1Char('/') + name; };
    const bool recorded = journal.state != kStateStaging;
    const QString staged = at(kStagedImagesName);
    if (entryExists(staged)
        && (recorded ? isEntry(staged, journal.stagedImages) : entryIdentity(staged).startsWith(QLatin1Char('d'))))
        removeFolderWithProgress(staged, nullptr, nullptr);
    const QString stagedFile = at(kStagedFileName);
    if (entryExists(stagedFile)
        && (recorded ? isEntry(stagedFile, journal.stagedFile) : entryIdentity(stagedFile).startsWith(QLatin1Char('f'))))
        QFile::remove(stagedFile);
    // The replaced image folder may be large. Only a swap moves it here: a journal from before
    // the swap never removes it.
    const QString previous = at(kPreviousImagesName);
    if (recorded && isEntry(previous, journal.replacedImages))
        removeFolderWithProgress(previous, settings, nullptr);
    // A copy swapped in is made in its work folder by the program's own writers (a Save as's file
    // under its own name beside its new "<name>.tmp"): before its swap, whatever lies there but
    // the journal's own entries is what it made.
    if (!recorded && journal.kind != kKindRestore) {
        const QFileInfoList made = QDir(work).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                            | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : made) {
            const QString name = entry.fileName();
            if (name == kJournalName || name == kPreviousImagesName || isUnfinishedJournal(name) || isSequenceMark(entry))
                continue;
            if (entry.isDir() && !entry.isSymLink())
                removeFolderWithProgress(entry.absoluteFilePath(), nullptr, nullptr);
            else
                QFile::remove(entry.absoluteFilePath());
        }
    }
    // A journal rewrite cut off leaves its new file beside it.
    const QStringList unfinished = QDir(work).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : unfinished) {
        if (isUnfinishedJournal(name) || isSequenceMark(QFileInfo(at(name))))
            QFile::remove(at(name));
    }
    QFile::remove(at(kJournalName));
    return QDir().rmdir(work);
}

enum class SwapResult { Done, Failed, Stopped, Unclear };

// Takes the swap from wherever it stands to its end. Each step is one rename, and which of
// them have been made shows on the disk: the staged folders and the file move out of the work
// folder as they go in. Only the entries the manifest names are moved. Where a step fails,
// `reason` names the entry and the system's words for it.
SwapResult swapIn(const QString &work, const RestoreJournal &journal, QString *reason)
{
    const auto failed = [reason](const QString &path, const QString &why) {
        *reason = CheckedFileWriter::describe(QDir::toNativeSeparators(path), why);
        return SwapResult::Failed;
    };
    const auto changed = [&failed](const QString &path) {
        return failed(path, translateText(QStringLiteral("It was changed while the restore was under way.")));
    };
    const QString staged = work + QLatin1Char('/') + kStagedImagesName;
    const QString previous = work + QLatin1Char('/') + kPreviousImagesName;
    const QString stagedFile = work + QLatin1Char('/') + kStagedFileName;
    // The file has gone in. Only when it is still the one that went in can the swap be taken
    // as done; another program may have saved over it since, and then which way the restore
    // went cannot be told.
    if (!entryExists(stagedFile))
        return fileDigest(journal.file) == journal.digest ? SwapResult::Done : SwapResult::Unclear;
    if (restoreStops(CDataFile::RestoreSwapBegins))
        return SwapResult::Stopped;
    if (journal.hadImages && !entryExists(previous)) {
        if (restoreStops(CDataFile::RestoreImagesAside))
            return SwapResult::Stopped;
        if (!isEntry(journal.images, journal.replacedImages))
            return changed(journal.images);
        errno = 0;
        if (!moveEntry(journal.images, previous))
            return failed(journal.images, lastSystemReason());
    }
    if (entryExists(staged)) {
        if (restoreStops(CDataFile::RestoreImagesIn))
            return SwapResult::Stopped;
        if (!isEntry(staged, journal.stagedImages))
            return changed(staged);
        errno = 0;
        if (!moveEntry(staged, journal.images))
            return failed(journal.images, lastSystemReason());
    }
    if (!isEntry(stagedFile, journal.stagedFile))
        return changed(stagedFile);
    CheckedFileWriter::Failure failure;
    if (!CheckedFileWriter::replaceKeepingPrevious(journal.file, stagedFile, journal.file + CheckedFileWriter::kPreviousSuffix,
                                             &failure)) {
        if (failure.stopped)
            return SwapResult::Stopped;
        if (!failure.inPlace)
            return failed(failure.path.isEmpty() ? journal.file : failure.path, failure.reason);
    }
    return SwapResult::Done;
}

// Puts the live image folder back where the swap took it from; the file under the name was
// never replaced. Only the backup's staged images are taken out of the live place. False when
// something could not be moved back: the work folder then holds the only copy of it.
bool putBack(const QString &work, const RestoreJournal &journal)
{
    const QString staged = work + QLatin1Char('/') + kStagedImagesName;
    const QString previous = work + QLatin1Char('/') + kPreviousImagesName;
    if (!entryExists(staged) && isEntry(journal.images, journal.stagedImages) && !moveEntry(journal.images, staged))
        return false;
    if (!entryExists(previous))
        return true;
    return isEntry(previous, journal.replacedImages) && !entryExists(journal.images)
           && moveEntry(previous, journal.images);
}

// A name for `name` in folder that nothing there has: the name itself, or the first free of
// "name.kept", "name.kept2", ...; empty when there is none.
QString freeNameIn(const QString &folder, const QString &name)
{
    constexpr int kTries = 1000;
    QString candidate = name;
    for (int i = 1; i <= kTries; ++i) {
        if (!entryExists(folder + QLatin1Char('/') + candidate))
            return candidate;
        candidate = name + QStringLiteral(".kept") + (i > 1 ? QString::number(i) : QString());
    }
    return QString();
}

// Whether the backup the restore made of the replaced picture folder holds `entry` as it is
// now. Backups never hold some kinds of entries (folders, links, files larger than a picture,
// hidden entries); and what came into the folder or was rewritten after that backup was begun
// (another program saving a picture while the restore ran) is not in it either. An entry
// untouched since then (its status unchanged, which no program can set back) was copied whole
// by that backup, which checked its copy; a changed one is held only where its copy has the
// same bytes. A journal of an earlier version names no backup: there only the kind counts.
bool heldByKeptBackup(const QFileInfo &entry, const RestoreJournal &journal)
{
    if (!notHeldReason(entry).isEmpty())
        return false;
    if (journal.keptImages.isEmpty())
        return true;
    const QFileInfo copy(journal.keptImages + QLatin1Char('/') + entry.fileName());
    if (!copy.isFile() || copy.isSymLink() || copy.size() != entry.size())
        return false;
    // File times come from a coarse clock that may lag the one the restore read.
    constexpr qint64 kClockSlackMs = 2000;
    struct stat st {};
    if (::lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &st) != 0)
        return false;
    const qint64 changedMs = qint64(st.st_ctim.tv_sec) * 1000 + st.st_ctim.tv_nsec / 1000000;
    return changedMs < journal.keptSince - kClockSlackMs || sameContent(entry.absoluteFilePath(), copy.filePath());
}

// Puts into the restored picture folder what the backup of the replaced folder does not hold
// (see heldByKeptBackup): the replaced folder must not take it along when it goes. Only into
// the folder the restore put in place, and only out of the one it moved aside. Each entry moved
// is added to `kept` ("name", or "name: new name" where the restored pictures already use the
// name). False while something not held is still in the replaced folder.
bool keepLeftOut(const QString &work, const RestoreJournal &journal, QStringList *kept)
{
    const QString previous = work + QLatin1Char('/') + kPreviousImagesName;
    if (!isEntry(previous, journal.replacedImages))
        return true;
    // What stood under the picture folder's name may have been no folder. A link goes as a
    // link: what it points to stays where it is. A regular file is kept in the new folder under
    // the name it stood under; a pipe, socket or device holds nothing and goes, as the question
    // said the collection would (none is ever opened).
    struct stat st {};
    if (::lstat(QFile::encodeName(previous).constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return true;
    if (!S_ISDIR(st.st_mode)) {
        if (!S_ISREG(st.st_mode))
            return ::unlink(QFile::encodeName(previous).constData()) == 0;
        const QString stood = QFileInfo(journal.images).fileName();
        const QString name = isEntry(journal.images, journal.stagedImages) ? freeNameIn(journal.images, stood)
                                                                            : QString();
        if (name.isEmpty() || !moveEntry(previous, journal.images + QLatin1Char('/') + name))
            return false;
        if (kept)
            kept->append(name + QStringLiteral(": ")
                         + translateText(QStringLiteral("the file that stood under the picture folder's name")));
        return true;
    }
    const QFileInfoList entries = QDir(previous).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    bool all = true;
    for (const QFileInfo &entry : entries) {
        if (heldByKeptBackup(entry, journal))
            continue;
        const QString name = isEntry(journal.images, journal.stagedImages)
            ? freeNameIn(journal.images, entry.fileName())
            : QString();
        if (name.isEmpty() || !moveEntry(entry.absoluteFilePath(), journal.images + QLatin1Char('/') + name)) {
            all = false;
            continue;
        }
        if (kept)
            kept->append(name == entry.fileName() ? name : entry.fileName() + QStringLiteral(": ") + name);
    }
    return all;
}

// Brings the restore whose work folder this is to an end, as far as the journal tells. Once the
// file has gone in, only the work folder is cleared away; nothing live is ever taken back
// then but what the backup of the replaced pictures does not hold (see keepLeftOut, which adds
// to `kept`). Where the folder is kept, the user has been told where it is (unless a test
// stopped the restore). A swap that failed, and was undone, leaves its reason in `reason`.
enum class RestoreEnd { Finished, Undone, Kept, Stopped };

RestoreEnd endRestore(const QString &work, RestoreJournal journal, CAppSettings *settings,
                      QStringList *kept = nullptr, QString *reason = nullptr)
{
    const auto keptHere = [&work, &journal, settings]() {
        qCWarning(ztDocument).noquote() << "restore: left as it was in" << work;
        showKeptFolder(settings, journal.kind, work, journal.file, journal.images);
        return RestoreEnd::Kept;
    };
    // A journal is obeyed only in its latest state. An earlier one can come back (a sync tool
    // or a backup of the folder putting back an older file): a later journal's mark then shows.
    // One from before the copies were whole, of an earlier version without marks, shows by
    // the live picture folder no longer being the one it found, or the replaced one lying in
    // the work folder. Which way the restore went cannot be told from either.
    if (laterJournalWritten(work, journal))
        return keptHere();
    if (journal.state == kStateStaging
        && (entryExists(work + QLatin1Char('/') + kPreviousImagesName)
            || (journal.kind == kKindRestore
                && (journal.hadImages ? !isEntry(journal.images, journal.replacedImages)
                                      : entryExists(journal.images)))))
        return keptHere();
    QString swapReason;
    if (journal.state == kStateSwapping) {
        switch (swapIn(work, journal, &swapReason)) {
        case SwapResult::Stopped:
            return RestoreEnd::Stopped;
        case SwapResult::Unclear:
            return keptHere();
        case SwapResult::Done:
            journal.state = kStateFinished;
            writeJournal(work, journal);
            break;
        case SwapResult::Failed:
            journal.state = kStateUndoing;
            writeJournal(work, journal);
            break;
        }
    }
    if (journal.state == kStateFinished) {
        if (restoreStops(CDataFile::RestoreClearing))
            return RestoreEnd::Stopped;
        // What backups do not hold of the replaced pictures stays in the new folder (a Save as,
        // which makes no backup, replaces the pictures alone).
        if (!keepLeftOut(work, journal, kept)) {
            qCWarning(ztDocument).noquote() << "restore: done, but replaced entries were kept in" << work;
            // Said here, with how the restore ended: the opens that finish keeping them say no more.
            if (!journal.told) {
                journal.told = true;
                writeJournal(work, journal);
            }
            showBackupMessage(settings, wordsOf(journal.kind).leftOutKeptAside, work);
            return RestoreEnd::Finished;
        }
        if (!clearAway(work, journal, settings))
            qCWarning(ztDocument).noquote() << "restore: done, but its work folder was kept:" << work;
        return RestoreEnd::Finished;
    }
    if (journal.state == kStateUndoing && !putBack(work, journal))
        return keptHere();
    if (!clearAway(work, journal, nullptr))
        return keptHere();
    // Cut off while it made the backup of what it replaces: that backup's unfinished work
    // folder goes too.
    if (journal.state == kStateStaging && !journal.backupFolder.isEmpty())
        CDataFile::removeBackupLeftovers(journal.backupFolder);
    if (reason)
        *reason = swapReason;
    return RestoreEnd::Undone;
}

// The file the open collection was last read from or saved to. Its name may carry more than
// the image folder's name ("a.2020.znt", "X.ZNT"): the backup copies that file itself.
QString openDocumentFile(const CDataFile &d)
{
    if (!d.currentFolder().isEmpty() && !d.currentFileName().isEmpty())
        return joinPath(d.currentFolder(), d.currentFileName());
    return joinPath(d.documentFolder, d.doc.fileName + kDocumentSuffix);
}

// Ends a restore that a killed program left, at the open of its collection, and says what it
// did where the restore itself could not: a swap found under way and finished (from which
// backup, where the replaced collection is kept, what of the replaced pictures was moved into
// the restored folder or renamed there), or undone (why). A restore cut off before its swap
// replaced nothing, and goes without a word.
void sayHowItEnded(const QString &work, const RestoreJournal &journal, CAppSettings *settings)
{
    QStringList kept;
    QString reason;
    const RestoreEnd end = endRestore(work, journal, settings, &kept, &reason);
    const bool swapFound = journal.state == kStateSwapping;
    if (end == RestoreEnd::Undone && swapFound) {
        showBackupMessage(settings, wordsOf(journal.kind).undone, journal.file, reason);
    } else if (end == RestoreEnd::Finished && (swapFound || (journal.state == kStateFinished && !journal.told))) {
        const char *finished = journal.kind == kKindSaveAs     ? kSaveAsFinishedText
                               : journal.kind == kKindCloudCopy ? kCloudCopyFinishedText
                                                                : kFinishedAtOpenText;
        QStringList lines{translateText(QString::fromLatin1(finished))};
        if (!journal.restoredFrom.isEmpty())
            lines << QDir::toNativeSeparators(journal.restoredFrom);
        const QString previous = journal.file + CheckedFileWriter::kPreviousSuffix;
        if (journal.kind == kKindSaveAs && entryExists(previous))
            lines << translateText(QString::fromLatin1(kSaveAsPreviousText)) << QDir::toNativeSeparators(previous);
        if (!journal.keptIn.isEmpty())
            lines << translateText(QString::fromLatin1(kReplacedKeptText)) << QDir::toNativeSeparators(journal.keptIn);
        ModalSeam::infoBox(translateText(QStringLiteral("Information")), lines.join(QLatin1Char('\n')), settings,
                           nullptr);
        // In a box of its own, as the restore itself names them.
        if (!kept.isEmpty())
            showLeftOut(settings, journal.images, kept, wordsOf(journal.kind).leftOutStay);
    }
}

} // namespace

CDataFile::RenameStep CDataFile::backupRename = &renameEntry;
CDataFile::FolderCopyStep CDataFile::backupFolderCopy = &copyPictures;

void CDataFile::removeBackupLeftovers(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // The template's name with its six random letters or digits, and nothing else.
    static const QRegularExpression ownName(QStringLiteral("^\\.zt-backup-[A-Za-z0-9]{6}$"));
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral(".zt-backup-*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (!ownName.match(entry.fileName()).hasMatch() || entry.isSymLink() || entry.ownerId() != ::getuid())
            continue;
        // A folder some backup still holds, in this process or another, is no leftover; held
        // here, it cannot be taken up again while it is removed.
        WorkFolderLock lock;
        if (lock.take(path) != WorkFolderLock::Held)
            continue;
        removeFolderWithProgress(path, nullptr, nullptr);
    }
}

bool CDataFile::fileLoadsWhole(const QString &path, CAppSettings *settings, qint64 *saveNumber)
{
    return documentLoads(path, settings, saveNumber);
}

QString CDataFile::openDocumentPath() const
{
    return openDocumentFile(*this);
}

QString CDataFile::sharedImagesText(const QString &documentPath)
{
    const QStringList others = collectionsSharingImages(documentPath);
    if (others.isEmpty())
        return QString();
    const QString folder = QFileInfo(documentPath).absolutePath();
    QStringList paths;
    for (const QString &name : others)
        paths.append(QDir::toNativeSeparators(folder + QLatin1Char('/') + name));
    return translateText(QStringLiteral("This collection shares its picture folder with:")) + QLatin1Char('\n')
        + paths.join(QLatin1Char('\n'));
}

bool CDataFile::refuseSharedImages(const QString &documentPath, CAppSettings *settings, QWidget *parent)
{
    const QString shared = sharedImagesText(documentPath);
    if (shared.isEmpty())
        return false;
    ModalSeam::infoBox(translateText(QString::fromLatin1(kErrorTitle)),
                       shared + QLatin1Char('\n') + translateText(QString::fromLatin1(kSharedPicturesKeptText)),
                       settings, parent);
    return true;
}

QStringList CDataFile::collectionsSharingImages(const QString &documentPath)
{
    const QFileInfo file(normalisedPath(documentPath));
    const QString base = file.baseName();
    QStringList others;
    if (base.isEmpty())
        return others;
    const QDir folder = file.absoluteDir();
    // Any case of the extension: "X.ZNT" opens with the image folder "X" as well.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QFileInfo other(folder.absoluteFilePath(name));
        if (other.baseName() != base || other.suffix().compare(QLatin1String("znt"), Qt::CaseInsensitive) != 0
            || sameFile(other.absoluteFilePath(), file.absoluteFilePath()))
            continue;
        others.append(name);
    }
    return others;
}

// ---- A picture folder gone -------------------------------------------------------------

namespace {

// How many records name a picture (an Image List value holding one).
int recordsNamingPictures(const CDataFile &d)
{
    int count = 0;
    for (const CDataFile::slinedata *r : d.doc.records) {
        for (int i = 0; r && i < r->fieldCount(); ++i) {
            const CDataFile::sfielddata *f = r->fieldAt(i);
            if (f && f->type == CDataFile::FT_IMAGELIST
                && !static_cast<const CDataFile::sfieldImageList *>(f)->value.isEmpty()) {
                ++count;
                break;
            }
        }
    }
    return count;
}

} // namespace

QString CDataFile::picturesFolder() const
{
    return storage ? withoutTrailingSlash(normalisedPath(storage->imageSettings.imagesPath()))
                   : joinPath(documentFolder, doc.fileName);
}

namespace {

// A picture folder no picture can be read from or written to: nothing under its name, or an
// entry that is no folder (a regular file, a link to one). A link whose target is gone is
// left alone, as a folder the user points elsewhere.
bool picturesUnreachable(const QString &folder)
{
    const QFileInfo info(folder);
    return !entryExists(folder) || (info.exists() && !info.isDir());
}

} // namespace

int CDataFile::itemsMissingPictures() const
{
    const QString folder = picturesFolder();
    if (isEmpty() || folder.isEmpty() || !picturesUnreachable(folder))
        return 0;
    return recordsNamingPictures(*this);
}

bool CDataFile::picturesFolderTaken() const
{
    const QString folder = picturesFolder();
    const QFileInfo info(folder);
    return !isEmpty() && !folder.isEmpty() && info.exists() && !info.isDir();
}

int CDataFile::itemsMissingPicturesOf(const QString &documentPath, CAppSettings *settings)
{
    if (!picturesUnreachable(imageFolderOf(documentPath)))
        return 0;
    int count = 0;
    documentLoads(documentPath, settings, nullptr, [&count](const CDataFile &d) { count = recordsNamingPictures(d); });
    return count;
}

QString CDataFile::missingPicturesText(const QString &folder, int items)
{
    const QFileInfo info(folder);
    const bool taken = info.exists() && !info.isDir();
    QString text = translateText(taken ? QStringLiteral("The picture folder of this collection is taken by a file:")
                                       : QStringLiteral("The picture folder of this collection is missing:"))
        + QLatin1Char('\n') + QDir::toNativeSeparators(folder);
    if (items == 1)
        text += QLatin1Char('\n') + translateText(QStringLiteral("1 item names pictures."));
    else if (items > 1)
        text += QLatin1Char('\n') + translateText(QStringLiteral("%1 items name pictures.")).arg(items);
    if (taken)
        text += QLatin1Char('\n')
            + translateText(QStringLiteral("No picture can be shown or added until that file is moved or renamed."));
    return text;
}

// ---- Automatic backups -----------------------------------------------------------------

bool CDataFile::isAutoBackupDue()
{
    if (!settings || settings->backupsKept <= 0 || isEmpty() || hasNoRecords() || doc.fileName.isEmpty())
        return false;
    QString &folder = settings->backupFolder;
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');

    const QString prefix = doc.fileName + kDocumentSuffix;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    QDate latest(1900, 1, 1);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().startsWith(prefix))
            continue;
        const QDate changed = entry.lastModified().date();
        if (changed > latest)
            latest = changed;
    }
    return latest != QDate::currentDate();
}

bool CDataFile::autoBackup(QWidget *parent)
{
    if (!settings || doc.fileName.isEmpty() || documentFolder.isEmpty()) {
        showBackupMessage(settings, kCantCreateText);
        return false;
    }
    if (const int missing = itemsMissingPictures()) {
        ModalSeam::infoBox(translateText(QStringLiteral("Warning")),
                           missingPicturesText(picturesFolder(), missing) + QLatin1Char('\n')
                               + translateText(QStringLiteral(
                                   "No automatic backup was made: the backups that hold the pictures are kept.")),
                           settings, nullptr);
        return true;
    }
    // With automatic backups off, an explicit backup still keeps the newest one.
    const int kept = qMax(1, settings->backupsKept);
    const QString base = joinPath(settings->backupFolder, doc.fileName + kDocumentSuffix);

    // Only what is there moves: the backups below the first free number move up one each, and
    // the oldest goes only when every number is taken. A run killed part way leaves a gap, which
    // the next backup closes without dropping one.
    auto rotate = [&base, kept, this, parent]() {
        int free = 0;
        while (free < kept && entryExists(base + QString::number(free)))
            ++free;
        if (free == kept) {
            free = kept - 1;
            removeFolderWithProgress(base + QString::number(free), settings, parent);
        }
        for (int n = free - 1; n >= 0; --n)
            moveEntry(base + QString::number(n), base + QString::number(n + 1));
    };

    const QString images = storage ? storage->imageSettings.imagesPath() : joinPath(documentFolder, doc.fileName);
    // A copy stopped with Cancel has been said; another folder would not help.
    bool stopped = false;
    return makeBackup(images, openDocumentFile(*this), base + kNewestSlot, doc.fileName, settings, parent, rotate,
                      &stopped)
           || stopped;
}

// ---- Manual backups --------------------------------------------------------------------

bool CDataFile::backupNow(const QString &folder, QWidget *parent)
{
    if (folder.isEmpty())
        return false;
    if (doc.fileName.isEmpty() || documentFolder.isEmpty()) {
        showBackupMessage(settings, kCantCreateText);
        return false;
    }
    const QString name = stampedName(folder, doc.fileName);
    const QString images = storage ? storage->imageSettings.imagesPath() : joinPath(documentFolder, doc.fileName);
    return makeBackup(images, openDocumentFile(*this), joinPath(folder, name + kDocumentSuffix + kNewestSlot), name,
                      settings, parent, nullptr);
}

bool CDataFile::backupToFolder(const QString &documentPath, const QString &folder, QWidget *parent, QString *made,
                               QString *madeImages, qint64 *begun)
{
    if (folder.isEmpty())
        return false;
    if (begun)
        *begun = QDateTime::currentMSecsSinceEpoch();
    if (!made && !madeImages)
        return backupFileToFolder(documentPath, folder, settings, parent);
    // Said as the backup says it without a report.
    BackupReport report;
    const bool backedUp = backupFileToFolder(documentPath, folder, settings, parent, &report);
    if (!backedUp)
        ModalSeam::infoBox(translateText(QString::fromLatin1(kErrorTitle)), report.lines(), settings, nullptr);
    else if (!report.leftOut.isEmpty())
        showLeftOut(settings, withoutTrailingSlash(normalisedPath(imageFolderOf(documentPath))), report.leftOut);
    if (made)
        *made = report.made;
    if (madeImages)
        *madeImages = report.images;
    return backedUp;
}

// ---- Restore ---------------------------------------------------------------------------

int CDataFile::restoreBackup(const QString &path, QWidget *parent)
{
    const QFileInfo backupFile(normalisedPath(path));
    const QString backupBase = backupFile.baseName();
    const QString name = nameWithoutStamp(backupBase);
    const QString backupImages = joinPath(backupFile.path(), backupBase);
    const QString openImages = doc.fileName.isEmpty() || !storage
        ? QString()
        : withoutTrailingSlash(normalisedPath(storage->imageSettings.imagesPath()));
    const QString openFile = openImages.isEmpty() ? QString() : openImages + kDocumentSuffix;

    // A backup whose head reads may still be cut short or damaged further in; restored, it
    // would replace a good collection by one that no longer opens. So it must read whole
    // first. Without its image folder it would restore a collection whose images are gone.
    CDocHeadInfo head;
    const QString noImage = settings ? settings->imagesFolder + QStringLiteral("noimage.png") : QString();
    if (!readDocumentHeader(backupFile.filePath(), &head, noImage) || head.cfuid.isEmpty()
        || !documentLoads(backupFile.filePath(), settings) || !QFileInfo(backupImages).isDir()) {
        showBackupMessage(settings, kDamagedBackupText, backupFile.filePath());
        return RESTORE_FAILED;
    }

    int matches = 0;
    bool openMatches = false;
    QString match;
    const QStringList known = settings ? settings->recentDocuments : QStringList();
    for (const QString &candidate : known) {
        // A backup opened as a collection is not a place to restore to.
        if (sameFile(candidate, backupFile.filePath()))
            continue;
        CDocHeadInfo other;
        if (!readDocumentHeader(candidate, &other, QString()) || other.cfuid != head.cfuid)
            continue;
        ++matches;
        match = candidate;
        if (sameFile(candidate, openFile))
            openMatches = true;
    }

    QString liveFile;
    QString liveImages;
    if (matches == 1) {
        liveFile = normalisedPath(match);
        liveImages = imageFolderOf(liveFile);
    } else if (matches > 1) {
        if (!openMatches)
            return RESTORE_AMBIGUOUS;
        liveFile = openFile;
        liveImages = openImages;
    } else {
        const QString chosen = ModalSeam::existingDirectory(
            nullptr, translateText(QString::fromLatin1(kRecoveryFolderTitle)), QString());
        if (chosen.isEmpty())
            return RESTORE_FAILED;
        const QString unique = uniqueDocumentPath(joinPath(chosen, name));
        liveFile = unique + kDocumentSuffix;
        liveImages = unique;
    }

    // The image folder goes with the file that is replaced, and the work folder beside both,
    // so that every step of the swap is a rename within one folder.
    const QString target = CheckedFileWriter::linkedFile(liveFile);
    const QString workParent = QFileInfo(liveImages).path();
    finishInterruptedRestores(workParent, settings, target);

    // Another collection file beside it reads its pictures from the same folder: replacing
    // the folder would take that collection's pictures away.
    if (refuseSharedImages(liveFile, settings, nullptr))
        return RESTORE_FAILED;

    // A restore that does not go through says so, naming the collection left as it was (or,
    // restoring into a chosen folder, the backup), with why on the lines under it.
    const auto notRestored = [&](const QString &why) {
        if (matches > 0)
            showBackupMessage(settings, kCantRestoreText, liveFile, why);
        else
            showBackupMessage(settings, kNothingRestoredText, backupFile.filePath(), why);
        return RESTORE_FAILED;
    };

    // Through another user's link the restore would replace a file of the link's choosing.
    const QString link = foreignLinkRefusal(liveFile);
    if (!link.isEmpty())
        return notRestored(link);

    // What the restore replaces is kept first, as a manual backup in the backup folder (the
    // restore's question names it): the collection file and everything its folder holds, files
    // added to it since the backup was made as well.
    const QString safety = matches > 0 && settings ? settings->preparedBackupFolder() : QString();
    if (matches > 0 && safety.isEmpty())
        return notRestored(translateText(QString::fromLatin1(kCantCreateText)));

    // The steps, each begun only once the one before it is whole on the disk, so that a restore
    // cut off anywhere (killed, the machine off) is ended by the next open of the collection
    // as far as its journal tells, and never further:
    //  1. the work folder and the journal "staging": from here the next open clears the work
    //     folder away (and the backup's unfinished work folder, step 3); nothing live is touched;
    //  2. the backup's pictures and file copied into the work folder, checked against the backup;
    //  3. the backup of what the restore replaces, whole in its place in the backup folder; cut
    //     off or stopped before, the restore ends as Cancel ends it: nothing was replaced;
    //  4. the journal "swapping", with the manifest of what was staged and what is replaced:
    //     from here the next open completes the swap, or undoes it where it cannot go on;
    //  5. the swap: the live pictures aside, the backup's in, the file last (its previous
    //     version kept as a save keeps it);
    //  6. the journal "finished": what backups do not hold of the replaced pictures is put in the
    //     restored folder, and only then is the replaced folder removed with the work folder.
    // Everything is copied and checked before the swap, so a failure anywhere before it leaves
    // the collection as it was.
    WorkFolderLock lock;
    QString reason;
    const std::unique_ptr<QTemporaryDir> workFolder =
        lockedWorkFolder(workParent + kRestoreWorkTemplate, &lock, &reason);
    if (!workFolder)
        return notRestored(reason);
    QTemporaryDir &work = *workFolder;
    const QString stagedImages = work.path() + QLatin1Char('/') + kStagedImagesName;
    const QString stagedFile = work.path() + QLatin1Char('/') + kStagedFileName;
    RestoreJournal journal;
    journal.kind = kKindRestore;
    journal.state = kStateStaging;
    journal.file = QFileInfo(target).absoluteFilePath();
    journal.images = QFileInfo(liveImages).absoluteFilePath();
    journal.hadImages = entryExists(liveImages);
    journal.work = entryIdentity(work.path());
    journal.replacedImages = journal.hadImages ? entryIdentity(liveImages) : QString();
    journal.backupFolder = safety;
    journal.restoredFrom = QFileInfo(backupFile.filePath()).absoluteFilePath();
    qCDebug(ztDocument).noquote() << backupImages + QStringLiteral(" ### ") + liveImages;
    // Step 1, and step 2: the copy must hold exactly the bytes that were just read whole. The
    // file is written as a save writes it: through a link, the replaced one kept as the
    // previous version.
    CheckedFileWriter::Failure failure;
    CopyFailure copyFailure;
    bool staged = writeJournal(work.path(), journal, &reason);
    if (staged) {
        staged = backupFolderCopy(backupImages, stagedImages, settings, parent, &copyFailure)
                 && CheckedFileWriter::writeCopy(backupFile.filePath(), target, stagedFile, &failure)
                 && sameContent(backupFile.filePath(), stagedFile);
        reason = !copyFailure.reason.isEmpty() ? copyFailure.reason : failure.reason;
    }
    if (!staged)
        return notRestored(reason);

    // Step 3. Its own messages are the restore's: nothing was restored. What the replaced
    // folder holds at the swap that this backup does not is kept in the restored one (see
    // keepLeftOut): the backup's copy and its beginning go into the journal.
    if (matches > 0) {
        BackupReport report;
        journal.keptSince = QDateTime::currentMSecsSinceEpoch();
        if (!backupFileToFolder(liveFile, safety, settings, parent, &report))
            return notRestored(report.lines());
        journal.keptIn = report.made;
        journal.keptImages = report.images;
    }

    // Step 4.
    journal.digest = fileDigest(stagedFile);
    journal.stagedImages = entryIdentity(stagedImages);
    journal.stagedFile = entryIdentity(stagedFile);
    journal.state = kStateSwapping;
    if (journal.digest.isEmpty() || !writeJournal(work.path(), journal, &reason))
        return notRestored(reason);

    // Steps 5 and 6. From here the work folder is the journal's: whatever happens, it is ended
    // by the swap below or by the next open of the collection.
    work.setAutoRemove(false);
    QStringList kept;
    switch (endRestore(work.path(), journal, settings, &kept, &reason)) {
    case RestoreEnd::Finished:
        break;
    case RestoreEnd::Undone:
        return notRestored(reason);
    default:
        return RESTORE_FAILED;
    }
    if (!kept.isEmpty())
        showLeftOut(settings, liveImages, kept, kRestoreWords.leftOutStay);
    if (matches == 0 && settings)
        settings->addRecentDocument(liveFile, false);
    return RESTORE_OK;
}

void CDataFile::finishInterruptedRestores(const QString &folder, CAppSettings *settings, const QString &collectionFile)
{
    if (folder.isEmpty())
        return;
    static const QRegularExpression ownName(QStringLiteral("^\\.zt-(restore|swap)-[A-Za-z0-9]{6}$"));
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral(".zt-restore-*"), QStringLiteral(".zt-swap-*")},
                                                             QDir::Dirs | QDir::Hidden | QDir::NoSymLinks
                                                                 | QDir::NoDotAndDotDot,
                                                             QDir::Name);
    // However many there are, each kind of folder is said once, naming every folder, in the
    // words of what it was (a restore, a Save as, a take-back, or a copy of either kind).
    QMap<QString, QStringList> untrusted;
    QMap<QString, QStringList> halfDone;
    QStringList unconfirmed;
    QStringList unconfirmedKinds;
    for (const QFileInfo &entry : entries) {
        const QString work = entry.absoluteFilePath();
        if (!ownName.match(entry.fileName()).hasMatch() || entry.isSymLink() || entry.ownerId() != ::getuid())
            continue;
        // A restore still under way, in this process or another, holds its folder locked.
        WorkFolderLock lock;
        if (lock.take(work) != WorkFolderLock::Held)
            continue;
        // Killed as it made the folder or wrote its first journal, or as it removed the folder:
        // nothing is in it but, perhaps, that journal's unfinished new file.
        const QFileInfoList inside =
            QDir(work).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const bool empty = std::all_of(inside.cbegin(), inside.cend(), [](const QFileInfo &i) {
            return (isUnfinishedJournal(i.fileName()) && i.isFile() && !i.isSymLink()) || isSequenceMark(i);
        });
        if (empty) {
            for (const QFileInfo &unfinished : inside)
                QFile::remove(unfinished.absoluteFilePath());
            QDir().rmdir(work);
            continue;
        }
        RestoreJournal journal;
        const JournalRead read = readJournal(work, &journal);
        // The folder's name tells a restore's from a copy's; a copy's journal, even one that is
        // not obeyed, tells which copy it was.
        QString kind = kindOfFolderName(work);
        if (kind.isEmpty() && read != JournalRead::Unreadable && journal.kind != kKindRestore)
            kind = journal.kind;
        if (read == JournalRead::Sealed) {
            if (!journalTrusted(work, journal))
                untrusted[kind].append(work);
            // Another collection's restore is ended by the open of that collection.
            else if (sameFile(journal.file, collectionFile))
                sayHowItEnded(work, journal, settings);
        } else if (read == JournalRead::Unsealed && sameFile(journal.file, collectionFile)
                   && isEntry(work, journal.work) && sealKeyChangedSince(work)) {
            // Written here for this collection, perhaps by this program: the key is what changed.
            unconfirmed.append(work);
            unconfirmedKinds.append(kind);
        } else if (entryExists(work + QLatin1Char('/') + kJournalName)) {
            // A journal no restore of this program sealed: it tells nothing that can be obeyed.
            untrusted[kind].append(work);
        } else if (entryExists(work + QLatin1Char('/') + kPreviousImagesName)) {
            // Left by a restore that kept no journal: which way it went cannot be told, but the
            // pictures it replaced are not kept out of sight.
            halfDone[kind].append(work);
        }
    }
    const auto say = [settings](const char *one, const char *several, const QStringList &folders,
                                const std::function<QString(const QString &)> &holdings = nullptr) {
        if (folders.isEmpty())
            return;
        QStringList parts;
        for (const QString &path : folders) {
            const QString held = holdings ? holdings(path) : QString();
            parts.append(QDir::toNativeSeparators(path) + (held.isEmpty() ? QString() : QLatin1Char('\n') + held));
        }
        showBackupMessage(settings, folders.size() == 1 ? one : several, parts.join(QLatin1Char('\n')));
    };
    const QString images = collectionFile.isEmpty() ? QString() : imageFolderOf(collectionFile);
    for (auto it = untrusted.cbegin(); it != untrusted.cend(); ++it)
        say(wordsOf(it.key()).untrusted, wordsOf(it.key()).untrustedSeveral, it.value());
    if (!unconfirmed.isEmpty()) {
        QStringList parts;
        for (int i = 0; i < unconfirmed.size(); ++i) {
            const QString &work = unconfirmed.at(i);
            const QString &kind = unconfirmedKinds.at(i);
            QStringList lines;
            const QString previous = work + QLatin1Char('/') + kPreviousImagesName;
            if (kind != kKindRestore) {
                lines << translateText(QString::fromLatin1(kUnconfirmedCopyText))
                             .arg(translateText(kind == kKindSaveAs ? QStringLiteral("Save as")
                                                                    : QStringLiteral("take-back of a cloud copy")))
                      << QDir::toNativeSeparators(work) << copyHoldings(work, kind, collectionFile, images);
            } else {
                const QString confirm = translateText(QString::fromLatin1(kUnconfirmedRestoreText)) + QLatin1Char(' ');
                if (QFileInfo(previous).isDir() && !QFileInfo(previous).isSymLink())
                    lines << confirm + translateText(QString::fromLatin1(kUnconfirmedPicturesText))
                          << QDir::toNativeSeparators(previous)
                          << translateText(QString::fromLatin1(kUnconfirmedHelpText))
                                 .arg(QDir::toNativeSeparators(images));
                else
                    lines << confirm + translateText(QString::fromLatin1(kUnconfirmedNoPicturesText))
                          << QDir::toNativeSeparators(work);
            }
            parts << lines.join(QLatin1Char('\n'));
        }
        ModalSeam::infoBox(translateText(QStringLiteral("Warning")), parts.join(QStringLiteral("\n\n")), settings,
                           nullptr);
    }
    // A Save as of an earlier version swapped without a journal in a work folder of its own.
    // Nothing tells how far such a swap got: one that holds the collection's replaced pictures is
    // kept and named; one that holds only the copy is removed.
    QStringList swapHalfDone;
    if (!collectionFile.isEmpty()) {
        const QString legacy = QLatin1Char('.') + QFileInfo(collectionFile).fileName() + QStringLiteral(".saving-");
        const QFileInfoList saving = QDir(folder).entryInfoList({legacy + QLatin1Char('*')},
                                                                QDir::Dirs | QDir::Hidden | QDir::NoSymLinks
                                                                    | QDir::NoDotAndDotDot,
                                                                QDir::Name);
        for (const QFileInfo &entry : saving) {
            static const QRegularExpression letters(QStringLiteral("^[A-Za-z0-9]{6}$"));
            if (!letters.match(entry.fileName().mid(legacy.size())).hasMatch() || entry.isSymLink()
                || entry.ownerId() != ::getuid())
                continue;
            if (entryExists(entry.absoluteFilePath() + QStringLiteral("/replaced")))
                swapHalfDone.append(entry.absoluteFilePath());
            else
                removeFolderWithProgress(entry.absoluteFilePath(), nullptr, nullptr);
        }
    }
    for (auto it = halfDone.cbegin(); it != halfDone.cend(); ++it) {
        const QString kind = it.key();
        say(wordsOf(kind).halfDone, wordsOf(kind).halfDoneSeveral, it.value(),
            kind == kKindRestore ? std::function<QString(const QString &)>()
                                 : [&](const QString &work) {
                                       return copyHoldings(work, kind, collectionFile, images).join(QLatin1Char('\n'));
                                   });
    }
    // Its pictures are in its folder's "replaced".
    say(kSaveAsWords.halfDone, kSaveAsWords.halfDoneSeveral, swapHalfDone);
}

// ---- A whole copy swapped in -------------------------------------------------------------

namespace {

// Why nothing may be put in the place of the collection whose name is `name` (its file `file`,
// the end of the name's links): a link on the way that another user made, which is not
// followed, or other collection files that read their pictures from the folder it would
// replace. Empty when something may.
QString placeRefusal(const QString &name, const QString &file)
{
    const QString link = foreignLinkRefusal(name);
    if (!link.isEmpty())
        return link;
    const QString shared = CDataFile::sharedImagesText(file);
    if (!shared.isEmpty())
        return shared + QLatin1Char('\n') + translateText(QString::fromLatin1(kSharedPicturesKeptText));
    return QString();
}

// A copy shows no one what the collection it replaces did not show them: what the group and
// others may do with the staged entry is narrowed to what they may do with the replaced one
// of its kind (a folder for the pictures, a regular file for the file; through a link, what it
// points to). The owner's own rights stay the copy's. False, errno set, where it cannot be.
bool narrowToReplaced(const QString &staged, const QString &replaced, bool folder)
{
    struct stat was {};
    struct stat copy {};
    if (::stat(QFile::encodeName(replaced).constData(), &was) != 0 || (folder ? !S_ISDIR(was.st_mode) : !S_ISREG(was.st_mode)))
        return true;
    const QByteArray name = QFile::encodeName(staged);
    if (::lstat(name.constData(), &copy) != 0)
        return false;
    constexpr mode_t kOthers = S_IRWXG | S_IRWXO;
    const mode_t mode = (copy.st_mode & 07777 & ~kOthers) | (copy.st_mode & was.st_mode & kOthers);
    return mode == (copy.st_mode & 07777) || ::chmod(name.constData(), mode) == 0;
}

} // namespace

struct CDataFile::CopySwap::Work
{
    CAppSettings *settings = nullptr;
    QString name; // the collection's name as given: its links are checked, not only followed
    RestoreJournal journal;
    // Declared first, the lock is let go last, after the folder is removed.
    WorkFolderLock lock;
    std::unique_ptr<QTemporaryDir> folder;
};

CDataFile::CopySwap::CopySwap(Kind kind, const QString &file, const QString &from, CAppSettings *settings)
    : m_work(new Work)
{
    m_work->settings = settings;
    m_work->name = file;
    RestoreJournal &journal = m_work->journal;
    journal.kind = kind == SaveAs ? kKindSaveAs : kKindCloudCopy;
    // Through a link, the file it points to is replaced, as a save replaces it.
    const QFileInfo target(CheckedFileWriter::linkedFile(file));
    journal.file = target.absoluteFilePath();
    journal.images = target.absolutePath() + QLatin1Char('/') + target.baseName();
    journal.restoredFrom = from;
}

CDataFile::CopySwap::~CopySwap() = default;

bool CDataFile::CopySwap::begin(QString *reason)
{
    RestoreJournal &journal = m_work->journal;
    const QString parent = QFileInfo(journal.file).path();
    finishInterruptedRestores(parent, m_work->settings, journal.file);
    *reason = placeRefusal(m_work->name, journal.file);
    if (!reason->isEmpty())
        return false;
    m_work->folder = lockedWorkFolder(parent + kSwapWorkTemplate, &m_work->lock, reason);
    if (!m_work->folder)
        return false;
    journal.state = kStateStaging;
    journal.work = entryIdentity(m_work->folder->path());
    return writeJournal(m_work->folder->path(), journal, reason);
}

QString CDataFile::CopySwap::workFolder() const
{
    return m_work->folder ? m_work->folder->path() : QString();
}

QString CDataFile::CopySwap::stagedImages() const
{
    return workFolder() + QLatin1Char('/') + kStagedImagesName;
}

QString CDataFile::CopySwap::stagedFile() const
{
    return workFolder() + QLatin1Char('/') + kStagedFileName;
}

void CDataFile::CopySwap::keepReplacedIn(const QString &backup, const QString &backupImages, qint64 begun)
{
    m_work->journal.keptIn = backup;
    m_work->journal.keptImages = backupImages;
    m_work->journal.keptSince = begun;
}

void CDataFile::CopySwap::leaveAsKilled()
{
    if (m_work->folder)
        m_work->folder->setAutoRemove(false);
}

CDataFile::CopySwap::Result CDataFile::CopySwap::swap(QString *reason)
{
    if (!m_work->folder)
        return Undone;
    const QString work = m_work->folder->path();
    RestoreJournal &journal = m_work->journal;
    // What is replaced is what stands there now, checked again: the steps since begin() (the
    // copy, a backup of the collection, which makes a missing picture folder) took their time.
    const QString refusal = placeRefusal(m_work->name, journal.file);
    if (!refusal.isEmpty()) {
        if (reason)
            *reason = refusal;
        return Undone;
    }
    journal.hadImages = entryExists(journal.images);
    journal.replacedImages = journal.hadImages ? entryIdentity(journal.images) : QString();
    errno = 0;
    if (!narrowToReplaced(stagedFile(), journal.file, false) || !narrowToReplaced(stagedImages(), journal.images, true)) {
        if (reason)
            *reason = lastSystemReason();
        return Undone;
    }
    // The copy staged is what the swap moves, and nothing else under those names.
    journal.digest = fileDigest(stagedFile());
    journal.stagedImages = entryIdentity(stagedImages());
    journal.stagedFile = entryIdentity(stagedFile());
    journal.state = kStateSwapping;
    if (journal.digest.isEmpty() || !journal.stagedImages.startsWith(QLatin1Char('d'))
        || !journal.stagedFile.startsWith(QLatin1Char('f'))) {
        if (reason)
            *reason = qt_error_string(ENOENT);
        return Undone;
    }
    if (!writeJournal(work, journal, reason))
        return Undone;
    // From here the work folder is the journal's: ended by the swap below or by the next open.
    m_work->folder->setAutoRemove(false);
    QStringList kept;
    switch (endRestore(work, journal, m_work->settings, &kept, reason)) {
    case RestoreEnd::Finished:
        if (!kept.isEmpty())
            showLeftOut(m_work->settings, journal.images, kept, wordsOf(journal.kind).leftOutStay);
        return Swapped;
    case RestoreEnd::Undone:
        return Undone;
    case RestoreEnd::Kept:
        return Kept;
    case RestoreEnd::Stopped:
        break;
    }
    return Stopped;
}

CDataFile::RestoreStepHook CDataFile::restoreStepHook = nullptr;

QString uniqueDocumentPath(const QString &base)
{
    if (!entryExists(base) && !entryExists(base + kDocumentSuffix))
        return base;
    constexpr int kLastNumber = 999999;
    for (int i = 1; i <= kLastNumber; ++i) {
        const QString candidate = base + QString::number(i);
        if (!entryExists(candidate + kDocumentSuffix) && !entryExists(candidate))
            return candidate;
    }
    return base + QString::number(kLastNumber + 1);
}
