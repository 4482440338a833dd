/*
 * Tests the QR encoder stage by stage: splitting a text into segments, choosing the version,
 * terminating and padding the bit stream, error correction and interleaving, function patterns,
 * mask choice and finally the picture. The tests read the encoder's members directly after calling
 * either one stage or encodeData, which runs the whole chain and returns 1 or 0. Where a test
 * calls a later stage alone, it first sets the members that stage reads. The last test closes the
 * loop by decoding symbols of eight versions at all four levels with zbarimg.
 */
#include "BarcodeImage.h"
#include "BarcodeType.h"
#include "CQrCodeEncoder.h"
#include "ZtTestEnvironment.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Each call gives a new encoder on the heap. Its matrix is a member array with room for the 177 x
// 177 modules of version 40, and results stay in the object until the next call.
std::unique_ptr<CQrCodeEncoder> makeEncoder(bool shiftJis = false)
{
    auto e = std::make_unique<CQrCodeEncoder>();
    e->shiftJisInput = shiftJis;
    return e;
}

// Gives one "mode:length" entry for each segment, as in "2:3 0:13". The modes are 0 digits, 1
// upper case, 2 bytes and 3 Kanji. Lengths count input bytes, so one Kanji character is "3:2".
QString modesOf(const CQrCodeEncoder &e)
{
    QStringList parts;
    for (int i = 0; i < e.segmentCount; ++i)
        parts << QStringLiteral("%1:%2").arg(e.segmentModes[i]).arg(e.segmentLengths[i]);
    return parts.join(QLatin1Char(' '));
}

// Data modules of a version by the standard's closed formula, independent of the tables.
int rawDataModules(int v)
{
    // The result counts data, error correction and remainder bits. Version 1 gives 144 * 1 + 64 =
    // 208, or 26 codewords. Version 2 gives 384 - 25 = 359, or 44 codewords and 7 bits over.
    int r = (16 * v + 128) * v + 64;
    if (v >= 2) {
        // The number of alignment coordinates along one side, 3 for version 7: 1744 - 140 - 36 =
        // 1568 modules there.
        const int n = v / 7 + 2;
        r -= (25 * n - 10) * n - 55;
        if (v >= 7)
            r -= 36;
    }
    return r;
}

// Reads the first copy of the format information back from a finished picture.
int formatBitsFromPicture(const QImage &img)
{
    // Reads the middle of a 10-px module. It counts from the picture's corner, so the picture must
    // have no border.
    auto darkAt = [&](int x, int y) { return qGray(img.pixel(x * 10 + 5, y * 10 + 5)) < 128; };
    int bits = 0;
    auto put = [&](int k, bool dark) { bits |= (dark ? 1 : 0) << k; };
    // The bits run down column 8 and then left along row 8. Row 6 and column 6 are left out
    // because the timing patterns lie there, so bit 6 sits at row 7 and bit 9 at column 5.
    for (int k = 0; k <= 5; ++k)
        put(k, darkAt(8, k));
    put(6, darkAt(8, 7));
    put(7, darkAt(8, 8));
    put(8, darkAt(7, 8));
    for (int k = 9; k < 15; ++k)
        put(k, darkAt(14 - k, 8));
    // The standard stores the format bits combined with this constant. Undoing it leaves the level
    // in bits 13 and 14 and the mask in bits 10 to 12.
    return bits ^ 0x5412;
}

QString zbarimgPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
}

