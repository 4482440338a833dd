/*
 * Holds the glyph tables of the linear barcode fonts and the lookup the renderers use to turn a
 * symbol's characters into bars. The tables start empty, and a renderer that finds its own table
 * empty calls buildBarcodeTables, which refills all seven from the pattern strings below.
 * findBarcodeGlyph then returns the modules for a character, and barcodeColor turns a module into
 * a colour using the shared bar colour. The characters assigned here are a contract with
 * BarcodeEncoders.cpp, so a change on one side needs the same change on the other.
 */
#include "BarcodeTables.h"

#include <cstring>

// For this table and the MSI one, the printed field is a digit's value; for Code 128, Code 93,
// Codabar and Code 39 it is a Latin-1 character code.
QVector<BarcodeGlyph> eanUpcGlyphs;
QVector<BarcodeGlyph> msiGlyphs;
QVector<BarcodeGlyph> postnetGlyphs;
QVector<BarcodeGlyph> code128Glyphs;
QVector<BarcodeGlyph> code93Glyphs;
QVector<BarcodeGlyph> codabarGlyphs;
QVector<BarcodeGlyph> code39Glyphs;

// barcodeImage overwrites this before it draws, and the renderers read it while painting, so it
// must be set before rendering starts.
QColor barcodeBarColor = Qt::black;

