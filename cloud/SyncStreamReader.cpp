/*
 * Turns a download arriving in pieces of whatever size into a database file and a folder of
 * images. Each call of feed adds a piece to the bytes still waiting and runs a state machine over
 * them: magic, database name, database, file count, then path and content in turn until the count
 * is used up. An element that has not fully arrived leaves the state as it is, and the next piece
 * resumes there. The target must be set before the database element completes, or, with headerOnly
 * on, before continueAfterHead. The first answer other than Reading is kept in m_final and blocks
 * further reading.
 */
#include "SyncStreamReader.h"

#include "CheckedFileWriter.h"
#include "FileUtilities.h"
#include "SyncStream.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QtEndian>

#include <utility>

namespace {

// A part of an entry path names one file or folder directly below the one before it.
bool syncReaderIsPlainName(const QString &part)
{
    // Empty parts come from a leading, trailing or doubled backslash: "a.jpg\" splits into "a.jpg"
    // and "", and is refused. An empty path gives one empty part and is refused too.
    return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")
        && !part.contains(QLatin1Char('/')) && !part.contains(QChar(0));
}

bool syncReaderWriteWhole(const QString &path, const char *data, qint64 size)
{
    // The chain stops at the first failure, so a short write never reaches commit.
    CheckedFileWriter file(path, CheckedFileWriter::ReplaceLink);
    return file.open() && file.write(data, size) == size && file.commit();
}

} // namespace

void SyncStreamReader::reset()
{
    readerState = StateMagic;
    extraFileCount = 0;
    pendingLength = -1;
    streamDbName.clear();
    databaseBytes.clear();
    currentExtraPath.clear();
    m_buffer.clear();
    m_offset = 0;
    m_borrowed = false;
    m_elementText.clear();
    m_elementBytes = nullptr;
    m_elementSize = 0;
    m_databaseLength = -1;
    m_final = Reading;
    m_failureText.clear();
    m_removedTarget = false;
    m_canonicalTarget.clear();
    m_checkedFolders.clear();
}

void SyncStreamReader::setTarget(const QFileInfo &folder, const QString &name)
{
    targetFolder = folder;
    targetName = name;
    m_targetPath = folder.absoluteFilePath() + QLatin1Char('/') + name;
    // Both caches describe folders below the previous target and would vouch for the wrong place
    // if kept.
    m_canonicalTarget.clear();
    m_checkedFolders.clear();
}

void SyncStreamReader::discardBuffer()
{
    m_buffer.clear();
    m_borrowed = false;
    m_offset = 0;
    // A length already read belongs to bytes that are now gone; kept, it would be applied to
    // whatever came next.
    pendingLength = -1;
}

bool SyncStreamReader::isComplete() const
{
    return m_final == Reading && readerState == StatePath && extraFileCount == 0 && waitingBytes() == 0;
}

QByteArray SyncStreamReader::takeDatabase()
{
    // Leaves the member empty. Taking the bytes before continueAfterHead makes that call fail,
    // because it writes from the same member and refuses 0 bytes.
    return std::exchange(databaseBytes, QByteArray());
}

quint32 SyncStreamReader::peekLength() const
{
    // The caller must know that 4 bytes wait; the loop in feed ensures it before any state runs.
    // The offset may fall on any address, which qFromBigEndian allows for raw bytes.
    return qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
}

SyncStreamReader::Status SyncStreamReader::corrupted()
{
    // Files written earlier in the stream stay on disk; only a disk failure can remove the target
    // folder.
    m_failureText = QString::fromLatin1(SyncStream::kCorruptedText);
    m_final = Failed;
    discardBuffer();
    return Failed;
}

SyncStreamReader::Status SyncStreamReader::diskFailure(bool removeTarget)
{
    if (removeTarget) {
        // Removes T itself and not just T/N, so the database file written before goes with it. A
        // failure to write the database passes false and leaves T standing.
        removeFolderWithProgress(targetFolder.absoluteFilePath(), nullptr, nullptr);
        m_removedTarget = true;
    }
    m_failureText.clear();
    m_final = Failed;
    discardBuffer();
    return Failed;
}

