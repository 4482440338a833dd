/*
 * Opens and reads files without blocking on things that are not regular files. openRegularFile
 * checks the name, opens a descriptor, checks that too and hands it to the QFile; the image and
 * icon readers build on it. readBoundedFile needs a file that is already open.
 */
#include "RegularFile.h"

#include "Translation.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns false in every case, so a caller can give the reason and leave in one statement.
bool fail(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

QString notRegularFileText()
{
    return translateText(QStringLiteral("This is not a regular file."));
}

bool openRegularFile(QFile &file, QString *reason)
{
    const QByteArray name = QFile::encodeName(file.fileName());
    if (name.isEmpty())
        return fail(reason, qt_error_string(ENOENT));
    // Looked at before the open: opening some devices already acts on them.
    struct stat st {};
    // stat() follows links, so a link is judged by the file it leads to.
    if (::stat(name.constData(), &st) != 0)
        return fail(reason, qt_error_string(errno));
    if (!S_ISREG(st.st_mode))
        return fail(reason, notRegularFileText());
    // Without waiting, should a pipe have taken the name meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(reason, qt_error_string(errno));
    const int flags = ::fcntl(fd, F_GETFL);
    // O_NONBLOCK was needed only for the open and is taken off before reading. A failure of any of
    // these calls is reported as "not a regular file" too.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return fail(reason, notRegularFileText());
    }
    // Once this succeeds the QFile closes the descriptor; until then each failing path must close
    // it itself.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(reason, file.errorString());
    }
    return true;
}

bool readBoundedFile(QFile &file, qint64 limit, QByteArray *bytes, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    bytes->clear();
    // In pieces: a file that claims more than it holds reserves nothing.
    constexpr qint64 kChunk = 1 << 20;
    for (;;) {
        // Asks for at most one byte past the limit. With limit 10 and 10 bytes held it asks for 1:
        // if that byte comes the file is too large, if none comes it fits exactly.
        const qint64 want = qMin(kChunk, limit + 1 - bytes->size());
        const QByteArray piece = file.read(want);
        if (piece.isEmpty())
            break;
        bytes->append(piece);
        if (bytes->size() > limit) {
            bytes->clear();
            bytes->squeeze();
            if (tooLarge)
                *tooLarge = true;
            return false;
        }
    }
    // An empty piece means the end or a read error; only the file's error state tells them apart.
    if (file.error() != QFileDevice::NoError) {
        bytes->clear();
        return false;
    }
    return true;
}

QImage readRegularImage(const QString &path, const QByteArray &format)
{
    QFile file(path);
    if (!openRegularFile(file))
        return QImage();
    QImageReader reader(&file, format);
    return reader.read();
}

QIcon readRegularIcon(const QString &path)
{
    const QImage image = readRegularImage(path);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}