namespace {

// Suits only the tables printed as digits, where values from 128 up print nothing. The tables
// printed as characters use 0 instead.
constexpr unsigned char kPrintNothing = 255;
constexpr unsigned char kBarcodeTablesLongBars = 254;

// EAN/UPC number set A (ISO/IEC 15420) by digit; set C is its complement, set B set C mirrored.
const char *const kEanSetA[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                  "0110001", "0101111", "0111011", "0110111", "0001011"};

// Stores the numbers 1 and 0 rather than the characters "1" and "0", because barcodeColor compares
// a module with the number 1.
QByteArray moduleBytes(const char *bits)
{
    QByteArray m;
    for (const char *p = bits; *p; ++p)
        m.append(*p == '1' ? char(1) : char(0));
    return m;
}

// For digit 0, set A's 0001101 becomes 1110010.
QByteArray eanSetC(int digit)
{
    QByteArray m = moduleBytes(kEanSetA[digit]);
    for (char &b : m)
        b = b ? 0 : 1;
    return m;
}

// Reads set C backwards: for digit 0, 1110010 becomes 0100111.
QByteArray eanSetB(int digit)
{
    const QByteArray c = eanSetC(digit);
    QByteArray b;
    for (int k = c.size() - 1; k >= 0; --k)
        b.append(c.at(k));
    return b;
}

BarcodeGlyph glyph(unsigned char character, const QByteArray &modules, unsigned char printed)
{
    BarcodeGlyph g;
    g.character = character;
    // The count is held in one byte, so a pattern may have at most 255 modules. It equals the
    // stored size unless the caller changes it afterwards, as the EAN blanks do.
    g.moduleCount = static_cast<unsigned char>(modules.size());
    g.modules = modules;
    g.printed = printed;
    return g;
}

// Run lengths (bar first, alternating) written out as modules.
QByteArray runModules(const char *widths)
{
    // The widths "212222" become 11011001100. The stop pattern has a seventh run and comes to 13
    // modules, which is why the Code 128 renderer paints up to 13.
    QByteArray m;
    char value = 1;
    for (const char *p = widths; *p; ++p) {
        m.append(QByteArray(*p - '0', value));
        value = value ? 0 : 1;
    }
    return m;
}

// Element widths of the Code 128 values 0..106 (ISO/IEC 15417), bar first.
const char *const kCode128Widths[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Code 93 values 0..46 and the start/stop pattern, 9 modules each.
const char *const kCode93Modules[48] = {
    "100010100", "101001000", "101000100", "101000010", "100101000", "100100100", "100100010", "101010000",
    "100010010", "100001010", "110101000", "110100100", "110100010", "110010100", "110010010", "110001010",
    "101101000", "101100100", "101100010", "100110100", "100011010", "101011000", "101001100", "101000110",
    "100101100", "100010110", "110110100", "110110010", "110101100", "110100110", "110010110", "110011010",
    "101101100", "101100110", "100110110", "100111010", "100101110", "111010100", "111010010", "111001010",
    "101101110", "101110110", "110101110", "100100110", "111011010", "111010110", "100110010", "101011110"};
// A character's position is its Code 93 value and its index in kCode93Modules, so the order must
// match the list in code93Value.
const char kCode93Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// Codabar: which of the seven elements (bar, space, ..., bar) are wide.
const char kCodabarChars[] = "0123456789-$:/.+ABCD";
const char *const kCodabarWide[20] = {"0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001",
                                      "0100100", "0110000", "1001000", "0001100", "0011000", "1000101", "1010001",
                                      "1010100", "0010101", "0011010", "0101001", "0001011", "0001110"};

// Code 39: which of the nine elements are wide.
const char kCode39Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.=$/+%*";
const char *const kCode39Wide[44] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
    "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
    "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
    "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
    "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
    "010100010", "010001010", "000101010", "010010100"};

// Character ranges must not overlap, since a lookup returns the first match: "A" to "J" hold set
// B, "K" to "T" set C, and "U" to "Y" with "u" to "y" the blanks.
void buildEanUpc()
{
    auto &t = eanUpcGlyphs;
    t.append(glyph(' ', QByteArray(7, 0), kPrintNothing));
    t.append(glyph('!', moduleBytes("01"), kPrintNothing));
    const unsigned char addOnA[10] = {34, 35, 36, 37, 38, 44, 46, 47, 58, 59};
    for (int d = 0; d < 10; ++d)
        t.append(glyph(addOnA[d], moduleBytes(kEanSetA[d]), d));
    // The outer guards, and the centre guard below, get the long-bar mark, which makes the
    // renderer draw them 140 pixels high instead of 130.
    t.append(glyph('(', moduleBytes("101"), kBarcodeTablesLongBars));
    t.append(glyph(')', moduleBytes("010101"), kPrintNothing));
    t.append(glyph('*', moduleBytes("01010"), kBarcodeTablesLongBars));
    t.append(glyph('+', moduleBytes("1011"), kPrintNothing));
    for (int d = 0; d < 10; ++d)
        t.append(glyph('0' + d, moduleBytes(kEanSetA[d]), d));
    for (int d = 0; d < 10; ++d)
        t.append(glyph('A' + d, eanSetB(d), d));
    for (int d = 0; d < 10; ++d)
        t.append(glyph('K' + d, eanSetC(d), d));
    // The blanks under which the leading (and UPC's trailing) digit is printed.
    for (int d = 0; d < 10; ++d) {
        BarcodeGlyph blank = glyph(d < 5 ? 'U' + d : 'u' + d - 5, QByteArray(7, 0), d);
        // The renderer advances over 13 modules but has only 7 to paint, leaving a 26 pixel white
        // field with room for the digit below.
        blank.moduleCount = 13;
        t.append(blank);
    }
    // These have the same bars as the plain digits of sets A and C, but drawn longer and with
    // nothing printed below. encodeUpc uses them for the first and the check digit.
    for (int d = 0; d < 10; ++d)
        t.append(glyph('a' + d, moduleBytes(kEanSetA[d]), kBarcodeTablesLongBars));
    for (int d = 0; d < 10; ++d)
        t.append(glyph('k' + d, eanSetC(d), kBarcodeTablesLongBars));
    const unsigned char addOnB[10] = {122, 61, 63, 64, 91, 92, 93, 95, 123, 125};
    for (int d = 0; d < 10; ++d)
        t.append(glyph(addOnB[d], eanSetB(d), d));
}

void buildMsi()
{
    msiGlyphs.append(glyph('(', moduleBytes("110"), kPrintNothing));
    for (int d = 0; d < 10; ++d) {
        QByteArray m;
        // Writes the digit's four bits, highest first, as 110 for a one and 100 for a zero. The
        // digit 5 is 0101 and gives 100110100110.
        for (int bit = 3; bit >= 0; --bit)
            m += moduleBytes((d >> bit) & 1 ? "110" : "100");
        msiGlyphs.append(glyph('0' + d, m, d));
    }
    msiGlyphs.append(glyph(')', moduleBytes("1001"), kPrintNothing));
}

// A module here is a whole bar: 1 is full height and 0 half height. The POSTNET renderer does not
// read the printed field, so it stays 0.
void buildPostnet()
{
    const char *const bars[10] = {"11000", "00011", "00101", "00110", "01001",
                                  "01010", "01100", "10001", "10010", "10100"};
    postnetGlyphs.append(glyph('(', moduleBytes("1"), 0));
    for (int d = 0; d < 10; ++d)
        postnetGlyphs.append(glyph('0' + d, moduleBytes(bars[d]), 0));
    postnetGlyphs.append(glyph(')', moduleBytes("1"), 0));
}

void buildCode128()
{
    auto add = [](int c, int value, int printed) {
        code128Glyphs.append(glyph(c, runModules(kCode128Widths[value]), printed));
    };
    // Value 0 is the space, reachable through several characters. encodeCode128 writes 194, which
    // prints as a blank.
    add(32, 0, 32);
    add(212, 0, 212);
    add(252, 0, 252);
    add(194, 0, 32);
    for (int c = 33; c <= 126; ++c)
        add(c, c - 32, c);
    // Covers the values 95 to 106, including start B as character 204 and stop as 206. The loop
    // after it gives the same patterns a second set of characters.
    for (int c = 195; c <= 206; ++c)
        add(c, c - 100, c);
    for (int c = 240; c <= 251; ++c)
        add(c, c - 145, c);
}

void buildCode93()
{
    auto add = [](char c, int value, unsigned char printed) {
        code93Glyphs.append(glyph(c, moduleBytes(kCode93Modules[value]), printed));
    };
    // Subtracts pointers without a null test, so it may only be called with characters that
    // kCode93Chars contains.
    auto valueOf = [](char c) { return int(std::strchr(kCode93Chars, c) - kCode93Chars); };
    for (char c : {'$', '%', '+', '-', '.', '/'})
        add(c, valueOf(c), c);
    for (char c = '0'; c <= '9'; ++c)
        add(c, valueOf(c), c);
    // Both characters are needed: encodeCode93 writes "=" for a space in the data, but a check
    // character of value 38 comes out as a real space.
    add('=', 38, ' ');
    add(' ', 38, ' ');
    for (char c = 'A'; c <= 'Z'; ++c)
        add(c, valueOf(c), c);
    // These four values occur only as check characters. Their characters must match the end of the
    // list in code93CheckCharacter.
    add('!', 43, 0);
    add('#', 44, 0);
    add('&', 45, 0);
    add('@', 46, 0);
    add('(', 47, 0);
    // The stop pattern carries the termination bar.
    code93Glyphs.append(glyph(')', moduleBytes(kCode93Modules[47]) + moduleBytes("1"), 0));
}

void buildCodabar()
{
    // A narrow bar is 1 module, a wide bar 3, a narrow space 2 and a wide space 4.
    for (int k = 0; k < 20; ++k) {
        // The digit 0 has the widths 1, 2, 1, 2, 1, 4 and 3, 14 modules in all. A glyph starts and
        // ends with a bar, so the renderer adds the white gap between characters.
        QByteArray m;
        for (int e = 0; e < 7; ++e) {
            const bool bar = e % 2 == 0;
            const bool wide = kCodabarWide[k][e] == '1';
            m += QByteArray(bar ? (wide ? 3 : 1) : (wide ? 4 : 2), bar ? 1 : 0);
        }
        codabarGlyphs.append(glyph(kCodabarChars[k], m, kCodabarChars[k]));
    }
}

void buildCode39()
{
    for (int k = 0; k < 44; ++k) {
        QByteArray m;
        for (int e = 0; e < 9; ++e)
            m += QByteArray(kCode39Wide[k][e] == '1' ? 2 : 1, e % 2 == 0 ? 1 : 0);
        const char c = kCode39Chars[k];
        // "=" stands for a space and "*" is the start and stop character, so both print as blanks
        // under the bars.
        code39Glyphs.append(glyph(c, m, c == '=' || c == '*' ? ' ' : c));
    }
}

} // namespace

