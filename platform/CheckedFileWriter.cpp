#include "CheckedFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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
    if (const int error = hookError(StepOpen, m_target))
        return fail(error);
    struct stat st;
    if (::stat(encoded(m_final).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return fail(EISDIR);
    QRandomGenerator *random = QRandomGenerator::global();
    for (int attempt = 0; attempt < kMaxNameTries && m_fd < 0; ++attempt) {
        m_temporary = info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1Char('.')
            + QString::number(random->generate() & 0xffffff, 16) + QLatin1String(".part");
        m_fd = ::open(encoded(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) {
            const int error = errno;
            m_temporary.clear();
            return fail(error);
        }
    }
    if (m_fd < 0) {
        m_temporary.clear();
        return fail(EEXIST);
    }
    // The new file belongs to whoever the old one did and shows to whoever it showed to, no
    // more: where its group cannot be kept, the group's rights go.
    if (::stat(encoded(m_final).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (::fchown(m_fd, st.st_uid, st.st_gid) != 0 && ::fchown(m_fd, uid_t(-1), st.st_gid) != 0)
            st.st_mode &= ~mode_t(S_IRWXG | S_ISGID);
        ::fchmod(m_fd, st.st_mode & 07777);
    }
    QIODevice::open(mode | Unbuffered);
    return true;
}

bool CheckedFileWriter::setPrivate()
{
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
