#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A memory file system of a few pages mounted over a folder for as long as it lives, so that a
// test meets a disk that is really full. Only a process allowed to mount (root) gets one: ok()
// tells, and a test without one skips.
class SmallFileSystem
{
public:
    SmallFileSystem(const QString &folder, qint64 bytes) : m_folder(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_ok = ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_ok)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;
    bool ok() const { return m_ok; }

    // Fills it with the file `filler` until a write fails for want of room, then gives back
    // the pages `room` bytes take. False when it could not be filled.
    bool fill(const QString &filler, qint64 room)
    {
        const QByteArray name = QFile::encodeName(filler);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray chunk(1 << 16, 'f');
        qint64 size = 0;
        for (;;) {
            const ssize_t n = ::write(fd, chunk.constData(), size_t(chunk.size()));
            if (n <= 0)
                break;
            size += n;
        }
        const bool full = errno == ENOSPC;
        const qint64 page = ::sysconf(_SC_PAGESIZE);
        const qint64 freed = (room + page - 1) / page * page;
        const bool ok = full && ::ftruncate(fd, qMax<qint64>(0, (size + page - 1) / page * page - freed)) == 0;
        ::close(fd);
        return ok;
    }

private:
    QByteArray m_folder;
    bool m_ok = false;
};