// Decodes every picture in one zbarimg run; returns its standard output split into lines.
// Only the QR reader is on: zbar's linear readers now and then see a barcode in a row of modules.
QList<QByteArray> decodeAll(const QStringList &files, QString *error)
{
    QProcess p;
    p.start(zbarimgPath(), QStringList{QStringLiteral("--nodbus"), QStringLiteral("-q"), QStringLiteral("--raw"),
                                        QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable")} + files);
    // Also false when the program cannot be started. The caller tells this from a run that read
    // nothing by looking at *error, which must point to a string.
    if (!p.waitForFinished(120000)) {
        *error = QStringLiteral("zbarimg did not finish");
        return {};
    }
    QByteArray out = p.readAllStandardOutput();
    // One line feed follows each symbol, so the last one is cut off to keep split from adding an
    // empty entry. The texts themselves must not contain line feeds, or one symbol would count as
    // two lines.
    if (out.endsWith('\n'))
        out.chop(1);
    return out.split('\n');
}

QImage padded(const QImage &symbol)
{
    // 40 px are four modules at 10 px each, the quiet zone a QR code needs on every side.
    QImage img(symbol.width() + 80, symbol.height() + 80, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < symbol.height(); ++y) {
        for (int x = 0; x < symbol.width(); ++x)
            img.setPixel(x + 40, y + 40, symbol.pixel(x, y));
    }
    return img;
}

} // namespace

class TestQrCodeEncoder : public QObject
{
    Q_OBJECT

private slots:
    void segmentation_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("shiftJis");
        QTest::addColumn<QString>("segments");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("version");

        // Eight digits are two groups of three at 10 bits and a pair at 7: 4 + 10 + 27 = 41.
        QTest::newRow("digits") << QByteArray("01234567") << 1 << false << "0:8" << 41 << 1;
        // Splitting off the number would take 79 + 24 = 103 bits against 96, so it stays in the
        // upper-case segment.
        QTest::newRow("upper case with a short number") << QByteArray("HELLO WORLD 123") << 0 << false << "1:15" << 4 + 9 + 77 + 6 << 1;
        // A digit costs 8 bits as a byte; a segment of its own would need 14 bits of header alone.
        QTest::newRow("lower case with single digits") << QByteArray("abc1def2ghi") << 0 << false << "2:11" << 4 + 8 + 88 << 1;
        // The split takes 36 + 58 = 94 bits, while sixteen bytes in one segment would take 12 +
        // 128 = 140.
        QTest::newRow("long number pays for its header") << QByteArray("abc0123456789012") << 0 << false << "2:3 0:13" << 12 + 24 + 14 + 40 + 4 << 1;
        QTest::newRow("shift-jis kanji with the option") << QByteArray("\x93\x5F") << 0 << true << "3:2" << 4 + 8 + 13 << 1;
        QTest::newRow("shift-jis kanji without the option") << QByteArray("\x93\x5F") << 0 << false << "2:2" << 4 + 8 + 16 << 1;
        // EB BF is the last pair of the Kanji range, so this one, a single step further, stays two
        // bytes.
        QTest::newRow("EB C0 is no kanji pair") << QByteArray("\xEB\xC0") << 0 << true << "2:2" << 4 + 8 + 16 << 1;
        // UTF-8 item text: € and Ä contain byte pairs in the Kanji ranges (E2 82, 84 62).
        QTest::newRow("utf-8 text stays bytes") << QByteArray("\xE2\x82\xAC 5 \xC3\x84" "b") << 0 << false << "2:9" << 4 + 8 + 72 << 1;
        // Declared Shift-JIS, the same bytes C3 84 62 become a byte and a Kanji character; four of them
        // pay for their own header.
        QTest::newRow("utf-8 text as shift-jis") << QByteArray("\xC3\x84" "b\x84" "b\x84" "b\x84" "b") << 0 << true << "2:1 3:8" << 12 + 8 + 12 + 52 << 1;
    }

    void segmentation()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, level);
        QFETCH(bool, shiftJis);
        QFETCH(QString, segments);
        QFETCH(int, bits);
        QFETCH(int, version);

        auto e = makeEncoder(shiftJis);
        e->level = level;
        // chooseVersion also fills the segment list and bitLength, so it has to run before they
        // are read. Version 0 leaves the choice to the encoder.
        QCOMPARE(e->chooseVersion(0, data.constData(), data.size()), version);
        // The last row is a tie: nine bytes in one segment take 12 + 72 = 84 bits, as many as the
        // split. The expected text therefore fixes which way a tie goes.
        QCOMPARE(modesOf(*e), segments);
        // At this stage the length has no terminator in it yet; encodeData adds that later.
        QCOMPARE(e->bitLength, bits);
    }

    void shiftJisRoundsToThirteenBits()
    {
        // 0x935F - 0x8140 = 0x121F -> 0x12 * 0xC0 + 0x1F
        QCOMPARE(CQrCodeEncoder::kanjiValue(0x93, 0x5F), 0x12 * 0xC0 + 0x1F);
        // From 0xE040 on, 0xC140 is subtracted instead: 0xE4AA - 0xC140 = 0x236A.
        QCOMPARE(CQrCodeEncoder::kanjiValue(0xE4, 0xAA), 0x23 * 0xC0 + 0x6A);
        // Each check sits at the edge of a range: 0x9FFC ends the first one, and 0xEBBF is the
        // last pair of the second.
        QVERIFY(!CQrCodeEncoder::isKanjiPair(0x9F, 0xFD));
        QVERIFY(CQrCodeEncoder::isKanjiPair(0xEB, 0xBF));
    }

    void terminatorAndPad_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QByteArray>("tail");   // the codewords after the stream's last byte

        // 4 + 10 + 11 * 10 + 4 = 128 bits: exactly the 16 codewords of 1-M.
        QTest::newRow("exact capacity") << QByteArray("0123456789012345678901234567890123") << 1 << 1 << 128 << QByteArray();
        // 4 + 9 + 19 * 11 = 222 bits of the 224 of 2-M.
        QTest::newRow("two bits short") << QByteArray(38, 'Q') << 1 << 2 << 224 << QByteArray();
        // 4 + 8 + 128 + 4 = 144 bits fill 18 of the 19 codewords of 1-L, which leaves room for one
        // pad codeword.
        QTest::newRow("one byte gap") << QByteArray(16, 'a') << 0 << 1 << 144 << QByteArray("\xEC");
        // With one letter less the stream ends after 17 codewords, and the second pad value
        // follows the first.
        QTest::newRow("two byte gap") << QByteArray(15, 'a') << 0 << 1 << 136 << QByteArray("\xEC\x11");
    }

    void terminatorAndPad()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, level);
        QFETCH(int, version);
        QFETCH(int, bits);
        QFETCH(QByteArray, tail);

        auto e = makeEncoder();
        QCOMPARE(e->encodeData(level, 0, 1, 0, data.constData(), data.size()), 1);
        QCOMPARE(e->version, version);
        // A terminator is cut short when the symbol is nearly full: two bits in the 2-M row and
        // none in the 1-M row, where the stream already ends at the last bit.
        QCOMPARE(e->bitLength, bits);
        const int c = CQrCodeEncoder::dataCodewordsFor(version, level);
        // The bit counts in the table are multiples of 8, so bits / 8 is the index of the first
        // pad codeword. With no gap the length is 0 and the tail is empty.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(e->dataCodewords) + bits / 8, c - bits / 8), tail);
    }

    void capacityLimits_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("version");   // 0 = must fail

        // 40-L holds 2956 codewords, or 23648 bits. The bytes take 4 + 16 + 23624 = 23644, so one
        // more byte is too many.
        QTest::newRow("2953 bytes fit 40-L") << QByteArray(2953, 'a') << 0 << 40;
        for (int level = 0; level < 4; ++level)
            QTest::addRow("2954 bytes at level %d", level) << QByteArray(2954, 'a') << level << 0;
        QTest::newRow("2953 bytes at M") << QByteArray(2953, 'a') << 1 << 0;
        // 4 + 14 + 2363 * 10 = 23648 bits, which fills the symbol to the last bit and leaves no
        // room for a terminator.
        QTest::newRow("7089 digits fit 40-L") << QByteArray(7089, '7') << 0 << 40;
        QTest::newRow("7090 digits") << QByteArray(7090, '7') << 0 << 0;
        // More segments than a data codeword array holds before merging, one alphanumeric run after.
        QTest::newRow("alternating digit and letter") << QByteArray("1A").repeated(2100) << 0 << 40;
        // The input is many times larger than the encoder's arrays can need, so it has to end in a
        // plain failure.
        QTest::newRow("a long input far beyond any symbol") << QByteArray(200000, 'x') << 0 << 0;
    }

    void capacityLimits()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, level);
        QFETCH(int, version);

        auto e = makeEncoder();
        const int ok = e->encodeData(level, 0, 1, 0, data.constData(), data.size());
        QCOMPARE(ok, version ? 1 : 0);
        if (ok)
            QCOMPARE(e->version, version);
    }

    void bitStreamOverflowIsSticky()
    {
        auto e = makeEncoder();
        // Leaves room for three bits, so the append of four goes past the end.
        e->bitLength = CQrCodeEncoder::kMaxBits - 3;
        e->appendBits(0xF, 4);
        QCOMPARE(e->bitLength, -1);
        // One bit would have fitted before the overflow. It must not bring the length back to a
        // valid value, or a stream with a gap could pass as complete.
        e->appendBits(0, 1);
        QCOMPARE(e->bitLength, -1);
    }

    void requestedVersion_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("autoExtend");
        QTest::addColumn<int>("result");

        // 40 lower-case bytes need version 3 at L.
        QTest::newRow("automatic") << 0 << 0 << 3;
        QTest::newRow("larger is kept") << 7 << 0 << 7;
        // Byte segments have an 8-bit count up to version 9 and a 16-bit one from version 10, so
        // the same text gives a longer stream in version 30.
        QTest::newRow("larger in another group") << 30 << 0 << 30;
        // 4 + 8 + 320 = 332 bits exceed the 272 of 2-L. With the extend flag set the version rises
        // to 3, and without it, in the next row, the call fails.
        QTest::newRow("smaller extended") << 2 << 1 << 3;
        QTest::newRow("smaller refused") << 2 << 0 << 0;
    }

    void requestedVersion()
    {
        QFETCH(int, requested);
        QFETCH(int, autoExtend);
        QFETCH(int, result);

        const QByteArray data(40, 'z');
        auto e = makeEncoder();
        const int ok = e->encodeData(0, requested, autoExtend, -1, data.constData(), data.size());
        QCOMPARE(ok, result ? 1 : 0);
        if (ok) {
            QCOMPARE(e->version, result);
            // Four modules more a side for each version: 29 for version 3, 45 for version 7.
            QCOMPARE(e->symbolSize, 4 * result + 17);
        }
    }

    void badArguments()
    {
        auto e = makeEncoder();
        QCOMPARE(e->encodeData(0, 0, 1, -1, "", 0), 0);
        QCOMPARE(e->encodeData(0, 0, 1, -1, nullptr, 3), 0);
        // Level 4, version 41 and mask 8 are each one past the last valid value, with the other
        // arguments kept valid.
        QCOMPARE(e->encodeData(4, 0, 1, -1, "A", 1), 0);
        QCOMPARE(e->encodeData(0, 41, 1, -1, "A", 1), 0);
        QCOMPARE(e->encodeData(0, 0, 1, 8, "A", 1), 0);
        // A zero length takes the text up to its terminating zero.
        QCOMPARE(e->encodeData(0, 0, 1, -1, "AB\0CD", 0), 1);
        // Two characters take 11 bits, and the terminator adds 4, which gives 28. The zeros that
        // fill up the last byte are not counted in bitLength.
        QCOMPARE(e->bitLength, 4 + 9 + 11 + 4);
    }

    void workedExampleCodewords()
    {
        // ISO/IEC 18004's example: 01234567 in 1-M.
        static const uint8_t kData[16] = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                                          0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
        static const uint8_t kEc[10] = {0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};
        auto e = makeEncoder();
        QCOMPARE(e->encodeData(1, 1, 0, 0, "01234567", 0), 1);
        // 1-M has a single block, so nothing is interleaved: 16 data codewords and then 10 for
        // error correction.
        QCOMPARE(e->codewordCount, 26);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(e->codewords[i], kData[i]);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(e->codewords[16 + i], kEc[i]);
    }

    void interleavesTwoBlockGroups()
    {
        // 5-Q: two blocks of 15 data codewords and two of 16, 18 error correction codewords each.
        QByteArray data;
        // 60 bytes give 4 + 8 + 480 + 4 = 496 bits, exactly the 62 data codewords, so no padding
        // is mixed in.
        for (int i = 0; i < 60; ++i)
            data.append(char('a' + i % 26));
        auto e = makeEncoder();
        QCOMPARE(e->encodeData(2, 5, 0, 0, data.constData(), data.size()), 1);
        // 62 data codewords and 4 * 18 for error correction.
        QCOMPARE(e->codewordCount, 134);
        const int c = CQrCodeEncoder::dataCodewordsFor(5, 2);
        QCOMPARE(c, 62);
        const uint8_t *d = e->dataCodewords;
        // block starts: 0, 15, 30, 46
        QCOMPARE(e->codewords[0], d[0]);
        QCOMPARE(e->codewords[1], d[15]);
        QCOMPARE(e->codewords[2], d[30]);
        QCOMPARE(e->codewords[3], d[46]);
        // Index 59 is the last place where all four blocks take turns. The short blocks are used
        // up after it, and only the two long ones still give a codeword, at 60 and 61.
        QCOMPARE(e->codewords[14 * 4 + 3], d[46 + 14]);
        QCOMPARE(e->codewords[15 * 4 + 0], d[30 + 15]);   // extra codeword of the first long block
        QCOMPARE(e->codewords[15 * 4 + 1], d[46 + 15]);
        // Works out the fourth block's error correction again and leaves it in ecWork, to compare
        // with the codewords already interleaved. These blocks are all 18 long, so the step from
        // one to the next is a constant 4.
        e->computeEcCodewords(d + 46, 16, 18);
        for (int m = 0; m < 18; ++m)
            QCOMPARE(e->codewords[c + m * 4 + 3], e->ecWork[m]);
    }

    void functionPatternsCoverTheRightModules()
    {
        // Every module that is not a function module carries data or remainder bits.
        for (int v = 1; v <= 40; ++v) {
            // The division drops the remainder bits, which belong to no codeword.
            QCOMPARE(CQrCodeEncoder::totalCodewordsFor(v), rawDataModules(v) / 8);
            auto e = makeEncoder();
            // encodeData is not called here, so version, size and an empty matrix have to be set
            // by hand before the patterns are placed. Marks left in the matrix would be counted as
            // well.
            e->version = v;
            e->symbolSize = 4 * v + 17;
            std::memset(e->modules, 0, sizeof e->modules);
            e->placeFunctionPatterns();
            int functions = 0;
            for (int x = 0; x < e->symbolSize; ++x)
                for (int y = 0; y < e->symbolSize; ++y)
                    functions += (e->modules[x][y] & 0x20) ? 1 : 0;
            QVERIFY2(functions == e->symbolSize * e->symbolSize - rawDataModules(v), qPrintable(QString::number(v)));
        }
    }

    void alignmentAndVersionInfo_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QList<QPoint>>("centres");
        QTest::addColumn<int>("versionBits");   // -1 = no version information

        QTest::newRow("v1") << 1 << QList<QPoint>{} << -1;
        QTest::newRow("v2") << 2 << QList<QPoint>{{18, 18}} << -1;
        // The coordinates 6, 22 and 38 give nine centres. The three at (6, 6), (38, 6) and (6, 38)
        // fall on finder patterns and are left out.
        QTest::newRow("v7") << 7 << QList<QPoint>{{22, 6}, {6, 22}, {22, 22}, {22, 38}, {38, 22}, {38, 38}} << 0x07C94;
    }

    void alignmentAndVersionInfo()
    {
        QFETCH(int, version);
        QFETCH(QList<QPoint>, centres);
        QFETCH(int, versionBits);

        auto e = makeEncoder();
        // With the extend flag at 0 the symbol gets exactly the version asked for, or the call
        // fails.
        QCOMPARE(e->encodeData(0, version, 0, 3, "ZENTARI", 0), 1);
        const int n = e->symbolSize;
        // A 5 x 5 alignment pattern: dark centre, light ring, dark border.
        auto isAlignment = [&](int cx, int cy) {
            // Keeps all 25 modules inside the symbol, so that the index never goes below zero.
            if (cx < 2 || cy < 2 || cx > n - 3 || cy > n - 3)
                return false;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    // The larger of the two distances from the centre is 0 there, 1 on the light
                    // ring and 2 on the dark border.
                    const bool ring = qMax(qAbs(dx), qAbs(dy)) == 1;
                    if (e->modules[cx + dx][cy + dy] != (ring ? 0 : 1))
                        return false;
                }
            return true;
        };
        int coords[6];
        const int count = CQrCodeEncoder::alignmentCoordinates(version, coords);
        QCOMPARE(count == 0, centres.isEmpty());
        for (const QPoint &c : centres)
            QVERIFY2(isAlignment(c.x(), c.y()), qPrintable(QStringLiteral("%1,%2").arg(c.x()).arg(c.y())));

        // Both copies of the version information, bit 3i + j at (n - 11 + j, i) and mirrored.
        int top = 0;
        int left = 0;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 3; ++j) {
                // In version 7 these are columns 34 to 36 and rows 0 to 5. The shift needs modules
                // that are exactly 0 or 1, which a finished matrix has.
                top |= e->modules[n - 11 + j][i] << (3 * i + j);
                left |= e->modules[i][n - 11 + j] << (3 * i + j);
            }
        // Below version 7 these places hold ordinary data, so the values read there mean nothing.
        if (versionBits >= 0) {
            QCOMPARE(top, versionBits);
            QCOMPARE(left, versionBits);
        }
    }

    void finishedMatrix_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("mask");

        QTest::newRow("short L auto") << QByteArray("No. 0042") << 0 << -1;
        QTest::newRow("link M fixed") << QByteArray("https://example.org/item/42") << 1 << 5;
        QTest::newRow("long H auto") << QByteArray(400, 'k') << 3 << -1;
    }

    void finishedMatrix()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, level);
        QFETCH(int, mask);

        auto e = makeEncoder();
        QCOMPARE(e->encodeData(level, 0, 1, mask, data.constData(), data.size()), 1);
        const int n = e->symbolSize;
        for (int x = 0; x < CQrCodeEncoder::kMaxSymbolSize; ++x)
            for (int y = 0; y < CQrCodeEncoder::kMaxSymbolSize; ++y) {
                const uint8_t v = e->modules[x][y];
                // The working marks such as 0x20 must be gone from the finished matrix.
                QVERIFY(v == 0 || v == 1);
                // The array is sized for the largest symbol, and what lies beyond the current one
                // has to stay zero.
                if (x >= n || y >= n)
                    QCOMPARE(v, uint8_t(0));
            }
        // This module beside the lower left finder is dark in every QR code, whatever the mask.
        QCOMPARE(e->modules[8][n - 8], uint8_t(1));
        if (mask >= 0)
            QCOMPARE(e->mask, mask);
        // Both copies of the format information agree.
        int second = 0;
        // The second copy is split: bits 0 to 7 run leftwards from the right edge along row 8,
        // bits 8 to 14 run down column 8 to the bottom edge.
        for (int k = 0; k < 8; ++k)
            second |= e->modules[n - 1 - k][8] << k;
        for (int k = 8; k < 15; ++k)
            second |= e->modules[8][n - 15 + k] << k;
        int first = 0;
        for (int k = 0; k <= 5; ++k)
            first |= e->modules[8][k] << k;
        first |= e->modules[8][7] << 6 | e->modules[8][8] << 7 | e->modules[7][8] << 8;
        for (int k = 9; k < 15; ++k)
            first |= e->modules[14 - k][8] << k;
        QCOMPARE(first, second);
    }

    void automaticMaskHasLowestPenalty_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("level");
        QTest::newRow("number") << QByteArray("978-3-16-148410-0") << 0;
        QTest::newRow("title") << QByteArray("The Collected Stamps of 1923, vol. 2") << 1;
        QTest::newRow("long") << QByteArray("LOT ").repeated(90) << 2;
    }

    void automaticMaskHasLowestPenalty()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, level);

        auto chosen = makeEncoder();
        QCOMPARE(chosen->encodeData(level, 0, 1, -1, data.constData(), data.size()), 1);
        int best = -1;
        int bestPenalty = 0;
        // Encodes the text once with each fixed mask and scores the result, which gives the answer
        // without using the automatic choice.
        for (int m = 0; m < 8; ++m) {
            auto e = makeEncoder();
            QCOMPARE(e->encodeData(level, 0, 1, m, data.constData(), data.size()), 1);
            const int penalty = e->maskPenalty();   // dark is bit 0x01, so the finished 0/1 matrix scores the same
            // The strict comparison keeps the lowest mask number on a tie, and the encoder has to
            // settle ties the same way.
            if (best < 0 || penalty < bestPenalty) {
                best = m;
                bestPenalty = penalty;
            }
        }
        QCOMPARE(chosen->mask, best);
    }

    void penaltyOfPlainMatrices_data()
    {
        QTest::addColumn<int>("pattern");
        QTest::addColumn<int>("penalty");
        // All light, 21 x 21: 42 lines with one run of 21 (19 each), 400 squares, balance 100 %.
        QTest::newRow("all light") << 0 << 42 * 19 + 400 * 3 + 100;
        // Checkerboard: no runs, no squares, 220 of 441 light is 49 %.
        QTest::newRow("checkerboard") << 1 << 0;
        // Columns dark, light, dark, dark, dark, light, dark, then light: every row holds the finder-like
        // pattern at 0 with nothing dark before it (+40 each) and a 14-module light run from 7 (+12 each);
        // columns are one run each; squares wherever two neighbouring columns share a colour.
        QTest::newRow("finder-like rows") << 2 << 21 * 40 + 21 * 12 + 21 * 19 + (1 + 1 + 13) * 20 * 3 + 10 * (qAbs(50 - 100 * (16 * 21) / 441) / 5);
    }

    // The three rows come to 2098, 0 and 2441. In the last, the light share is 100 * 336 / 441 =
    // 76 in whole numbers, 26 away from 50, and 26 / 5 = 5 steps of 10 points. Rounding at any
    // other place would change the sum.
    void penaltyOfPlainMatrices()
    {
        QFETCH(int, pattern);
        QFETCH(int, penalty);
        auto e = makeEncoder();
        // maskPenalty needs only the size and the matrix, so a made-up pattern can be scored
        // without encoding a text.
        e->symbolSize = 21;
        std::memset(e->modules, 0, sizeof e->modules);
        static const bool kColumns[7] = {true, false, true, true, true, false, true};
        for (int x = 0; x < 21; ++x)
            for (int y = 0; y < 21; ++y) {
                bool dark = false;
                if (pattern == 1)
                    dark = (x + y) % 2 == 0;
                else if (pattern == 2)
                    dark = x < 7 && kColumns[x];
                e->modules[x][y] = dark ? 1 : 0;
            }
        QCOMPARE(e->maskPenalty(), penalty);
    }

    void picture()
    {
        const QRgb colour = qRgb(20, 60, 140);
        const QImage img = CQrCodeEncoder::picture(QByteArray("Item 17"), colour);
        QVERIFY(!img.isNull());
        QCOMPARE(img.format(), QImage::Format_RGB32);
        // Seven bytes fit version 1, which has 21 modules a side at 10 px each.
        QCOMPARE(img.size(), QSize(210, 210));
        // No quiet zone: the top-left finder's corner is the first pixel; no smoothing: two colours only.
        QCOMPARE(img.pixel(0, 0), colour);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                QVERIFY(p == colour || p == qRgb(255, 255, 255));
            }
        QVERIFY(CQrCodeEncoder::picture(QByteArray(), colour).isNull());
        // 3000 bytes are more than the 2953 that the largest symbol holds at level L.
        QVERIFY(CQrCodeEncoder::picture(QByteArray(3000, 'x'), colour).isNull());
    }

    void pictureFormatBits()
    {
        const QByteArray text("Catalogue no. 4711");
        auto e = makeEncoder();
        // The encoder gets the level and automatic mask that the picture is expected to use, so
        // both should settle on the same mask.
        QCOMPARE(e->encodeData(0, 0, 1, -1, text.constData(), 0), 1);
        const int bits = formatBitsFromPicture(CQrCodeEncoder::picture(text, qRgb(0, 0, 0)));
        // Level L is number 0 for the encoder but 01 in the format bits.
        QCOMPARE(bits >> 13, 1);              // level L
        QCOMPARE((bits >> 10) & 7, e->mask);
    }

    void decodesWithZbar()
    {
        const QString zbar = zbarimgPath();
        QVERIFY2(!zbar.isEmpty(), "zbarimg (zbar-tools) is needed to decode the symbols; run tools/setup.sh");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        const int versions[] = {1, 2, 5, 7, 10, 14, 27, 40};
        QStringList files;
        QSet<QByteArray> expected;
        for (int v : versions) {
            for (int level = 0; level < 4; ++level) {
                // Mixed text (bytes, digits, upper case) sized to the largest that fits the forced version.
                // One leading letter tells the symbols apart even in version 1-H.
                const QByteArray tag(1, char('A' + files.size()));
                QByteArray body;
                for (int i = 0; body.size() < 3000; ++i)
                    body += QByteArray::number(i * 7919) + (i % 3 ? " item " : " ITEM-") ;
                // Starts from the byte capacity less a header of 4 + 16 bits: 2953 for 40-L and 6
                // for the 9 codewords of 1-H.
                int n = (CQrCodeEncoder::dataCodewordsFor(v, level) * 8 - 20) / 8;
                auto e = makeEncoder();
                QByteArray data;
                // Shortens the text by one byte until it fits. The call that ends the loop is the
                // successful one, so the encoder still holds the symbol for exactly this data when
                // the picture is made.
                for (;; --n) {
                    // Stops the search with a failure if not even two bytes fit.
                    QVERIFY(n > tag.size());
                    data = tag + body.left(n - tag.size());
                    if (e->encodeData(level, v, 0, -1, data.constData(), data.size()))
                        break;
                }
                QCOMPARE(e->version, v);
                const QString file = dir.filePath(QStringLiteral("qr-%1-%2.png").arg(v).arg(level));
                QVERIFY(padded(e->toImage(qRgb(0, 0, 0))).save(file));
                files << file;
                expected.insert(data);
            }
        }
        // UTF-8 text through the symbol chain the report and card items draw with.
        const QByteArray euro("\xE2\x82\xAC 5 \xC3\x84" "b");
        const QString euroFile = dir.filePath(QStringLiteral("euro.png"));
        const QImage chained = barcodeImage(QString::fromUtf8(euro), QrCode, Qt::black);
        // The symbol chain must pass the text on as UTF-8 and add nothing of its own, down to the
        // last pixel.
        QCOMPARE(chained, CQrCodeEncoder::picture(euro, qRgb(0, 0, 0)));
        QVERIFY(padded(chained).save(euroFile));
        files << euroFile;
        expected.insert(euro);

        QString error;
        const QList<QByteArray> lines = decodeAll(files, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The order of the lines does not matter to the sets. Missing texts are looked for first,
        // then texts nobody encoded.
        QSet<QByteArray> decoded(lines.begin(), lines.end());
        for (const QByteArray &want : expected)
            QVERIFY2(decoded.contains(want), want.left(12).constData());
        QByteArray unexpected;
        for (const QByteArray &line : lines)
            if (!expected.contains(line))
                unexpected += line.toHex() + ' ';
        QVERIFY2(unexpected.isEmpty(), unexpected.constData());
        // The sets hide repeated lines, so the count is compared too: 32 symbols from the loops
        // and the one with the euro sign.
        QCOMPARE(lines.size(), files.size());
    }
};

ZT_TEST_GUI_MAIN(TestQrCodeEncoder)
#include "tst_qrcodeencoder.moc"