void SyncStreamReader::compact()
{
    // Moves the unread bytes to the front, which ends the life of m_elementBytes. With 1000 bytes
    // in a borrowed piece and an offset of 900, only the last 100 are copied.
    if (m_offset >= m_buffer.size()) {
        m_buffer.clear();
    } else if (m_borrowed) {
        // The piece may be the caller's raw bytes: what waits for the next piece is copied.
        m_buffer = QByteArray(m_buffer.constData() + m_offset, int(m_buffer.size() - m_offset));
    } else if (m_offset > 0) {
        m_buffer.remove(0, int(m_offset));
    }
    m_offset = 0;
    m_borrowed = false;
}

SyncStreamReader::ElementResult SyncStreamReader::readStreamElement(bool isString)
{
    if (pendingLength == -1) {
        quint32 length = peekLength();
        // Older copies sent a file of 0 bytes with the null marker: it is read as empty.
        if (length == SyncStream::kNullMarker)
            length = 0;
        // The bound is checked before anything is sized by the length, and it keeps the later
        // casts to int in range. Text is UTF-16, two bytes to a unit, so an odd length cannot be a
        // string.
        if (length > SyncStream::kElementLimit || (isString && length % 2 != 0)) {
            corrupted();
            return ElementBad;
        }
        pendingLength = length;
    }
    // The offset still stands at the length field, hence the 4: a length of 10 needs 14 waiting
    // bytes. pendingLength keeps the length until they have come.
    if (waitingBytes() < pendingLength + 4)
        return ElementIncomplete;

    const char *start = m_buffer.constData() + m_offset + 4;
    if (isString) {
        const int units = int(pendingLength / 2);
        m_elementText = QString(units, Qt::Uninitialized);
        qFromBigEndian<quint16>(start, units, m_elementText.data());
    } else {
        m_elementBytes = start;
        m_elementSize = pendingLength;
    }
    m_offset += pendingLength + 4;
    pendingLength = -1;
    return ElementComplete;
}

bool SyncStreamReader::writeDatabaseFile(const char *bytes, qint64 size)
{
    // An empty database counts as a failed write, so the stream ends with a disk failure and an
    // empty message.
    if (size == 0)
        return false;
    return syncReaderWriteWhole(targetFolder.absoluteFilePath() + QLatin1Char('/') + targetName
                                    + QLatin1String(".znt"),
                                bytes, size);
}

SyncStreamReader::Status SyncStreamReader::continueAfterHead()
{
    if (m_final != HeaderRead)
        return m_final;
    // feed answers at once unless m_final is Reading, so this must precede the call at the end.
    // headerOnly stays off afterwards, even over a reset.
    m_final = Reading;
    headerOnly = false;
    const bool written = writeDatabaseFile(databaseBytes.constData(), databaseBytes.size());
    databaseBytes.clear();
    if (!written)
        return diskFailure(false);
    // The database element was consumed before HeaderRead was answered, so reading resumes at the
    // count. The empty piece makes feed work through what already waits.
    readerState = StateCount;
    return feed(QByteArray());
}

bool SyncStreamReader::makeImageFolder()
{
    if (!QDir().mkpath(m_targetPath))
        return false;
    // Must follow mkpath, since the canonical path of a folder that does not exist is empty.
    m_canonicalTarget = QFileInfo(m_targetPath).canonicalFilePath();
    return !m_canonicalTarget.isEmpty();
}

SyncStreamReader::FolderResult SyncStreamReader::ensureFolder(const QStringList &parts, QString &folder)
{
    folder = m_targetPath;
    if (parts.isEmpty())
        return FolderMade;
    const QString relative = parts.join(QLatin1Char('/'));
    if (m_checkedFolders.contains(relative)) {
        folder += QLatin1Char('/') + relative;
        return FolderMade;
    }
    // Level by level, so that no link met on the way is followed out of T/N.
    for (const QString &part : parts) {
        folder += QLatin1Char('/') + part;
        const QFileInfo level(folder);
        // Tested before exists, which looks at what a link points to: a dangling link would
        // otherwise pass for a missing folder.
        if (level.isSymLink())
            return FolderOutside;
        if (!level.exists() && !QDir().mkdir(folder))
            return FolderFailed;
    }
    // The added slash makes the match end at a folder boundary; without it a folder "/t/N2" would
    // count as lying under "/t/N".
    if (!QFileInfo(folder).canonicalFilePath().startsWith(m_canonicalTarget + QLatin1Char('/')))
        return FolderOutside;
    m_checkedFolders.insert(relative);
    return FolderMade;
}