void buildBarcodeTables()
{
    // Clearing first keeps a repeated call from appending a second set of glyphs. It also ends the
    // life of pointers that findBarcodeGlyph returned earlier.
    for (auto *t : {&eanUpcGlyphs, &msiGlyphs, &postnetGlyphs, &code128Glyphs, &code93Glyphs, &codabarGlyphs,
                    &code39Glyphs})
        t->clear();
    buildEanUpc();
    buildMsi();
    buildPostnet();
    buildCode128();
    buildCode93();
    buildCodabar();
    buildCode39();
}

// Searches in order and returns a pointer into the table, valid until that table changes, or null
// when the character has no glyph. Pass the byte as unsigned, so that characters above 127, such
// as Code 128's start, match.
const BarcodeGlyph *findBarcodeGlyph(const QVector<BarcodeGlyph> &table, unsigned char character)
{
    for (const BarcodeGlyph &g : table) {
        if (g.character == character)
            return &g;
    }
    return nullptr;
}

// Only the value 1 gives the bar colour; any other flag gives white.
QColor barcodeColor(int flag)
{
    return flag == 1 ? barcodeBarColor : QColor(Qt::white);
}

// The cast keeps bytes above 127 positive. Null and empty strings both give 0.
int barcodeAsc(const char *s)
{
    return s ? static_cast<unsigned char>(s[0]) : 0;
}

// Positions count from 1, and a count past the end is cut to what remains: from "ABCDE", start 4
// and count 9 give "DE". A start below 1 or past the end gives an empty array.
QByteArray barcodeMid(const char *s, int start, int count)
{
    if (!s || start < 1 || count <= 0)
        return QByteArray();
    const int length = int(std::strlen(s));
    if (start > length)
        return QByteArray();
    return QByteArray(s + start - 1, qMin(count, length - start + 1));
}

// Changes the buffer in place, so it must be writable. Only ASCII letters change, whatever the
// locale, which leaves the bytes of UTF-8 sequences intact; a null pointer is returned as it came.
char *barcodeToUpper(char *s)
{
    for (char *p = s; p && *p; ++p) {
        if (*p >= 'a' && *p <= 'z')
            *p = char(*p - 'a' + 'A');
    }
    return s;
}
