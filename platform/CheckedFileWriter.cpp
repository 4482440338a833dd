#include "CheckedFileWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

CheckedFileWriter::StepHook &stepHook()
{
    static CheckedFileWriter::StepHook hook;
    return hook;
}

// What a test lets the step do: 0 to run it, an errno value to fail it, kStop to stop there.
int hookAction(CheckedFileWriter::Step step, const QString &target)
{
    const CheckedFileWriter::StepHook &hook = stepHook();
    return hook ? hook(step, target) : 0;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString systemReason(int error)
{
    return qt_error_string(error);
}

// Links are followed this far, as the system counts; a longer chain is taken as a loop.
constexpr int kMaxLinkHops = 40;
// Tries at a free name beside the target before giving up.
constexpr int kMaxNameTries = 100;
// A copy's content goes a chunk at a time.
constexpr size_t kCopyChunk = 1 << 20;
// copyFile's writes: small enough that a test can stop one part way through a small file.
constexpr size_t kCopyWriteChunk = 64 * 1024;

// What the link at `path` points to, as a path: empty when it is no link.
QString readLink(const QString &path)
{
    const QByteArray name = encoded(path);
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(name.constData(), buffer.data(), size_t(buffer.size()));
        if (n < 0)
            return QString();
        if (n < buffer.size()) {
            buffer.truncate(int(n));
            return QFile::decodeName(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A link this user may follow: one the user made, or the system.
bool ownLink(const struct stat &st)
{
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

// The first of `path`'s folders, or `path` itself, that is a link another user made; empty when
// none is. Only the entries that exist are looked at.
QString foreignOnTheWay(const QString &path)
{
    const QByteArray name = encoded(path);
    for (int end = 1; end <= name.size(); ++end) {
        if ((end < name.size() && name.at(end) != '/') || name.at(end - 1) == '/')
            continue;
        const QByteArray prefix = name.left(end);
        struct stat st {};
        if (::lstat(prefix.constData(), &st) != 0)
            break;
        if (S_ISLNK(st.st_mode) && !ownLink(st))
            return QFile::decodeName(prefix);
    }
    return QString();
}

// The name of a part file: "." and the target's name, six hexadecimal digits (fewer in files an
// earlier version left), ".part".
const QString kPartSuffix = QStringLiteral(".part");
constexpr int kPartDigits = 6;

QRegularExpression partPattern(const QString &targetName)
{
    const QString name = targetName.isEmpty() ? QStringLiteral("[^/]+") : QRegularExpression::escape(targetName);
    return QRegularExpression(QStringLiteral("\\A\\.") + name + QStringLiteral("\\.[0-9a-f]{1,%1}").arg(kPartDigits)
                              + QRegularExpression::escape(kPartSuffix) + QStringLiteral("\\z"));
}

// Where the file system keeps no locks, a part file nothing has written to for this long is taken
// for a killed writer's: no writer keeps its file open unwritten that long.
constexpr qint64 kUnlockedLeftoverAgeSeconds = 12 * 60 * 60;

// Whether the part file at `path` is a killed writer's, and removes it if so: a regular file of
// this user that no writer holds (a writer keeps its file locked for as long as it lives; the
// system lets go of a killed one's lock) or, where the file system keeps no locks, one unwritten
// for kUnlockedLeftoverAgeSeconds. False where it stays (held, another's, young).
bool removeIfLeftover(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    bool removed = false;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid()) {
        bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!free && errno != EWOULDBLOCK && errno != EINTR)
            free = QDateTime::currentSecsSinceEpoch() - qint64(held.st_mtime) >= kUnlockedLeftoverAgeSeconds;
        removed = free && ::lstat(path.constData(), &named) == 0 && named.st_ino == held.st_ino
            && named.st_dev == held.st_dev && ::unlink(path.constData()) == 0;
    }
    ::close(fd);
    return removed;
}

// The part files of every folder written into this session, by the target they were made for:
// a folder is read once, at its first write, and each later write of a target deals with the
// names found for it alone, so that a job writing many files into one folder pays for its
// reading once. A writer of this process that leaves its file (stopped by a test, as a kill
// would) adds it here. Part files other processes leave in a folder after it was read are
// found in the next session. A folder is known by its identity on the disk and its birth,
// so one made again under the same name is read again; the oldest folders are forgotten
// beyond kFolders, and the names of one folder beyond kNamesPerFolder.
class LeftoverRegister
{
public:
    static LeftoverRegister &instance()
    {
        static LeftoverRegister registry;
        return registry;
    }

    // The remembered part files of `targetName` in `folder`, taken off the register (the folder
    // read first if it is not yet known). Empty when the folder cannot be looked at.
    QStringList take(const QString &folder, const QString &targetName)
    {
        Identity id;
        if (!identify(folder, &id))
            return QStringList();
        QMutexLocker lock(&m_mutex);
        Folder *known = find(id);
        if (!known)
            known = add(id, readFolder(folder));
        known->lastUse = ++m_uses;
        return known->parts.take(targetName);
    }

    // Part files of `targetName` in `folder` that are still there: looked at again next time.
    void giveBack(const QString &folder, const QString &targetName, const QStringList &names)
    {
        if (names.isEmpty())
            return;
        Identity id;
        if (!identify(folder, &id))
            return;
        QMutexLocker lock(&m_mutex);
        if (Folder *known = find(id))
            for (const QString &name : names)
                known->remember(targetName, name);
    }

private:
    static constexpr int kFolders = 256;
    static constexpr int kNamesPerFolder = 4096;

    struct Identity
    {
        dev_t dev = 0;
        ino_t ino = 0;
        qint64 bornSeconds = 0;
        qint64 bornNanoseconds = 0;
        bool operator==(const Identity &other) const
        {
            return dev == other.dev && ino == other.ino && bornSeconds == other.bornSeconds
                && bornNanoseconds == other.bornNanoseconds;
        }
    };
    struct Folder
    {
        Identity id;
        QHash<QString, QStringList> parts;
        int count = 0;
        quint64 lastUse = 0;
        void remember(const QString &targetName, const QString &name)
        {
            QStringList &names = parts[targetName];
            if (count < kNamesPerFolder && !names.contains(name)) {
                names.append(name);
                ++count;
            }
        }
    };

    // The folder's identity: its device and inode, and its birth where the file system keeps
    // one (an inode number is given again to a folder made after one was removed).
    static bool identify(const QString &folder, Identity *id)
    {
        struct statx st {};
        if (::statx(AT_FDCWD, encoded(folder).constData(), 0, STATX_INO | STATX_BTIME, &st) != 0)
            return false;
        id->dev = makedev(st.stx_dev_major, st.stx_dev_minor);
        id->ino = st.stx_ino;
        if (st.stx_mask & STATX_BTIME) {
            id->bornSeconds = st.stx_btime.tv_sec;
            id->bornNanoseconds = st.stx_btime.tv_nsec;
        }
        return true;
    }

    Folder readFolder(const QString &folder)
    {
        Folder read;
        DIR *dir = ::opendir(encoded(folder).constData());
        if (!dir)
            return read;
        const QRegularExpression any = partPattern(QString());
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            const size_t length = std::strlen(name);
            const size_t suffix = size_t(kPartSuffix.size());
            if (name[0] != '.' || length <= suffix + 2 || QLatin1String(name + length - suffix) != kPartSuffix)
                continue;
            const QString text = QFile::decodeName(name);
            if (!any.match(text).hasMatch())
                continue;
            const int digits = text.lastIndexOf(QLatin1Char('.'), -int(suffix) - 1);
            read.remember(text.mid(1, digits - 1), text);
        }
        ::closedir(dir);
        return read;
    }

    Folder *find(const Identity &id)
    {
        for (Folder &f : m_folders)
            if (f.id == id)
                return &f;
        return nullptr;
    }

    Folder *add(const Identity &id, Folder &&read)
    {
        read.id = id;
        if (m_folders.size() < size_t(kFolders)) {
            m_folders.push_back(std::move(read));
            return &m_folders.back();
        }
        auto oldest = std::min_element(m_folders.begin(), m_folders.end(),
                                       [](const Folder &a, const Folder &b) { return a.lastUse < b.lastUse; });
        *oldest = std::move(read);
        return &*oldest;
    }

    QMutex m_mutex;
    std::vector<Folder> m_folders;
    quint64 m_uses = 0;
};

// Removes the part files a writer of `targetName` left in `folder` when it was killed: its own
// names only, each removed only as removeIfLeftover allows.
void removeLeftovers(const QString &folder, const QString &targetName)
{
    LeftoverRegister &registry = LeftoverRegister::instance();
    QStringList staying;
    for (const QString &name : registry.take(folder, targetName))
        if (!removeIfLeftover(encoded(folder + QLatin1Char('/') + name)))
            staying.append(name);
    registry.giveBack(folder, targetName, staying);
}

// Takes the lock a writer holds on its file: 0, EWOULDBLOCK where another holds it, or the
// system's error where the file system keeps no locks (ENOLCK on a home whose lock service does
// not answer), which the caller takes as a file without a lock.
int lockFile(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno != EINTR)
            return errno == EAGAIN ? EWOULDBLOCK : errno;
    }
}

