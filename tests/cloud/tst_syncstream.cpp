/*
 * Checks both directions of one binary format: a head with magic, name, database and entry count,
 * then a path and a content for each entry. Writer tests lay files out in a fresh temporary
 * folder, run prepare and then write into a memory buffer, and judge the bytes with a decoder
 * built on QDataStream rather than with the reader. Reader tests feed bytes from the writer or
 * from a hand-made builder, whole or cut into pieces, and then compare status, counters and the
 * files found on disk. Contents come from a repeatable generator, so an expected file is computed
 * again instead of being stored.
 */
#include <QtTest>

#include "SyncStream.h"
#include "SyncStreamReader.h"
#include "SyncStreamWriter.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtEndian>

// The "sync" stream a collection travels in: the writer over a plain device, the reader fed
// in pieces, and the two together.

namespace {

// A stream put together by hand, so that the reader meets what no writer of ours produces.
struct StreamBuilder
{
    // Grows with each call, and the methods return the builder itself, so a stream reads as one
    // chain that ends in .bytes.
    QByteArray bytes;

    // The numbers of the format are big-endian, which is also QDataStream's default, so decode can
    // read what is built here.
    StreamBuilder &u32(quint32 value)
    {
        const quint32 big = qToBigEndian(value);
        bytes.append(reinterpret_cast<const char *>(&big), 4);
        return *this;
    }
    // Writes the layout QDataStream uses for a QString: the length in bytes, not characters, then
    // UTF-16 with the high byte first. "a.jpg" gives the length 10 and then 00 61 for the first
    // letter.
    StreamBuilder &text(const QString &value)
    {
        u32(quint32(value.size() * 2));
        for (const QChar c : value) {
            bytes.append(char(c.unicode() >> 8));
            bytes.append(char(c.unicode() & 0xFF));
        }
        return *this;
    }
    // An empty array is written as length 0 with nothing after it. The null marker has to be put
    // in with u32.
    StreamBuilder &data(const QByteArray &value)
    {
        u32(quint32(value.size()));
        bytes.append(value);
        return *this;
    }
    // Adds no length, so a test can pair it with a u32 that is odd or larger than what follows.
    StreamBuilder &raw(const QByteArray &value)
    {
        bytes.append(value);
        return *this;
    }
    // The count is taken as given and need not match the entries appended later. With the fixed
    // ten-letter name the head is 4 + 4 + 20 + 4 + 4 = 36 bytes plus the database.
    StreamBuilder &head(const QByteArray &database, quint32 count)
    {
        return u32(SyncStream::kMagic).text(QStringLiteral("Stamps.znt")).data(database).u32(count);
    }
};

// One entry as the stream carries it, decoded independently of the reader.
struct DecodedStream
{
    bool ok = false;
    QString databaseName;
    QByteArray database;
    QList<QPair<QString, QByteArray>> entries;
    QList<quint32> contentLengths; // as written, to tell 0 from the null marker
};

// On a stream that ends early or has the wrong magic, the fields read so far stay filled and ok
// stays false. Callers that need the whole stream must check ok, while others may look at the
// database alone.
DecodedStream decode(const QByteArray &stream)
{
    DecodedStream d;
    QDataStream in(stream);
    // Fixes the encoding of strings and byte arrays, whatever Qt version the test is built with.
    in.setVersion(QDataStream::Qt_4_6);
    quint32 magic = 0;
    quint32 count = 0;
    in >> magic >> d.databaseName >> d.database >> count;
    if (magic != SyncStream::kMagic || in.status() != QDataStream::Ok)
        return d;
    for (quint32 i = 0; i < count; ++i) {
        QString path;
        in >> path;
        quint32 length = 0;
        // The length is read once as a plain number and the position set back, because the
        // QByteArray read next no longer shows it: a null and an empty array compare equal.
        const qint64 at = in.device()->pos();
        in >> length;
        in.device()->seek(at);
        QByteArray content;
        in >> content;
        if (in.status() != QDataStream::Ok)
            return d;
        d.entries << qMakePair(path, content);
        d.contentLengths << length;
    }
    // Bytes left over after the announced entries count as an error too.
    d.ok = in.atEnd();
    return d;
}

// Every file below folder (relative path -> bytes).
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and system files are included so that a stray file of that sort is noticed. Folders
    // are not reported, so an empty one goes unseen here, and without FollowSymlinks the walk does
    // not enter linked folders.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.insert(QDir(folder).relativeFilePath(it.filePath()), readAll(it.filePath()));
    }
    return files;
}

// Empties the folder (making it when missing).
bool emptyFolder(const QString &path)
{
    // removeRecursively also answers true when the folder does not exist, so a missing folder
    // reaches mkpath as well.
    return QDir(path).removeRecursively() && QDir().mkpath(path);
}

// Gives the same bytes for the same size and seed, which lets a test call it again for the
// expected content. Different seeds keep files apart, so contents swapped between two entries
// would show up.
QByteArray pattern(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps at 32 bits, which is well defined. The top byte is used
        // because the low bits of such a generator repeat after short periods.
        x = x * 1664525u + 1013904223u;
        b[i] = char(x >> 24);
    }
    return b;
}

// Feeds the stream in pieces of the given size (0: whole) and answers the last status.
SyncStreamReader::Status feedInPieces(SyncStreamReader &reader, const QByteArray &stream, int piece)
{
    if (piece <= 0)
        return reader.feed(stream);
    SyncStreamReader::Status status = SyncStreamReader::Reading;
    // Stops at the first status other than Reading, so the rest of the stream is not fed. The last
    // piece may be shorter, as mid cuts at the end.
    for (int at = 0; at < stream.size() && status == SyncStreamReader::Reading; at += piece)
        status = reader.feed(stream.mid(at, piece));
    return status;
}

