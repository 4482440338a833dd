#include "CDataFile.h"

#include "CAppSettings.h"
#include "CDocHeadInfo.h"
#include "CStorage.h"
#include "CheckedFileWriter.h"
#include "DocumentLogging.h"
#include "FileUtilities.h"
#include "ModalSeam.h"
#include "RegularFile.h"
#include "SafeReplace.h"
#include "Translation.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CDataFile::FolderCopyStep CDataFile::backupFolderCopy = &copyFolderTree;

namespace {

const QString kDocumentSuffix = QStringLiteral(".znt");
// Newest automatic backup, and the only number a manual backup folder carries.
const QString kNewestSlot = QStringLiteral("0");
const char *const kErrorTitle = "Error";
const char *const kWrongFolderText = "Wrong backup folder!";
const char *const kCantCreateText = "Can't create Backup!";
const char *const kRecoveryFolderTitle = "Select path to recovery";
// The restore's own messages: the backup manager shows nothing when a restore fails.
const char *const kDamagedBackupText = "This backup is damaged and was not restored:";
const char *const kCantRestoreText = "Can't restore Backup! The database was left as it was:";
const char *const kRestoreHalfDoneText =
    "Can't restore Backup! The replaced database was kept in this folder:";
// Work folders are hidden and named unlike any backup, so neither the due check nor the
// backup manager ever takes a half-made one for a backup.
const QString kBackupWorkTemplate = QStringLiteral("/.zt-backup-XXXXXX");
const QString kRestoreWorkTemplate = QStringLiteral("/.zt-restore-XXXXXX");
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

// What a copy of a folder lacks: the entries of the source, walked as copyFolderTree copies
// them, that the copy does not hold as the same kind (a file of the same size).
struct CopyCheck
{
    int entries = 0;
    int missing = 0;
    QString firstMissing; // a path below the copy
};

void checkCopy(const QString &source, const QString &copy, CopyCheck *check)
{
    const QStringList names = QDir(source).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QFileInfo from(source + QLatin1Char('/') + name);
        const QFileInfo to(copy + QLatin1Char('/') + name);
        ++check->entries;
        bool whole;
        if (from.isSymLink())
            whole = to.isSymLink();
        else if (from.isDir())
            whole = to.isDir() && !to.isSymLink();
        else
            whole = to.isFile() && !to.isSymLink() && to.size() == from.size();
        if (!whole && check->missing++ == 0)
            check->firstMissing = to.filePath();
        // A folder the copy lacks counts everything in it as missing too.
        if (from.isDir() && !from.isSymLink())
            checkCopy(from.filePath(), to.filePath(), check);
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

QString timeStamp()
{
    return QString::number(QDateTime::currentSecsSinceEpoch(), 16);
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
bool documentLoads(const QString &path, CAppSettings *settings, qint64 *saveNumber = nullptr)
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

// Copies imageFolder and documentFile, as copyName and copyName + ".znt", into a work
// folder beside target, reads the copy back, runs makeRoom (the rotation of automatic
// backups) and only then renames the work folder to target. False after a message, which
// names what could not be done and why.
bool makeBackup(const QString &imageFolder, const QString &documentFile, const QString &targetPath,
                const QString &copyName, CAppSettings *settings, const std::function<void()> &makeRoom)
{
    const QString images = withoutTrailingSlash(normalisedPath(imageFolder));
    const QString target = withoutTrailingSlash(normalisedPath(targetPath));
    const auto cantCreate = [settings](const QString &path, const QString &reason) {
        showBackupMessage(settings, kCantCreateText, path, reason);
        return false;
    };

    if (!images.isEmpty() && liesInside(target, images)) {
        showBackupMessage(settings, kWrongFolderText);
        return false;
    }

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
        picturesCopied = CDataFile::backupFolderCopy(images, imageCopy, settings, nullptr, &failure);
    }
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
    return true;
}

// ---- The restore's journal ----
// A restore stages the backup's copies in a hidden work folder beside the collection, then
// swaps them in by renames: the live image folder aside, the backup's images in, the file
// last. Before each phase a journal in the work folder says how far it got, so that whoever
// finds the folder after a kill can finish the swap or undo it.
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
constexpr qint64 kJournalLimit = 64 * 1024;

struct RestoreJournal
{
    QString state;
    QString file;   // the file replaced (where the collection is a link, the file it points to)
    QString images; // the live image folder
    bool hadImages = false;
    QString digest; // of the staged file: tells, once it has gone, whether it went in
};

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

// Written whole under its name and on the disk before the step it announces.
bool writeJournal(const QString &work, const RestoreJournal &journal)
{
    const QJsonObject object{{QStringLiteral("state"), journal.state},
                             {QStringLiteral("file"), journal.file},
                             {QStringLiteral("images"), journal.images},
                             {QStringLiteral("hadImages"), journal.hadImages},
                             {QStringLiteral("digest"), journal.digest}};
    return CheckedFileWriter::writeFile(work + QLatin1Char('/') + kJournalName,
                                        QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool readJournal(const QString &work, RestoreJournal *journal)
{
    QFile in(work + QLatin1Char('/') + kJournalName);
    if (!openRegularFile(in) || in.size() > kJournalLimit)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(in.read(kJournalLimit));
    if (!document.isObject())
        return false;
    const QJsonObject o = document.object();
    journal->state = o.value(QStringLiteral("state")).toString();
    journal->file = o.value(QStringLiteral("file")).toString();
    journal->images = o.value(QStringLiteral("images")).toString();
    journal->hadImages = o.value(QStringLiteral("hadImages")).toBool();
    journal->digest = o.value(QStringLiteral("digest")).toString();
    const bool known =
        journal->state == kStateStaging || journal->state == kStateSwapping || journal->state == kStateUndoing;
    if (!known || !QDir::isAbsolutePath(journal->file) || !QDir::isAbsolutePath(journal->images))
        return false;
    // A work folder may come with a collection's folder from anywhere (an unpacked archive): its
    // journal moves and replaces nothing but a collection file and its image folder lying
    // beside the work folder itself.
    const QFileInfo file(journal->file);
    const QFileInfo images(journal->images);
    const QString parent = canonicalPath(QFileInfo(work).absolutePath());
    return canonicalPath(file.path()) == parent && canonicalPath(images.path()) == parent
           && file.suffix().compare(QLatin1String("znt"), Qt::CaseInsensitive) == 0
           && file.baseName() == images.fileName();
}

bool restoreStops(CDataFile::RestoreStep step)
{
    return CDataFile::restoreStepHook && CDataFile::restoreStepHook(step);
}

enum class SwapResult { Done, Failed, Stopped };

// Takes the swap from wherever it stands to its end. Each step is one rename, and which of
// them have been made shows on the disk: the staged folders and the file move out of the work
// folder as they go in.
SwapResult swapIn(const QString &work, const RestoreJournal &journal)
{
    const QString staged = work + QLatin1Char('/') + kStagedImagesName;
    const QString previous = work + QLatin1Char('/') + kPreviousImagesName;
    const QString stagedFile = work + QLatin1Char('/') + kStagedFileName;
    if (!entryExists(stagedFile))
        return fileDigest(journal.file) == journal.digest ? SwapResult::Done : SwapResult::Failed;
    if (restoreStops(CDataFile::RestoreSwapBegins))
        return SwapResult::Stopped;
    if (journal.hadImages && !entryExists(previous)) {
        if (restoreStops(CDataFile::RestoreImagesAside))
            return SwapResult::Stopped;
        if (!moveEntry(journal.images, previous))
            return SwapResult::Failed;
    }
    if (entryExists(staged)) {
        if (restoreStops(CDataFile::RestoreImagesIn))
            return SwapResult::Stopped;
        if (!moveEntry(staged, journal.images))
            return SwapResult::Failed;
    }
    SafeReplace::Failure failure;
    if (!SafeReplace::replaceKeepingPrevious(journal.file, stagedFile, journal.file + SafeReplace::kPreviousSuffix,
                                             &failure)) {
        if (failure.stopped)
            return SwapResult::Stopped;
        if (!failure.inPlace)
            return SwapResult::Failed;
    }
    return SwapResult::Done;
}

// Puts the live image folder back where the swap took it from; the file under the name was
// never replaced. False when something could not be moved back: the work folder then holds
// the only copy of it.
bool putBack(const QString &work, const RestoreJournal &journal)
{
    const QString staged = work + QLatin1Char('/') + kStagedImagesName;
    const QString previous = work + QLatin1Char('/') + kPreviousImagesName;
    // The backup's images went in when they are no longer staged.
    const bool imagesIn = !entryExists(staged) && entryExists(journal.images);
    if (entryExists(previous))
        return (!imagesIn || moveEntry(journal.images, staged)) && moveEntry(previous, journal.images);
    return journal.hadImages || !imagesIn || moveEntry(journal.images, staged);
}

// Brings the restore whose work folder this is to an end, as far as the journal tells.
// True when the folder is gone; otherwise the user has been told where it is, unless a test
// stopped the restore, or the folder is no restore's of this program (left alone).
enum class RestoreEnd { Finished, Undone, Kept, Stopped, Unknown };

RestoreEnd endRestore(const QString &work, RestoreJournal journal, CAppSettings *settings)
{
    if (journal.state == kStateSwapping) {
        const SwapResult swapped = swapIn(work, journal);
        if (swapped == SwapResult::Stopped)
            return RestoreEnd::Stopped;
        if (swapped == SwapResult::Done) {
            // The replaced image folder may be large.
            removeFolderWithProgress(work, settings, nullptr);
            return RestoreEnd::Finished;
        }
        journal.state = kStateUndoing;
        writeJournal(work, journal);
    }
    if (journal.state == kStateUndoing && !putBack(work, journal)) {
        qCWarning(ztDocument).noquote() << "restore: could not put the collection back; it is kept in" << work;
        showBackupMessage(settings, kRestoreHalfDoneText, work);
        return RestoreEnd::Kept;
    }
    removeFolderWithProgress(work, nullptr, nullptr);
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

} // namespace

CDataFile::RenameStep CDataFile::backupRename = &renameEntry;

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
                       shared + QLatin1Char('\n')
                           + translateText(QStringLiteral(
                               "Pictures in a shared folder are not deleted or replaced: nothing was changed.")),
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

bool CDataFile::autoBackup()
{
    if (!settings || doc.fileName.isEmpty() || documentFolder.isEmpty()) {
        showBackupMessage(settings, kCantCreateText);
        return false;
    }
    // With automatic backups off, an explicit backup still keeps the newest one.
    const int kept = qMax(1, settings->backupsKept);
    const QString base = joinPath(settings->backupFolder, doc.fileName + kDocumentSuffix);

    // Only what is there moves: the backups below the first free number move up one each, and
    // the oldest goes only when every number is taken. A run killed part way leaves a gap, which
    // the next backup closes without dropping one.
    auto rotate = [&base, kept]() {
        int free = 0;
        while (free < kept && entryExists(base + QString::number(free)))
            ++free;
        if (free == kept) {
            free = kept - 1;
            removeFolderWithProgress(base + QString::number(free), nullptr, nullptr);
        }
        for (int n = free - 1; n >= 0; --n)
            moveEntry(base + QString::number(n), base + QString::number(n + 1));
    };

    const QString images = storage ? storage->imageSettings.imagesPath() : joinPath(documentFolder, doc.fileName);
    return makeBackup(images, openDocumentFile(*this), base + kNewestSlot, doc.fileName, settings, rotate);
}

// ---- Manual backups --------------------------------------------------------------------

bool CDataFile::backupNow(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    if (doc.fileName.isEmpty() || documentFolder.isEmpty()) {
        showBackupMessage(settings, kCantCreateText);
        return false;
    }
    const QString name = doc.fileName + QLatin1Char('_') + timeStamp();
    const QString images = storage ? storage->imageSettings.imagesPath() : joinPath(documentFolder, doc.fileName);
    return makeBackup(images, openDocumentFile(*this), joinPath(folder, name + kDocumentSuffix + kNewestSlot), name,
                      settings, nullptr);
}

bool CDataFile::backupToFolder(const QString &documentPath, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo file(normalisedPath(documentPath));
    const QString base = file.baseName();
    if (documentPath.isEmpty() || base.isEmpty()) {
        showBackupMessage(settings, kCantCreateText);
        return false;
    }
    const QString name = base + QLatin1Char('_') + timeStamp();
    // The file given is the one backed up, whatever else lies beside it under the image
    // folder's name.
    return makeBackup(imageFolderOf(file.filePath()), file.filePath(),
                      joinPath(folder, name + kDocumentSuffix + kNewestSlot), name, settings, nullptr);
}

// ---- Restore ---------------------------------------------------------------------------

int CDataFile::restoreBackup(const QString &path)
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
    const QString target = SafeReplace::linkedFile(liveFile);
    const QString workParent = QFileInfo(liveImages).path();
    finishInterruptedRestores(workParent, settings);

    // Another collection file beside it reads its pictures from the same folder: replacing
    // the folder would take that collection's pictures away.
    if (refuseSharedImages(liveFile, settings, nullptr))
        return RESTORE_FAILED;

    // Everything is copied and checked in the work folder first, so a failure anywhere
    // before the swap leaves the collection as it was. The file is written as a save writes
    // it: through a link, the replaced one kept as the previous version.
    WorkFolderLock lock;
    QString lockReason;
    const std::unique_ptr<QTemporaryDir> workFolder =
        lockedWorkFolder(workParent + kRestoreWorkTemplate, &lock, &lockReason);
    if (!workFolder) {
        showBackupMessage(settings, kCantRestoreText, backupFile.filePath(), lockReason);
        return RESTORE_FAILED;
    }
    QTemporaryDir &work = *workFolder;
    const QString stagedImages = work.path() + QLatin1Char('/') + kStagedImagesName;
    const QString stagedFile = work.path() + QLatin1Char('/') + kStagedFileName;
    RestoreJournal journal;
    journal.state = kStateStaging;
    journal.file = QFileInfo(target).absoluteFilePath();
    journal.images = QFileInfo(liveImages).absoluteFilePath();
    journal.hadImages = entryExists(liveImages);
    qCDebug(ztDocument).noquote() << backupImages + QStringLiteral(" ### ") + liveImages;
    // The copy must hold exactly the bytes that were just read whole.
    bool staged = writeJournal(work.path(), journal)
                  && backupFolderCopy(backupImages, stagedImages, settings, nullptr, nullptr)
                  && SafeReplace::writeCopy(backupFile.filePath(), target, stagedFile)
                  && sameContent(backupFile.filePath(), stagedFile);
    if (staged) {
        journal.digest = fileDigest(stagedFile);
        journal.state = kStateSwapping;
        staged = !journal.digest.isEmpty() && writeJournal(work.path(), journal);
    }
    if (!staged) {
        showBackupMessage(settings, kCantRestoreText, backupFile.filePath());
        return RESTORE_FAILED;
    }

    // From here the work folder is the journal's: whatever happens, it is ended by the swap
    // below or by whoever finds it next.
    work.setAutoRemove(false);
    switch (endRestore(work.path(), journal, settings)) {
    case RestoreEnd::Finished:
        break;
    case RestoreEnd::Undone:
        showBackupMessage(settings, kCantRestoreText, backupFile.filePath());
        return RESTORE_FAILED;
    default:
        return RESTORE_FAILED;
    }
    if (matches == 0 && settings)
        settings->addRecentDocument(liveFile, false);
    return RESTORE_OK;
}

void CDataFile::finishInterruptedRestores(const QString &folder, CAppSettings *settings)
{
    if (folder.isEmpty())
        return;
    static const QRegularExpression ownName(QStringLiteral("^\\.zt-restore-[A-Za-z0-9]{6}$"));
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {QStringLiteral(".zt-restore-*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!ownName.match(entry.fileName()).hasMatch() || entry.isSymLink() || entry.ownerId() != ::getuid())
            continue;
        // A restore still under way, in this process or another, holds its folder locked.
        WorkFolderLock lock;
        if (lock.take(entry.absoluteFilePath()) != WorkFolderLock::Held)
            continue;
        RestoreJournal journal;
        if (readJournal(entry.absoluteFilePath(), &journal)) {
            endRestore(entry.absoluteFilePath(), journal, settings);
        } else if (entryExists(entry.absoluteFilePath() + QLatin1Char('/') + kPreviousImagesName)) {
            // Left by a restore that kept no journal: which way it went cannot be told, but the
            // pictures it replaced are not kept out of sight.
            showBackupMessage(settings, kRestoreHalfDoneText, entry.absoluteFilePath());
        }
    }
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