// Whether the open file is still the one under `path`: no other writer has removed it or put
// its own file under the name.
bool stillNamed(int fd, const QString &path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(encoded(path).constData(), &named) == 0
        && named.st_ino == held.st_ino && named.st_dev == held.st_dev;
}

// A collection save's new file: "<name>.<six hexadecimal digits>.tmp", a name only that save
// knows, so that no save ever writes into, removes or puts in place another's file; "<name>.tmp"
// is the one name an earlier version gave every save.
constexpr int kSaveDigits = 6;
// Beside the previous version while a save replaces it: "<name>.000.<the same digits>.next"; a
// swap's (replaceKeepingPrevious) is "<name>.000.next".
const char kNextPreviousSuffix[] = ".next";

QRegularExpression savePattern(const QString &targetName)
{
    return QRegularExpression(QStringLiteral("\\A") + QRegularExpression::escape(targetName)
                              + QStringLiteral("(\\.[0-9a-f]{%1})?").arg(kSaveDigits)
                              + QRegularExpression::escape(CheckedFileWriter::kTemporarySuffix) + QStringLiteral("\\z"));
}

// The next copy of the previous version a save whose new file is `temporary` makes.
QString nextPreviousOf(const QString &final, const QString &temporary)
{
    return final + CheckedFileWriter::kPreviousSuffix + QLatin1Char('.')
        + QFileInfo(temporary).fileName().section(QLatin1Char('.'), -2, -2) + QLatin1String(kNextPreviousSuffix);
}