// What one sendChunk call covered: the bytes added to the device since the call before, and the
// progress range passed along with it.
struct Chunk
{
    QByteArray bytes;
    double from;
    double to;
};

} // namespace

// QtTest runs each private slot as a test, except init and the slots ending in _data, which supply
// the rows for the test of the same name. Helpers therefore sit in the plain private section. One
// object serves the whole run, so members keep their values until init or a test sets them again.
class TstSyncStream : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void entryPath_data();
    void entryPath();
    void writerLayout();
    void writerChunksOfWholeEntries();
    void writerWithoutImages();
    void writerRefusesBeforeSending_data();
    void writerRefusesBeforeSending();
    void writerStopsWhenSendingStops();
    void writerReportsAFileGoneMeanwhile();
    void listFilesLeavesLinksOut();

    void readerRoundTrip_data();
    void readerRoundTrip();
    void readerWaitsForFourBytes();
    void readerReadsNullMarkerAsEmpty();
    void readerKeepsNoBorrowedBytes();
    void readerRefusesHostileInput_data();
    void readerRefusesHostileInput();
    void readerNeverFollowsALinkOut_data();
    void readerNeverFollowsALinkOut();
    void readerHugeCountLeavesItPending_data();
    void readerHugeCountLeavesItPending();
    void readerHeaderOnly_data();
    void readerHeaderOnly();
    void readerGoesOnAfterTheHead_data();
    void readerGoesOnAfterTheHead();
    void readerTruncatedStream();
    void readerElementBound();
    void readerBufferBound();
    void readerDiskFailures();

private:
    // The fixture collection: Stamps.znt with images in F, F/x/y and an empty file.
    void makeCollection();
    // Answers an empty array when prepare or write fails, so callers check for that first. Both
    // out parameters may be left null.
    QByteArray writeStream(QList<Chunk> *chunks = nullptr, QList<double> *progress = nullptr);
    // What reading the fixture's stream whole writes below the target, with the name N.
    QMap<QString, QByteArray> readBack() const;

    // Owns everything a test puts on disk; the folder is deleted with the object.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_database;
    QString m_images;
    QByteArray m_databaseBytes;
    QString m_target;
};

// QtTest calls this before each test function and again before each data row, so a row finds no
// files of the row before it. Only the reader's target folder is made here; the collection's own
// files are up to the test.
void TstSyncStream::init()
{
    // Assigning the new folder destroys the previous QTemporaryDir and with it the files of the
    // previous test.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_database = m_dir->path() + "/docs/Stamps.znt";
    m_images = m_dir->path() + "/docs/Stamps";
    m_target = m_dir->path() + "/out/T";
    QVERIFY(QDir().mkpath(m_target));
}

// The sizes add up to 5000 + 3001 + 17 + 4096 = 12114 bytes. Two files share the name a.jpg in
// different folders, so an entry that lost its folder part would collide with the other. Changing
// a size or seed here means changing readBack and writerLayout as well.
void TstSyncStream::makeCollection()
{
    m_databaseBytes = pattern(5000, 1);
    QVERIFY(writeAll(m_database, m_databaseBytes));
    QVERIFY(writeAll(m_images + "/img0000002a.jpg", pattern(3001, 2)));
    QVERIFY(writeAll(m_images + "/x/a.jpg", pattern(17, 3)));
    QVERIFY(writeAll(m_images + "/x/y/a.jpg", pattern(4096, 4)));
    QVERIFY(writeAll(m_images + "/empty.png", QByteArray()));
}

// Holds the same sizes and seeds as makeCollection, under the target's name: the database becomes
// N.znt and the images go below N.
QMap<QString, QByteArray> TstSyncStream::readBack() const
{
    QMap<QString, QByteArray> expected;
    expected.insert("N.znt", m_databaseBytes);
    expected.insert("N/img0000002a.jpg", pattern(3001, 2));
    expected.insert("N/x/a.jpg", pattern(17, 3));
    // Two levels below with no folder made before: every missing level is made.
    expected.insert("N/x/y/a.jpg", pattern(4096, 4));
    expected.insert("N/empty.png", QByteArray());
    return expected;
}

QByteArray TstSyncStream::writeStream(QList<Chunk> *chunks, QList<double> *progress)
{
    SyncStreamWriter writer(m_database, QStringLiteral("Stamps.znt"), m_images);
    if (!writer.prepare())
        return QByteArray();
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    // Marks how much of the device earlier chunks covered. Each sendChunk call takes the bytes
    // from here to the end as its chunk and then moves the mark.
    qint64 sent = 0;
    SyncStreamWriter::Sink sink;
    sink.sendChunk = [&](double from, double to) {
        if (chunks)
            chunks->append({device.data().mid(int(sent)), from, to});
        sent = device.data().size();
        return true;
    };
    sink.progress = [&](double p) {
        if (progress)
            progress->append(p);
    };
    if (writer.write(device, sink) != SyncStreamWriter::Written)
        return QByteArray();
    return device.data();
}

