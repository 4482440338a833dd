/*
 * Checks that CZntReader reads what QDataStream writes, and fails where it must. Streams are built
 * in memory and given to an Input, which offers the same bytes from a buffer, straight from memory
 * or from a sequential device that trickles them out. A test takes the reader from it and, where
 * the place of the device matters, ends the reader before looking at it. Lead-ins of nearly
 * kReadAhead bytes push values across a refill, and a known number written after the data shows
 * whether the reader stopped at the right byte.
 */
#include <QtTest>

#include "CZntReader.h"
#include "CZntStringPool.h"
#include "StreamFixture.h"
#include "ZtTestEnvironment.h"

#include <QBuffer>
#include <QTimeZone>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace {

// The reader fills its buffer from a random-access device this many bytes at a time; data
// placed just before such a boundary is cut in two by a refill.
constexpr int kReadAhead = 256 * 1024;

// Unscoped, so that a source turns into an int by itself and fits the "source" column of the
// tables, which is declared as int.
enum Source { FromBuffer, FromMemory, FromTrickle };

const char *sourceName(int source)
{
    switch (source) {
    case FromBuffer: return "buffer";
    case FromMemory: return "memory";
    default: return "trickle";
    }
}

// Serves as the length of a string or the count of a list in hand-made streams: 4 becomes the
// bytes 00 00 00 04.
QByteArray bigEndian32(quint32 v)
{
    return streamBytes([v](QDataStream &s) { s << v; });
}

// A reader over `bytes` from one of the three sources, with whatever device and stream that
// source needs kept alive beside it.
class Input
{
public:
    // For FromMemory neither branch is taken, so the device and the stream stay null; reader()
    // goes by that when it picks the constructor. The buffer gets its data before it is opened,
    // because QBuffer takes no new data while open.
    Input(int source, const QByteArray &bytes) : m_bytes(bytes)
    {
        if (source == FromBuffer) {
            m_buffer.setData(m_bytes);
            m_buffer.open(QIODevice::ReadOnly);
            m_device = &m_buffer;
        } else if (source == FromTrickle) {
            m_trickle.reset(new TrickleDevice(m_bytes));
            m_device = m_trickle.get();
        }
        if (m_device) {
            m_stream.reset(new QDataStream(m_device));
            prepareStream(*m_stream);
        }
    }

    // The reader is made on the first call and not in the constructor, so a test can first read
    // from the stream or the device and have the reader begin from there. Later calls return the
    // same reader until finish(), after which a reference obtained here is dangling.
    CZntReader &reader()
    {
        if (!m_reader)
            m_reader.reset(m_stream ? new CZntReader(*m_stream) : new CZntReader(m_bytes));
        return *m_reader;
    }
    // Ends the reader, which hands the device back.
    void finish() { m_reader.reset(); }

    // Null for FromMemory, so tests that run over the three sources ask for it before they check a
    // status.
    QDataStream *stream() const { return m_stream.get(); }
    QIODevice *device() const { return m_device; }
    // Bytes the device has given away (the reader's read-ahead included).
    qint64 deviceConsumed() const { return m_trickle ? m_trickle->consumed() : m_buffer.pos(); }

private:
    // The order of the members matters. They are destroyed from the last to the first, so the
    // reader goes while the stream and device it hands back still exist, and the bytes outlive
    // them all.
    QByteArray m_bytes;
    QBuffer m_buffer;
    std::unique_ptr<TrickleDevice> m_trickle;
    // Owns nothing: it points at m_buffer or at what m_trickle holds.
    QIODevice *m_device = nullptr;
    std::unique_ptr<QDataStream> m_stream;
    std::unique_ptr<CZntReader> m_reader;
};

// Up to `n` bytes of a device, pulled until it has no more: a sequential device may hand
// out fewer than asked at a time.
QByteArray take(QIODevice *device, qint64 n = std::numeric_limits<int>::max())
{
    QByteArray out;
    char chunk[4096];
    // Each read asks for no more than is still wanted, since bytes pulled from a sequential device
    // cannot be put back: with n = 4 the first request is for 4 bytes, not 4096. A result of 0 or
    // -1 ends the loop, so the answer may be shorter than n.
    for (qint64 got; out.size() < n && (got = device->read(chunk, qMin<qint64>(sizeof chunk, n - out.size()))) > 0;)
        out.append(chunk, int(got));
    return out;
}

// Code units across the whole plane below the surrogates, so that swapped bytes show.
QString longText(int units, uint seed = 1)
{
    // The text may start uninitialized because the loop sets each unit. Units lie between 0x20 and
    // 0xD7FE: with seed 1 the first is 0x21 and the second 0x20 + 7920 = 0x1F10. The arithmetic is
    // unsigned, so it wraps for long texts instead of overflowing.
    QString s(units, Qt::Uninitialized);
    for (int i = 0; i < units; ++i)
        s[i] = QChar(ushort(0x20 + (uint(i) * 7919u + seed) % (0xD7FFu - 0x20u)));
    return s;
}

