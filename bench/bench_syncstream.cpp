// Reads a "sync" stream of a collection with many images, fed in pieces as a download delivers
// them, and writes the same files with plain QFile calls in the same run: the reader's cost over
// the disk writes it cannot avoid.
//   build/bench/bench_syncstream [entries] [entry bytes] [piece bytes] [rounds]
// (defaults 5000, 100000, 1048576, 5: a stream of about 500 MB in 1 MB pieces).
#include "BenchSupport.h"
#include "SyncStream.h"
#include "SyncStreamReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <climits>
#include <cstdlib>

#include <unistd.h>

namespace {

struct Entry
{
    QString folder; // below the image folder, "" for the top
    QString name;
    int seed;
};

void appendLength(QByteArray &b, quint32 v)
{
    const quint32 big = qToBigEndian(v);
    b.append(reinterpret_cast<const char *>(&big), 4);
}

void appendText(QByteArray &b, const QString &s)
{
    appendLength(b, quint32(s.size() * 2));
    for (const QChar c : s) {
        b.append(char(c.unicode() >> 8));
        b.append(char(c.unicode() & 0xFF));
    }
}

// The bytes of an entry: one shared pattern, shifted per entry so that no two files are alike.
QByteArray content(const QByteArray &pattern, int size, int seed)
{
    return pattern.mid(seed % 4096, size);
}

// The baseline: the same folders and files written with QFile, folders made once each.
bool writePlain(const QString &root, const QByteArray &database, const QList<Entry> &entries,
                const QByteArray &pattern, int size)
{
    {
        QFile db(root + QStringLiteral("/N.znt"));
        if (!db.open(QIODevice::WriteOnly) || db.write(database) != database.size())
            return false;
    }
    QSet<QString> made;
    for (const Entry &e : entries) {
        QString folder = root + QStringLiteral("/N");
        if (!e.folder.isEmpty())
            folder += QLatin1Char('/') + e.folder;
        if (!made.contains(folder)) {
            if (!QDir().mkpath(folder))
                return false;
            made.insert(folder);
        }
        const QByteArray bytes = content(pattern, size, e.seed);
        QFile f(folder + QLatin1Char('/') + e.name);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

bool readStream(const QString &root, const QByteArray &stream, int piece)
{
    SyncStreamReader reader;
    reader.setTarget(QFileInfo(root), QStringLiteral("N"));
    for (int at = 0; at < stream.size(); at += piece) {
        // A piece as the download hands it over: bytes the reader does not own.
        const QByteArray slice = QByteArray::fromRawData(stream.constData() + at, qMin(piece, stream.size() - at));
        if (reader.feed(slice) != SyncStreamReader::Reading)
            return false;
    }
    return reader.isComplete();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, atoi(argv[1])) : 5000;
    const int size = argc > 2 ? qMax(1, atoi(argv[2])) : 100000;
    const int piece = argc > 3 ? qMax(1, atoi(argv[3])) : 1048576;
    const int rounds = argc > 4 ? qMax(1, atoi(argv[4])) : 5;
    QTextStream out(stdout);

    QByteArray pattern(size + 4096, Qt::Uninitialized);
    quint32 x = 12345;
    for (int i = 0; i < pattern.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        pattern[i] = char(x >> 24);
    }
    const QByteArray database = pattern.left(qMin(size, 1000000));

    // Most images at the top, a tenth in subfolders one and two levels down.
    QList<Entry> entries;
    for (int i = 0; i < count; ++i) {
        Entry e;
        e.name = QStringLiteral("img%1.jpg").arg(i, 8, 16, QLatin1Char('0'));
        if (i % 10 == 1)
            e.folder = QStringLiteral("s%1").arg(i % 7);
        else if (i % 10 == 2)
            e.folder = QStringLiteral("s%1/t%2").arg(i % 7).arg(i % 3);
        e.seed = i;
        entries << e;
    }
    QByteArray stream;
    stream.reserve(int(qMin<qint64>(qint64(count) * (size + 64) + database.size() + 64, INT_MAX)));
    appendLength(stream, SyncStream::kMagic);
    appendText(stream, QStringLiteral("Stamps.znt"));
    appendLength(stream, quint32(database.size()));
    stream.append(database);
    appendLength(stream, quint32(count));
    for (const Entry &e : entries) {
        QString path = e.name;
        if (!e.folder.isEmpty())
            path += QLatin1Char('\\') + QString(e.folder).replace(QLatin1Char('/'), QLatin1Char('\\'));
        appendText(stream, path);
        appendLength(stream, quint32(size));
        stream.append(content(pattern, size, e.seed));
    }

    out << "stream: " << stream.size() << " bytes, " << count << " entries of " << size << " bytes, pieces of "
        << piece << " bytes\n";
    out.flush();

    QVector<double> plainMs, readerMs;
    for (int r = 0; r < rounds; ++r) {
        for (int which = 0; which < 2; ++which) {
            // The two alternate, the first of a round changing, so that neither always meets a
            // disk still busy with the other's write-back.
            const bool plain = (which == 0) == (r % 2 == 0);
            QTemporaryDir dir;
            // Each run starts with the disk done with the last one's files.
            ::sync();
            QElapsedTimer clock;
            clock.start();
            const bool ok = plain ? writePlain(dir.path(), database, entries, pattern, size)
                                  : readStream(dir.path(), stream, piece);
            const double ms = clock.nsecsElapsed() / 1e6;
            if (!ok) {
                out << (plain ? "QFile writes" : "stream reader") << " failed\n";
                return 1;
            }
            (plain ? plainMs : readerMs) << ms;
            out << "round " << r + 1 << ", " << (plain ? "QFile writes " : "stream reader") << ": "
                << QString::number(ms, 'f', 1) << " ms\n";
            out.flush();
        }
    }
    const double p = median(plainMs);
    const double s = median(readerMs);
    out << "median: QFile writes " << QString::number(p, 'f', 1) << " ms, stream reader "
        << QString::number(s, 'f', 1) << " ms (" << QString::number(stream.size() / 1048576.0 / (s / 1000.0), 'f', 0)
        << " MiB/s), ratio " << QString::number(s / p, 'f', 2) << "\n";
    return 0;
}