void TstSyncStream::entryPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    // In an entry path the file name comes first and the folders follow from the outermost
    // inwards, separated by backslashes: x/y/a.jpg becomes a.jpg\x\y.
    QTest::newRow("top") << "/c/F" << "/c/F/img0000002a.jpg" << "img0000002a.jpg";
    QTest::newRow("one level") << "/c/F" << "/c/F/x/a.jpg" << "a.jpg\\x";
    QTest::newRow("two levels") << "/c/F" << "/c/F/x/y/a.jpg" << "a.jpg\\x\\y";
    QTest::newRow("folder with slash") << "/c/F/" << "/c/F/x/a.jpg" << "a.jpg\\x";
    // The folder's own name met again further down is a level like any other.
    QTest::newRow("folder name repeated") << "/c/F" << "/c/F/c/F/a.jpg" << "a.jpg\\c\\F";
}

void TstSyncStream::entryPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    // No test creates these files. The result is worked out from the path text alone.
    QCOMPARE(SyncStreamWriter::entryPath(folder, QFileInfo(file)), expected);
}

void TstSyncStream::writerLayout()
{
    makeCollection();
    QList<Chunk> chunks;
    QList<double> progress;
    const QByteArray stream = writeStream(&chunks, &progress);
    QVERIFY(!stream.isEmpty());

    const DecodedStream d = decode(stream);
    QVERIFY(d.ok);
    QCOMPARE(d.databaseName, QStringLiteral("Stamps.znt"));
    QCOMPARE(d.database, m_databaseBytes);
    // Compared as a map because the order in which the walk meets the files is not part of the
    // format.
    QMap<QString, QByteArray> entries;
    for (const auto &e : d.entries)
        entries.insert(e.first, e.second);
    QMap<QString, QByteArray> expected;
    expected.insert("img0000002a.jpg", pattern(3001, 2));
    expected.insert("a.jpg\\x", pattern(17, 3));
    expected.insert("a.jpg\\x\\y", pattern(4096, 4));
    expected.insert("empty.png", QByteArray());
    QCOMPARE(entries, expected);
    // The empty file goes out with length 0, which every reader takes.
    const int emptyAt = int(std::find_if(d.entries.begin(), d.entries.end(),
                                         [](const QPair<QString, QByteArray> &e) { return e.first == "empty.png"; })
                            - d.entries.begin());
    QCOMPARE(d.contentLengths.at(emptyAt), quint32(0));

    // The head alone, then the small entries in one chunk; progress 0..10, 10, then to 100.
    QCOMPARE(chunks.size(), 2);
    QCOMPARE(chunks.at(0).bytes, StreamBuilder().head(m_databaseBytes, 4).bytes);
    QCOMPARE(chunks.at(0).from, 0.0);
    QCOMPARE(chunks.at(0).to, 10.0);
    QCOMPARE(chunks.at(1).from, 10.0);
    QVERIFY(qAbs(chunks.at(1).to - 100.0) < 1e-9);
    // The progress callback reports only the head's 10 here. The step to 100 is passed to
    // sendChunk as a range.
    QCOMPARE(progress, QList<double>{10.0});
}

void TstSyncStream::writerChunksOfWholeEntries()
{
    m_databaseBytes = pattern(100, 9);
    QVERIFY(writeAll(m_database, m_databaseBytes));
    // Sizes chosen so that chunks close after 3, 1 and 2 entries, and a single entry above the
    // threshold is a chunk of its own.
    const QList<int> sizes = {4000000, 4000000, 4000000, 12000000, 6000000, 5000000, 100};
    QStringList names;
    for (int i = 0; i < sizes.size(); ++i) {
        names << QStringLiteral("img%1.jpg").arg(i);
        QVERIFY(writeAll(m_images + "/" + names.last(), pattern(sizes.at(i), 10 + i)));
    }
    QList<Chunk> chunks;
    const QByteArray stream = writeStream(&chunks);
    QVERIFY(!stream.isEmpty());
    QVERIFY(decode(stream).ok);

    QByteArray joined;
    for (const Chunk &c : chunks)
        joined += c.bytes;
    QCOMPARE(joined, stream);

    // Each later chunk is whole entries; all but the last passed the threshold, and did so only
    // with their last entry.
    int offset = chunks.at(0).bytes.size();
    // The head's range ends at 10, and each later chunk has to begin exactly where the one before
    // it ended, so that progress neither jumps nor goes back.
    double lastTo = 10.0;
    for (int c = 1; c < chunks.size(); ++c) {
        const Chunk &chunk = chunks.at(c);
        QCOMPARE(chunk.from, lastTo);
        lastTo = chunk.to;
        QList<qint64> entrySizes;
        // Reading a chunk by itself shows that it starts and ends on an entry boundary: a cut
        // entry would leave the status other than Ok.
        QDataStream in(chunk.bytes);
        in.setVersion(QDataStream::Qt_4_6);
        qint64 before = 0;
        while (!in.atEnd()) {
            QString path;
            QByteArray content;
            in >> path >> content;
            QCOMPARE(in.status(), QDataStream::Ok);
            entrySizes << in.device()->pos() - before;
            before = in.device()->pos();
        }
        if (c < chunks.size() - 1) {
            QVERIFY(chunk.bytes.size() > SyncStream::kChunkThreshold);
            // Without its last entry the chunk was still within the threshold, so it was not held
            // open longer than needed.
            QVERIFY(chunk.bytes.size() - entrySizes.last() <= SyncStream::kChunkThreshold);
        }
        offset += chunk.bytes.size();
    }
    QCOMPARE(offset, stream.size());
    // As many chunks as closing at the first entry past the threshold gives, in the walk's order.
    int expectedChunks = 1;
    qint64 pending = 0;
    for (const QFileInfo &f : SyncStreamWriter::listFiles(m_images)) {
        // The 8 stands for the two length prefixes of 4 bytes each. The bare file name is enough
        // because all images lie directly in the image folder, so the entry path has no folder
        // part.
        pending += 8 + f.fileName().size() * 2 + f.size();
        if (pending > SyncStream::kChunkThreshold) {
            ++expectedChunks;
            pending = 0;
        }
    }
    // Whatever is pending after the walk goes out as one last, smaller chunk.
    QCOMPARE(chunks.size(), expectedChunks + (pending > 0 ? 1 : 0));
    QVERIFY(chunks.size() >= 4);
    QVERIFY(qAbs(lastTo - 100.0) < 1e-9);
}

