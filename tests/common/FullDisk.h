#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// Makes a folder a small file system of its own (a tmpfs; this needs the right to mount, as
// root has), so that a test can fill it up and see what a full disk does to a write, or mount it
// read-only. Whatever the folder held is hidden while it is mounted; it is unmounted when the
// object goes.
class FullDisk
{
public:
    enum Access { Writable, ReadOnly };

    explicit FullDisk(const QString &folder, Access access = Writable, qint64 bytes = 64 * 1024)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs",
                            MS_NOSUID | MS_NODEV | (access == ReadOnly ? MS_RDONLY : 0), options.constData())
                    == 0;
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool mounted() const { return m_mounted; }

    // Takes all the room that is left with the file `filler` (the folder's "filler" unless
    // named), then gives back the pages `room` bytes take; true once a write was refused for
    // want of room.
    bool fill(qint64 room = 0, const QString &filler = QString())
    {
        const QByteArray path = QFile::encodeName(filler.isEmpty() ? m_folder + QStringLiteral("/filler") : filler);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'x');
        qint64 size = 0;
        bool full = false;
        for (int i = 0; i < (1 << 16) && !full; ++i) {
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            full = n < 0 && errno == ENOSPC;
            size += qMax<ssize_t>(n, 0);
        }
        // The last bytes of a block that did not fit whole.
        for (int i = 0; i < 4096 && ::write(fd, "x", 1) == 1; ++i)
            ++size;
        if (full && room > 0) {
            const qint64 page = ::sysconf(_SC_PAGESIZE);
            const qint64 kept = (size + page - 1) / page * page - (room + page - 1) / page * page;
            full = ::ftruncate(fd, qMax<qint64>(0, kept)) == 0;
        }
        ::close(fd);
        return full;
    }

private:
    QString m_folder;
    bool m_mounted = false;
};
