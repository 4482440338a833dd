#include "PdfOutputFile.h"

#include <QFile>

#include <cerrno>
#include <sys/statvfs.h>

namespace {

// The last bytes of a whole PDF hold its end marker; what follows it is at most a line end.
constexpr qint64 kTrailerWindow = 32;

bool endsWithTrailer(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kTrailerWindow)
        return false;
    if (!file.seek(file.size() - kTrailerWindow))
        return false;
    return file.read(kTrailerWindow).contains("%%EOF");
}

// Why a file the printer wrote is incomplete: the printer keeps the system's answer to itself,
// and a disk with no room left is the one cause a user can mend.
QString incompleteReason(const QString &path)
{
    struct statvfs fs;
    const bool full = ::statvfs(QFile::encodeName(path).constData(), &fs) == 0 && fs.f_bavail == 0;
    return qt_error_string(full ? ENOSPC : EIO);
}

} // namespace

PdfOutputFile::PdfOutputFile(const QString &target)
    : m_writer(target)
{
}

bool PdfOutputFile::open()
{
    if (m_writer.open())
        return true;
    m_reason = m_writer.failure();
    return false;
}

bool PdfOutputFile::commit()
{
    if (!m_writer.isOpen())
        return false;
    if (!endsWithTrailer(partPath())) {
        m_reason = incompleteReason(partPath());
        m_writer.cancel();
        return false;
    }
    if (m_writer.commit())
        return true;
    m_reason = m_writer.failure();
    return false;
}

QString PdfOutputFile::failureText() const
{
    return CheckedFileWriter::describe(m_writer.target(), m_reason);
}
