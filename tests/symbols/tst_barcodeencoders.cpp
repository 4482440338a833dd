/*
 * Checks the encoders that turn text into barcode symbols: nearly all give characters, while
 * Interleaved 2 of 5 gives one byte per module. They share one signature, which fills an output
 * buffer and returns 0 or 1, so a table row can carry the encoder together with its input and
 * expected output. Each _data function feeds the test of the same name. The long MSI number is
 * checked against a sum worked out in the test, and the string helpers are called directly.
 */
#include <QtTest>

#include "BarcodeEncoders.h"
#include "BarcodeTables.h"
#include "ZtTestEnvironment.h"

namespace {

using Encoder = int (*)(const char *, QByteArray &);

// Takes ints because values such as 204 do not fit a signed char in an initializer list; the cast
// keeps the low eight bits, here 0xCC.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Modules written as text ("1010...") for comparison with module bytes.
QByteArray moduleText(const QByteArray &modules)
{
    QByteArray t;
    // Only the value 1 counts as a bar; any other byte becomes '0'. Modules 1, 0, 1 give "101".
    for (char m : modules)
        t.append(m == 1 ? '1' : '0');
    return t;
}

} // namespace

// Lets the function pointer type be stored in a test table column. The macro specializes a Qt
// template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Encoder)

class TestBarcodeEncoders : public QObject
{
    Q_OBJECT
private slots:
    void emptyTextFails_data()
    {
        QTest::addColumn<Encoder>("encoder");
        // The cast makes the value's type exactly that of the column, which Qt Test compares when
        // a row is filled.
        QTest::newRow("Codabar") << Encoder(encodeCodabar);
        QTest::newRow("Code 128") << Encoder(encodeCode128);
        QTest::newRow("Code 39") << Encoder(encodeCode39);
        QTest::newRow("Code 93") << Encoder(encodeCode93);
        QTest::newRow("EAN 13") << Encoder(encodeEan13);
        QTest::newRow("EAN 8") << Encoder(encodeEan8);
        QTest::newRow("UPC") << Encoder(encodeUpc);
        QTest::newRow("Interleaved 2 of 5") << Encoder(encodeInterleaved2of5);
        QTest::newRow("MSI") << Encoder(encodeMsi);
        QTest::newRow("Postnet") << Encoder(encodePostnet);
    }
    void emptyTextFails()
    {
        QFETCH(Encoder, encoder);
        // Starts with old content, so the check also proves that a failing encoder empties the
        // buffer.
        QByteArray symbol("left over");
        QCOMPARE(encoder("", symbol), 1);
        QVERIFY(symbol.isEmpty());
        QCOMPARE(encoder(nullptr, symbol), 1);
        QVERIFY(symbol.isEmpty());
        // A text with nothing the symbology carries still gives a symbol.
        QCOMPARE(encoder("~", symbol), 0);
        // The frame and check character are enough for this: MSI, for one, gives "(0)" for a text
        // without digits.
        QVERIFY(!symbol.isEmpty());
    }