// Makes the new file of a collection's save under a name only it knows and locks it for as long
// as the writer lives. First come the files other saves of the collection made beside it: one a
// living save holds is that save's, and this one gives way (EBUSY, `found` naming it) rather than
// save beside it; a killed save's goes (removeIfLeftover: held by none, or where the file system
// keeps no locks, long unwritten), with the next copy of the previous version that save left.
// 0 with `fd` and `temporary` set, or the errno (`temporary` then naming the file that could not
// be made, where it was one).
int openTemporaryOfCollection(const QString &final, mode_t mode, int *fd, QString *temporary, QString *found)
{
    const QFileInfo info(final);
    const QString folder = info.absolutePath();
    const QRegularExpression own = savePattern(info.fileName());
    const QStringList names = QDir(folder).entryList({QLatin1Char('*') + CheckedFileWriter::kTemporarySuffix},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!own.match(name).hasMatch())
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        const int other = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (other >= 0) {
            const bool held = lockFile(other) == EWOULDBLOCK;
            ::close(other);
            if (held) {
                *found = path;
                return EBUSY;
            }
        }
        if (removeIfLeftover(encoded(path)) && name != info.fileName() + CheckedFileWriter::kTemporarySuffix)
            ::unlink(encoded(nextPreviousOf(final, path)).constData());
    }
    QRandomGenerator *random = QRandomGenerator::global();
    for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
        const QString path = final + QLatin1Char('.')
            + QStringLiteral("%1").arg(random->generate() & 0xffffff, kSaveDigits, 16, QLatin1Char('0'))
            + CheckedFileWriter::kTemporarySuffix;
        *fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (*fd < 0) {
            if (errno == EEXIST)
                continue;
            *temporary = path;
            return errno;
        }
        // Another writer that took the new file for a killed save's before it was locked removes
        // it: this one takes another name.
        if (lockFile(*fd) != EWOULDBLOCK && stillNamed(*fd, path)) {
            *temporary = path;
            return 0;
        }
        ::close(*fd);
        *fd = -1;
    }
    return EEXIST;
}

bool setReason(QString *reason, int error)
{
    if (reason)
        *reason = systemReason(error);
    return false;
}

// What a new file is made like: the file it replaces (its mode and owner), a mode remembered
// for a file that is gone, or nothing (the process's default mode).
struct Likeness
{
    bool known = false;
    bool owner = false; // the owner and group are the replaced file's
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

// What the new file of a write of `target` is made like; false with errno set when the target
// cannot be looked at.
bool likenessOf(const QString &target, int modeWhenMissing, Likeness *like)
{
    struct stat st {};
    if (::stat(encoded(target).constData(), &st) == 0) {
        like->known = like->owner = true;
        like->mode = st.st_mode & 07777;
        like->uid = st.st_uid;
        like->gid = st.st_gid;
        return true;
    }
    if (errno != ENOENT)
        return false;
    if (modeWhenMissing >= 0) {
        like->known = true;
        like->mode = mode_t(modeWhenMissing) & 07777;
    }
    return true;
}

constexpr mode_t kPrivateMode = S_IRUSR | S_IWUSR;

// The mode a new file is created with: never wider than the one it ends with, its creator's
// alone until it has its owner.
mode_t creationMode(const Likeness &like, bool privately)
{
    if (!like.known)
        return privately ? kPrivateMode : mode_t(0666);
    return like.mode & S_IRWXU & (privately ? kPrivateMode : mode_t(07777));
}

// Gives the new open file the owner and mode it ends with. The owner can only be given by a
// privileged process; a group the user belongs to can always be kept, and where even that is
// refused the group loses its rights rather than give them to another group. The owner comes
// first: a change of owner clears the set-id bits the mode then gives back. 0, or the errno.
int settle(int fd, const Likeness &like, bool privately)
{
    if (!like.known)
        return 0;
    mode_t mode = like.mode;
    if (like.owner && ::fchown(fd, like.uid, like.gid) != 0 && ::fchown(fd, uid_t(-1), like.gid) != 0)
        mode &= ~mode_t(S_IRWXG | S_ISGID);
    if (privately)
        mode &= kPrivateMode;
    return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

bool failed(CheckedFileWriter::Failure *failure, const QString &path, const QString &reason)
{
    if (failure) {
        failure->path = path;
        failure->reason = reason;
        failure->stopped = false;
        failure->inPlace = false;
    }
    return false;
}

// A step a test stops at leaves everything as a killed process would.
bool stoppedAt(CheckedFileWriter::Failure *failure, const QString &path)
{
    if (failure) {
        failure->path = path;
        failure->reason.clear();
        failure->stopped = true;
        failure->inPlace = false;
    }
    return false;
}

// The reason a test's failing step gives.
QString hookReason(int action)
{
    return action > 0 ? systemReason(action) : QString();
}

// Writes all of `length` bytes to `fd`: 0, or the errno of the write that fell short.
int writeAll(int fd, const char *data, size_t length)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += size_t(n);
    }
    return 0;
}