// The image folder does not exist at all here. That is no error: the head goes out with a count of
// 0, and it is the only chunk.
void TstSyncStream::writerWithoutImages()
{
    m_databaseBytes = pattern(10, 5);
    QVERIFY(writeAll(m_database, m_databaseBytes));
    QList<Chunk> chunks;
    QList<double> progress;
    const QByteArray stream = writeStream(&chunks, &progress);
    QCOMPARE(stream, StreamBuilder().head(m_databaseBytes, 0).bytes);
    QCOMPARE(chunks.size(), 1);
    QCOMPARE(progress, QList<double>{10.0});
}

void TstSyncStream::writerRefusesBeforeSending_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("problem");
    // The column is declared as int, and QtTest requires each value in a row to have exactly its
    // column's type, hence the conversions of the enum and of the sizes.
    const int tooLarge = SyncStreamWriter::TooLarge;
    const int backslash = SyncStreamWriter::Backslash;
    // The largest content accepted is 199999996 bytes, which together with its 4-byte length makes
    // 200000000.
    QTest::newRow("image at the bound") << "big.jpg" << qint64(199999996) << int(SyncStreamWriter::NoProblem);
    QTest::newRow("image one byte over") << "big.jpg" << qint64(199999997) << tooLarge;
    QTest::newRow("image of 200,000,000") << "x/big.jpg" << qint64(200000000) << tooLarge;
    QTest::newRow("database one byte over") << "" << qint64(199999997) << tooLarge;
    // The backslash separates the parts of an entry path, so a name containing one could not be
    // told from a file in a folder. Such names can only exist on systems where the backslash is an
    // ordinary character.
    QTest::newRow("backslash in a name") << "a\\b.jpg" << qint64(3) << backslash;
    QTest::newRow("backslash in a folder") << "x\\y/b.jpg" << qint64(3) << backslash;
}

