#include "SafeReplace.h"

#include "CheckedFileWriter.h"
#include "RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

SafeReplace::StepHook &stepHook()
{
    static SafeReplace::StepHook hook;
    return hook;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Beside the previous version while it is being replaced; a save cut off there leaves it, and
// the next save removes it.
const char kNextPreviousSuffix[] = ".next";

bool failed(SafeReplace::Failure *failure, const QString &path, const QString &reason)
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
bool stoppedAt(SafeReplace::Failure *failure, const QString &path)
{
    if (failure) {
        failure->path = path;
        failure->reason.clear();
        failure->stopped = true;
        failure->inPlace = false;
    }
    return false;
}

QString systemReason(int error)
{
    return qt_error_string(error);
}

// The owner and mode of `like` onto the open file. The owner can only be given by a privileged
// process; a group the user belongs to can always be kept, and where even that is refused the
// group loses its rights rather than give them to another group. The owner comes first: a
// change of owner clears the set-id bits the mode then gives back.
bool copyOwnership(int fd, const struct stat &like)
{
    mode_t mode = like.st_mode & 07777;
    if (::fchown(fd, like.st_uid, like.st_gid) != 0 && ::fchown(fd, uid_t(-1), like.st_gid) != 0)
        mode &= ~mode_t(S_IRWXG | S_ISGID);
    return ::fchmod(fd, mode) == 0;
}

// Creates `path` afresh for writing: readable by its owner alone when `like` is given, until
// the caller gives it like's mode; with the default mode otherwise. -1 with errno set.
int createFresh(const QByteArray &path, const struct stat *like)
{
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        return -1;
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, like ? 0600 : 0666);
}

// How many links a name may lead through before it counts as a loop, as the system counts.
constexpr int kMaxLinkHops = 40;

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

} // namespace

namespace SafeReplace {

StepHook setStepHook(StepHook hook)
{
    StepHook previous = std::move(stepHook());
    stepHook() = std::move(hook);
    return previous;
}

StepAction actionFor(Step step)
{
    return stepHook() ? stepHook()(step) : Run;
}

bool syncFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

qint64 TemporaryFile::writeData(const char *data, qint64 length)
{
    errno = 0;
    const qint64 written = QFile::writeData(data, length);
    // The system's last word on the write is still there: nothing was asked of it since.
    if (written < length && m_writeFailure.isEmpty() && errno != 0)
        m_writeFailure = systemReason(errno);
    return written;
}

bool TemporaryFile::syncAndClose(QString *reason)
{
    bool ok = ::fsync(handle()) == 0;
    if (!ok)
        *reason = systemReason(errno);
    close();
    if (ok && error() != QFileDevice::NoError) {
        ok = false;
        *reason = errorString();
    }
    return ok;
}

QString linkedFile(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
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
    // A loop: the name itself, which no save can write through.
    return QFileInfo(path).absoluteFilePath();
}

bool copyContent(QIODevice &from, TemporaryFile &to, QString *reason)
{
    constexpr qint64 kChunk = 1 << 20;
    while (!from.atEnd()) {
        const QByteArray chunk = from.read(kChunk);
        if (chunk.isEmpty()) {
            *reason = from.errorString();
            return false;
        }
        if (to.write(chunk) != chunk.size()) {
            *reason = to.writeFailure().isEmpty() ? to.errorString() : to.writeFailure();
            return false;
        }
    }
    return true;
}

namespace {

// openTemporary; `hooked` lets a test act on the step that gives the new file its mode.
bool openLike(TemporaryFile &file, const QString &target, Failure *failure, bool hooked, int modeWhenMissing = -1)
{
    const QString temporary = file.fileName();
    struct stat old {};
    bool hadFile = ::stat(encoded(target).constData(), &old) == 0;
    if (!hadFile && errno != ENOENT)
        return failed(failure, target, systemReason(errno));
    // Gone since it was read: the mode it had then, with this user as its owner.
    const bool remembered = !hadFile && modeWhenMissing >= 0;
    if (remembered) {
        old.st_mode = mode_t(modeWhenMissing) & 07777;
        old.st_uid = ::geteuid();
        old.st_gid = ::getegid();
    }

    const QByteArray name = encoded(temporary);
    const int fd = createFresh(name, hadFile || remembered ? &old : nullptr);
    if (fd < 0)
        return failed(failure, temporary, systemReason(errno));
    if (remembered) {
        if (::fchmod(fd, old.st_mode) != 0) {
            const QString reason = systemReason(errno);
            ::close(fd);
            ::unlink(name.constData());
            return failed(failure, temporary, reason);
        }
    } else if (hadFile) {
        const StepAction a = hooked ? actionFor(StepCopyOwnership) : Run;
        if (a == Stop) {
            ::close(fd);
            return stoppedAt(failure, temporary);
        }
        if (a == Fail || !copyOwnership(fd, old)) {
            const QString reason = a == Fail ? QString() : systemReason(errno);
            ::close(fd);
            ::unlink(name.constData());
            return failed(failure, temporary, reason);
        }
    }
    // Unbuffered: every write reaches writeData, which sees what the system said.
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        const QString reason = file.errorString();
        ::close(fd);
        ::unlink(name.constData());
        return failed(failure, temporary, reason);
    }
    return true;
}

} // namespace