// writeCopy; `hooked` lets a test act on the steps of the new file (not on the copy that
// becomes a previous version). `copied`, when given, gets the status of the file copied.
bool copyLike(const QString &source, const QString &target, const QString &temporary,
              CheckedFileWriter::Failure *failure, bool hooked, struct stat *copied = nullptr)
{
    // Only a regular file is read, without waiting on a pipe that took its name.
    const int in = ::open(encoded(source).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return failed(failure, source, systemReason(errno));
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return failed(failure, source, CheckedFileWriter::notRegularFileText());
    }
    if (copied)
        *copied = st;
    Likeness like;
    if (!likenessOf(target, -1, &like)) {
        const int error = errno;
        ::close(in);
        return failed(failure, target, systemReason(error));
    }
    // Whoever could read a file left under the name may still hold it open: a new one is made.
    const QByteArray name = encoded(temporary);
    int out = -1;
    if (::unlink(name.constData()) == 0 || errno == ENOENT)
        out = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, creationMode(like, false));
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return failed(failure, temporary, systemReason(error));
    }
    const auto drop = [&](const QString &reason) {
        ::close(in);
        ::close(out);
        ::unlink(name.constData());
        return failed(failure, temporary, reason);
    };
    int action = hooked ? hookAction(CheckedFileWriter::StepOpen, target) : 0;
    if (action == CheckedFileWriter::kStop) {
        ::close(in);
        ::close(out);
        return stoppedAt(failure, temporary);
    }
    if (action != 0)
        return drop(hookReason(action));
    if (const int error = settle(out, like, false))
        return drop(systemReason(error));
    // A buffer whose size the compiler sees, as the reads and writes into it use it.
    std::vector<char> chunk(kCopyChunk);
    for (;;) {
        const ssize_t n = ::read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return drop(systemReason(errno));
        if (n == 0)
            break;
        action = hooked ? hookAction(CheckedFileWriter::StepWrite, target) : 0;
        if (action == CheckedFileWriter::kStop) {
            ::close(in);
            ::close(out);
            return stoppedAt(failure, temporary);
        }
        if (action != 0)
            return drop(hookReason(action));
        if (const int error = writeAll(out, chunk.data(), size_t(n)))
            return drop(systemReason(error));
    }
    // On the disk, not only in the system's cache, before it is used.
    if (::fsync(out) != 0)
        return drop(systemReason(errno));
    ::close(in);
    if (::close(out) != 0) {
        const int error = errno;
        ::unlink(name.constData());
        return failed(failure, temporary, systemReason(error));
    }
    return true;
}

} // namespace

CheckedFileWriter::StepHook CheckedFileWriter::setStepHook(StepHook hook)
{
    StepHook previous = std::move(stepHook());
    stepHook() = std::move(hook);
    return previous;
}

int CheckedFileWriter::stepAction(Step step, const QString &target)
{
    return hookAction(step, target);
}

CheckedFileWriter::CheckedFileWriter(const QString &target, LinkHandling links, Naming naming)
    : m_target(target)
    , m_final(links == FollowLink ? followLinks(target, &m_foreignLink) : QFileInfo(target).absoluteFilePath())
    , m_naming(naming)
    , m_followsLinks(links == FollowLink)
{
}

CheckedFileWriter::~CheckedFileWriter()
{
    cancel();
}

