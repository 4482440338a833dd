#include "SafeReplace.h"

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

SafeReplace::StepAction actionFor(SafeReplace::Step step)
{
    return stepHook() ? stepHook()(step) : SafeReplace::Run;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The mode bits and owner of `from` onto `to`. The owner can only be given by a privileged
// process; a group the user belongs to can always be kept.
bool copyOwnership(const QString &from, const QString &to)
{
    struct stat old {};
    if (::stat(encoded(from).constData(), &old) != 0)
        return errno == ENOENT;
    const QByteArray target = encoded(to);
    if (::chmod(target.constData(), old.st_mode & 07777) != 0)
        return false;
    if (::chown(target.constData(), old.st_uid, old.st_gid) != 0)
        (void)::chown(target.constData(), uid_t(-1), old.st_gid);
    return true;
}

} // namespace

namespace SafeReplace {

StepHook setStepHook(StepHook hook)
{
    StepHook previous = std::move(stepHook());
    stepHook() = std::move(hook);
    return previous;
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

bool replaceKeepingPrevious(const QString &target, const QString &temporary, const QString &previous,
                            QString *failedPath)
{
    const auto fail = [&](const QString &what) {
        QFile::remove(temporary);
        if (failedPath)
            *failedPath = what;
        return false;
    };
    // A step a test stops at leaves everything as a killed process would.
    const auto stopped = [&]() {
        if (failedPath)
            *failedPath = target;
        return false;
    };

    const QFileInfo existing(target);
    const bool hadFile = existing.exists() || existing.isSymLink();
    if (hadFile && !existing.isFile())
        return fail(target);

    if (hadFile) {
        StepAction a = actionFor(StepCopyOwnership);
        if (a == Stop)
            return stopped();
        if (a == Fail || !copyOwnership(target, temporary))
            return fail(temporary);

        a = actionFor(StepDropPrevious);
        if (a == Stop)
            return stopped();
        const QFileInfo old(previous);
        if (a == Fail || ((old.exists() || old.isSymLink()) && !QFile::remove(previous)))
            return fail(previous);

        // The name keeps the file; the previous version is a second name of it. Where the
        // file system has no hard links it is a copy.
        a = actionFor(StepLinkPrevious);
        if (a == Stop)
            return stopped();
        const bool linked = a == Run
            && (::link(encoded(target).constData(), encoded(previous).constData()) == 0
                || QFile::copy(target, previous));
        if (!linked)
            return fail(previous);
    }

    // One rename puts the new file over the name: the name holds the old file or the new
    // one, never nothing.
    StepAction a = actionFor(StepSwap);
    if (a == Stop)
        return stopped();
    if (a == Fail || ::rename(encoded(temporary).constData(), encoded(target).constData()) != 0)
        return fail(target);

    a = actionFor(StepSyncFolder);
    if (a == Stop)
        return stopped();
    const QString folder = QFileInfo(target).absolutePath();
    if (a == Fail || !syncFolder(folder)) {
        // The new file is in place; only its durability could not be made sure of.
        if (failedPath)
            *failedPath = folder;
        return false;
    }
    return true;
}

QStringList leftoverCopies(const QString &target)
{
    QList<QFileInfo> found;
    for (const char *suffix : {".tmp", ".000"}) {
        const QFileInfo info(target + QLatin1String(suffix));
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
