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

    explicit FullDisk(const QString &folder, Access access = Writable)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs",
                            access == ReadOnly ? MS_RDONLY : 0, "size=64k")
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

    // Takes all the room that is left with a file of its own; true once a write was refused
    // for want of room.
    bool fill()
    {
        const QByteArray path = QFile::encodeName(m_folder + QStringLiteral("/filler"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'x');
        bool full = false;
        for (int i = 0; i < (1 << 16) && !full; ++i) {
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            full = n < 0 && errno == ENOSPC;
        }
        // The last bytes of a block that did not fit whole.
        for (int i = 0; i < 4096 && ::write(fd, "x", 1) == 1; ++i) {
        }
        ::close(fd);
        return full;
    }

private:
    QString m_folder;
    bool m_mounted = false;
};
