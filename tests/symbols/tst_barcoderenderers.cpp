/*
 * Checks the linear barcodes at three depths: the glyph tables, the encode and render pairs, and
 * barcodeImage, which takes a text and a type straight to a picture. Pictures are judged by their
 * size and by single pixels, and sampleRow turns a pixel row into a string of modules to compare
 * with a pattern worked out by hand. The expected EAN, Code 128 and MSI widths follow from 2 px a
 * module and a 5-px margin on the right, those of Postnet from 6 px a bar. A text or width that
 * cannot be drawn through barcodeImage has to end in a null image.
 */
#include <QtTest>

#include "BarcodeEncoders.h"
#include "BarcodeImage.h"
#include "BarcodeRenderers.h"
#include "BarcodeTables.h"
#include "BarcodeType.h"
#include "ZtTestEnvironment.h"

namespace {

// All three channels must be above 200, so a pure red or blue bar, with one channel at 255 and the
// others at 0, still counts as dark.
bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

// The picture's row `y` read every `step` pixels from `x0`, as "1" (dark) and "0" (white).
QByteArray sampleRow(const QImage &image, int y, int x0, int step, int count)
{
    // The last sample lies at x0 + (count - 1) * step and has to be inside the picture: 2, 6 and
    // 32 read columns 2, 8 and so on up to 188 of a 192-px Postnet symbol.
    QByteArray out;
    for (int k = 0; k < count; ++k)
        out.append(isWhite(image.pixel(x0 + k * step, y)) ? '0' : '1');
    return out;
}

// An image without pixels, a null one included, counts as white, because the loops find nothing
// dark in it.
bool allWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!isWhite(image.pixel(x, y)))
                return false;
        }
    }
    return true;
}

// A failed encode gives a null image of size 0 x 0, so its size row fails instead of measuring a
// half-built symbol.
QImage encodeAndRender(int (*encode)(const char *, QByteArray &), QImage (*render)(const QByteArray &), const char *text)
{
    QByteArray symbol;
    if (encode(text, symbol) != 0)
        return QImage();
    return render(symbol);
}

} // namespace

class TestBarcodeRenderers : public QObject
{
    Q_OBJECT
private slots:
    void tablesBuildTheSameTwice()
    {
        buildBarcodeTables();
        // This has to be a copy: a reference would follow the second build and compare the table
        // with itself.
        const QVector<BarcodeGlyph> first = code128Glyphs;
        buildBarcodeTables();
        // A build that appended to the table instead of replacing it would double the size here.
        // QCOMPARE leaves the function on a mismatch, so the loop's indexes stay inside both
        // tables.
        QCOMPARE(code128Glyphs.size(), first.size());
        for (int k = 0; k < first.size(); ++k) {
            QCOMPARE(code128Glyphs.at(k).character, first.at(k).character);
            QCOMPARE(code128Glyphs.at(k).modules, first.at(k).modules);
        }
        QCOMPARE(eanUpcGlyphs.size(), 2 + 10 + 4 + 7 * 10);
        QCOMPARE(code128Glyphs.size(), 4 + 94 + 12 + 12);
        QCOMPARE(code93Glyphs.size(), 6 + 10 + 2 + 26 + 4 + 2);
        QCOMPARE(codabarGlyphs.size(), 20);
        QCOMPARE(code39Glyphs.size(), 44);
        QCOMPARE(msiGlyphs.size(), 12);
        QCOMPARE(postnetGlyphs.size(), 12);
    }

    // Every symbology's characters have the widths its standard gives them.
    void glyphWidths()
    {
        for (const BarcodeGlyph &g : code39Glyphs)
            QCOMPARE(int(g.moduleCount), 12);
        for (const BarcodeGlyph &g : codabarGlyphs)
            QCOMPARE(int(g.moduleCount), QByteArray("0123456789-$").contains(char(g.character)) ? 14 : 16);
        for (const BarcodeGlyph &g : code128Glyphs)
            QCOMPARE(int(g.moduleCount), g.character == 206 || g.character == 251 ? 13 : 11);
        for (const BarcodeGlyph &g : code93Glyphs)
            QCOMPARE(int(g.moduleCount), g.character == ')' ? 10 : 9);
        const BarcodeGlyph *blank = findBarcodeGlyph(eanUpcGlyphs, 'U');
        QVERIFY(blank);
        QCOMPARE(int(blank->moduleCount), 13);
        // The glyph is 13 modules wide but its seven pattern bytes are all zero, so it takes up
        // room without drawing a bar.
        QCOMPARE(blank->modules, QByteArray(7, 0));
        QCOMPARE(int(blank->printed), 0);
        const BarcodeGlyph *longA0 = findBarcodeGlyph(eanUpcGlyphs, 'a');
        QVERIFY(longA0);
        QCOMPARE(longA0->modules, findBarcodeGlyph(eanUpcGlyphs, '0')->modules);
        QCOMPARE(int(longA0->printed), 254);
        // Code 128 check characters above 194 carry the values 95 and up.
        QCOMPARE(findBarcodeGlyph(code128Glyphs, 195)->modules, findBarcodeGlyph(code128Glyphs, 240)->modules);
    }

