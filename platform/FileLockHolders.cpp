#include "FileLockHolders.h"

#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The lock table is a few lines per lock held on the machine; a table larger than this is read
// no further.
constexpr qint64 kTableLimit = 4 * 1024 * 1024;
// A program's name as the system keeps it is at most 15 characters long.
constexpr qint64 kNameLimit = 64;

QString userName(uid_t uid)
{
    struct passwd entry {};
    struct passwd *found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(qulonglong(uid));
}

FileLockHolders::Holder describe(qint64 pid)
{
    FileLockHolders::Holder holder;
    holder.pid = pid;
    const QByteArray folder = "/proc/" + QByteArray::number(pid);
    QFile comm(QString::fromLatin1(folder + "/comm"));
    if (comm.open(QIODevice::ReadOnly))
        holder.program = QString::fromLocal8Bit(comm.read(kNameLimit)).trimmed();
    struct stat st {};
    if (::stat(folder.constData(), &st) == 0)
        holder.user = userName(st.st_uid);
    return holder;
}

} // namespace

QList<FileLockHolders::Holder> FileLockHolders::of(const QString &path)
{
    QList<Holder> holders;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return holders;
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        return holders;
    // "1: FLOCK  ADVISORY  READ  4242 08:01:1234567 0 EOF"; a waiting lock's line has "->" after
    // its number and holds nothing.
    const QList<QByteArray> lines = table.read(kTableLimit).split('\n');
    QList<qint64> seen;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) == "->")
            continue;
        const QList<QByteArray> place = fields.at(5).split(':');
        bool pidRead = false;
        bool majorRead = false;
        bool minorRead = false;
        bool inodeRead = false;
        const qint64 pid = fields.at(4).toLongLong(&pidRead);
        if (place.size() != 3 || !pidRead)
            continue;
        const uint majorNumber = place.at(0).toUInt(&majorRead, 16);
        const uint minorNumber = place.at(1).toUInt(&minorRead, 16);
        const qulonglong inode = place.at(2).toULongLong(&inodeRead);
        if (!majorRead || !minorRead || !inodeRead || inode != qulonglong(st.st_ino)
            || majorNumber != major(st.st_dev) || minorNumber != minor(st.st_dev))
            continue;
        if (pid <= 0 || seen.contains(pid))
            continue;
        seen.append(pid);
        holders.append(describe(pid));
    }
    return holders;
}
