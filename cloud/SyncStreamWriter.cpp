#include "SyncStreamWriter.h"

#include "RegularFile.h"
#include "SyncStream.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QIODevice>
#include <QtEndian>

namespace {

void syncWriterAppendLength(QByteArray &buffer, quint32 value)
{
    const quint32 big = qToBigEndian(value);
    buffer.append(reinterpret_cast<const char *>(&big), int(sizeof big));
}

// Lengths are written by hand rather than by QDataStream, which writes an empty byte array that
// happens to be null (a file of 0 bytes) as the null marker the reader refuses.
void syncWriterAppendBytes(QByteArray &buffer, const QByteArray &bytes)
{
    syncWriterAppendLength(buffer, quint32(bytes.size()));
    buffer.append(bytes);
}

void syncWriterAppendText(QByteArray &buffer, const QString &text)
{
    syncWriterAppendLength(buffer, quint32(text.size()) * 2);
    const int start = buffer.size();
    buffer.resize(start + text.size() * 2);
    qToBigEndian<quint16>(text.utf16(), text.size(), buffer.data() + start);
}

// The whole file, or false when it cannot be opened or read to its end, or gives more than one
// element holds (`tooLarge`): the size a file claims is not what it gives (one of the system's
// says 0 and never ends, another may grow while it is read).
bool syncWriterReadFile(const QString &path, QByteArray &bytes, bool *tooLarge)
{
    QFile file(path);
    *tooLarge = false;
    return openRegularFile(file) && readBoundedFile(file, SyncStream::kElementLimit - 4, &bytes, tooLarge);
}

} // namespace

SyncStreamWriter::SyncStreamWriter(const QString &databasePath, const QString &databaseName,
                                   const QString &imageFolder)
    : m_databasePath(databasePath), m_databaseName(databaseName), m_imageFolder(imageFolder)
{
}

QList<QFileInfo> SyncStreamWriter::listFiles(const QString &folder)
{
    QList<QFileInfo> files;
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files << it.fileInfo();
    }
    return files;
}

QString SyncStreamWriter::entryPath(const QString &folder, const QFileInfo &file)
{
    const QString relative = QDir(folder).relativeFilePath(file.path());
    if (relative.isEmpty() || relative == QLatin1String("."))
        return file.fileName();
    return file.fileName() + QLatin1Char('\\') + QString(relative).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

bool SyncStreamWriter::fitsElement(qint64 size)
{
    return size >= 0 && size + 4 <= SyncStream::kElementLimit;
}

bool SyncStreamWriter::fail(Problem problem, const QString &file)
{
    m_problem = problem;
    m_problemFile = file;
    return false;
}

bool SyncStreamWriter::prepare()
{
    m_problem = NoProblem;
    m_problemFile.clear();
    m_extraFiles.clear();
    m_entryPaths.clear();
    m_totalSize = 0;

    QFile database(m_databasePath);
    if (!openRegularFile(database))
        return fail(CannotRead, m_databasePath);
    const qint64 databaseSize = database.size();
    database.close();
    if (!fitsElement(databaseSize))
        return fail(TooLarge, m_databasePath);
    m_totalSize = databaseSize;

    if (!m_imageFolder.isEmpty())
        m_extraFiles = listFiles(m_imageFolder);
    for (const QFileInfo &file : qAsConst(m_extraFiles)) {
        // The reader splits an entry path at "\": a name holding one would land elsewhere.
        const QString relative = QDir(m_imageFolder).relativeFilePath(file.filePath());
        if (relative.contains(QLatin1Char('\\')))
            return fail(Backslash, file.filePath());
        if (!fitsElement(file.size()))
            return fail(TooLarge, file.filePath());
        m_entryPaths << entryPath(m_imageFolder, file);
        m_totalSize += file.size();
    }
    return true;
}

bool SyncStreamWriter::sendBuffer(QIODevice &device, QByteArray &buffer, const Sink &sink, double from, double to)
{
    const qint64 written = device.write(buffer);
    const bool whole = written == buffer.size();
    buffer.resize(0);
    if (!whole)
        return false;
    return !sink.sendChunk || sink.sendChunk(from, to);
}

SyncStreamWriter::Result SyncStreamWriter::write(QIODevice &device, const Sink &sink)
{
    if (m_entryPaths.size() != m_extraFiles.size()) // prepare has not run, or failed
        return Failed;

    QByteArray buffer;
    {
        QByteArray database;
        bool tooLarge = false;
        if (!syncWriterReadFile(m_databasePath, database, &tooLarge)) {
            fail(tooLarge ? TooLarge : CannotRead, m_databasePath);
            return Failed;
        }
        // The file may have grown since prepare looked at it.
        if (!fitsElement(database.size())) {
            fail(TooLarge, m_databasePath);
            return Failed;
        }
        syncWriterAppendLength(buffer, SyncStream::kMagic);
        syncWriterAppendText(buffer, m_databaseName);
        syncWriterAppendBytes(buffer, database);
    }
    const int count = m_extraFiles.size();
    syncWriterAppendLength(buffer, quint32(count));
    // The head is mapped to the first tenth of the progress.
    if (!sendBuffer(device, buffer, sink, 0.0, 10.0))
        return Stopped;

    double position = 10.0;
    const double step = 90.0 / (count > 0 ? count : 1);
    double chunkStart = position;
    if (sink.progress)
        sink.progress(position);

    QByteArray content;
    for (int i = 0; i < count; ++i) {
        const QString path = m_extraFiles.at(i).filePath();
        bool tooLarge = false;
        if (!syncWriterReadFile(path, content, &tooLarge)) {
            fail(tooLarge ? TooLarge : CannotRead, path);
            return Failed;
        }
        if (!fitsElement(content.size())) {
            fail(TooLarge, path);
            return Failed;
        }
        syncWriterAppendText(buffer, m_entryPaths.at(i));
        syncWriterAppendBytes(buffer, content);
        content.clear();
        position += step;
        if (buffer.size() > SyncStream::kChunkThreshold) {
            if (!sendBuffer(device, buffer, sink, chunkStart, position))
                return Stopped;
            chunkStart = position;
        }
    }
    if (!buffer.isEmpty() && !sendBuffer(device, buffer, sink, chunkStart, position))
        return Stopped;
    return Written;
}
