#include "CheckedFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CheckedFileWriter::StepHook &stepHook()
{
    static CheckedFileWriter::StepHook hook;
    return hook;
}

// The errno a test makes the step fail with; 0 to run it.
int hookError(CheckedFileWriter::Step step, const QString &target)
{
    const CheckedFileWriter::StepHook &hook = stepHook();
    return hook ? hook(step, target) : 0;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Links are followed this far; a longer chain is taken as a loop.
constexpr int kMaxLinkHops = 40;
// Tries at a free name beside the target before giving up.
constexpr int kMaxNameTries = 100;

// The file a name stands for: the end of its chain of links (which need not exist yet).
QString followLinks(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        const QString next = info.symLinkTarget();
        if (next.isEmpty())
            return current;
        current = QFileInfo(next).absoluteFilePath();
    }
    return current;
}

// Flushes the folder's entries (the rename) to the disk. A folder that cannot be synced still
// holds the renamed file; the rename is not taken back for it.
void syncFolderOf(const QString &path)
{
    const int fd = ::open(encoded(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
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

// Removes the part files a writer of `target` left when it was killed: regular files of this
// user under the writer's own names beside it that no writer holds (a writer keeps its file
// locked for as long as it lives; the system lets go of a killed one's lock).
void removeLeftovers(const QString &folder, const QString &targetName)
{
    const QRegularExpression own = partPattern(targetName);
    const QStringList names = QDir(folder).entryList({QStringLiteral(".*") + kPartSuffix},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!own.match(name).hasMatch())
            continue;
        const QByteArray path = encoded(folder + QLatin1Char('/') + name);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0
            && named.st_ino == held.st_ino && named.st_dev == held.st_dev)
            ::unlink(path.constData());
        ::close(fd);
    }
}

bool setReason(QString *reason, int error)
{
    if (reason)
        *reason = qt_error_string(error);
    return false;
}

} // namespace

CheckedFileWriter::StepHook CheckedFileWriter::setStepHook(StepHook hook)
{
    StepHook previous = std::move(stepHook());
    stepHook() = std::move(hook);
    return previous;
}

CheckedFileWriter::CheckedFileWriter(const QString &target, LinkHandling links)
    : m_target(target)
    , m_final(links == FollowLink ? followLinks(target) : QFileInfo(target).absoluteFilePath())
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

bool CheckedFileWriter::fail(int error)
{
    if (!m_failed) {
        m_failed = true;
        m_failure = qt_error_string(error ? error : EIO);
        setErrorString(m_failure);
    }
    return false;
}

bool CheckedFileWriter::open(OpenMode mode)
{
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly))
        return false;
    m_failed = false;
    m_failure.clear();
    const QFileInfo info(m_final);
    if (info.fileName().isEmpty())
        return fail(EISDIR);

    // What is under the name now: only a regular file the user may write is replaced. A link
    // left in place (ReplaceLink) is replaced itself, whatever it points to.
    struct stat st {};
    const bool existed = ::lstat(encoded(m_final).constData(), &st) == 0;
    if (!existed && errno != ENOENT)
        return fail(errno);
    if (existed && S_ISDIR(st.st_mode))
        return fail(EISDIR);
    if (existed && !S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode))
        return refuse(notRegularFileText());
    const bool replacesFile = existed && S_ISREG(st.st_mode);
    if (replacesFile && ((st.st_mode & 0222) == 0 || ::access(encoded(m_final).constData(), W_OK) != 0))
        return refuse(readOnlyFileText());

    removeLeftovers(info.absolutePath(), info.fileName());

    // The mode the new file ends with: the replaced file's (its group's rights only where the
    // group can be kept), at most the owner's alone where the content is private; a new name
    // gets the process's default mode. Until the owner is settled the file is its creator's
    // alone, so it never shows to anyone its target does not.
    mode_t finalMode = replacesFile ? (st.st_mode & 07777) : mode_t(0666);
    if (m_private)
        finalMode &= S_IRUSR | S_IWUSR;
    const mode_t createMode = replacesFile ? (finalMode & S_IRWXU) : finalMode;
    QRandomGenerator *random = QRandomGenerator::global();
    for (int attempt = 0; attempt < kMaxNameTries && m_fd < 0; ++attempt) {
        m_temporary = info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1Char('.')
            + QStringLiteral("%1").arg(random->generate() & 0xffffff, kPartDigits, 16, QLatin1Char('0')) + kPartSuffix;
        m_fd = ::open(encoded(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (m_fd < 0 && errno != EEXIST) {
            const int error = errno;
            m_temporary.clear();
            return fail(error);
        }
        // Held for as long as the writer lives, so that no other writer of the target takes the
        // file for a leftover; one that did before the lock was taken leaves it without a name.
        struct stat made {};
        if (m_fd >= 0 && (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(m_fd, &made) != 0 || made.st_nlink == 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    if (m_fd < 0) {
        m_temporary.clear();
        return fail(EEXIST);
    }
    if (const int error = hookError(StepOpen, m_target)) {
        removeTemporary();
        return fail(error);
    }
    if (replacesFile) {
        if (::fchown(m_fd, st.st_uid, st.st_gid) != 0 && ::fchown(m_fd, uid_t(-1), st.st_gid) != 0)
            finalMode &= ~mode_t(S_IRWXG | S_ISGID);
        if (::fchmod(m_fd, finalMode) != 0) {
            const int error = errno;
            removeTemporary();
            return fail(error);
        }
    }
    QIODevice::open(mode | Unbuffered);
    return true;
}

bool CheckedFileWriter::refuse(const QString &reason)
{
    if (!m_failed) {
        m_failed = true;
        m_failure = reason;
        setErrorString(m_failure);
    }
    return false;
}

QString CheckedFileWriter::readOnlyFileText()
{
    return QStringLiteral("This file is read-only.");
}

QString CheckedFileWriter::notRegularFileText()
{
    return QStringLiteral("This is not a regular file.");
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
    if (::fchmod(m_fd, S_IRUSR | S_IWUSR) != 0)
        return fail(errno);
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
    if (const int error = hookError(StepWrite, m_target)) {
        fail(error);
        return -1;
    }
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::write(m_fd, data + done, size_t(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            return -1;
        }
        done += n;
    }
    return length;
}

bool CheckedFileWriter::commit()
{
    if (m_fd < 0 || m_failed) {
        cancel();
        return false;
    }
    int error = hookError(StepSync, m_target);
    if (!error && ::fsync(m_fd) != 0)
        error = errno;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error)
        error = hookError(StepRename, m_target);
    if (!error && ::rename(encoded(m_temporary).constData(), encoded(m_final).constData()) != 0)
        error = errno;
    if (error) {
        fail(error);
        cancel();
        return false;
    }
    m_temporary.clear();
    QIODevice::close();
    syncFolderOf(m_final);
    return true;
}

void CheckedFileWriter::removeTemporary()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(encoded(m_temporary).constData());
        m_temporary.clear();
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

bool CheckedFileWriter::putInPlace(const QString &written, const QString &target, QString *reason)
{
    const QByteArray name = encoded(written);
    int error = hookError(StepSync, target);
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
    int error = hookError(StepRename, to);
    if (!error && ::rename(encoded(from).constData(), encoded(to).constData()) != 0)
        error = errno;
    if (error)
        return setReason(reason, error);
    if (sync == SyncFolder)
        syncFolderOf(to);
    return true;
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