// Doubles are compared by their bits because == is wrong at both ends here: a NaN is unequal to
// itself, and -0.0 equals 0.0 although the sign bit differs.
quint64 bitsOf(double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Values of every kind the reader knows, with their awkward corners.
struct Sample
{
    const qint8 i8 = -128;
    const quint8 u8 = 255;
    const qint32 i32Min = std::numeric_limits<qint32>::min();
    const qint32 i32Max = std::numeric_limits<qint32>::max();
    const quint32 u32Max = std::numeric_limits<quint32>::max();
    const qint64 i64Min = std::numeric_limits<qint64>::min();
    const quint64 u64Max = std::numeric_limits<quint64>::max();
    const QList<double> doubles{0.0,
                                -0.0,
                                1.0 / 3.0,
                                -1e308,
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
    const QString plain = QStringLiteral("Blue Mauritius");
    const QString accented = QString::fromUtf8("Grüße — ünïcödé ñ");
    // Characters beyond the basic plane take two UTF-16 units, so each of them is four bytes in
    // the stream, and a refill may fall between its halves.
    const QString astral = QString::fromUtf8("𝄞 clef, 🎻 violin, 𠀋");
    // Empty and null are different values in a stream: the first is stored as length 0, the second
    // as length ffffffff. Both must come back as what they were.
    const QString empty = QString("");
    const QString null;
    // The length is given because the data begins with a zero byte, at which a plain literal would
    // end.
    const QByteArray binary = QByteArray("\0\x01\xff\x80 z", 6);
    const QStringList list{QStringLiteral("a"), QString(), QString(""), QString::fromUtf8("ü𝄞")};
    const QList<QByteArray> byteList{QByteArray("x"), QByteArray(3, '\0'), QByteArray("end")};
    // QMap keeps its keys sorted, so the empty key comes first; readAndCompare() relies on that
    // when it looks at firstKey().
    const QMap<QString, QString> map{{QString(""), QStringLiteral("empty key")},
                                     {QStringLiteral("k"), QString("")},
                                     {QString::fromUtf8("ü"), QString::fromUtf8("𝄞")}};

    // The stream carries no types or names, so the order here and in readAndCompare() must stay
    // the same, value for value.
    void write(QDataStream &s) const
    {
        s << i8 << u8 << i32Min << i32Max << u32Max << i64Min << u64Max;
        for (double d : doubles)
            s << d;
        s << true << false << quint8(2);
        s << plain << accented << astral << empty << null;
        s << binary << QByteArray(300, 'q');
        s << list << QStringList() << byteList << map << QMap<QString, QString>();
    }

    // Reads what write() wrote, comparing as it goes.
    void readAndCompare(CZntReader &r) const
    {
        QCOMPARE(r.readInt8(), i8);
        QCOMPARE(r.readUInt8(), u8);
        QCOMPARE(r.readInt32(), i32Min);
        QCOMPARE(r.readInt32(), i32Max);
        QCOMPARE(r.readUInt32(), u32Max);
        QCOMPARE(r.readInt64(), i64Min);
        QCOMPARE(r.readUInt64(), u64Max);
        for (double d : doubles)
            QCOMPARE(bitsOf(r.readDouble()), bitsOf(d));
        QCOMPARE(r.readBool(), true);
        QCOMPARE(r.readBool(), false);
        // QDataStream takes any non-zero byte as true.
        QCOMPARE(r.readBool(), true);

        QCOMPARE(r.readString(), plain);
        QCOMPARE(r.readString(), accented);
        QCOMPARE(r.readString(), astral);
        const QString e = r.readString();
        QVERIFY(e.isEmpty() && !e.isNull());
        QVERIFY(r.readString().isNull());

        QCOMPARE(r.readByteArray(), binary);
        QCOMPARE(r.readByteArray(), QByteArray(300, 'q'));

        const QStringList l = r.readStringList();
        QCOMPARE(l, list);
        // QString compares a null and an empty string as equal, so the list comparison above
        // cannot tell them apart; these two checks do.
        QVERIFY(l.at(1).isNull());
        QVERIFY(!l.at(2).isNull());
        QVERIFY(r.readStringList().isEmpty());
        QCOMPARE(r.readByteArrayList(), byteList);
        const QMap<QString, QString> m = r.readStringMap();
        QCOMPARE(m, map);
        QVERIFY(m.firstKey().isEmpty() && !m.firstKey().isNull());
        QVERIFY(r.readStringMap().isEmpty());
        QVERIFY(r.ok());
    }
};

// A QDateTime in QDataStream's version-12 form: Julian day, milliseconds of the day, and the
// byte that says local time, UTC, offset or zone.
QByteArray rawDateTime(quint32 julianDay, quint32 msecs, qint8 basis)
{
    // Nine bytes in all, 4 + 4 + 1. Writing them by hand also allows combinations that no
    // QDateTime would produce, and cutting the last byte off leaves a date time without its basis.
    return streamBytes([=](QDataStream &s) { s << julianDay << msecs << basis; });
}

// Items of a stream, each written by QDataStream and read (or passed over) by the reader.
enum Item {
    // deviceFollowsTheReader_data() walks from ItemInt to ItemCounted, so a new item belongs
    // between the two, with a case in writeItem() and in readItem().
    ItemInt,
    ItemText,
    ItemNullText,
    ItemEmptyText,
    ItemLongText,
    ItemBytes,
    ItemStamp,
    ItemRaw,
    ItemTextList,
    ItemTextMap,
    ItemSkipped,
    ItemSkippedText,
    ItemSkippedLongText,
    ItemPeeked,
    ItemCounted
};

const char *itemName(int item)
{
    // Indexed by the value of the Item, without a check of the range, so the names must stand in
    // the order of the enum, one for each.
    static const char *names[] = {"int",        "string",      "null string",         "empty string", "long string",
                                  "byte array", "date time",   "raw bytes",           "string list",  "string map",
                                  "skip",       "skip string", "skip a long string", "peek",         "count check"};
    return names[item];
}

const QDateTime kStamp(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC);
const QString kText = QString::fromUtf8("Ärger 𝄞 mit Umlauten");
// Over 1 MiB of characters, so that it is read in steps and refills the buffer.
const QString kLongText = longText(600 * 1024);
// More than kReadAhead, so that skipping it cannot be done within one filling of the buffer.
constexpr int kSkippedBytes = 300 * 1024;

void writeItem(QDataStream &s, int item)
{
    // Items that share a case have the same bytes in the stream and differ only in what readItem()
    // does with them.
    switch (item) {
    case ItemInt:
    case ItemPeeked:
    case ItemCounted: s << qint32(-559038737); break;
    case ItemText:
    case ItemSkippedText: s << kText; break;
    case ItemNullText: s << QString(); break;
    case ItemEmptyText: s << QString(""); break;
    case ItemLongText:
    case ItemSkippedLongText: s << kLongText; break;
    case ItemBytes: s << QByteArray(70000, 'b'); break;
    case ItemStamp: s << kStamp; break;
    // Raw data goes out without a length before it or a zero after it, so the reader has to be
    // told the 13 as well.
    case ItemRaw: s.writeRawData("thirteen byte", 13); break;
    case ItemTextList: s << QStringList{kText, QString(), QString("x")}; break;
    case ItemTextMap: s << QMap<QString, QString>{{"a", kText}, {"b", QString()}}; break;
    case ItemSkipped: s << QByteArray(kSkippedBytes, 's'); break;
    }
}

// Reads one item as the program would; false when it did not come back as written.
bool readItem(CZntReader &r, int item)
{
    switch (item) {
    case ItemInt: return r.readInt32() == -559038737;
    case ItemText: return r.readString() == kText;
    case ItemNullText: return r.readString().isNull();
    case ItemEmptyText: {
        const QString s = r.readString();
        return s.isEmpty() && !s.isNull();
    }
    case ItemLongText: return r.readString() == kLongText;
    case ItemBytes: return r.readByteArray() == QByteArray(70000, 'b');
    case ItemStamp: return r.readDateTime() == kStamp;
    case ItemRaw: {
        char raw[13];
        return r.readRaw(raw, 13) && std::memcmp(raw, "thirteen byte", 13) == 0;
    }
    case ItemTextList: return r.readStringList() == QStringList{kText, QString(), QString("x")};
    case ItemTextMap: return r.readStringMap() == QMap<QString, QString>{{"a", kText}, {"b", QString()}};
    // Passes over the byte array as plain bytes: 4 for its length and 307200 of data.
    case ItemSkipped: return r.skip(4 + kSkippedBytes);
    case ItemSkippedText:
    case ItemSkippedLongText: return r.skipString();
    case ItemPeeked:
        // A look ahead is no read: the device goes back to after the int.
        return r.readInt32() == -559038737 && r.peek(64).size() > 0;
    // Asks whether 2 items of 4 bytes can follow. In deviceFollowsTheReader() the tail behind the
    // item has 4 + 12 + 8 = 24 bytes, so the answer is yes, and asking must not move the device.
    case ItemCounted: return r.readInt32() == -559038737 && r.countFits(2, 4);
    }
    return false;
}

// Empty for equal byte arrays, else where they first differ.
QString firstDifference(const QByteArray &got, const QByteArray &want)
{
    // The common part is compared first, so the sizes are reported only when one array is the
    // beginning of the other: "ab" against "abc" gives "2 bytes instead of 3".
    const int n = qMin(got.size(), want.size());
    for (int i = 0; i < n; ++i) {
        if (got.at(i) != want.at(i))
            return QStringLiteral("differ at byte %1 of %2").arg(i).arg(want.size());
    }
    if (got.size() != want.size())
        return QStringLiteral("%1 bytes instead of %2").arg(got.size()).arg(want.size());
    return QString();
}

} // namespace

// A row's values are streamed in the order in which its columns were added, so tables that begin
// with addSourceColumn() must give the source first. The rows then repeat the same cases for the
// different sources, and the reader has to behave alike wherever the bytes come from, save where a
// sequential device cannot know its length.
class TestZntReader : public QObject
{
    Q_OBJECT

    static void addSourceColumn() { QTest::addColumn<int>("source"); }

private slots:
    void valuesReadBackEqual_data()
    {
        addSourceColumn();
        QTest::addColumn<int>("leadIn");
        for (int source : {FromBuffer, FromMemory, FromTrickle}) {
            QTest::addRow("%s", sourceName(source)) << source << 0;
            // Each lead-in puts the values at another place across the first refill.
            for (int before : {1, 3, 7, 13})
                QTest::addRow("%s, %d bytes before a refill", sourceName(source), before)
                    << source << kReadAhead - before;
        }
    }
    void valuesReadBackEqual()
    {
        QFETCH(int, source);
        QFETCH(int, leadIn);
        const Sample sample;
        const QByteArray bytes = streamBytes([&](QDataStream &s) {
            // The temporary array lives until the end of the statement, long enough for its bytes
            // to be written.
            s.writeRawData(QByteArray(leadIn, '\xAA').constData(), leadIn);
            sample.write(s);
            s << qint32(0x7A11);
        });
        Input in(source, bytes);
        CZntReader &r = in.reader();
        QVERIFY(r.skip(leadIn));
        sample.readAndCompare(r);
        // A failed QCOMPARE in readAndCompare() returns from that method only, so the test has to
        // stop itself here or it would go on from a wrong place in the stream.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(r.readInt32(), 0x7A11);
        QVERIFY(r.ok());
        QCOMPARE(r.offset(), qint64(bytes.size()));
        // A sequential device does not know how much is still to come, so remaining() says nothing
        // exact for it.
        if (source != FromTrickle)
            QCOMPARE(r.remaining(), qint64(0));
        if (in.stream())
            QCOMPARE(in.stream()->status(), QDataStream::Ok);
    }

    // The three forms of a stored string, and lengths the data cannot hold; read plainly and
    // through a string pool, each of which has a quick way for strings already buffered.
    void stringForms_data()
    {
        addSourceColumn();
        QTest::addColumn<bool>("pooled");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("good");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("null");
        // The stored length counts bytes, not characters: 4 bytes make the two units 00 61 and 00
        // 62.
        const QByteArray ab = bigEndian32(4) + QByteArray("\0a\0b", 4);
        for (int source : {FromBuffer, FromMemory, FromTrickle}) {
            for (bool pooled : {false, true}) {
                const QByteArray from = QByteArray(sourceName(source)) + (pooled ? ", pooled" : "");
                // Adds a row with its name, source and pooling already filled in. What is streamed
                // into the result must be the other four columns: bytes, good, text and null.
                const auto row = [&](const char *name) -> QTestData & {
                    return QTest::addRow("%s, %s", name, from.constData()) << source << pooled;
                };
                row("null") << bigEndian32(0xFFFFFFFFu) << true << QString() << true;
                row("empty") << bigEndian32(0) << true << QString("") << false;
                row("two units") << ab << true << QString("ab") << false;
                // Seven bytes follow a length of 3, so there is no lack of data; the string fails
                // because 3 bytes cannot be whole 16-bit units.
                row("odd length") << bigEndian32(3) + QByteArray("\0ab\0c\0d", 7) << false << QString() << true;
                row("one byte") << bigEndian32(1) + QByteArray("a", 1) << false << QString() << true;
                row("two bytes beyond the data") << bigEndian32(6) + QByteArray("\0a\0b", 4) << false << QString()
                                                 << true;
                // Lengths a reader must refuse before it reserves room for them.
                row("length 7ffffffe") << bigEndian32(0x7FFFFFFEu) + QByteArray(64, 'z') << false << QString() << true;
                // Even, and one less than the ffffffff of a null string, so neither of those rules
                // catches it. Taken as a signed number it would be -2, which a simple check
                // against an upper limit lets through.
                row("length fffffffe") << bigEndian32(0xFFFFFFFEu) + QByteArray(64, 'z') << false << QString() << true;
                row("length 3ffffffe") << bigEndian32(0x3FFFFFFEu) + QByteArray(64, 'z') << false << QString() << true;
                row("length cut short") << QByteArray("\0\0", 2) << false << QString() << true;
            }
        }
    }
    void stringForms()
    {
        QFETCH(int, source);
        QFETCH(bool, pooled);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, good);
        QFETCH(QString, text);
        QFETCH(bool, null);
        // A value before the string, so that the string is already in the buffer when read.
        Input in(source, bigEndian32(0x1EAD) + bytes);
        CZntReader &r = in.reader();
        QCOMPARE(r.readInt32(), 0x1EAD);
        CZntStringPool pool;
        const QString got = pooled ? r.readString(pool, 0) : r.readString();
        QCOMPARE(r.ok(), good);
        QCOMPARE(got, text);
        // Compared on its own, because a null string equals an empty one in the line above.
        QCOMPARE(got.isNull(), null);
        // A failure has to reach the stream too, as code that goes on with QDataStream knows of it
        // only through the status.
        if (in.stream())
            QCOMPARE(in.stream()->status() == QDataStream::Ok, good);
        // The offset counts from where the reader began, so the leading number adds 4: the null
        // string ends at 8, "ab" at 12.
        if (good)
            QCOMPARE(r.offset(), qint64(4 + bytes.size()));
    }

    void longStrings_data()
    {
        addSourceColumn();
        QTest::addColumn<int>("units");
        for (int source : {FromBuffer, FromMemory, FromTrickle}) {
            // Up to 1 MiB a string is read whole from the buffer; beyond, in steps.
            QTest::addRow("exactly 1 MiB, %s", sourceName(source)) << source << CZntReader::kBufferedStringMax / 2;
            QTest::addRow("1 MiB and a unit, %s", sourceName(source))
                << source << CZntReader::kBufferedStringMax / 2 + 1;
            // Seven quarters of the limit, counted in units of two bytes, make three and a half
            // times the limit in bytes. The 3 extra units keep the length from being a round
            // multiple, so the last step is a partial one.
            QTest::addRow("three and a half MiB, %s", sourceName(source))
                << source << 7 * CZntReader::kBufferedStringMax / 4 + 3;
        }
    }
    void longStrings()
    {
        QFETCH(int, source);
        QFETCH(int, units);
        const QString text = longText(units, uint(units));
        const QByteArray bytes = streamBytes([&](QDataStream &s) { s << qint32(1) << text << QString("after") << qint32(2); });
        Input in(source, bytes);
        CZntReader &r = in.reader();
        QCOMPARE(r.readInt32(), 1);
        const QString got = r.readString();
        // Sizes are compared first, and the texts with QVERIFY, which reports a mismatch without
        // printing strings of a million characters.
        QCOMPARE(got.size(), text.size());
        QVERIFY(got == text);
        QCOMPARE(r.readString(), QString("after"));
        QCOMPARE(r.readInt32(), 2);
        QVERIFY(r.ok());
    }

    // Once failed, a reader yields nothing of what follows, whatever made it fail.
    void failureSticks_data()
    {
        addSourceColumn();
        QTest::addColumn<QByteArray>("bytes");
        // Picks the call in failureSticks() that has to fail first. Causes 3, 4 and 6 run on
        // undamaged bytes, so there the failure comes from the call alone.
        QTest::addColumn<int>("cause");
        // Good values after the damage: a reader that went on would find them.
        const QByteArray after = streamBytes([](QDataStream &s) {
            s << qint32(42) << 3.5 << true << QString("later") << QByteArray("later") << QStringList{"l"}
              << QMap<QString, QString>{{"k", "v"}} << kStamp << qint32(43);
            s.writeRawData("raw bytes", 9);
        });
        for (int source : {FromBuffer, FromMemory, FromTrickle}) {
            const char *from = sourceName(source);
            QTest::addRow("odd string length, %s", from) << source << bigEndian32(3) + QByteArray("abc") + after << 0;
            QTest::addRow("string length beyond the data, %s", from)
                << source << bigEndian32(0x7FFFFFF0u) + after << 0;
            // Nothing is appended here or in the next row: good bytes after the cut would simply
            // complete the value.
            QTest::addRow("truncated int64, %s", from) << source << QByteArray("\0\0\0", 3) << 1;
            QTest::addRow("truncated date time, %s", from) << source << rawDateTime(2459000, 0, 2).left(8) << 2;
            QTest::addRow("negative count, %s", from) << source << after << 3;
            QTest::addRow("skip beyond the end, %s", from) << source << after << 4;
            // A hundred million strings would need 400 MB for their lengths alone. The reader must
            // return an empty list and fail, not hand over the strings it could find.
            QTest::addRow("list count beyond the data, %s", from) << source << bigEndian32(100000000) + after << 5;
            QTest::addRow("failed on purpose, %s", from) << source << after << 6;
        }
    }
    // A stream that ends too soon says so as QDataStream would; damage that is not a short
    // stream says it is corrupt.
    void statusOfAFailure_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("what"); // 0 an int64, 1 a string
        QTest::addColumn<int>("status");
        QTest::newRow("int64 cut short") << QByteArray("\0\0\0", 3) << 0 << int(QDataStream::ReadPastEnd);
        // The literal is in two parts because a hex escape takes as many hex digits as follow it;
        // in one piece, "ab" would become part of the number.
        QTest::newRow("string cut short") << QByteArray("\0\0\0\x08" "ab", 6) << 1 << int(QDataStream::ReadPastEnd);
        QTest::newRow("odd string length") << QByteArray("\0\0\0\x03" "abc", 7) << 1
                                           << int(QDataStream::ReadCorruptData);
    }
    void statusOfAFailure()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, what);
        QFETCH(int, status);
        // QDataStream reads the same bytes first, so the status in the table is itself held
        // against Qt before the reader is measured by it.
        QDataStream reference(bytes);
        prepareStream(reference);
        qint64 i64 = 0;
        QString str;
        if (what == 0)
            reference >> i64;
        else
            reference >> str;
        QCOMPARE(int(reference.status()), status);
        // Memory is left out because no stream stands beside that reader to carry a status.
        for (int source : {int(FromBuffer), int(FromTrickle)}) {
            Input in(source, bytes);
            if (what == 0)
                in.reader().readInt64();
            else
                in.reader().readString();
            QCOMPARE(int(in.stream()->status()), status);
        }
    }

    void failureSticks()
    {
        QFETCH(int, source);
        QFETCH(QByteArray, bytes);
        QFETCH(int, cause);
        Input in(source, bytes);
        CZntReader &r = in.reader();
        switch (cause) {
        case 0: QVERIFY(r.readString().isNull()); break;
        case 1: QCOMPARE(r.readInt64(), qint64(0)); break;
        case 2: QVERIFY(r.readDateTime().isNull()); break;
        case 3: QVERIFY(!r.countFits(-1, 4)); break;
        case 4: QVERIFY(!r.skip(qint64(bytes.size()) + 1)); break;
        case 5: QVERIFY(r.readStringList().isEmpty()); break;
        case 6: r.fail(); break;
        }
        QVERIFY(r.failed());
        QVERIFY(!r.ok());
        if (in.stream())
            QVERIFY(in.stream()->status() != QDataStream::Ok);

        QCOMPARE(r.readInt32(), 0);
        QCOMPARE(r.readDouble(), 0.0);
        QCOMPARE(r.readBool(), false);
        QVERIFY(r.readString().isNull());
        QVERIFY(r.readByteArray().isNull());
        QVERIFY(r.readStringList().isEmpty());
        QVERIFY(r.readStringMap().isEmpty());
        QVERIFY(r.readDateTime().isNull());
        QCOMPARE(r.readUInt64(), quint64(0));
        QCOMPARE(r.readInt8(), qint8(0));
        // Starts as zeros, so that a byte copied in by the refused read would show.
        char raw[9] = {};
        QVERIFY(!r.readRaw(raw, 9));
        QCOMPARE(QByteArray(raw, 9), QByteArray(9, '\0'));
        QVERIFY(r.peek(4).isEmpty());
        QVERIFY(!r.skip(1));
        QVERIFY(!r.skipString());
        // No items would fit into any stream, so only the earlier failure can make this answer
        // false.
        QVERIFY(!r.countFits(0, 1));
        QVERIFY(r.readImage().isNull());
        QVERIFY(r.failed());
    }

    void dateTimeAsQDataStream_data()
    {
        addSourceColumn();
        QTest::addColumn<QByteArray>("bytes");

        // The cases are collected once and then repeated for each source, so the rows built from
        // the current time have the same bytes in all three.
        QList<QPair<QByteArray, QByteArray>> cases;
        const auto value = [&cases](const char *name, const QDateTime &when) {
            // Lets QDataStream write the value, so the row holds what a real stream would; the
            // helper below sets the three numbers directly.
            cases.append({name, streamBytes([&](QDataStream &s) { s << when; })});
        };
        const auto raw = [&cases](const char *name, quint32 jd, quint32 ms, qint8 basis) {
            cases.append({name, rawDateTime(jd, ms, basis)});
        };
        value("null", QDateTime());
        QDateTime utcNow = QDateTime::currentDateTimeUtc();
        // The current time may fall on a whole second, so the milliseconds are set to a fixed 437
        // to be sure there are some to lose.
        utcNow.setTime(QTime(utcNow.time().hour(), utcNow.time().minute(), utcNow.time().second(), 437));
        value("UTC now with milliseconds", utcNow);
        value("local now", QDateTime::currentDateTime());
        value("local summer time", QDateTime(QDate(2023, 7, 14), QTime(9, 41, 7, 250), Qt::LocalTime));
        value("date with a null time", QDateTime(QDate(2020, 2, 29), QTime()));
        value("offset from UTC", QDateTime(QDate(2022, 1, 1), QTime(12, 0, 1, 5), Qt::OffsetFromUTC, 5 * 3600 + 1800));
        value("negative offset from UTC",
              QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::OffsetFromUTC, -(9 * 3600 + 30 * 60)));
        // Zones are known only where the system has data for them, so these rows may be absent. In
        // Berlin the clocks went back that night, and 2:30 occurred twice.
        if (QTimeZone::isTimeZoneIdAvailable("Europe/Berlin"))
            value("time zone", QDateTime(QDate(2021, 10, 31), QTime(2, 30), QTimeZone("Europe/Berlin")));
        if (QTimeZone::isTimeZoneIdAvailable("Australia/Lord_Howe"))
            value("half-hour time zone", QDateTime(QDate(2021, 1, 5), QTime(4, 0), QTimeZone("Australia/Lord_Howe")));
        value("UTC before 1970", QDateTime(QDate(1901, 12, 13), QTime(20, 45, 52, 7), Qt::UTC));
        value("local before 1970", QDateTime(QDate(1955, 6, 1), QTime(8, 0), Qt::LocalTime));
        value("UTC before the common era", QDateTime(QDate(-44, 3, 15), QTime(12, 0), Qt::UTC));
        raw("Julian day 1, UTC", 1, 0, 2);
        raw("Julian day 0, UTC", 0, 1000, 2);
        // A day has 24 * 60 * 60 * 1000 = 86400000 milliseconds, so this is the last one that
        // belongs to it and the next row is the first that does not.
        raw("last millisecond of a day", 2459000, 86399999, 2);
        raw("milliseconds of a whole day", 2459000, 86400000, 2);
        raw("milliseconds 0xFFFFFFFF", 2459000, 0xFFFFFFFFu, 2);
        raw("largest Julian day", 0xFFFFFFFFu, 0, 2);
        // 2 (UTC) is the reader's quick way; every other byte goes through QDataStream.
        for (qint8 basis : {qint8(-1), qint8(0), qint8(1), qint8(3), qint8(4), qint8(7), qint8(-128)})
            cases.append({"time basis " + QByteArray::number(basis), rawDateTime(2459000, 3600000, basis)});
        raw("all zero", 0, 0, 0);
        raw("all ones", 0xFFFFFFFFu, 0xFFFFFFFFu, -1);

        for (int source : {FromBuffer, FromMemory, FromTrickle}) {
            for (const auto &c : qAsConst(cases))
                QTest::addRow("%s, %s", c.first.constData(), sourceName(source)) << source << c.second;
        }
    }
    void dateTimeAsQDataStream()
    {
        QFETCH(int, source);
        QFETCH(QByteArray, bytes);
        const QByteArray followed = bytes + bigEndian32(0x5EA75EA7);

        QDateTime want;
        QDataStream reference(followed);
        prepareStream(reference);
        reference >> want;
        QCOMPARE(reference.status(), QDataStream::Ok);
        // The reference sets both the value and the number of bytes. The date time first written
        // would be the wrong measure, as a single byte for the basis has no room for the name of a
        // zone or the size of an offset.
        const qint64 wantBytes = reference.device()->pos();

        Input in(source, followed);
        CZntReader &r = in.reader();
        const QDateTime got = r.readDateTime();
        QVERIFY(r.ok());
        // Two QDateTimes are equal when they mean the same instant, even with different time
        // specs, so the parts are compared one by one before the whole.
        QCOMPARE(got.isNull(), want.isNull());
        QCOMPARE(got.isValid(), want.isValid());
        QCOMPARE(got.timeSpec(), want.timeSpec());
        QCOMPARE(got.date(), want.date());
        QCOMPARE(got.time(), want.time());
        QCOMPARE(got.date().isNull(), want.date().isNull());
        QCOMPARE(got.time().isNull(), want.time().isNull());
        QCOMPARE(got.offsetFromUtc(), want.offsetFromUtc());
        QCOMPARE(got.timeZone(), want.timeZone());
        // An invalid date time has no instant, so the milliseconds are compared only for a valid
        // one.
        if (want.isValid())
            QCOMPARE(got.toMSecsSinceEpoch(), want.toMSecsSinceEpoch());
        QCOMPARE(got, want);
        // What follows is read from where QDataStream would read it.
        QCOMPARE(r.offset(), wantBytes);
        QCOMPARE(quint32(r.readInt32()), 0x5EA75EA7u);
    }

    // A reader that is done leaves the device right after its last value, so that the
    // program's own QDataStream reading can go on from there.
    void deviceFollowsTheReader_data()
    {
        addSourceColumn();
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("leadIn");
        // A reader over memory has no device to hand back, so that source has no rows here.
        for (int source : {FromBuffer, FromTrickle}) {
            for (int item = ItemInt; item <= ItemCounted; ++item) {
                // Whatever was looked at ahead of a sequential device is gone from it.
                if (item == ItemPeeked && source == FromTrickle)
                    continue;
                QTest::addRow("%s, %s", itemName(item), sourceName(source)) << source << item << 0;
                // The reader passes over the lead-in first, so the item begins 2 bytes before the
                // refill, and a number or a length of 4 bytes is cut in half.
                QTest::addRow("%s after a read-ahead, %s", itemName(item), sourceName(source))
                    << source << item << kReadAhead - 2;
            }
        }
    }
    void deviceFollowsTheReader()
    {
        QFETCH(int, source);
        QFETCH(int, item);
        QFETCH(int, leadIn);
        // Set while the stream is being written, so the end of the item comes from QDataStream and
        // not from a size worked out by hand.
        qint64 itemEnd = 0;
        const QByteArray bytes = streamBytes([&](QDataStream &s) {
            s << qint32(0x11EAD);
            s.writeRawData(QByteArray(leadIn, '\x5A').constData(), leadIn);
            writeItem(s, item);
            itemEnd = s.device()->pos();
            s << qint32(0x7A11) << QString("tail") << 2.25;
        });
        Input in(source, bytes);
        if (source == FromBuffer) {
            // The reader begins where the stream has got to, not at the start of the device.
            qint32 head = 0;
            *in.stream() >> head;
            QCOMPARE(head, 0x11EAD);
        } else {
            // Taken straight from the device, exactly 4 bytes, because the reader will begin with
            // the next byte the device gives out.
            QCOMPARE(take(in.device(), 4), bytes.left(4));
        }
        {
            CZntReader &r = in.reader();
            QVERIFY(r.skip(leadIn));
            QVERIFY2(readItem(r, item), itemName(item));
            QVERIFY(r.ok());
            // The reader started behind the leading number, so its own count is 4 less than the
            // position in the stream.
            QCOMPARE(r.offset(), itemEnd - 4);
            // The reader has to end before the device is looked at: while it lives, the device may
            // already stand at the end of the read-ahead.
            in.finish();
        }
        QCOMPARE(in.deviceConsumed(), itemEnd);
        if (source == FromBuffer) {
            qint32 tailInt = 0;
            QString tailText;
            double tailDouble = 0;
            *in.stream() >> tailInt >> tailText >> tailDouble;
            QCOMPARE(in.stream()->status(), QDataStream::Ok);
            QCOMPARE(tailInt, 0x7A11);
            QCOMPARE(tailText, QString("tail"));
            QCOMPARE(tailDouble, 2.25);
            QVERIFY(in.device()->atEnd());
        } else {
            // The remaining bytes must match as they are: one byte too many or too few taken by
            // the reader would shift them.
            QCOMPARE(take(in.device()), bytes.mid(int(itemEnd)));
        }
    }

    // Qt's image reader is handed the device at the reader's place, and the reader picks up
    // after the picture.
    void valuesAfterPictures_data()
    {
        QTest::addColumn<int>("leadIn");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<bool>("null");
        QTest::newRow("one picture") << 0 << 1 << false;
        QTest::newRow("null picture") << 0 << 1 << true;
        QTest::newRow("two pictures in a row") << 0 << 2 << false;
        QTest::newRow("picture beyond a read-ahead") << kReadAhead + 5 << 1 << false;
        // The number and the lead-in end 36 bytes before the refill, 4 + kReadAhead - 40, so the
        // first picture starts in one filling of the buffer and goes on in the next.
        QTest::newRow("picture across a read-ahead") << kReadAhead - 40 << 2 << false;
    }
    void valuesAfterPictures()
    {
        QFETCH(int, leadIn);
        QFETCH(int, pictures);
        QFETCH(bool, null);
        QImage picture(37, 21, QImage::Format_ARGB32);
        // The colours stay within a byte, with 36 * 7 = 252 and 20 * 12 = 240 at most, and the
        // alpha runs from 128 to 164, so transparency has to survive as well.
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgba(x * 7, y * 12, (x * y) & 0xFF, 128 + x));
        }
        if (null)
            picture = QImage();
        QList<qint64> ends;
        const QByteArray bytes = streamBytes([&](QDataStream &s) {
            s << qint32(1);
            s.writeRawData(QByteArray(leadIn, '\x33').constData(), leadIn);
            for (int i = 0; i < pictures; ++i) {
                s << picture << QString("caption %1").arg(i);
                // The end of each caption is kept, so a reader that loses its place is caught at
                // that picture and not at the end of the stream.
                ends.append(s.device()->pos());
            }
            s << qint32(0x7A11);
        });

        Input in(FromBuffer, bytes);
        {
            CZntReader &r = in.reader();
            QCOMPARE(r.readInt32(), 1);
            QVERIFY(r.skip(leadIn));
            for (int i = 0; i < pictures; ++i) {
                const QImage got = r.readImage();
                QVERIFY(r.ok());
                // A null picture is a value like any other, so ok() must hold before this is
                // compared.
                QCOMPARE(got.isNull(), null);
                // The image reader may return another pixel format than the one written, so the
                // picture is converted back before the comparison.
                if (!null)
                    QCOMPARE(got.convertToFormat(QImage::Format_ARGB32), picture);
                QCOMPARE(r.readString(), QString("caption %1").arg(i));
                QCOMPARE(r.offset(), ends.at(i));
            }
            in.finish();
        }
        qint32 tail = 0;
        *in.stream() >> tail;
        QCOMPARE(tail, 0x7A11);
        QCOMPARE(in.stream()->status(), QDataStream::Ok);
        QVERIFY(in.device()->atEnd());
    }

    // A captured stretch is handed on to be read elsewhere, so it must be the stream's bytes
    // exactly, however they reached the reader.
    void captureGivesTheRawSlice_data()
    {
        addSourceColumn();
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("longText");
        QTest::newRow("buffer, a few records") << int(FromBuffer) << 5 << false;
        // A slice of this size spans several refills, so the capture must join bytes from more
        // than one filling of the buffer without a gap or a repeat.
        QTest::newRow("buffer, over 600 KiB") << int(FromBuffer) << 7000 << false;
        QTest::newRow("buffer, with a long string") << int(FromBuffer) << 40 << true;
        QTest::newRow("memory, a few records") << int(FromMemory) << 5 << false;
        QTest::newRow("memory, over 600 KiB") << int(FromMemory) << 7000 << false;
        QTest::newRow("trickle, a few records") << int(FromTrickle) << 5 << false;
        QTest::newRow("trickle, many records") << int(FromTrickle) << 600 << false;
        QTest::newRow("trickle, with a long string") << int(FromTrickle) << 40 << true;
    }
    void captureGivesTheRawSlice()
    {
        QFETCH(int, source);
        QFETCH(int, records);
        QFETCH(bool, longText);
        // A record: a number, a title of varying length, a price.
        const auto writeRecords = [&](QDataStream &s, int count, uint seed) {
            for (int i = 0; i < count; ++i) {
                // A title has between 1 and 90 units and is never empty, which readRecords()
                // counts on when it takes an empty one for a failure. With seed 1, record 0 has 2
                // units and record 2 has (74 + 1) % 90 + 1 = 76. The colons are needed because the
                // flag of the same name hides the function.
                s << qint32(i) << ::longText(int((uint(i) * 37u + seed) % 90u) + 1, uint(i) + seed) << i * 0.5;
                if (longText && i == count / 2)
                    s << kLongText;
            }
        };
        // Read half the titles, pass over the rest, to capture through every kind of step.
        const auto readRecords = [&](CZntReader &r, int count) {
            for (int i = 0; i < count; ++i) {
                if (r.readInt32() != i)
                    return false;
                // Odd records have the title skipped, and those divisible by 3 have the price
                // skipped. Records 0 to 3 already show the four combinations: read and skip, skip
                // and read, read both, skip both.
                if (i % 2 ? !r.skipString() : r.readString().isEmpty())
                    return false;
                if (i % 3 ? r.readDouble() != i * 0.5 : !r.skip(8))
                    return false;
                // Must test for the same record as writeRecords() does, or the long text would be
                // read as the next number.
                if (longText && i == count / 2 && r.readString() != kLongText)
                    return false;
            }
            return r.ok();
        };
        qint64 firstFrom = 0, firstTo = 0, secondFrom = 0, secondTo = 0;
        const QByteArray bytes = streamBytes([&](QDataStream &s) {
            s << QString("head") << qint32(7);
            firstFrom = s.device()->pos();
            writeRecords(s, records, 1);
            firstTo = s.device()->pos();
            writeRecords(s, 3, 2);
            secondFrom = s.device()->pos();
            writeRecords(s, records, 3);
            secondTo = s.device()->pos();
            s << qint32(0x7A11);
        });

        Input in(source, bytes);
        CZntReader &r = in.reader();
        QCOMPARE(r.readString(), QString("head"));
        QCOMPARE(r.readInt32(), 7);
        // The captured bytes are appended to what the sink already holds.
        QByteArray first("kept");
        // The capture starts in mid-stream, with the head already read; none of the bytes before
        // this point may reach the sink.
        r.beginCapture(&first);
        QVERIFY(readRecords(r, records));
        r.endCapture();
        // Three records are read with no capture running. If the first one were still on, they
        // would turn up behind its slice.
        QVERIFY(readRecords(r, 3));
        QByteArray second;
        r.beginCapture(&second);
        QVERIFY(readRecords(r, records));
        r.endCapture();
        QCOMPARE(r.readInt32(), 0x7A11);
        QVERIFY(r.ok());

        const QByteArray wantFirst = "kept" + bytes.mid(int(firstFrom), int(firstTo - firstFrom));
        // The slices can be over 600 KiB, so a mismatch is reported by its first position instead
        // of the whole contents.
        QVERIFY2(first == wantFirst, qPrintable(firstDifference(first, wantFirst)));
        const QByteArray wantSecond = bytes.mid(int(secondFrom), int(secondTo - secondFrom));
        QVERIFY2(second == wantSecond, qPrintable(firstDifference(second, wantSecond)));

        QByteArray nothing;
        r.beginCapture(&nothing);
        r.endCapture();
        QVERIFY(nothing.isEmpty());
    }

    // Passing over an item moves the reader exactly as far as reading it.
    void skipMovesAsReading_data()
    {
        addSourceColumn();
        QTest::addColumn<int>("item");
        const int items[] = {ItemInt, ItemStamp, ItemText, ItemNullText, ItemEmptyText, ItemLongText, ItemRaw, ItemBytes};
        for (int source : {FromBuffer, FromMemory, FromTrickle}) {
            for (int item : items)
                QTest::addRow("%s, %s", itemName(item), sourceName(source)) << source << item;
        }
    }
    void skipMovesAsReading()
    {
        QFETCH(int, source);
        QFETCH(int, item);
        qint64 itemBytes = 0;
        const QByteArray bytes = streamBytes([&](QDataStream &s) {
            // The item stands at the very start of the stream, so the position after it is also
            // its size.
            writeItem(s, item);
            itemBytes = s.device()->pos();
            s << qint32(0x7A11);
        });
        // By hand, as a reader that knows nothing of the item but its size.
        const bool text = item == ItemText || item == ItemNullText || item == ItemEmptyText || item == ItemLongText;
        Input skipping(source, bytes);
        CZntReader &r = skipping.reader();
        // A string is passed over by its own length, other items by the size measured above. For
        // the null string that means 4 bytes: its length ffffffff is a mark and not a distance.
        QVERIFY(text ? r.skipString() : r.skip(itemBytes));
        QCOMPARE(r.offset(), itemBytes);

        Input reading(source, bytes);
        QVERIFY(readItem(reading.reader(), item));
        QCOMPARE(reading.reader().offset(), r.offset());

        QCOMPARE(r.readInt32(), 0x7A11);
        QVERIFY(r.ok());
    }

    void skipPastTheEndFails_data()
    {
        addSourceColumn();
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("skip");   // bytes to skip; -2 to skip a string instead
        QTest::addColumn<bool>("good");
        const QByteArray ten(10, 'x');
        // Longer than one read-ahead, so the end of the data is not yet in the buffer when the
        // skip begins.
        const QByteArray large(kReadAhead + 1000, 'y');
        for (int source : {FromBuffer, FromMemory, FromTrickle}) {
            const char *from = sourceName(source);
            QTest::addRow("to the end, %s", from) << source << ten << qint64(10) << true;
            QTest::addRow("one beyond the end, %s", from) << source << ten << qint64(11) << false;
            QTest::addRow("nothing, %s", from) << source << ten << qint64(0) << true;
            // The test takes -2 as its sign for skipping a string, so the negative distance is -1,
            // which does reach skip().
            QTest::addRow("negative, %s", from) << source << ten << qint64(-1) << false;
            // Cut down to 32 bits, this distance would be 0 and the skip would seem to succeed.
            QTest::addRow("far beyond the end, %s", from) << source << ten << (qint64(1) << 40) << false;
            QTest::addRow("to the end of a large stream, %s", from) << source << large << qint64(large.size()) << true;
            QTest::addRow("one beyond a large stream, %s", from) << source << large << qint64(large.size() + 1)
                                                                  << false;
            QTest::addRow("string to the end, %s", from) << source << bigEndian32(6) + QByteArray(6, 'a') << qint64(-2)
                                                          << true;
            QTest::addRow("string beyond the end, %s", from)
                << source << bigEndian32(8) + QByteArray(6, 'a') << qint64(-2) << false;
            // The data has 6 bytes, enough for a length of 5, so only the odd length can make this
            // fail.
            QTest::addRow("string of odd length, %s", from)
                << source << bigEndian32(5) + QByteArray(6, 'a') << qint64(-2) << false;
            QTest::addRow("string length cut short, %s", from) << source << QByteArray(3, '\0') << qint64(-2) << false;
            // The length is even and just 2 bytes more than there are, so the shortage lies beyond
            // the first read-ahead.
            QTest::addRow("long string beyond the end, %s", from)
                << source << bigEndian32(quint32(large.size() + 2)) + large << qint64(-2) << false;
        }
    }
    void skipPastTheEndFails()
    {
        QFETCH(int, source);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, skip);
        QFETCH(bool, good);
        // A value before, so that what is skipped is already in the buffer.
        Input in(source, bigEndian32(0x1EAD) + bytes);
        CZntReader &r = in.reader();
        QCOMPARE(r.readInt32(), 0x1EAD);
        QCOMPARE(skip == -2 ? r.skipString() : r.skip(skip), good);
        QCOMPARE(r.failed(), !good);
        if (in.stream())
            QCOMPARE(in.stream()->status() == QDataStream::Ok, good);
        if (good) {
            // The good rows either skip nothing or go right to the end, so the two offsets are 4
            // and 4 plus the length of the data.
            QCOMPARE(r.offset(), 4 + (skip == 0 ? qint64(0) : qint64(bytes.size())));
            return;
        }
        // And it stays failed.
        QVERIFY(!r.skip(1));
        QVERIFY(!r.skipString());
        QCOMPARE(r.readInt32(), 0);
        QVERIFY(r.failed());
    }

    void countFits_data()
    {
        addSourceColumn();
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("minBytes");
        QTest::addColumn<bool>("fits");
        // 4 bytes of the 104 are read first: 100 are left.
        constexpr qint64 kHuge = CZntReader::kCountCapUnsized * 64;
        for (int source : {FromBuffer, FromMemory, FromTrickle}) {
            const char *from = sourceName(source);
            // The trickling device cannot tell how much is left, so there a count is measured only
            // against a fixed cap. Rows with !sized are too large for the 100 bytes and still
            // accepted from that source.
            const bool sized = source != FromTrickle;
            QTest::addRow("negative, %s", from) << source << qint64(-1) << qint64(1) << false;
            QTest::addRow("most negative, %s", from) << source << std::numeric_limits<qint64>::min() << qint64(4)
                                                      << false;
            QTest::addRow("none, %s", from) << source << qint64(0) << qint64(4) << true;
            QTest::addRow("all the bytes left, %s", from) << source << qint64(100) << qint64(1) << true;
            QTest::addRow("a byte more than left, %s", from) << source << qint64(101) << qint64(1) << !sized;
            QTest::addRow("items of 4 filling what is left, %s", from) << source << qint64(25) << qint64(4) << true;
            // 26 * 4 = 104 bytes against the 100 that are left, whereas the 25 items above fill
            // them exactly.
            QTest::addRow("one item of 4 too many, %s", from) << source << qint64(26) << qint64(4) << !sized;
            // An item of no bytes still takes one.
            QTest::addRow("items of 0 bytes, %s", from) << source << qint64(100) << qint64(0) << true;
            QTest::addRow("too many items of 0 bytes, %s", from) << source << qint64(101) << qint64(0) << !sized;
            // A size below 1 is counted as 1, so 101 items need 101 bytes. Multiplied as given,
            // the product would be negative and seem to fit.
            QTest::addRow("negative item size, %s", from) << source << qint64(101) << qint64(-8) << !sized;
            // The product is 2 to the power of 80, which wraps to 0 in 64 bits, so the check
            // cannot rest on a plain multiplication.
            QTest::addRow("product beyond 64 bits, %s", from) << source << (qint64(1) << 40) << (qint64(1) << 40)
                                                               << false;
            QTest::addRow("more than any stream, %s", from) << source << kHuge + 1 << qint64(1) << false;
            QTest::addRow("largest count, %s", from) << source << std::numeric_limits<qint64>::max() << qint64(1)
                                                      << false;
        }
    }
    void countFits()
    {
        QFETCH(int, source);
        QFETCH(qint64, count);
        QFETCH(qint64, minBytes);
        QFETCH(bool, fits);
        Input in(source, bigEndian32(9) + QByteArray(100, 'c'));
        CZntReader &r = in.reader();
        QCOMPARE(r.readInt32(), 9);
        QCOMPARE(r.remaining(), source == FromTrickle ? CZntReader::kCountCapUnsized * 64 : qint64(100));
        QCOMPARE(r.countFits(count, minBytes), fits);
        QCOMPARE(r.failed(), !fits);
        if (fits) {
            // A check reads nothing.
            QCOMPARE(r.offset(), qint64(4));
            QCOMPARE(r.readUInt8(), quint8('c'));
        } else {
            // A refused count is a failure like the others and sticks: even a count of none is
            // turned down, and the next byte is no longer given out.
            QVERIFY(!r.countFits(0, 1));
            QCOMPARE(r.readUInt8(), quint8(0));
        }
    }

    void peekReadsNothing_data()
    {
        addSourceColumn();
        for (int source : {FromBuffer, FromMemory, FromTrickle})
            QTest::addRow("%s", sourceName(source)) << source;
    }
    void peekReadsNothing()
    {
        QFETCH(int, source);
        const QByteArray bytes("0123456789abcdef");
        Input in(source, bytes);
        CZntReader &r = in.reader();
        QCOMPARE(r.peek(6), bytes.left(6));
        // A shorter look after a longer one starts at the same byte again.
        QCOMPARE(r.peek(3), bytes.left(3));
        QCOMPARE(r.offset(), qint64(0));
        char raw[10];
        QVERIFY(r.readRaw(raw, 10));
        QCOMPARE(QByteArray(raw, 10), bytes.left(10));
        // Fewer at the end, and no failure for it.
        QCOMPARE(r.peek(50), bytes.mid(10));
        QVERIFY(r.ok());
        // Looking for 50 bytes when 6 were left has used up none of them.
        QVERIFY(r.readRaw(raw, 6));
        QCOMPARE(QByteArray(raw, 6), bytes.mid(10));
        // At the end of the data an empty answer is no failure, so a caller has to ask ok() to
        // tell the end from a failed reader, which gives an empty answer as well.
        QVERIFY(r.peek(1).isEmpty());
        QVERIFY(r.ok());
    }
};

ZT_TEST_GUILESS_MAIN(TestZntReader)
#include "tst_zntreader.moc"