// The order matters: prepare finds the problem, and a write called in spite of it must fail
// without a single send or byte.
void TstSyncStream::writerRefusesBeforeSending()
{
    QFETCH(QString, file);
    QFETCH(qint64, size);
    QFETCH(int, problem);
    QVERIFY(writeAll(m_database, "db"));
    QVERIFY(writeAll(m_images + "/ok.jpg", "ok"));
    // Sparse: the size is real, the disk holds nothing.
    const QString path = file.isEmpty() ? m_database : m_images + "/" + file;
    QVERIFY(writeAll(path, QByteArray()));
    QVERIFY(QFile::resize(path, size));

    SyncStreamWriter writer(m_database, QStringLiteral("Stamps.znt"), m_images);
    QCOMPARE(writer.prepare(), problem == SyncStreamWriter::NoProblem);
    QCOMPARE(int(writer.problem()), problem);
    if (problem == SyncStreamWriter::NoProblem) {
        // The database "db" and ok.jpg with 2 bytes each, plus the image under test. Names and
        // length prefixes are not part of the total.
        QCOMPARE(writer.totalSize(), 2 + 2 + size);
        return;
    }
    QCOMPARE(QFileInfo(writer.problemFile()).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    int sends = 0;
    SyncStreamWriter::Sink sink;
    sink.sendChunk = [&](double, double) { return ++sends, true; };
    QCOMPARE(writer.write(device, sink), SyncStreamWriter::Failed);
    QCOMPARE(sends, 0);
    QCOMPARE(device.size(), qint64(0));
}

void TstSyncStream::writerStopsWhenSendingStops()
{
    makeCollection();
    SyncStreamWriter writer(m_database, QStringLiteral("Stamps.znt"), m_images);
    QVERIFY(writer.prepare());
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    int sends = 0;
    SyncStreamWriter::Sink sink;
    // Answers false on the first call, the one for the head, and write must then end with Stopped
    // and make no second call.
    sink.sendChunk = [&](double, double) { return ++sends, false; };
    QCOMPARE(writer.write(device, sink), SyncStreamWriter::Stopped);
    QCOMPARE(sends, 1);
    // The head announces four entries that were never sent, so only the database is compared;
    // decode fills it before it reaches the entries.
    QCOMPARE(decode(device.data()).database, m_databaseBytes);
}

// prepare fixes the list of files and their sizes, and write opens them later. A file deleted in
// between has to end the write with Failed and be named as the problem.
void TstSyncStream::writerReportsAFileGoneMeanwhile()
{
    makeCollection();
    SyncStreamWriter writer(m_database, QStringLiteral("Stamps.znt"), m_images);
    QVERIFY(writer.prepare());
    QCOMPARE(writer.extraFiles().size(), 4);
    QCOMPARE(writer.totalSize(), qint64(5000 + 3001 + 17 + 4096));
    const QString gone = writer.extraFiles().last().filePath();
    QVERIFY(QFile::remove(gone));
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    // Passes a Sink with neither callback set, which write has to accept.
    QCOMPARE(writer.write(device, SyncStreamWriter::Sink()), SyncStreamWriter::Failed);
    QCOMPARE(writer.problem(), SyncStreamWriter::CannotRead);
    QCOMPARE(writer.problemFile(), gone);
}

// Neither a link to a file nor a link to a folder may bring content from outside the collection
// into the stream. A folder that does not exist gives an empty list.
void TstSyncStream::listFilesLeavesLinksOut()
{
    makeCollection();
    QVERIFY(writeAll(m_dir->path() + "/outside/secret.txt", "secret"));
    QVERIFY(QFile::link(m_dir->path() + "/outside/secret.txt", m_images + "/link.jpg"));
    QVERIFY(QFile::link(m_dir->path() + "/outside", m_images + "/linkdir"));
    QStringList names;
    for (const QFileInfo &f : SyncStreamWriter::listFiles(m_images))
        names << SyncStreamWriter::entryPath(m_images, f);
    names.sort();
    QCOMPARE(names, (QStringList{"a.jpg\\x", "a.jpg\\x\\y", "empty.png", "img0000002a.jpg"}));
    QCOMPARE(SyncStreamWriter::listFiles(m_dir->path() + "/none"), QList<QFileInfo>());
}

void TstSyncStream::readerRoundTrip_data()
{
    // Pieces of 1 and 3 bytes cut through length prefixes and contents, 4 matches the size of a
    // prefix, and 1000 spans several small elements at once.
    QTest::addColumn<int>("piece");
    QTest::newRow("1 byte") << 1;
    QTest::newRow("3 bytes") << 3;
    QTest::newRow("4 bytes") << 4;
    QTest::newRow("1000 bytes") << 1000;
    QTest::newRow("whole") << 0;
}

void TstSyncStream::readerRoundTrip()
{
    QFETCH(int, piece);
    makeCollection();
    const QByteArray stream = writeStream();
    QVERIFY(!stream.isEmpty());

    SyncStreamReader reader;
    reader.setTarget(QFileInfo(m_target), QStringLiteral("N"));
    // Reading remains the status even after the last entry; only isComplete tells that the stream
    // is finished.
    QCOMPARE(feedInPieces(reader, stream, piece), SyncStreamReader::Reading);
    QVERIFY(reader.isComplete());
    QCOMPARE(reader.databaseName(), QStringLiteral("Stamps.znt"));
    QCOMPARE(reader.databaseLength(), qint64(5000));
    QCOMPARE(filesBelow(m_target), readBack());
}

void TstSyncStream::readerWaitsForFourBytes()
{
    // Bytes 0 to 3 are the magic, 4 to 7 the length of the name, and the name starts at byte 8.
    // The cuts below follow these offsets.
    const QByteArray stream = StreamBuilder().head("db", 1).text("a.jpg\\x").data("abc").bytes;
    SyncStreamReader reader;
    reader.setTarget(QFileInfo(m_target), QStringLiteral("N"));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(reader.feed(stream.mid(i, 1)), SyncStreamReader::Reading);
        QCOMPARE(reader.state(), int(SyncStreamReader::StateMagic));
        QCOMPARE(reader.waitingBytes(), qint64(i + 1));
    }
    // The fourth byte completes the magic; the name's length prefix then arrives split.
    QCOMPARE(reader.feed(stream.mid(3, 3)), SyncStreamReader::Reading);
    QCOMPARE(reader.state(), int(SyncStreamReader::StateDatabaseName));
    // With only two of the four length bytes there, the length is still unknown, which is reported
    // as -1.
    QCOMPARE(reader.elementLength(), qint64(-1));
    QCOMPARE(reader.feed(stream.mid(6, 2)), SyncStreamReader::Reading);
    // Ten letters of two bytes each.
    QCOMPARE(reader.elementLength(), qint64(20));
    QCOMPARE(reader.feed(stream.mid(8)), SyncStreamReader::Reading);
    QVERIFY(reader.isComplete());
    QCOMPARE(readAll(m_target + "/N/x/a.jpg"), QByteArray("abc"));
}

void TstSyncStream::readerReadsNullMarkerAsEmpty()
{
    // How copies made before 0-byte files went out with length 0 carry them.
    const QByteArray stream = StreamBuilder().head("db", 2).text("empty.png").u32(SyncStream::kNullMarker)
                                  .text("b.jpg").data("b").bytes;
    // Once whole and once byte by byte, so that the marker is also put together from single bytes.
    // The entry after it shows that no content bytes were skipped or taken for it.
    for (int piece : {0, 1}) {
        QVERIFY(emptyFolder(m_target));
        SyncStreamReader reader;
        reader.setTarget(QFileInfo(m_target), QStringLiteral("N"));
        QCOMPARE(feedInPieces(reader, stream, piece), SyncStreamReader::Reading);
        QVERIFY(reader.isComplete());
        QVERIFY(QFileInfo(m_target + "/N/empty.png").isFile());
        QCOMPARE(QFileInfo(m_target + "/N/empty.png").size(), qint64(0));
        QCOMPARE(readAll(m_target + "/N/b.jpg"), QByteArray("b"));
    }
}