    void sizes_data()
    {
        // The pictures are drawn while the rows are built; sizes() then has only the comparison
        // left.
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QSize>("size");
        QByteArray ean13;
        QCOMPARE(encodeEan13("123456789012", ean13), 0);
        // 13 blank + 3 + 42 + 5 + 42 + 3 modules of 2 px, and the 5-px margin.
        QTest::newRow("EAN 13") << renderEanUpcBars(ean13) << QSize(221, 150);
        // Two frame bars and five bars for each of the five digits and the check digit make 32
        // bars, and 32 * 6 = 192.
        QTest::newRow("Postnet") << encodeAndRender(encodePostnet, renderPostnetBars, "12345") << QSize(192, 20);
        // Start, one character and check have 11 modules each and the stop has 13, together 46,
        // and 46 * 2 + 5 = 97.
        QTest::newRow("Code 128 0") << encodeAndRender(encodeCode128, renderCode128Bars, "0") << QSize(97, 150);
        QTest::newRow("Codabar 1") << encodeAndRender(encodeCodabar, renderCodabarBars, "1") << QSize(109, 150);
        QByteArray none;
        // A text without a digit is no error to this encoder: it returns 0, and the symbol still
        // has a width.
        QCOMPARE(encodeInterleaved2of5("none", none), 0);
        QTest::newRow("I2/5 without digits") << renderInterleaved2of5Bars(none, "none") << QSize(18, 80);
        // None of these characters has a Code 39 glyph, so the 5-px margin is all that remains of
        // the width.
        QTest::newRow("glyph-less text") << renderCode39Bars("\x01\x02~") << QSize(5, 150);
        // A long text is drawn whole: 302 characters of 11 modules and the 13-module stop.
        QTest::newRow("Code 128 300 characters")
            << encodeAndRender(encodeCode128, renderCode128Bars, QByteArray(300, 'x').constData())
            << QSize(2 * (302 * 11 + 13) + 5, 150);
    }
    void sizes()
    {
        QFETCH(QImage, image);
        QFETCH(QSize, size);
        QCOMPARE(image.size(), size);
    }

    void glyphLessTextIsWhite()
    {
        QVERIFY(allWhite(renderEanUpcBars("~~~")));
    }

    void longCode128DrawnToTheEnd()
    {
        const QImage image = encodeAndRender(encodeCode128, renderCode128Bars, QByteArray(300, 'x').constData());
        // The stop pattern ends with a 2-module bar just before the margin.
        const int end = image.width() - 5;
        // The last bar covers end - 4 to end - 1; reading both of its edges shows that it is there
        // in full.
        QVERIFY(!isWhite(image.pixel(end - 1, 65)));
        QVERIFY(!isWhite(image.pixel(end - 4, 65)));
        QVERIFY(isWhite(image.pixel(end, 65)));
    }

