/*
 * Checks that CZntWriter produces byte for byte what QDataStream produces for the same values.
 * Most tests write the values twice, once through byWriter and once through streamBytes, and
 * compare the two byte arrays, so no expected bytes are spelled out here. The last two tests cover
 * the writer's sharing of a stream with direct writes, and a device that refuses data.
 */
#include <QtTest>

#include "CZntWriter.h"
#include "StreamFixture.h"
#include "ZtTestEnvironment.h"

#include <QBuffer>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {

// What the writer writes, to hold against what QDataStream itself writes (streamBytes).
QByteArray byWriter(const std::function<void(CZntWriter &)> &write)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    prepareStream(s);
    {
        // The inner scope ends the writer's life before bytes is returned. There is no flush()
        // here, so the comparisons also rely on the destructor handing over what is still
        // buffered.
        CZntWriter w(s);
        write(w);
    }
    return bytes;
}

// Takes a few bytes and then refuses, as a full disk does.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    QByteArray taken;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // A block is taken whole or not at all: with 10 bytes of room, a block of 42 leaves both
        // taken and m_room unchanged.
        if (size > m_room)
            return -1;
        taken.append(data, int(size));
        m_room -= size;
        return size;
    }

private:
    qint64 m_room;
};

} // namespace

class TestZntWriter : public QObject
{
    Q_OBJECT

private slots:
    void numbersAsQDataStreamWritesThem()
    {
        // Comparing bytes rather than values matters here: 0.0 == -0.0 is true and NaN equals
        // nothing, yet each has a definite bit pattern.
        const QList<double> doubles{0.0, -0.0, 1.5, -1e300, std::numeric_limits<double>::denorm_min(), qInf(),
                                    -qInf(), qQNaN(), std::numeric_limits<double>::max()};
        const auto expected = streamBytes([&](QDataStream &s) {
            s << qint32(-7) << quint32(0xFFFFFFFFu) << qint64(std::numeric_limits<qint64>::min())
              << quint64(0x0102030405060708ULL);
            for (double d : doubles)
                s << d;
        });
        const auto actual = byWriter([&](CZntWriter &w) {
            w.writeInt32(-7);
            w.writeUInt32(0xFFFFFFFFu);
            w.writeInt64(std::numeric_limits<qint64>::min());
            w.writeUInt64(0x0102030405060708ULL);
            for (double d : doubles)
                w.writeDouble(d);
        });
        QCOMPARE(actual, expected);
    }

    void stringsAsQDataStreamWritesThem_data()
    {
        QTest::addColumn<QString>("text");
        // QDataStream marks a null string with the length 0xFFFFFFFF, so it must not come out as a
        // string of length zero.
        QTest::newRow("null") << QString();
        QTest::newRow("empty") << QString("");
        QTest::newRow("plain") << QString("Penny Black");
        // The length field counts UTF-16 bytes, not characters: 11 units plus a surrogate pair
        // make 13 units, so 26.
        QTest::newRow("accents and a surrogate pair")
            << QString::fromUtf8("Österreich ") + QString::fromUcs4(U"\U0001F4EE");
        // Longer than the writer's buffer, so that it is handed over in pieces.
        QTest::newRow("600,000 characters") << QString("0123456789").repeated(60000);
    }
    void stringsAsQDataStreamWritesThem()
    {
        QFETCH(QString, text);
        // Twice, so that the second copy of a long text starts part-way into the buffer.
        const auto expected = streamBytes([&](QDataStream &s) { s << qint32(0) << text << text << qint32(5); });
        const auto actual = byWriter([&](CZntWriter &w) {
            w.writeInt32(0);
            w.writeString(text);
            w.writeString(text);
            // A closing number shows that nothing was lost or added at the end of the second text.
            w.writeInt32(5);
        });
        QCOMPARE(actual, expected);
    }

    void dateTimesAsQDataStreamWritesThem_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::newRow("null") << QDateTime();
        QTest::newRow("UTC with milliseconds") << QDateTime(QDate(2026, 12, 14), QTime(7, 40, 57, 123), Qt::UTC);
        QTest::newRow("UTC before 1970") << QDateTime(QDate(1840, 5, 6), QTime(0, 0), Qt::UTC);
        // The highest time of day, 86,399,999 ms after midnight, on a leap day.
        QTest::newRow("last millisecond of a day") << QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59, 999), Qt::UTC);
        // The result depends on the machine's time zone, but equally on both sides of the
        // comparison.
        QTest::newRow("local time") << QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::LocalTime);
        QTest::newRow("offset from UTC") << QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::OffsetFromUTC, 3600);
        QTest::newRow("time zone") << QDateTime(QDate(2021, 7, 4), QTime(5, 6, 7), QTimeZone("Europe/Vienna"));
        QTest::newRow("date without time") << QDateTime(QDate(2020, 1, 2), QTime());
        QTest::newRow("invalid date, UTC") << QDateTime(QDate(2020, 2, 30), QTime(1, 0), Qt::UTC);
    }
    void dateTimesAsQDataStreamWritesThem()
    {
        QFETCH(QDateTime, when);
        QCOMPARE(byWriter([&](CZntWriter &w) { w.writeDateTime(when); }),
                 streamBytes([&](QDataStream &s) { s << when; }));
    }

    void bytesFollowTheStreamInOrder()
    {
        // What the stream writes before and after the writer's stretch stays in its place.
        QByteArray bytes;
        QDataStream s(&bytes, QIODevice::WriteOnly);
        prepareStream(s);
        s << QString("before");
        {
            CZntWriter w(s);
            w.writeString("inside");
            w.writeInt32(1);
            // The writer holds bytes back, so without this flush the 2 written directly to the
            // stream would land ahead of "inside" and 1.
            QVERIFY(w.flush());
            s << qint32(2); // after a flush, the stream may write in between
            w.writeInt32(3);
        }
        s << QString("after");
        QCOMPARE(bytes, streamBytes([](QDataStream &t) {
                     t << QString("before") << QString("inside") << qint32(1) << qint32(2) << qint32(3)
                       << QString("after");
                 }));
    }

    void refusedBytesFailTheStream()
    {
        FullDevice device(10);
        QDataStream s(&device);
        prepareStream(s);
        {
            CZntWriter w(s);
            // 19 characters make 38 bytes, plus 4 for the length: 42, too many for the device. A
            // length sent separately would fit and show up in taken.
            w.writeString(QString("more than ten bytes"));
            QVERIFY(!w.flush());
            // These 4 bytes would fit in the 10 still free, so the empty taken below also shows
            // that nothing is sent after a failure, not even by the destructor.
            w.writeInt32(1);
        }
        QCOMPARE(s.status(), QDataStream::WriteFailed);
        QVERIFY(device.taken.isEmpty());
    }
};

// Q_OBJECT is used in a .cpp file, so the moc output has to be included below, after the complete
// class.
ZT_TEST_GUILESS_MAIN(TestZntWriter)
#include "tst_zntwriter.moc"