void TstSyncStream::readerKeepsNoBorrowedBytes()
{
    // A piece handed over as raw bytes that the caller reuses once feed returns.
    const QByteArray stream = StreamBuilder().head("database", 1).text("a.jpg\\x").data(pattern(100, 7)).bytes;
    // The cuts fall inside the magic, inside the database's length prefix (bytes 28 to 31) and
    // inside the image's content, so the reader has to carry over a different kind of rest each
    // time.
    for (int first : {3, 30, stream.size() - 30}) {
        QVERIFY(emptyFolder(m_target));
        QByteArray scratch = stream.left(first);
        SyncStreamReader reader;
        reader.setTarget(QFileInfo(m_target), QStringLiteral("N"));
        // fromRawData does not copy, so the piece points straight into scratch. Filling scratch
        // afterwards would show up in the file if the reader had kept the piece itself instead of
        // a copy.
        QCOMPARE(reader.feed(QByteArray::fromRawData(scratch.constData(), scratch.size())), SyncStreamReader::Reading);
        scratch.fill('#');
        QCOMPARE(reader.feed(stream.mid(first)), SyncStreamReader::Reading);
        QVERIFY2(reader.isComplete(), qPrintable(QString::number(first)));
        QCOMPARE(readAll(m_target + "/N/x/a.jpg"), pattern(100, 7));
    }
}

void TstSyncStream::readerRefusesHostileInput_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("piece");
    // A valid entry comes first, so the refusal has to happen in the middle of a stream that has
    // already written files.
    const auto entry = [](const QString &path) {
        return StreamBuilder().head("db", 2).text("ok.jpg").data("ok").text(path).data("evil").bytes;
    };
    // Each path is a file name followed by its folders, so "a.jpg\\.." asks for a.jpg in the
    // parent folder, and "\\x" for a file without a name in x.
    const QList<QPair<const char *, QString>> paths = {
        {"parent", ".."},
        {"parent as folder", "a.jpg\\.."},
        {"parents up", "a.jpg\\..\\..\\.."},
        {"dot", "."},
        {"dot folder", "a.jpg\\.\\x"},
        {"empty", ""},
        {"empty name", "\\x"},
        {"empty folder", "a.jpg\\\\x"},
        {"trailing backslash", "a.jpg\\"},
        {"slash in name", "../../evil.jpg"},
        {"absolute", "/tmp/evil.jpg"},
        {"slash in folder", "a.jpg\\x/../.."},
        {"nul", QStringLiteral("a.jpg") + QChar(0) + QStringLiteral("x")},
    };
    for (const auto &p : paths) {
        QTest::newRow(qPrintable(QStringLiteral("%1, whole").arg(p.first))) << entry(p.second) << 0;
        QTest::newRow(qPrintable(QStringLiteral("%1, 3 bytes").arg(p.first))) << entry(p.second) << 3;
    }
    // A string of odd byte length is no UTF-16 text.
    StreamBuilder oddPath;
    oddPath.head("db", 1).u32(3).raw("abc").data("x");
    QTest::newRow("odd path length") << oddPath.bytes << 0;
    QTest::newRow("odd path length, 1 byte") << oddPath.bytes << 1;
    StreamBuilder oddName;
    oddName.u32(SyncStream::kMagic).u32(5).raw("abcde").data("db").u32(0);
    QTest::newRow("odd name length") << oddName.bytes << 0;
    QTest::newRow("wrong magic") << StreamBuilder().u32(0x73796E64).text("x").bytes << 0;
    QTest::newRow("wrong magic, 1 byte") << StreamBuilder().u32(0x12345678).bytes << 1;
    // Only the length is sent and none of the content, so the refusal must come from the announced
    // size before anything is waited for.
    QTest::newRow("element over the bound") << StreamBuilder().u32(SyncStream::kMagic).u32(200000001).bytes << 0;
    // The marker that stands for an empty file as content is not accepted in place of a path.
    QTest::newRow("null path") << StreamBuilder().head("db", 1).u32(SyncStream::kNullMarker).data("x").bytes << 0;
}

void TstSyncStream::readerRefusesHostileInput()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, piece);
    const QString outer = QFileInfo(m_target).path();
    // Taken over the whole temporary folder and not just the target, so that a file written above
    // T is found as well.
    const QMap<QString, QByteArray> before = filesBelow(m_dir->path());

    SyncStreamReader reader;
    reader.setTarget(QFileInfo(m_target), QStringLiteral("N"));
    QCOMPARE(feedInPieces(reader, stream, piece), SyncStreamReader::Failed);
    QCOMPARE(reader.failureText(), QStringLiteral("Data is corrupted!"));
    QVERIFY(!reader.isComplete());
    // A failed reader drops what it had buffered and stays failed.
    QCOMPARE(reader.waitingBytes(), qint64(0));
    // Later pieces change nothing.
    QCOMPARE(reader.feed(StreamBuilder().text("late.jpg").data("late").bytes), SyncStreamReader::Failed);

    // Nothing appeared anywhere but below T/N.
    QMap<QString, QByteArray> after = filesBelow(m_dir->path());
    // The database and the valid first entry may have been written before the refusal, so those
    // are taken out before comparing. erase answers the next position, hence the loop without a
    // step of its own.
    for (auto it = after.begin(); it != after.end();) {
        if (it.key().startsWith("out/T/N/") || it.key() == "out/T/N.znt")
            it = after.erase(it);
        else
            ++it;
    }
    QCOMPARE(after, before);
    // Looks at folders too, which filesBelow does not list. T itself is still there after corrupt
    // input.
    QCOMPARE(QDir(outer).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"T"});
}