    // A symbol wider than 32767 px is refused rather than given gigabytes of canvas.
    void widthBound_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("width"); // 0: null image
        // 1400 characters, start and check of 11 modules, the 13-module stop, the margin.
        QTest::newRow("Code 128 just inside") << int(Code128) << 1400 << 2 * (1402 * 11 + 13) + 5;
        // 2 * (1502 * 11 + 13) + 5 = 33075 px, just past the bound, while the row above comes to
        // 30875 px.
        QTest::newRow("Code 128 outside") << int(Code128) << 1500 << 0;
        QTest::newRow("Code 128 huge") << int(Code128) << 200000 << 0;
        QTest::newRow("Code 39 huge") << int(Code39) << 200000 << 0;
        // At five bars a digit and 6 px a bar this would be more than 6,000,000 px wide.
        QTest::newRow("Postnet huge") << int(Postnet) << 200000 << 0;
        QTest::newRow("I2/5 huge") << int(Interleaved2of5) << 200000 << 0;
        QTest::newRow("MSI huge") << int(Msi) << 200000 << 0;
    }
    void widthBound()
    {
        QFETCH(int, type);
        QFETCH(int, length);
        QFETCH(int, width);
        const QImage image = barcodeImage(QString(length, QLatin1Char('7')), type, Qt::black);
        QCOMPARE(image.width(), width);
        if (width > 0)
            QVERIFY(!isWhite(image.pixel(width - 6, 65))); // the stop pattern's last bar
    }

    void nullImages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::newRow("type 11") << "123" << 11;
        QTest::newRow("type -1") << "123" << -1;
        // The loop needs the type values to run without a gap from QrCode to Upc; a type added
        // after Upc would not be tried.
        for (int type = QrCode; type <= Upc; ++type)
            QTest::newRow(qPrintable(QStringLiteral("empty, type %1").arg(type))) << QString() << type;
    }
    void nullImages()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QVERIFY(barcodeImage(text, type, Qt::black).isNull());
    }

    void everyLinearTypeDraws()
    {
        // Eleven digits are the count UPC-A takes, one short of what EAN 13 needs, and a picture
        // must come out all the same. Whether it can be read is not asked here.
        for (int type = Codabar; type <= Upc; ++type)
            QVERIFY2(!barcodeImage("12345678901", type, Qt::black).isNull(), qPrintable(QString::number(type)));
    }

    void coloursOneAfterTheOther()
    {
        // Both pictures are drawn before either is looked at, because the bar colour passes
        // through the global barcodeBarColor: the first picture must keep its red after the second
        // call has set blue.
        const QImage red = barcodeImage("42", Code128, Qt::red);
        const QImage blue = barcodeImage("42", Code128, Qt::blue);
        // The start character's first bar is at x = 0.
        QCOMPARE(red.pixel(0, 65), QColor(Qt::red).rgb());
        QCOMPARE(blue.pixel(0, 65), QColor(Qt::blue).rgb());
        QCOMPARE(barcodeBarColor, QColor(Qt::blue));
    }

    void eanGuardsAreLonger()
    {
        // The leading 1 has no bars of its own; it sets the parities of the six digits after it.
        // The first digit drawn is therefore the 2, from module 16 on.
        const QImage image = barcodeImage("123456789012", Ean13, Qt::black);
        // 13 blank modules, then the guard 101: bar at module 13, reaching 10 px further down.
        QVERIFY(!isWhite(image.pixel(2 * 13, 139)));
        QVERIFY(isWhite(image.pixel(2 * 13 + 2, 60)));
        // Digit 2 of parity A (0010011) has its first bar at its 3rd module, 130 px high only.
        QVERIFY(!isWhite(image.pixel(2 * 18, 60)));
        QCOMPARE(sampleRow(image, 60, 0, 2, 13), QByteArray(13, '0'));
    }

    // zbar cannot read MSI and Postnet, so their modules are read back from the picture.
    void msiModules()
    {
        // The check digit: 4 and 2 doubled are 8 and 4, with 3 and 1 the sum is 16, and 4 more
        // make 20.
        const QImage image = barcodeImage("1234", Msi, Qt::black);
        // "(" 110; 1 0001, 2 0010, 3 0011, 4 0100 and the check 4 with each bit as 110 or 100; ")" 1001.
        const QByteArray expected = QByteArray("110")
                                    + "100100100110" + "100100110100" + "100100110110" + "100110100100" + "100110100100"
                                    + "1001";
        QCOMPARE(image.size(), QSize(2 * expected.size() + 5, 150));
        // The two passes read the left and the right pixel of each 2-px module, so a bar that is 1
        // px too thin or shifted by 1 px fails one of them.
        QCOMPARE(sampleRow(image, 65, 0, 2, expected.size()), expected);
        QCOMPARE(sampleRow(image, 65, 1, 2, expected.size()), expected);
    }

    void postnetBars()
    {
        // The digits add up to 15, so the check digit is 5.
        const QImage image = barcodeImage("12345", Postnet, Qt::black);
        // Frame bar, 1 00011, 2 00101, 3 00110, 4 01001, 5 01010, check 5 01010, frame bar.
        const QByteArray full = QByteArray("1") + "00011" + "00101" + "00110" + "01001" + "01010" + "01010" + "1";
        QCOMPARE(full.size(), 32);
        // Row 5 is reached by the tall bars alone and so gives the code, row 15 is crossed by tall
        // and short bars alike, and column 0 of each 6-px cell is the gap between bars.
        QCOMPARE(sampleRow(image, 5, 2, 6, 32), full);
        QCOMPARE(sampleRow(image, 15, 2, 6, 32), QByteArray(32, '1'));
        QCOMPARE(sampleRow(image, 15, 0, 6, 32), QByteArray(32, '0'));
    }
};

ZT_TEST_GUI_MAIN(TestBarcodeRenderers)
#include "tst_barcoderenderers.moc"
