#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>

#include <functional>

class QIODevice;

// Writes a collection as one "sync" stream onto a device, chunk by chunk: the first chunk holds
// the head (magic, database name, the whole database, the file count), each later one whole
// entries of the image folder and closes once it holds more than SyncStream::kChunkThreshold
// bytes; the last holds the rest. After each chunk has gone to the device the caller sends it
// (the cloud file's upload session, or nothing at all in a test over a QBuffer).
class SyncStreamWriter
{
public:
    enum Problem {
        NoProblem,
        CannotRead, // the document file or an image file cannot be opened or read
        TooLarge,   // a file whose element would not be read back
        Backslash,  // a name that no entry path can carry
    };

    enum Result {
        Written, // every chunk sent
        Stopped, // the caller's send said stop
        Failed,  // problem() says which file
    };

    // databasePath: the document file; databaseName: what the stream calls it (the document
    // file's name with its extension); imageFolder: the folder whose files travel with it.
    SyncStreamWriter(const QString &databasePath, const QString &databaseName, const QString &imageFolder);

    // Lists the image folder and checks, before anything is sent, that the document file can be
    // read and that every file can be read back from the stream. False names the file in
    // problem() and problemFile().
    bool prepare();
    Problem problem() const { return m_problem; }
    QString problemFile() const { return m_problemFile; }

    // The document file's size plus the sizes of the image folder's files (after prepare).
    qint64 totalSize() const { return m_totalSize; }
    const QList<QFileInfo> &extraFiles() const { return m_extraFiles; }

    // sendChunk runs after each chunk was written to the device; from and to are the progress
    // (percent) at the chunk's start and end. Returning false stops the writer.
    // progress reports the position reached between chunks.
    struct Sink
    {
        std::function<bool(double from, double to)> sendChunk;
        std::function<void(double percent)> progress;
    };
    Result write(QIODevice &device, const Sink &sink);

    // The regular files below folder, symbolic links left out, in the order the walk yields them.
    static QList<QFileInfo> listFiles(const QString &folder);
    // The path an entry carries: the file name, followed for a file in a subfolder by that
    // folder relative to folder, each level led by "\" (a.jpg in folder/x/y is "a.jpg\x\y").
    static QString entryPath(const QString &folder, const QFileInfo &file);
    // True when a file of this size, behind its 4-byte length, fits the reader's element bound.
    static bool fitsElement(qint64 size);

private:
    bool fail(Problem problem, const QString &file);
    bool sendBuffer(QIODevice &device, QByteArray &buffer, const Sink &sink, double from, double to);

    QString m_databasePath;
    QString m_databaseName;
    QString m_imageFolder;
    QList<QFileInfo> m_extraFiles;
    QStringList m_entryPaths;
    qint64 m_totalSize = 0;
    Problem m_problem = NoProblem;
    QString m_problemFile;
};