    // Check characters below are worked out by hand from each standard's rule.
    void symbolTexts_data()
    {
        QTest::addColumn<Encoder>("encoder");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("symbol");

        // The encoder adds A and B as start and stop itself and drops letters from the text, so
        // only the frame is left here.
        QTest::newRow("Codabar letters only") << Encoder(encodeCodabar) << QByteArray("ab") << QByteArray("AB");
        QTest::newRow("Codabar 12-34") << Encoder(encodeCodabar) << QByteArray("12-34") << QByteArray("A12-34B");
        QTest::newRow("Codabar punctuation") << Encoder(encodeCodabar) << QByteArray("$1:2/3.4+x")
                                             << QByteArray("A$1:2/3.4+B");

        // 104 + 16 = 120; 120 mod 103 = 17 -> "1".
        QTest::newRow("Code 128 0") << Encoder(encodeCode128) << QByteArray("0") << bytes({204, '0', '1', 206});
        // 104 + 58 + 2*69 + 3*78 + 4*84 + 5*65 + 6*82 + 7*73 = 2198; mod 103 = 35 -> "C".
        QTest::newRow("Code 128 Zentari") << Encoder(encodeCode128) << QByteArray("Zentari")
                                          << QByteArray("\xCCZentariC\xCE");
        // Space (value 0) is 194; 104 + 0 + 2*51 = 206 = 2*103, so the check value 0 is 194 too.
        QTest::newRow("Code 128 check 0") << Encoder(encodeCode128) << QByteArray(" S") << bytes({204, 194, 'S', 194, 206});
        // The bytes of the accented letter are dropped before the sum: 104 + 35 + 2*65 + 3*70 = 479 -> 67 -> "c".
        QTest::newRow("Code 128 UTF-8 dropped") << Encoder(encodeCode128) << QByteArray("Caf\xC3\xA9")
                                                << QByteArray("\xCC" "Cafc\xCE");
        // The tab is dropped: 104 + 33 + 2*34 = 205 -> 102, above 94 so drawn as 202.
        QTest::newRow("Code 128 control byte dropped") << Encoder(encodeCode128) << QByteArray("A\tB")
                                                       << bytes({204, 'A', 'B', 202, 206});
        // 200000 "~" (value 94): 104 + 94 * 200000 * 200001 / 2 = 1880009400104, far past an int;
        // mod 103 = 63 -> "_".
        QTest::newRow("Code 128 long text")
            << Encoder(encodeCode128) << QByteArray(200000, '~')
            << QByteArray(1, char(204)) + QByteArray(200000, '~') + QByteArray("_") + QByteArray(1, char(206));

        // Letters are raised to capitals, a space is drawn as '=', and a star is put at each end.
        QTest::newRow("Code 39 a b") << Encoder(encodeCode39) << QByteArray("a b") << QByteArray("*A=B*");
        // The star is the start and stop character, so one inside the text would end the symbol
        // early.
        QTest::newRow("Code 39 inner star dropped") << Encoder(encodeCode39) << QByteArray("a*b") << QByteArray("*AB*");
        QTest::newRow("Code 39 glyph-less dropped") << Encoder(encodeCode39) << QByteArray("x_y\xC3\xA9!")
                                                    << QByteArray("*XY*");

        // Values 12 24 13 14 38 9 3: C = 14 ("E"); K = 0 ("0").
        QTest::newRow("Code 93 CODE 93") << Encoder(encodeCode93) << QByteArray("CODE 93") << QByteArray("(CODE=93E0)");
        // Letters are raised before their values are summed, so both check characters equal those
        // of the row above.
        QTest::newRow("Code 93 lower case") << Encoder(encodeCode93) << QByteArray("code 93") << QByteArray("(CODE=93E0)");
        // A '=' in the text is dropped, although the space is drawn as one. The literal is split
        // before the 3 because that digit would otherwise be read as part of the hex escape.
        QTest::newRow("Code 93 dropped bytes") << Encoder(encodeCode93) << QByteArray("c*o_d=e 9\xC3\xA9" "3")
                                               << QByteArray("(CODE=93E0)");

        // 123456789012: check 8, parity AABABBCCCCCC.
        QTest::newRow("EAN 13 twelve digits") << Encoder(encodeEan13) << QByteArray("123456789012")
                                              << QByteArray("V(23E5GH*STKLMS(");
        // The given 5 is not the right check digit; the encoder works out 8 from the first twelve
        // and uses that.
        QTest::newRow("EAN 13 13th digit ignored") << Encoder(encodeEan13) << QByteArray("1234567890125")
                                                   << QByteArray("V(23E5GH*STKLMS(");
        // A digit count that does not fit gives the symbol of all zeros, yet the return value is
        // still 0.
        QTest::newRow("EAN 13 eleven digits") << Encoder(encodeEan13) << QByteArray("12345678901")
                                              << QByteArray("U(000000*KKKKKK(");
        // Sixteen is 12 + 4 or 13 + 3, and neither rest is an add-on of two or five digits.
        QTest::newRow("EAN 13 sixteen digits") << Encoder(encodeEan13) << QByteArray("1234567890123456")
                                               << QByteArray("U(000000*KKKKKK(");
        // Nineteen leaves six digits after the thirteenth, again no add-on length.
        QTest::newRow("EAN 13 nineteen digits") << Encoder(encodeEan13) << QByteArray("1234567890123456789")
                                                << QByteArray("U(000000*KKKKKK(");
        // 978020137962: check 4, parity of 9 ABBABACCCCCC.
        // Add-on 12: 12 mod 4 = 0 -> AA; 1 and 2 of parity A are 35 and 36.
        QTest::newRow("EAN 13 two-digit add-on") << Encoder(encodeEan13) << QByteArray("97802013796212")
                                                 << QByteArray("y(7IA2A1*NRTQMO( +#!$");
        // Fifteen digits are read as twelve, one ignored check digit, and the add-on 12.
        QTest::newRow("EAN 13 two-digit add-on, 13th ignored") << Encoder(encodeEan13) << QByteArray("978020137962412")
                                                               << QByteArray("y(7IA2A1*NRTQMO( +#!$");
        // Add-on 51995: 3*(5+9+5) + 9*(1+9) = 147 -> 7 -> ABABA: 5A=44, 1B=61, 9A=59, 9B=125, 5A=44.
        QTest::newRow("EAN 13 five-digit add-on") << Encoder(encodeEan13) << QByteArray("978-0-201-37962-51995")
                                                  << QByteArray("y(7IA2A1*NRTQMO( +,!=!;!}!,");

        // 1234567: 7*3 + 6 + 5*3 + 4 + 3*3 + 2 + 1*3 = 60 -> 0.
        QTest::newRow("EAN 8 seven digits") << Encoder(encodeEan8) << QByteArray("1234567") << QByteArray("(1234*PQRK(");
        // The 8 in eighth place is ignored like the 9 after it; the check stays 0.
        QTest::newRow("EAN 8 extra digits ignored") << Encoder(encodeEan8) << QByteArray("123456789")
                                                    << QByteArray("(1234*PQRK(");
        // None of the given digits appear. The left half reads 0005 and the right half 000 with
        // check 5, K being 0 and P being 5 as in the 1234567 row.
        QTest::newRow("EAN 8 too few digits") << Encoder(encodeEan8) << QByteArray("123") << QByteArray("(0005*KKKP(");

        // 12345678901: weighted sum 98 -> check 2.
        QTest::newRow("UPC eleven digits") << Encoder(encodeUpc) << QByteArray("12345678901")
                                           << QByteArray("V(b23456*RSTKLm(W");
        // The 7 in twelfth place gives way to the computed check 2.
        QTest::newRow("UPC 12th ignored") << Encoder(encodeUpc) << QByteArray("123456789017")
                                          << QByteArray("V(b23456*RSTKLm(W");
        // Thirteen digits are eleven plus the add-on 13. 13 mod 4 = 1 selects parity AB, so the 1
        // is drawn as in the EAN rows and the 3 comes from set B.
        QTest::newRow("UPC two-digit add-on") << Encoder(encodeUpc) << QByteArray("1234567890113")
                                              << QByteArray("V(b23456*RSTKLm(W+#!@");
        // Fifteen is 11 + 4 or 12 + 3, so the result is the symbol of all zeros.
        QTest::newRow("UPC fifteen digits") << Encoder(encodeUpc) << QByteArray("123456789012345")
                                            << QByteArray("U(a00000*KKKKKk(U");

        // 1234: from the right 4 -> 8, 3, 2 -> 4, 1: 16 -> 4.
        QTest::newRow("MSI 1234") << Encoder(encodeMsi) << QByteArray("1234") << QByteArray("(12344)");
        // A doubled digit counts with its decimal digits: 6 -> 12 -> 3, then 8: 11 -> 9.
        QTest::newRow("MSI doubled digits split") << Encoder(encodeMsi) << QByteArray("86") << QByteArray("(869)");
        // An empty digit sum gives check 0, which stands alone between the start and stop
        // characters.
        QTest::newRow("MSI no digits") << Encoder(encodeMsi) << QByteArray("abc") << QByteArray("(0)");

        // The digits sum to 15, so 5 more reach the next multiple of ten.
        QTest::newRow("Postnet 12345") << Encoder(encodePostnet) << QByteArray("12345") << QByteArray("(123455)");
        // The hyphen is dropped; 25 + 1 + 2 + 3 + 7 = 38, so the check is 2.
        QTest::newRow("Postnet zip+4") << Encoder(encodePostnet) << QByteArray("55555-1237") << QByteArray("(5555512372)");
    }
    void symbolTexts()
    {
        QFETCH(Encoder, encoder);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, symbol);
        QByteArray out;
        QCOMPARE(encoder(text.constData(), out), 0);
        QCOMPARE(out, symbol);
    }

    // Standard MSI check of a long number, worked here the slow way.
    void msiLongNumber()
    {
        // Thirty digits are too many for a 64-bit integer, so this holds only if the check is
        // worked out digit by digit.
        const QByteArray digits("123456789012345678901234567890");
        int total = 0;
        bool doubled = true;
        // Runs from the right and doubles the last digit first, then every second one.
        for (int k = digits.size() - 1; k >= 0; --k, doubled = !doubled) {
            const int d = digits.at(k) - '0';
            // A doubled 7 is 14 and adds 1 + 4 = 5. Each run of ten digits adds 47, so the total
            // is 141 and the check 9.
            total += doubled ? (2 * d) / 10 + (2 * d) % 10 : d;
        }
        // The outer remainder turns a 10 into 0 when the total is already a multiple of ten.
        QCOMPARE(msiCheckDigit(digits), (10 - total % 10) % 10);
        QByteArray out;
        QCOMPARE(encodeMsi(digits.constData(), out), 0);
        QCOMPARE(out, "(" + digits + char('0' + (10 - total % 10) % 10) + ")");
    }

    void interleaved2of5_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("modules");
        // Start 1010; the first digit's pattern in the bars, the second's in the spaces; stop 1101.
        QTest::newRow("12") << QByteArray("12") << QByteArray("1010" "11" "0" "1" "00" "1" "0" "1" "0" "11" "00" "1101");
        // The letter is dropped and the 1 becomes 01: the bars carry the 0 and the spaces the 1, a
        // wide element taking two modules.
        QTest::newRow("odd count gets a 0") << QByteArray("a1") << QByteArray("1010" "1" "00" "1" "0" "11" "0" "11" "0" "1" "00" "1101");
        // Only start 1010 and stop 1101 remain; no pair of zeros is added.
        QTest::newRow("no digits") << QByteArray("abc") << QByteArray("10101101");
    }
    void interleaved2of5()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, modules);
        QByteArray out;
        QCOMPARE(encodeInterleaved2of5(text.constData(), out), 0);
        QCOMPARE(moduleText(out), modules);
        QByteArray padded;
        QCOMPARE(encodeInterleaved2of5("0123", padded), 0);
        // The buffer still holds the previous symbol, so equality also shows that it is cleared
        // first. The filling zero goes in front of the number, not behind it.
        QCOMPARE(encodeInterleaved2of5("123", out), 0);
        QCOMPARE(out, padded);
    }

    void stringHelpers()
    {
        QCOMPARE(barcodeAsc(""), 0);
        // The byte is read as unsigned: 0xE9 must come out as 233, not as -23.
        QCOMPARE(barcodeAsc("\xE9x"), 0xE9);
        // Positions count from 1, so 4 lies just past the end of "abc" and gives an empty result.
        QCOMPARE(barcodeMid("abc", 4, 1), QByteArray());
        // A length beyond the end is cut to what is there.
        QCOMPARE(barcodeMid("abc", 2, 5), QByteArray("bc"));
        QCOMPARE(barcodeMid("abc", 1, 2), QByteArray("ab"));
        char text[] = "ab1\xE9z_";
        // Only the plain letters a, b and z change; the digit, the underscore and the byte 0xE9
        // stay as they are.
        QCOMPARE(QByteArray(barcodeToUpper(text)), QByteArray("AB1\xE9Z_"));
    }
};

ZT_TEST_GUILESS_MAIN(TestBarcodeEncoders)
#include "tst_barcodeencoders.moc"