void TstSyncStream::readerNeverFollowsALinkOut_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("through a linked folder") << "a.jpg\\link";
    QTest::newRow("below a linked folder") << "a.jpg\\sub\\link";
    QTest::newRow("onto a linked file") << "file.jpg";
}

void TstSyncStream::readerNeverFollowsALinkOut()
{
    QFETCH(QString, path);
    const QString outside = m_dir->path() + "/outside";
    QVERIFY(writeAll(outside + "/keep.txt", "keep"));
    // The links are in place before the reader starts, as in a target that is already in use. The
    // rows then aim through a link as the last folder, through one a level deeper, and at a linked
    // file itself.
    QVERIFY(QDir().mkpath(m_target + "/N/sub"));
    QVERIFY(QFile::link(outside, m_target + "/N/link"));
    QVERIFY(QFile::link(outside, m_target + "/N/sub/link"));
    QVERIFY(QFile::link(outside + "/keep.txt", m_target + "/N/file.jpg"));

    SyncStreamReader reader;
    reader.setTarget(QFileInfo(m_target), QStringLiteral("N"));
    const QByteArray stream = StreamBuilder().head("db", 1).text(path).data("evil").bytes;
    QCOMPARE(reader.feed(stream), SyncStreamReader::Failed);
    QCOMPARE(reader.failureText(), QStringLiteral("Data is corrupted!"));
    // Both checks are needed: the listing catches a new file outside, and the content catches an
    // overwrite through the linked file.
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep.txt"});
    QCOMPARE(readAll(outside + "/keep.txt"), QByteArray("keep"));
}

void TstSyncStream::readerHugeCountLeavesItPending_data()
{
    QTest::addColumn<int>("piece");
    QTest::newRow("whole") << 0;
    QTest::newRow("1 byte") << 1;
}

void TstSyncStream::readerHugeCountLeavesItPending()
{
    QFETCH(int, piece);
    // Announces 4294967295 entries but carries one, so 4294967294 remain and the reader waits for
    // the next path. Work tied to the count instead of the bytes would run into the time limit
    // below.
    const QByteArray stream = StreamBuilder().head("db", 0xFFFFFFFFu).text("a.jpg").data("one").bytes;
    SyncStreamReader reader;
    reader.setTarget(QFileInfo(m_target), QStringLiteral("N"));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(feedInPieces(reader, stream, piece), SyncStreamReader::Reading);
    // Each piece ends as soon as fewer than 4 bytes wait, whatever the count still says.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(readAll(m_target + "/N/a.jpg"), QByteArray("one"));
    QCOMPARE(reader.remainingEntries(), 0xFFFFFFFEu);
    QCOMPARE(reader.state(), int(SyncStreamReader::StatePath));
    QVERIFY(!reader.isComplete());
}

void TstSyncStream::readerHeaderOnly_data()
{
    QTest::addColumn<int>("piece");
    QTest::newRow("whole") << 0;
    QTest::newRow("3 bytes") << 3;
}

void TstSyncStream::readerHeaderOnly()
{
    QFETCH(int, piece);
    makeCollection();
    const QByteArray stream = writeStream();
    SyncStreamReader reader;
    reader.setTarget(QFileInfo(m_target), QStringLiteral("N"));
    reader.setHeaderOnly(true);
    QCOMPARE(feedInPieces(reader, stream, piece), SyncStreamReader::HeaderRead);
    QCOMPARE(reader.database(), m_databaseBytes);
    QCOMPARE(reader.databaseName(), QStringLiteral("Stamps.znt"));
    QCOMPARE(reader.failureText(), QString());
    // Once the head is read, further feeding leaves the status as it is and writes nothing.
    QCOMPARE(reader.feed(stream), SyncStreamReader::HeaderRead);
    QCOMPARE(filesBelow(m_target), (QMap<QString, QByteArray>()));
    // takeDatabase hands the bytes over and leaves the reader without them, whereas database()
    // only looks.
    QCOMPARE(reader.takeDatabase(), m_databaseBytes);
    QVERIFY(reader.database().isEmpty());
}

void TstSyncStream::readerGoesOnAfterTheHead_data()
{
    QTest::addColumn<int>("piece");
    QTest::newRow("whole") << 0;
    QTest::newRow("1 byte") << 1;
    QTest::newRow("1000 bytes") << 1000;
}

// Stopped at the head, the reader goes on into the target chosen meanwhile, with the bytes of
// the piece that brought the head and the pieces after it: one download serves both.
void TstSyncStream::readerGoesOnAfterTheHead()
{
    QFETCH(int, piece);
    makeCollection();
    const QByteArray stream = writeStream();
    SyncStreamReader reader;
    // A first target that must stay unused: nothing is written before the head is done, and the
    // second setTarget decides where the files go.
    reader.setTarget(QFileInfo(m_target + "/unused"), QStringLiteral("X"));
    reader.setHeaderOnly(true);
    int at = 0;
    SyncStreamReader::Status status = SyncStreamReader::Reading;
    while (status == SyncStreamReader::Reading && at < stream.size()) {
        const QByteArray next = piece > 0 ? stream.mid(at, piece) : stream;
        // Counts what was handed over, not what the reader has used. The database ends at byte 4 +
        // 24 + 4 + 5000 = 5032, so with 1000-byte pieces the sixth brings its end, and the 968
        // bytes behind it must be kept for later.
        at += next.size();
        status = reader.feed(next);
    }
    QCOMPARE(status, SyncStreamReader::HeaderRead);
    QCOMPARE(reader.database(), m_databaseBytes);
    QCOMPARE(filesBelow(m_target), (QMap<QString, QByteArray>()));

    reader.setTarget(QFileInfo(m_target), QStringLiteral("N"));
    // Has to come after setTarget and before the next feed. It works through the bytes kept from
    // the last piece, and the database held in memory is gone afterwards.
    QCOMPARE(reader.continueAfterHead(), SyncStreamReader::Reading);
    QVERIFY(reader.database().isEmpty());
    // Fed whole, nothing is left after the head's piece, and an empty feed must still answer
    // Reading.
    QCOMPARE(feedInPieces(reader, stream.mid(at), piece), SyncStreamReader::Reading);
    QVERIFY(reader.isComplete());
    QCOMPARE(filesBelow(m_target), readBack());
}