QString CheckedFileWriter::describe(const QString &path, const QString &reason)
{
    QString text = QDir::toNativeSeparators(path);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

QString CheckedFileWriter::failureText() const
{
    return describe(m_target, m_failure);
}

bool CheckedFileWriter::fail(int error, const QString &path)
{
    if (!m_failed) {
        m_failed = true;
        m_failure = systemReason(error ? error : EIO);
        m_failurePath = path;
        setErrorString(m_failure);
    }
    return false;
}

bool CheckedFileWriter::refuse(const QString &reason)
{
    if (!m_failed) {
        m_failed = true;
        m_failure = reason;
        m_failurePath.clear();
        setErrorString(m_failure);
    }
    return false;
}

bool CheckedFileWriter::refuseAt(const QString &reason, const QString &path)
{
    const bool first = !m_failed;
    refuse(reason);
    if (first)
        m_failurePath = path;
    return false;
}

bool CheckedFileWriter::stop(const QString &path)
{
    if (!m_failed) {
        m_failed = true;
        m_stopped = true;
        m_failure.clear();
        m_failurePath = path;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // What was made stays, as a killed process leaves it: the next write of the target finds it.
    if (m_naming == PartFile && !m_temporary.isEmpty()) {
        const QFileInfo left(m_temporary);
        LeftoverRegister::instance().giveBack(left.absolutePath(), QFileInfo(m_final).fileName(), {left.fileName()});
    }
    m_temporary.clear();
    return false;
}

bool CheckedFileWriter::open(OpenMode mode)
{
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly))
        return false;
    m_failed = m_stopped = m_targetTaken = false;
    m_failure.clear();
    m_failurePath.clear();
    if (!m_foreignLink.isEmpty())
        return refuseAt(foreignLinkText(m_foreignLink), m_foreignLink);
    const QFileInfo info(m_final);
    if (info.fileName().isEmpty())
        return fail(EISDIR);

    // What is under the name now: only a regular file the user may write is replaced (a
    // collection's own file whatever its mode). A link left in place (ReplaceLink) is replaced
    // itself, whatever it points to; one still there after following is a loop.
    struct stat st {};
    const bool existed = ::lstat(encoded(m_final).constData(), &st) == 0;
    if (!existed && errno != ENOENT)
        return fail(errno);
    // A name that must be free is taken by anything under it, a link to nothing included.
    if (m_mustBeNew && (existed || ::lstat(encoded(QFileInfo(m_target).absoluteFilePath()).constData(), &st) == 0)) {
        m_targetTaken = true;
        return fail(EEXIST);
    }
    if (existed && S_ISDIR(st.st_mode))
        return fail(EISDIR);
    if (existed && S_ISLNK(st.st_mode) && m_followsLinks)
        return fail(ELOOP);
    // A link to nothing would have the new file made wherever it points, in a folder the user
    // did not choose: refused, as other names that stand for no regular file. A collection's
    // save makes its file again at the end of its link, which it was read through.
    struct stat named {};
    if (!existed && m_followsLinks && m_naming == PartFile
        && ::lstat(encoded(QFileInfo(m_target).absoluteFilePath()).constData(), &named) == 0 && S_ISLNK(named.st_mode))
        return refuse(danglingLinkText());
    if (existed && !S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode))
        return refuse(notRegularFileText());
    if (existed && S_ISREG(st.st_mode) && m_naming == PartFile
        && ((st.st_mode & 0222) == 0 || ::access(encoded(m_final).constData(), W_OK) != 0))
        return refuse(readOnlyFileText());

    Likeness like;
    if (existed && S_ISREG(st.st_mode) && !likenessOf(m_final, m_modeWhenMissing, &like))
        return fail(errno);
    if (!existed && m_modeWhenMissing >= 0)
        likenessOf(m_final, m_modeWhenMissing, &like);
    const mode_t createMode = creationMode(like, m_private);

    removeLeftovers(info.absolutePath(), info.fileName());
    if (m_naming == KeepPrevious) {
        QString found;
        const int error = openTemporaryOfCollection(m_final, createMode, &m_fd, &m_temporary, &found);
        if (error != 0) {
            const QString path = m_temporary.isEmpty() ? m_final : m_temporary;
            m_temporary.clear();
            return error == EBUSY ? refuseAt(busyText(), found) : fail(error, path);
        }
    }
    QRandomGenerator *random = QRandomGenerator::global();
    for (int attempt = 0; m_naming == PartFile && attempt < kMaxNameTries && m_fd < 0; ++attempt) {
        m_temporary = info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1Char('.')
            + QStringLiteral("%1").arg(random->generate() & 0xffffff, kPartDigits, 16, QLatin1Char('0')) + kPartSuffix;
        m_fd = ::open(encoded(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (m_fd < 0 && errno != EEXIST) {
            const int error = errno;
            m_temporary.clear();
            return fail(error);
        }
        // Held for as long as the writer lives, so that no other writer of the target takes the
        // file for a leftover. Where another holds it, that one is removing it as a leftover
        // (it took it before the lock was taken) and the next name is tried; one removed
        // meanwhile has no name. Where the file system has no locks the file is written all the
        // same: no writer there removes another's file, since none can lock it.
        struct stat made {};
        if (m_fd >= 0 && (lockFile(m_fd) == EWOULDBLOCK || ::fstat(m_fd, &made) != 0 || made.st_nlink == 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    if (m_fd < 0) {
        m_temporary.clear();
        return fail(EEXIST);
    }
    const int action = hookAction(StepOpen, m_target);
    if (action == kStop)
        return stop(m_temporary);
    if (action != 0) {
        const QString path = m_temporary;
        removeTemporary();
        return fail(action, path);
    }
    if (const int error = settle(m_fd, like, m_private)) {
        const QString path = m_temporary;
        removeTemporary();
        return fail(error, path);
    }
    QIODevice::open(mode | Unbuffered);
    return true;
}

QString CheckedFileWriter::readOnlyFileText()
{
    return QStringLiteral("This file is read-only.");
}

QString CheckedFileWriter::notRegularFileText()
{
    return QStringLiteral("This is not a regular file.");
}

QString CheckedFileWriter::busyText()
{
    return QStringLiteral("Another program is saving this file.");
}

QString CheckedFileWriter::danglingLinkText()
{
    return QStringLiteral("This is a link to a file that does not exist.");
}

bool CheckedFileWriter::isPartName(const QString &fileName, const QString &targetName)
{
    return partPattern(targetName).match(fileName).hasMatch();
}

bool CheckedFileWriter::setPrivate()
{
    m_private = true;
    if (!isOpen())
        return true;
    if (m_fd < 0 || m_failed)
        return false;
    if (::fchmod(m_fd, kPrivateMode) != 0)
        return fail(errno, m_temporary);
    return true;
}

qint64 CheckedFileWriter::readData(char *, qint64)
{
    return -1;
}

qint64 CheckedFileWriter::writeData(const char *data, qint64 length)
{
    if (m_fd < 0 || m_failed)
        return -1;
    const int action = hookAction(StepWrite, m_target);
    if (action == kStop) {
        stop(m_temporary);
        return -1;
    }
    if (action != 0) {
        fail(action, m_temporary);
        return -1;
    }
    if (const int error = writeAll(m_fd, data, size_t(length))) {
        fail(error, m_temporary);
        return -1;
    }
    return length;
}

void CheckedFileWriter::syncAhead(const std::function<void()> &turn)
{
    if (m_fd < 0 || m_failed)
        return;
    const int fd = m_fd;
    const int error = syncTurning([fd] { return ::fdatasync(fd) == 0 ? 0 : errno; }, turn);
    // An error the system reported here may not be reported to a second sync of the same file:
    // it is the writer's failure now.
    if (error)
        fail(error, m_temporary);
}

int CheckedFileWriter::syncTurning(const std::function<int()> &sync, const std::function<void()> &turn)
{
    if (!turn)
        return sync();
    std::atomic<int> result{-1};
    std::thread worker([&sync, &result] { result = sync(); });
    for (;;) {
        turn();
        if (result.load() >= 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    return result.load();
}

bool CheckedFileWriter::commit()
{
    if (m_fd < 0 || m_failed) {
        cancel();
        return false;
    }
    // A batch has put the content on the disk with the rest of its files.
    int error = m_syncedByBatch ? 0 : hookAction(StepSync, m_target);
    if (error == kStop)
        return stop(m_temporary);
    if (!error && !m_syncedByBatch && ::fsync(m_fd) != 0)
        error = errno;
    if (error) {
        fail(error, m_temporary);
        cancel();
        return false;
    }
    // Only the file this writer made goes in: where another writer has put its own under the
    // name meanwhile (one that keeps no lock), that file stays and this write fails.
    if (!stillNamed(m_fd, m_temporary)) {
        const QString path = m_temporary;
        m_temporary.clear();
        cancel();
        return refuseAt(busyText(), path);
    }
    // The file stays open, and so locked, until it is in place: no other writer takes it for a
    // killed one's meanwhile. Its content is on the disk; closing it reports nothing new.
    const auto release = [this] {
        ::close(m_fd);
        m_fd = -1;
        QIODevice::close();
    };
    if (m_naming == KeepPrevious) {
        Failure failure;
        const QString temporary = m_temporary;
        // From here the file is replaceKeeping's to remove or leave.
        m_temporary.clear();
        const bool replaced = replaceKeeping(m_final, temporary, m_final + kPreviousSuffix,
                                             nextPreviousOf(m_final, temporary), &failure);
        // Saved only while the name holds this writer's file: another save that put its own
        // there right after is the one saved.
        const bool taken = (replaced || failure.inPlace) && !failure.stopped && !stillNamed(m_fd, m_final);
        release();
        if (replaced && !taken)
            return true;
        m_failed = true;
        m_stopped = failure.stopped;
        m_failure = taken ? busyText() : failure.reason;
        m_failurePath = taken ? m_final : failure.path;
        setErrorString(m_failure);
        return false;
    }
    error = hookAction(StepRename, m_target);
    if (error == kStop)
        return stop(m_temporary);
    if (!error && !(m_mustBeNew ? renameToFreeName(m_temporary, m_final)
                                : ::rename(encoded(m_temporary).constData(), encoded(m_final).constData()) == 0)) {
        error = errno;
        m_targetTaken = m_mustBeNew && error == EEXIST;
    }
    if (error) {
        fail(error, m_temporary);
        cancel();
        return false;
    }
    m_temporary.clear();
    release();
    // A batch syncs the folder once for all of its files.
    if (m_syncedByBatch)
        return true;
    // The new content is under the name; a folder whose entries may not reach the disk is a
    // failure all the same, which the caller says.
    const QString folder = QFileInfo(m_final).absolutePath();
    error = hookAction(StepSyncFolder, m_target);
    if (error == kStop)
        return stop(QString());
    if (!error && !syncFolderEntries(folder))
        error = errno;
    if (error)
        return fail(error, folder);
    return true;
}

void CheckedFileWriter::removeTemporary()
{
    // Only the file this writer made: a name another writer has taken keeps its file.
    if (!m_temporary.isEmpty() && (m_fd < 0 || stillNamed(m_fd, m_temporary)))
        ::unlink(encoded(m_temporary).constData());
    m_temporary.clear();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void CheckedFileWriter::cancel()
{
    removeTemporary();
    if (isOpen())
        QIODevice::close();
}

void CheckedFileWriter::close()
{
    // Closing without commit() keeps nothing.
    cancel();
}

bool CheckedFileWriter::writeFile(const QString &target, const QByteArray &bytes, QString *reason, LinkHandling links)
{
    CheckedFileWriter writer(target, links);
    if (writer.open() && writer.write(bytes) == bytes.size() && writer.commit())
        return true;
    if (reason)
        *reason = writer.failure();
    return false;
}

bool CheckedFileWriter::copyFile(const QString &source, const QString &target, QString *reason, LinkHandling links)
{
    CheckedFileWriter out(target, links);
    return out.copyFrom(source, reason);
}

bool CheckedFileWriter::copyToNewFile(const QString &source, const QString &target, QString *reason, bool *stopped)
{
    CheckedFileWriter out(target, ReplaceLink);
    out.setTargetMustBeNew();
    const bool copied = out.copyFrom(source, reason);
    if (stopped)
        *stopped = out.stopped();
    return copied;
}

bool CheckedFileWriter::copyFrom(const QString &source, QString *reason)
{
    // Only a regular file is read, without waiting on a pipe that took its name.
    const int in = ::open(encoded(source).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return setReason(reason, errno);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        if (reason)
            *reason = notRegularFileText();
        return false;
    }
    setModeWhenMissing(int(st.st_mode & 07777));
    bool written = open();
    // Each chunk is a write of its own, as a test may stop it.
    std::vector<char> chunk(kCopyWriteChunk);
    int readError = 0;
    while (written) {
        const ssize_t n = ::read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            readError = n < 0 ? errno : 0;
            break;
        }
        written = write(chunk.data(), n) == n;
    }
    ::close(in);
    if (readError != 0) {
        cancel();
        return setReason(reason, readError);
    }
    if (written && commit())
        return true;
    if (reason)
        *reason = failure();
    return false;
}

bool CheckedFileWriter::putInPlace(const QString &written, const QString &target, QString *reason)
{
    const QByteArray name = encoded(written);
    int error = hookAction(StepSync, target);
    if (error == kStop)
        return false;
    if (!error) {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0)
            error = errno;
        if (fd >= 0)
            ::close(fd);
    }
    if (error) {
        ::unlink(name.constData());
        return setReason(reason, error);
    }
    if (!renameInPlace(written, target, reason)) {
        ::unlink(name.constData());
        return false;
    }
    return true;
}

bool CheckedFileWriter::renameInPlace(const QString &from, const QString &to, QString *reason, FolderSync sync)
{
    int error = hookAction(StepRename, to);
    if (error == kStop)
        return false;
    if (!error && ::rename(encoded(from).constData(), encoded(to).constData()) != 0)
        error = errno;
    if (error)
        return setReason(reason, error);
    if (sync == SyncFolder)
        syncFolderEntries(QFileInfo(to).absolutePath());
    return true;
}

QString CheckedFileWriter::linkedFile(const QString &path)
{
    return followLinks(path, nullptr);
}

QString CheckedFileWriter::foreignLink(const QString &path)
{
    QString foreign;
    followLinks(path, &foreign);
    return foreign;
}

QString CheckedFileWriter::foreignLinkText(const QString &link)
{
    struct stat st {};
    QString owner = QStringLiteral("?");
    if (::lstat(encoded(link).constData(), &st) == 0) {
        owner = QString::number(st.st_uid);
        struct passwd entry {};
        struct passwd *found = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(st.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
            owner = QString::fromLocal8Bit(found->pw_name);
    }
    return QStringLiteral("This is a link another user (%1) made: it is not followed.").arg(owner);
}

QString CheckedFileWriter::followLinks(const QString &path, QString *foreign)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        // Each step's own folders and link, as the system goes through them.
        if (foreign) {
            *foreign = foreignOnTheWay(current);
            if (!foreign->isEmpty())
                return current;
        }
        const QString pointed = readLink(current);
        if (pointed.isEmpty())
            return current;
        const QFileInfo next(QDir::isAbsolutePath(pointed) ? pointed
                                                           : QFileInfo(current).absolutePath() + QLatin1Char('/') + pointed);
        // The folder as the system reaches it: a ".." after a linked folder leaves the link's
        // target, not the folder the link lies in.
        const QString folder = QFileInfo(next.path()).canonicalFilePath();
        current = (folder.isEmpty() ? next.path() : folder) + QLatin1Char('/') + next.fileName();
    }
    // A loop: the name itself, which no write goes through.
    return QFileInfo(path).absoluteFilePath();
}

bool CheckedFileWriter::syncFolder(const QString &folder)
{
    const int action = hookAction(StepSyncFolder, folder);
    if (action > 0) {
        errno = action;
        return false;
    }
    return syncFolderEntries(folder);
}

bool CheckedFileWriter::syncFolderEntries(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A file system that cannot sync a folder at all (EINVAL) keeps its entries as it keeps
    // them: nothing more can be done there, and that is no failure of the write.
    const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    errno = error;
    return error == 0;
}

bool CheckedFileWriter::writeCopy(const QString &source, const QString &target, const QString &temporary,
                                  Failure *failure)
{
    return copyLike(source, target, temporary, failure, true);
}

bool CheckedFileWriter::replaceKeepingPrevious(const QString &target, const QString &temporary,
                                               const QString &previous, Failure *failure)
{
    return replaceKeeping(target, temporary, previous, previous + QLatin1String(kNextPreviousSuffix), failure);
}

bool CheckedFileWriter::replaceKeeping(const QString &target, const QString &temporary, const QString &previous,
                                       const QString &next, Failure *failure)
{
    using W = CheckedFileWriter;
    const auto drop = [&](const QString &what, const QString &reason) {
        ::unlink(encoded(temporary).constData());
        return failed(failure, what, reason);
    };

    const QFileInfo existing(target);
    const bool hadFile = existing.exists() || existing.isSymLink();
    if (hadFile && !existing.isFile())
        return drop(target, W::notRegularFileText());

    // The file kept as the previous version: the one that was under the name then.
    struct stat kept {};
    if (hadFile) {
        // The next previous version is made under a name of its own and takes the old one's
        // place in one rename: where it cannot be made, the old one stays.
        const QByteArray nextName = encoded(next);
        if (::unlink(nextName.constData()) != 0 && errno != ENOENT)
            return drop(next, systemReason(errno));

        // A second name of the file under the name; where the file system has no hard links,
        // a copy.
        int action = hookAction(W::StepLinkPrevious, target);
        if (action == W::kStop)
            return stoppedAt(failure, target);
        bool made = action == 0 && ::link(encoded(target).constData(), nextName.constData()) == 0
                    && ::lstat(nextName.constData(), &kept) == 0;
        if (!made) {
            action = hookAction(W::StepCopyPrevious, target);
            if (action == W::kStop)
                return stoppedAt(failure, target);
            // A copy with the file's mode and owner from its first byte, on the disk before it
            // is used.
            W::Failure copy;
            made = action == 0 && copyLike(target, target, next, &copy, false, &kept);
            if (!made)
                return drop(previous, action == 0 ? copy.reason : hookReason(action));
        }

        action = hookAction(W::StepKeepPrevious, target);
        if (action == W::kStop)
            return stoppedAt(failure, previous);
        if (action != 0 || ::rename(nextName.constData(), encoded(previous).constData()) != 0) {
            const QString reason = action != 0 ? hookReason(action) : systemReason(errno);
            ::unlink(nextName.constData());
            return drop(previous, reason);
        }
        // Where the previous version already was a name of the same file (a save cut off
        // after it was made), the rename leaves both names.
        ::unlink(nextName.constData());
    }

    // One rename puts the new file over the name: the name holds the old file or the new
    // one, never nothing.
    int action = hookAction(W::StepRename, target);
    if (action == W::kStop)
        return stoppedAt(failure, target);
    // Only over the file kept as the previous version (or, where there was none, over nothing):
    // where another save has put its own under the name since, that one is the save, and it
    // keeps the name.
    struct stat now {};
    const bool named = ::lstat(encoded(target).constData(), &now) == 0;
    if (action == 0 && (hadFile ? !named || now.st_dev != kept.st_dev || now.st_ino != kept.st_ino : named))
        return drop(target, W::busyText());
    if (action != 0 || ::rename(encoded(temporary).constData(), encoded(target).constData()) != 0)
        return drop(target, action != 0 ? hookReason(action) : systemReason(errno));

    // The new file is in place from here; only its durability may not be made sure of.
    action = hookAction(W::StepSyncFolder, target);
    const QString folder = QFileInfo(target).absolutePath();
    if (action == W::kStop)
        stoppedAt(failure, target);
    else if (action != 0 || !syncFolderEntries(folder))
        failed(failure, folder, action != 0 ? hookReason(action) : systemReason(errno));
    else
        return true;
    if (failure)
        failure->inPlace = true;
    return false;
}

QStringList CheckedFileWriter::leftoverCopies(const QString &target)
{
    // The new files of saves, each under its own name, and the previous version.
    const QFileInfo named(target);
    const QRegularExpression save = savePattern(named.fileName());
    QList<QFileInfo> found;
    const QFileInfoList saves = QDir(named.absolutePath()).entryInfoList({QLatin1Char('*') + kTemporarySuffix},
                                                                         QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &info : saves) {
        if (save.match(info.fileName()).hasMatch())
            found.append(info);
    }
    const QFileInfo previous(target + kPreviousSuffix);
    if (previous.isFile())
        found.append(previous);
    std::stable_sort(found.begin(), found.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() > b.lastModified();
    });
    QStringList paths;
    for (const QFileInfo &info : qAsConst(found))
        paths.append(info.absoluteFilePath());
    return paths;
}

bool CheckedFileWriter::renameToFreeName(const QString &from, const QString &to)
{
    const QByteArray source = encoded(from);
    const QByteArray target = encoded(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    struct stat st;
    if (::lstat(target.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.constData(), target.constData()) == 0;
}
