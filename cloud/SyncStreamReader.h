#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QSet>
#include <QString>

// Reads a "sync" stream piece by piece as a download delivers it and writes its parts to disk
// at once: the database as T/N.znt and every entry below T/N, where T is the target folder and
// N the target name. Bytes not yet consumed wait in a buffer that is read by an offset and
// compacted once per piece, so a piece holding many entries costs no more than their bytes.
//
// An entry's path is split at "\": its first part is the file name, the others the folders
// below T/N. Each part must be a plain name, and the folder reached must lie under T/N; a path
// that is neither, a string of odd byte length, a wrong magic or an element above the bound
// ends the reading with "Data is corrupted!" and nothing written outside T/N.
class SyncStreamReader
{
public:
    enum Status {
        Reading,    // more pieces wanted (or the stream is complete: isComplete)
        HeaderRead, // headerOnly: the database bytes are in databaseBytes; stop the download, or
                    // set the target and continueAfterHead
        Failed,     // stop the download; failureText() is the message, empty for a disk failure
    };

    enum State { StateMagic = 0, StateDatabaseName = 1, StateDatabase = 2, StateCount = 3, StatePath = 4, StateContent = 5 };

    SyncStreamReader() = default;

    // Back to the start of a stream; the target and headerOnly stay.
    void reset();
    void setTarget(const QFileInfo &folder, const QString &name);
    void setHeaderOnly(bool only) { headerOnly = only; }
    bool isHeaderOnly() const { return headerOnly; }

    // Consumes one piece. Once HeaderRead or Failed was answered, later pieces are ignored and
    // the same answer comes back until reset.
    Status feed(const QByteArray &piece);
    // Drops what waits (the download was aborted).
    void discardBuffer();
    // After HeaderRead, and before the next piece: reads on as if headerOnly had been off,
    // writing the database to the target set meanwhile and then what already waits. The one
    // download thus serves a caller that first needs the head to choose the target.
    Status continueAfterHead();

    // True once HeaderRead or Failed was answered.
    bool hasEnded() const { return m_final != Reading; }
    QString failureText() const { return m_failureText; }
    // True when the failure removed the target folder T (a file or folder could not be made).
    bool removedTarget() const { return m_removedTarget; }
    // Every announced entry read and nothing left over: the whole stream arrived.
    bool isComplete() const;
    qint64 waitingBytes() const { return m_buffer.size() - m_offset; }

    int state() const { return readerState; }
    quint32 remainingEntries() const { return extraFileCount; }
    qint64 elementLength() const { return pendingLength; }
    // The announced length of the database bytes, -1 until its length arrived.
    qint64 databaseLength() const { return m_databaseLength; }
    QString databaseName() const { return streamDbName; }
    // The database bytes when headerOnly stopped the reading (until continueAfterHead).
    const QByteArray &database() const { return databaseBytes; }
    QByteArray takeDatabase();
    QString targetPath() const { return m_targetPath; }

private:
    enum ElementResult { ElementIncomplete, ElementComplete, ElementBad };
    enum FolderResult { FolderMade, FolderOutside, FolderFailed };

    ElementResult readStreamElement(bool isString);
    quint32 peekLength() const;
    Status corrupted();
    Status diskFailure(bool removeTarget);
    bool writeDatabaseFile(const char *bytes, qint64 size);
    bool makeImageFolder();
    // Returns Reading on success.
    Status writeExtraFile(const QString &path, const char *content, qint64 size);
    // Makes the folders below T/N that parts name, each level checked.
    FolderResult ensureFolder(const QStringList &parts, QString &folder);
    void compact();

    // The names of the stream's reader; the element just completed is m_elementText or
    // m_elementBytes/m_elementSize (a view into the buffer, valid until the next compaction).
    int readerState = StateMagic;
    quint32 extraFileCount = 0;
    qint64 pendingLength = -1;
    QString streamDbName;
    QByteArray databaseBytes;
    QString currentExtraPath;
    bool headerOnly = false;
    QFileInfo targetFolder;
    QString targetName;

    QByteArray m_buffer;
    qint64 m_offset = 0;
    bool m_borrowed = false; // m_buffer is the piece handed to feed, not a copy of our own
    QString m_elementText;
    const char *m_elementBytes = nullptr;
    qint64 m_elementSize = 0;
    qint64 m_databaseLength = -1;
    Status m_final = Reading;
    QString m_failureText;
    bool m_removedTarget = false;
    // T/N absolute, and its canonical form once it exists; folders below it already made and
    // checked.
    QString m_targetPath;
    QString m_canonicalTarget;
    QSet<QString> m_checkedFolders;
};