bool openTemporary(TemporaryFile &file, const QString &target, Failure *failure, int modeWhenMissing)
{
    return openLike(file, target, failure, true, modeWhenMissing);
}

namespace {

// writeCopy; `hooked` as for openLike.
bool copyLike(const QString &source, const QString &target, const QString &temporary, Failure *failure, bool hooked)
{
    QFile from(source);
    QString reason;
    if (!openRegularFile(from, &reason))
        return failed(failure, source, reason);
    TemporaryFile file(temporary);
    if (!openLike(file, target, failure, hooked))
        return false;
    bool ok = copyContent(from, file, &reason);
    if (ok)
        ok = file.syncAndClose(&reason);
    else
        file.close();
    if (!ok) {
        ::unlink(encoded(temporary).constData());
        return failed(failure, temporary, reason);
    }
    return true;
}

} // namespace

bool writeCopy(const QString &source, const QString &target, const QString &temporary, Failure *failure)
{
    return copyLike(source, target, temporary, failure, true);
}

bool replaceKeepingPrevious(const QString &target, const QString &temporary, const QString &previous,
                            Failure *failure)
{
    const auto fail = [&](const QString &what, const QString &reason) {
        QFile::remove(temporary);
        return failed(failure, what, reason);
    };

    const QFileInfo existing(target);
    const bool hadFile = existing.exists() || existing.isSymLink();
    if (hadFile && !existing.isFile())
        return fail(target, notRegularFileText());

    if (hadFile) {
        // The next previous version is made under a name of its own and takes the old one's
        // place in one rename: where it cannot be made, the old one stays.
        const QString next = previous + QLatin1String(kNextPreviousSuffix);
        const QByteArray nextName = encoded(next);
        if (::unlink(nextName.constData()) != 0 && errno != ENOENT)
            return fail(next, systemReason(errno));

        // A second name of the file under the name; where the file system has no hard links,
        // a copy.
        StepAction a = actionFor(StepLinkPrevious);
        if (a == Stop)
            return stoppedAt(failure, target);
        bool made = a == Run && ::link(encoded(target).constData(), nextName.constData()) == 0;
        if (!made) {
            a = actionFor(StepCopyPrevious);
            if (a == Stop)
                return stoppedAt(failure, target);
            // A copy with the file's mode and owner from its first byte, on the disk before it
            // is used.
            Failure copy;
            made = a == Run && copyLike(target, target, next, &copy, false);
            if (!made)
                return fail(previous, copy.reason);
        }

        a = actionFor(StepKeepPrevious);
        if (a == Stop)
            return stoppedAt(failure, previous);
        if (a == Fail || !CheckedFileWriter::renameInPlace(QFile::decodeName(nextName), previous, nullptr, CheckedFileWriter::NoFolderSync)) {
            const QString reason = a == Fail ? QString() : systemReason(errno);
            ::unlink(nextName.constData());
            return fail(previous, reason);
        }
        // Where the previous version already was a name of the same file (a save cut off
        // after it was made), the rename leaves both names.
        ::unlink(nextName.constData());
    }

    // One rename puts the new file over the name: the name holds the old file or the new
    // one, never nothing.
    StepAction a = actionFor(StepSwap);
    if (a == Stop)
        return stoppedAt(failure, target);
    if (a == Fail || !CheckedFileWriter::renameInPlace(temporary, target, nullptr, CheckedFileWriter::NoFolderSync))
        return fail(target, a == Fail ? QString() : systemReason(errno));

    // The new file is in place from here; only its durability may not be made sure of.
    a = actionFor(StepSyncFolder);
    const QString folder = QFileInfo(target).absolutePath();
    if (a == Stop)
        stoppedAt(failure, target);
    else if (a == Fail || !syncFolder(folder))
        failed(failure, folder, a == Fail ? QString() : systemReason(errno));
    else
        return true;
    if (failure)
        failure->inPlace = true;
    return false;
}

QStringList leftoverCopies(const QString &target)
{
    QList<QFileInfo> found;
    for (const QString &suffix : {kTemporarySuffix, kPreviousSuffix}) {
        const QFileInfo info(target + suffix);
        if (info.isFile())
            found.append(info);
    }
    std::stable_sort(found.begin(), found.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() > b.lastModified();
    });
    QStringList paths;
    for (const QFileInfo &info : qAsConst(found))
        paths.append(info.absoluteFilePath());
    return paths;
}

} // namespace SafeReplace
