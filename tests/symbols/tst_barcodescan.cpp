/*
 * Draws texts with barcodeImage, saves each picture as a PNG and compares what zbarimg reads from
 * it with the expected texts. initTestCase has to find the program first, since scan() starts it
 * by the stored path. Both the table-driven test and the colour test go through scan(), which adds
 * a white border, waits for the process and returns the sorted lines of its output. Expected lists
 * of more than one entry must therefore be in sorted order too.
 */
#include <QtTest>

#include "BarcodeImage.h"
#include "BarcodeType.h"
#include "ZtTestEnvironment.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// Every symbology a scanner reads is drawn through the barcode chain and read back with
// zbarimg: a symbol that does not scan is the fault these tests are for.
class TestBarcodeScan : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object and takes the picture file with it when it is destroyed.
    QTemporaryDir m_dir;
    QString m_zbarimg;

    // The symbols zbarimg finds in the picture, one per line, sorted.
    QStringList scan(const QImage &symbol, const QStringList &options)
    {
        // Scanners need a quiet zone; the renderers leave none on the left.
        QImage padded(symbol.width() + 80, symbol.height() + 80, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so without this fill the border would not be a
        // dependable quiet zone.
        padded.fill(Qt::white);
        // The temporary painter is destroyed at the end of this statement, so painting has ended
        // before the picture is saved.
        QPainter(&padded).drawImage(40, 40, symbol);
        // Each scan overwrites the same file, which works because the call waits for zbarimg
        // before it returns.
        const QString file = m_dir.filePath(QStringLiteral("symbol.png"));
        // A failure comes back as a text in angle brackets, so the caller's comparison fails and
        // its message shows the cause.
        if (!padded.save(file))
            return {QStringLiteral("<not saved>")};
        QProcess zbar;
        zbar.start(m_zbarimg, QStringList{"--nodbus", "-q", "--raw"} + options + QStringList{file});
        // This is also false when the program could not be started, not only after 60 seconds.
        if (!zbar.waitForFinished(60000))
            return {QStringLiteral("<zbarimg did not finish>")};
        // Empty parts are skipped because of the line feed after the last symbol. Nothing is
        // trimmed, so the leading space of a text such as " S" survives.
        QStringList found = QString::fromUtf8(zbar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // A symbol with an add-on gives two lines, and the comparison should not depend on the
        // order in which zbarimg prints them.
        found.sort();
        return found;
    }

private slots:
    void initTestCase()
    {
        // When a check fails in initTestCase, Qt Test runs none of the other test functions.
        QVERIFY(m_dir.isValid());
        m_zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        QVERIFY2(!m_zbarimg.isEmpty(), "zbarimg (Debian zbar-tools, installed by tools/setup.sh) is needed");
    }

    void scans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("read");

        const QStringList none;
        const QStringList addOns{"-Sean2.enable", "-Sean5.enable"};
        QTest::newRow("EAN 13") << "123456789012" << int(Ean13) << none << QStringList{"1234567890128"};
        // The thirteenth digit given, 4, is also the one the first twelve lead to: 33 + 3 * 21 =
        // 96, and 4 more make 100.
        QTest::newRow("EAN 13 of 13 digits") << "9780201379624" << int(Ean13) << none << QStringList{"9780201379624"};
        // Fourteen digits are read as 12 and an add-on of 2. The check digit is not part of the
        // input; it appears as the final 4 of the long number.
        QTest::newRow("EAN 13 + 2") << "97802013796212" << int(Ean13) << addOns << QStringList{"12", "9780201379624"};
        QTest::newRow("EAN 13 + 5") << "97802013796251995" << int(Ean13) << addOns
                                    << QStringList{"51995", "9780201379624"};
        // A count that fits no form still draws a readable symbol, here one of zeros only.
        QTest::newRow("EAN 13 wrong count") << "123" << int(Ean13) << none << QStringList{"0000000000000"};
        QTest::newRow("EAN 8") << "1234567" << int(Ean8) << none << QStringList{"12345670"};
        // The symbol that comes out is valid in itself: 0005000 with the check digit 5.
        QTest::newRow("EAN 8 too short") << "12" << int(Ean8) << none << QStringList{"00050005"};
        // A UPC-A symbol is an EAN 13 symbol with a leading 0, and zbar reports it that way unless
        // UPC-A is enabled as in the next row.
        QTest::newRow("UPC-A as EAN 13") << "03600029145" << int(Upc) << none << QStringList{"0036000291452"};
        QTest::newRow("UPC-A") << "12345678901" << int(Upc) << QStringList{"-Supca.enable"} << QStringList{"123456789012"};
        QTest::newRow("UPC-A + 2") << "1234567890113" << int(Upc) << addOns << QStringList{"0123456789012", "13"};
        QTest::newRow("UPC-A + 5") << "1234567890151995" << int(Upc) << addOns << QStringList{"0123456789012", "51995"};

        QTest::newRow("Code 128") << "Zentari 4.0" << int(Code128) << none << QStringList{"Zentari 4.0"};
        // The start code 104, the space (value 0) and S (51, weight 2) add up to 206 = 2 * 103, so
        // the check value is 0.
        QTest::newRow("Code 128 check value 0") << " S" << int(Code128) << none << QStringList{" S"};
        QTest::newRow("Code 128 accented letter dropped") << QString::fromUtf8("Café") << int(Code128) << none
                                                          << QStringList{"Caf"};
        QTest::newRow("Code 128 control byte dropped") << "A\tB" << int(Code128) << none << QStringList{"AB"};
        QString longText;
        for (int k = 0; longText.size() < 250; ++k)
            longText += QStringLiteral("Item %1; ").arg(k);
        longText.truncate(250);
        // zbar keeps at most 255 characters of a symbol, so the longest text it can read back is
        // short of 300; 250 characters still run to 5575 px.
        QTest::newRow("Code 128 250 characters") << longText << int(Code128) << none << QStringList{longText};

        QTest::newRow("Code 39") << "ZT-2026 $/+%." << int(Code39) << none << QStringList{"ZT-2026 $/+%."};
        QTest::newRow("Code 39 lower case") << "abc 12" << int(Code39) << none << QStringList{"ABC 12"};
        // The star is the start and stop character of Code 39; one inside the text would end the
        // symbol early.
        QTest::newRow("Code 39 inner star dropped") << "a*b" << int(Code39) << none << QStringList{"AB"};

        QTest::newRow("Code 93") << "code 93" << int(Code93) << none << QStringList{"CODE 93"};
        // Long enough for both check weights to wrap.
        QTest::newRow("Code 93 long") << "ZENTARI-CATALOGUE 42/$+% X" << int(Code93) << none
                                      << QStringList{"ZENTARI-CATALOGUE 42/$+% X"};

        const QStringList shortCodabar{"-Scodabar.min-length=1"};
        // The A and B around the text are the start and stop characters, which zbar reports along
        // with the data.
        QTest::newRow("Codabar") << "12-34" << int(Codabar) << shortCodabar << QStringList{"A12-34B"};
        QTest::newRow("Codabar all characters") << "0123456789-$:/.+" << int(Codabar) << none
                                                << QStringList{"A0123456789-$:/.+B"};

        const QStringList i25{"-Si25.min-length=2"};
        QTest::newRow("I2/5") << "1234" << int(Interleaved2of5) << i25 << QStringList{"1234"};
        // The digits are coded in pairs, so an odd count is filled up with a zero in front.
        QTest::newRow("I2/5 odd count") << "123" << int(Interleaved2of5) << i25 << QStringList{"0123"};
        // Letters, the full stop and spaces are dropped, and the digits around them join into one
        // number.
        QTest::newRow("I2/5 every digit") << "No. 98765 43210" << int(Interleaved2of5) << i25
                                          << QStringList{"9876543210"};
    }
    void scans()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QStringList, options);
        QFETCH(QStringList, read);
        const QImage image = barcodeImage(text, type, Qt::black);
        // Stops here on a null image, before scan() would save an empty white picture.
        QVERIFY(!image.isNull());
        QCOMPARE(scan(image, options), read);
    }

    // A coloured symbol scans as well as a black one.
    void darkColourScans()
    {
        QCOMPARE(scan(barcodeImage("Zentari", Code128, Qt::darkBlue), {}), QStringList{"Zentari"});
    }
};

ZT_TEST_GUI_MAIN(TestBarcodeScan)
#include "tst_barcodescan.moc"