SyncStreamReader::Status SyncStreamReader::writeExtraFile(const QString &path, const char *content, qint64 size)
{
    // "a.jpg\x\y" gives the name "a.jpg" and the folders x and y, so the file becomes
    // T/N/x/y/a.jpg. All parts are checked before any folder is made.
    QStringList parts = path.split(QLatin1Char('\\'));
    for (const QString &part : qAsConst(parts)) {
        if (!syncReaderIsPlainName(part))
            return corrupted();
    }
    const QString name = parts.takeFirst();
    QString folder;
    switch (ensureFolder(parts, folder)) {
    case FolderOutside:
        return corrupted();
    case FolderFailed:
        return diskFailure(true);
    case FolderMade:
        break;
    }
    const QString file = folder + QLatin1Char('/') + name;
    if (QFileInfo(file).isSymLink())
        return corrupted();
    if (!syncReaderWriteWhole(file, content, size))
        return diskFailure(true);
    return Reading;
}

SyncStreamReader::Status SyncStreamReader::feed(const QByteArray &piece)
{
    if (m_final != Reading)
        return m_final;
    // Measured before the new piece joins. A file element from SyncStreamWriter fits the bound
    // with its length, so an unfinished one stays below it; bytes piling up after the last entry
    // do not.
    if (waitingBytes() > SyncStream::kElementLimit)
        return corrupted();
    if (piece.isEmpty()) {
        // Nothing new: what already waits is read on.
    } else if (waitingBytes() == 0) {
        // Read in place: most pieces end within an element, and only its start is kept.
        m_buffer = piece;
        m_offset = 0;
        m_borrowed = true;
    } else {
        // Each return of Reading or HeaderRead has compacted the buffer, so the offset is 0 here
        // and the bytes are our own.
        m_buffer.append(piece);
    }

    // No state advances before 4 bytes wait; one piece may advance several states.
    while (waitingBytes() >= 4) {
        switch (readerState) {
        case StateMagic:
            if (peekLength() != SyncStream::kMagic)
                return corrupted();
            m_offset += 4;
            pendingLength = -1;
            readerState = StateDatabaseName;
            break;
        case StateDatabaseName: {
            const ElementResult r = readStreamElement(true);
            // readStreamElement has already called corrupted, so the message and m_final are set.
            if (r == ElementBad)
                return Failed;
            if (r == ElementIncomplete)
                goto waitForMore;
            streamDbName = m_elementText;
            readerState = StateDatabase;
            break;
        }
        case StateDatabase: {
            const ElementResult r = readStreamElement(false);
            if (r == ElementBad)
                return Failed;
            // Set once, as soon as the length is known. A completed element has put pendingLength
            // back to -1, so its size is taken from m_elementSize instead.
            if (m_databaseLength < 0)
                m_databaseLength = r == ElementComplete ? m_elementSize : pendingLength;
            if (r == ElementIncomplete)
                goto waitForMore;
            if (headerOnly) {
                // A real copy, because compact below invalidates the view into the buffer.
                databaseBytes = QByteArray(m_elementBytes, int(m_elementSize));
                m_final = HeaderRead;
                // What came after the head waits for continueAfterHead.
                compact();
                return HeaderRead;
            }
            if (!writeDatabaseFile(m_elementBytes, m_elementSize))
                return diskFailure(false);
            readerState = StateCount;
            break;
        }
        case StateCount:
            extraFileCount = peekLength();
            m_offset += 4;
            readerState = StatePath;
            // Runs for a count of 0 as well, so T/N exists even when the stream carries no images.
            if (!makeImageFolder())
                return diskFailure(true);
            break;
        case StatePath: {
            // Bytes after the last announced entry are left waiting: the stream is not whole.
            if (extraFileCount == 0)
                goto waitForMore;
            const ElementResult r = readStreamElement(true);
            if (r == ElementBad)
                return Failed;
            if (r == ElementIncomplete)
                goto waitForMore;
            // Kept in a member because the content may complete only in a later call, when
            // m_elementText can no longer be relied on.
            currentExtraPath = m_elementText;
            readerState = StateContent;
            break;
        }
        case StateContent: {
            const ElementResult r = readStreamElement(false);
            if (r == ElementBad)
                return Failed;
            if (r == ElementIncomplete)
                goto waitForMore;
            readerState = StatePath;
            --extraFileCount;
            const Status written = writeExtraFile(currentExtraPath, m_elementBytes, m_elementSize);
            if (written != Reading)
                return written;
            break;
        }
        default:
            return corrupted();
        }
    }
waitForMore:
    compact();
    return Reading;
}