void TstSyncStream::readerTruncatedStream()
{
    makeCollection();
    const QByteArray stream = writeStream();
    SyncStreamReader reader;
    reader.setTarget(QFileInfo(m_target), QStringLiteral("N"));
    // Whichever file the walk puts last, five missing bytes leave its entry unfinished, so some
    // bytes stay waiting. A short stream is not a failure by itself, as more could still arrive.
    QCOMPARE(reader.feed(stream.left(stream.size() - 5)), SyncStreamReader::Reading);
    QVERIFY(!reader.isComplete());
    QVERIFY(reader.waitingBytes() > 0);
    // Bytes after the last announced entry leave the stream incomplete too.
    reader.reset();
    QVERIFY(emptyFolder(m_target));
    // The stream itself is finished, but isComplete also requires that nothing is left waiting,
    // and here the four letters are.
    QCOMPARE(reader.feed(stream + "junk"), SyncStreamReader::Reading);
    QVERIFY(!reader.isComplete());
    QCOMPARE(reader.waitingBytes(), qint64(4));
}

void TstSyncStream::readerElementBound()
{
    SyncStreamReader reader;
    reader.setTarget(QFileInfo(m_target), QStringLiteral("N"));
    // An element of exactly the bound is waited for.
    QCOMPARE(reader.feed(StreamBuilder().u32(SyncStream::kMagic).text("a").u32(200000000).raw("abc").bytes),
             SyncStreamReader::Reading);
    // The announced length is known as soon as its prefix is read, long before the content is
    // there.
    QCOMPARE(reader.databaseLength(), qint64(200000000));
    QCOMPARE(reader.elementLength(), qint64(200000000));
}

void TstSyncStream::readerBufferBound()
{
    // More than the bound waiting when a piece arrives: the piece is refused.
    SyncStreamReader reader;
    reader.setTarget(QFileInfo(m_target), QStringLiteral("N"));
    QCOMPARE(reader.feed(StreamBuilder().u32(SyncStream::kMagic).text("a").bytes), SyncStreamReader::Reading);
    QByteArray big = StreamBuilder().u32(200000000).bytes;
    // The element would need 200000004 bytes with its prefix, and three are missing, so it cannot
    // be taken out of the buffer. The contents do not matter, so the grown part is left unset.
    big.resize(4 + 199999997);
    // Accepted although it takes the buffer to 200000001 bytes, because the bound is compared with
    // what waits before a piece arrives. The single byte fed next is the first to meet a buffer
    // over the bound.
    QCOMPARE(reader.feed(big), SyncStreamReader::Reading);
    QCOMPARE(reader.waitingBytes(), qint64(200000001));
    // Lets go of the test's own reference to the large array before the next feed.
    big.clear();
    QCOMPARE(reader.feed("x"), SyncStreamReader::Failed);
    QCOMPARE(reader.failureText(), QStringLiteral("Data is corrupted!"));
    QCOMPARE(reader.waitingBytes(), qint64(0));
}

// An empty failure text together with Failed marks trouble with the disk or an empty database,
// unlike the message for corrupt data. removedTarget tells whether the reader deleted the target
// folder, which it does when the image folder cannot be made.
void TstSyncStream::readerDiskFailures()
{
    // The image folder cannot be made (a file stands in its place): T goes, without a message.
    QVERIFY(writeAll(m_target + "/N", "a file"));
    SyncStreamReader reader;
    reader.setTarget(QFileInfo(m_target), QStringLiteral("N"));
    QCOMPARE(reader.feed(StreamBuilder().head("db", 1).text("a.jpg").data("a").bytes), SyncStreamReader::Failed);
    QCOMPARE(reader.failureText(), QString());
    QVERIFY(reader.removedTarget());
    QVERIFY(!QFileInfo::exists(m_target));

    // An empty database, and a database that cannot be written (no T): no message, T kept.
    for (const QByteArray &database : {QByteArray(), QByteArray("db")}) {
        SyncStreamReader other;
        const QString missing = m_dir->path() + "/missing";
        // The first part deleted T, so other targets are used: the temporary folder, which exists,
        // for the empty database, and a path that was never made for the other one.
        other.setTarget(QFileInfo(database.isEmpty() ? m_dir->path() : missing), QStringLiteral("N"));
        QCOMPARE(other.feed(StreamBuilder().head(database, 0).bytes), SyncStreamReader::Failed);
        QCOMPARE(other.failureText(), QString());
        QVERIFY(!other.removedTarget());
        QVERIFY(QFileInfo::exists(m_dir->path()));
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The class is declared in a
// source file, so its generated meta-object code has to be included below.
QTEST_GUILESS_MAIN(TstSyncStream)
#include "tst_syncstream.moc"
