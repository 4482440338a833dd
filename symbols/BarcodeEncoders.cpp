/*
 * Turns typed text into the strings from which linear barcodes are drawn. The encoders follow one
 * course: clear the output, return 1 for a null or empty text, filter the text, add check
 * characters where used here, and frame the result with start and stop patterns. Except for
 * Interleaved 2 of 5, what they write must match the characters in the glyph tables of
 * BarcodeTables.cpp, because the renderers skip a character without a glyph. EAN 13 and UPC share
 * the digit splitting and add-on code, and EAN 8 uses the same check digit. No state is kept
 * between calls.
 */
#include "BarcodeEncoders.h"

#include "BarcodeTables.h"

#include <QVector>

#include <cstring>

namespace {

// Has to run before any loop over the text: digitsOf and the encoders' own loops dereference the
// pointer without a null test.
bool isEmptyText(const char *text)
{
    return !text || !*text;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Drops separators such as spaces and hyphens, so "12-34" gives "1234". The result can be empty
// even when the text was not.
QByteArray digitsOf(const char *text)
{
    QByteArray d;
    for (const char *p = text; *p; ++p) {
        if (isDigit(*p))
            d.append(*p);
    }
    return d;
}

// Weights 3, 1, 3, ... from the rightmost digit, as EAN and UPC check them.
int ean13CheckDigit(const QByteArray &digits)
{
    int sum = 0;
    for (int k = 0; k < digits.size(); ++k) {
        const int weight = (digits.size() - 1 - k) % 2 == 0 ? 3 : 1;
        sum += (digits.at(k) - '0') * weight;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten. For
    // 123456789012 the sum is 92, so the check digit is 8.
    return (10 - sum % 10) % 10;
}

// The number and the optional 2- or 5-digit add-on of an EAN 13 or UPC text. The digit after
// the number is its check digit when the user typed one; it is recomputed, so it is skipped.
// Any other count gives the all-zero number.
void splitEanUpcDigits(const QByteArray &digits, int length, QByteArray &number, QByteArray &addOn)
{
    // Filled before the count is tested, so the early return leaves a number of full length that
    // the callers can index.
    number = QByteArray(length, '0');
    addOn.clear();
    const int extra = digits.size() - length;
    // With length 12, 12 digits are the bare number, 13 include the check digit, 14 or 17 carry an
    // add-on, and 15 or 18 carry both. Sixteen digits fit none of these.
    if (extra < 0 || extra > 6 || extra == 4)
        return;
    number = digits.left(length);
    if (extra == 2 || extra == 5)
        addOn = digits.mid(length);
    else if (extra == 3 || extra == 6)
        addOn = digits.mid(length + 1);
}

// The blank with the human-readable digit printed under it.
char eanHumanReadable(int d)
{
    // Gives "U" to "Y" for 0 to 4 and "u" to "y" for 5 to 9, the characters buildEanUpc gives its
    // blanks.
    return char(d < 5 ? 'U' + d : 'u' + d - 5);
}

// Picks the font character for a digit in number set A, B or C. The digit 4 becomes "4", "E" or
// "O".
char eanCharacter(char parity, int d)
{
    switch (parity) {
    case 'B':
        return char('A' + d);
    case 'C':
        return char('K' + d);
    default:
        return char('0' + d);
    }
}

// "+", then the add-on digits with their delineators; parity A and B use their own font characters.
QByteArray eanAddOn(const QByteArray &digits)
{
    if (digits.isEmpty())
        return QByteArray();
    // These two lists must stay equal to addOnA and addOnB in buildEanUpc, or the add-on digits
    // get the wrong bars.
    static const unsigned char parityA[10] = {34, 35, 36, 37, 38, 44, 46, 47, 58, 59};
    static const unsigned char parityB[10] = {122, 61, 63, 64, 91, 92, 93, 95, 123, 125};
    QByteArray parity;
    if (digits.size() == 2) {
        static const char *const two[4] = {"AA", "AB", "BA", "BB"};
        // A two-digit add-on is checked only through its parity pattern: 53 % 4 is 1, so 5 is
        // drawn in parity A and 3 in parity B.
        parity = two[digits.toInt() % 4];
    } else {
        static const char *const five[10] = {"BBAAA", "BABAA", "BAABA", "BAAAB", "ABBAA",
                                             "AABBA", "AAABB", "ABABA", "ABAAB", "AABAB"};
        auto d = [&](int k) { return digits.at(k) - '0'; };
        // For 52495 this is 3 * 14 + 9 * 11 = 141, and the last digit 1 selects "BABAA". No check
        // digit is written; the parity pattern carries it.
        const int s = 3 * (d(0) + d(2) + d(4)) + 9 * (d(1) + d(3));
        parity = five[s % 10];
    }
    QByteArray out("+");
    for (int k = 0; k < digits.size(); ++k) {
        if (k > 0)
            out.append('!');
        const int d = digits.at(k) - '0';
        out.append(char(parity.at(k) == 'A' ? parityA[d] : parityB[d]));
    }
    return out;
}

int code93Value(char c)
{
    static const char chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
    if (c == '=')
        c = ' ';
    const char *at = std::strchr(chars, c);
    // strchr also finds the terminating zero, so a zero byte must be ruled out separately or it
    // would get the value 43.
    return at && c ? int(at - chars) : -1;
}

// The value must be 0 to 46, which a remainder of 47 guarantees. The last four characters stand
// for values that only check characters take.
char code93CheckCharacter(int value)
{
    static const char chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%!#&@";
    return chars[value];
}

} // namespace

int encodeCodabar(const char *text, QByteArray &symbol)
{
    symbol.clear();
    if (isEmptyText(text))
        return 1;
    QByteArray out("A");
    for (const char *p = text; *p; ++p) {
        // The letters A to D are dropped from the data because they are Codabar's start and stop
        // characters.
        if (isDigit(*p) || std::strchr("$+-/.:", *p))
            out.append(*p);
    }
    out.append('B');
    symbol = out;
    return 0;
}

// The check character is the weighted sum modulo 103, starting from 104, the value of start B. For
// "A" the sum is 104 + 33 * 1 = 137, the remainder is 34, and the check character is "B".
int encodeCode128(const char *text, QByteArray &symbol)
{
    symbol.clear();
    if (isEmptyText(text))
        return 1;
    constexpr char kStartB = char(204);
    constexpr char kStop = char(206);
    constexpr char kSpace = char(194);
    // Only code set B's printable range goes in: any other byte (a UTF-8 part of an accented
    // letter, a control byte) has no pattern drawn, and counting it in the check sum would
    // make the whole symbol unreadable.
    int sum = 104;
    int position = 0;
    QByteArray out(1, kStartB);
    for (const char *p = text; *p; ++p) {
        const int c = static_cast<unsigned char>(*p);
        if (c < 32 || c > 126)
            continue;
        // Kept reduced as it goes: a long text's weighted sum passes the range of an int.
        position = position % 103 + 1;
        sum = (sum + (c - 32) * position) % 103;
        out.append(c == ' ' ? kSpace : char(c));
    }
    const int check = sum % 103;
    // Mirrors the value layout in buildCode128: value 0 is character 194, 1 to 94 are 33 to 126,
    // and 95 to 102 are 195 to 202.
    out.append(check == 0 ? kSpace : char(check <= 94 ? check + 32 : check + 100));
    out.append(kStop);
    symbol = out;
    return 0;
}

int encodeCode39(const char *text, QByteArray &symbol)
{
    symbol.clear();
    if (isEmptyText(text))
        return 1;
    QByteArray data(text);
    // The Code 39 table has no glyph for a blank; "=" holds that pattern, so an unreplaced space
    // would be filtered out below.
    data.replace(' ', '=');
    barcodeToUpper(data.data());
    // "*" is the start/stop character: one inside the data reads as the end of the symbol.
    // Bytes without a pattern are dropped here too, so the symbol holds only what is drawn.
    static const char carried[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.=$/+%";
    QByteArray out("*");
    for (char c : data) {
        if (c && std::strchr(carried, c))
            out.append(c);
    }
    out.append('*');
    symbol = out;
    return 0;
}

int encodeCode93(const char *text, QByteArray &symbol)
{
    symbol.clear();
    if (isEmptyText(text))
        return 1;
    QByteArray data;
    QVector<int> values;
    for (const char *p = text; *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c == '=')
            continue; // "=" is the font's space, not a character of the text
        const int value = code93Value(c);
        if (value < 0)
            continue;
        // The "=" is stored for the glyph while the value stays 38, that of the space, so the
        // check characters count it correctly.
        data.append(c == ' ' ? '=' : c);
        values.append(value);
    }
    int sumC = 0;
    int sumK = 0;
    // Weights grow from the right: 1 to 20 repeating for the first check character, 2 to 15 and
    // then 1 for the second. Only accepted characters have entries in values, so dropped ones do
    // not shift the weights.
    for (int k = values.size() - 1, place = 1; k >= 0; --k, ++place) {
        sumC += values.at(k) * ((place - 1) % 20 + 1);
        sumK += values.at(k) * (place % 15 + 1);
    }
    const int checkC = sumC % 47;
    // The first check character is itself part of the second sum, with weight 1. For "A", value
    // 10, the results are 10 and 10 + 20 = 30, giving "(AAU)".
    const int checkK = (checkC + sumK) % 47;
    symbol = "(" + data + code93CheckCharacter(checkC) + code93CheckCharacter(checkK) + ")";
    return 0;
}

// The first digit has no bars of its own; it selects the parity pattern of the left six digits.
// 123456789012 gets check digit 8 and becomes "V(23E5GH*STKLMS(".
int encodeEan13(const char *text, QByteArray &symbol)
{
    symbol.clear();
    if (isEmptyText(text))
        return 1;
    QByteArray number;
    QByteArray addOn;
    splitEanUpcDigits(digitsOf(text), 12, number, addOn);
    static const char *const parities[10] = {"AAAAAACCCCCC", "AABABBCCCCCC", "AABBABCCCCCC", "AABBBACCCCCC",
                                             "ABAABBCCCCCC", "ABBAABCCCCCC", "ABBBAACCCCCC", "ABABABCCCCCC",
                                             "ABABBACCCCCC", "ABBABACCCCCC"};
    const QByteArray encoded = number.mid(1) + char('0' + ean13CheckDigit(number));
    const char *parity = parities[number.at(0) - '0'];
    QByteArray out;
    out.append(eanHumanReadable(number.at(0) - '0'));
    out.append('(');
    for (int k = 0; k < 12; ++k) {
        if (k == 6)
            out.append('*');
        out.append(eanCharacter(parity[k], encoded.at(k) - '0'));
    }
    out.append('(');
    // The space is a blank glyph that keeps the add-on clear of the closing guard.
    if (!addOn.isEmpty())
        out += " " + eanAddOn(addOn);
    symbol = out;
    return 0;
}

int encodeEan8(const char *text, QByteArray &symbol)
{
    symbol.clear();
    if (isEmptyText(text))
        return 1;
    const QByteArray digits = digitsOf(text);
    // Too few digits give a fixed number instead of a failure. Digits past the seventh are
    // ignored, including a typed check digit, which is recomputed.
    const QByteArray number = digits.size() < 7 ? QByteArray("0005000") : digits.left(7);
    const QByteArray encoded = number + char('0' + ean13CheckDigit(number));
    QByteArray out("(");
    for (int k = 0; k < 8; ++k) {
        if (k == 4)
            out.append('*');
        out.append(eanCharacter(k < 4 ? 'A' : 'C', encoded.at(k) - '0'));
    }
    out.append('(');
    symbol = out;
    return 0;
}

// The first and check digits use lower-case characters, whose bars are long and have no digit
// below; the blanks at either end print those digits. 01234567890 becomes "U(a12345*QRSTKp(u".
int encodeUpc(const char *text, QByteArray &symbol)
{
    symbol.clear();
    if (isEmptyText(text))
        return 1;
    QByteArray number;
    QByteArray addOn;
    splitEanUpcDigits(digitsOf(text), 11, number, addOn);
    const int first = number.at(0) - '0';
    const int check = ean13CheckDigit(number);
    QByteArray out;
    out.append(eanHumanReadable(first));
    out.append('(');
    out.append(char('a' + first));
    out.append(number.mid(1, 5));
    out.append('*');
    for (int k = 6; k < 11; ++k)
        out.append(char('K' + number.at(k) - '0'));
    out.append(char('k' + check));
    out.append('(');
    out.append(eanHumanReadable(check));
    // No space goes before the add-on here, since the blank that prints the check digit already
    // separates it.
    out += eanAddOn(addOn);
    symbol = out;
    return 0;
}

int encodeInterleaved2of5(const char *text, QByteArray &symbol)
{
    symbol.clear();
    if (isEmptyText(text))
        return 1;
    QByteArray digits = digitsOf(text);
    // Digits are encoded in pairs, so an odd count needs a leading zero; without it the loop would
    // leave out the last digit.
    if (digits.size() % 2 == 1)
        digits.prepend('0');
    static const char *const patterns[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                             "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};
    QByteArray out;
    auto put = [&out](char element, char value) { out.append(QByteArray(element == 'W' ? 2 : 1, value)); };
    // The length is passed because the data contains zero bytes, at which a plain string append
    // would stop.
    out.append("\1\0\1\0", 4);
    for (int k = 0; k + 1 < digits.size(); k += 2) {
        // The first digit of a pair sets the widths of five bars and the second those of the
        // spaces between them. The pair 12 gives 11010010101100.
        const char *bars = patterns[digits.at(k) - '0'];
        const char *spaces = patterns[digits.at(k + 1) - '0'];
        for (int e = 0; e < 5; ++e) {
            put(bars[e], 1);
            put(spaces[e], 0);
        }
    }
    out.append("\1\1\0\1", 4);
    symbol = out;
    return 0;
}

// Starting with the rightmost digit, every other digit is doubled and the digits of the product
// are added. For 1234 the total is 8 + 3 + 4 + 1 = 16, so the check digit is 4.
int msiCheckDigit(const QByteArray &digits)
{
    int total = 0;
    for (int k = digits.size() - 1, place = 1; k >= 0; --k, ++place) {
        const int d = digits.at(k) - '0';
        if (place % 2 == 1) {
            const int doubled = 2 * d;
            total += doubled / 10 + doubled % 10;
        } else {
            total += d;
        }
    }
    return (10 - total % 10) % 10;
}

int encodeMsi(const char *text, QByteArray &symbol)
{
    symbol.clear();
    if (isEmptyText(text))
        return 1;
    const QByteArray digits = digitsOf(text);
    symbol = "(" + digits + char('0' + msiCheckDigit(digits)) + ")";
    return 0;
}

int encodePostnet(const char *text, QByteArray &symbol)
{
    symbol.clear();
    if (isEmptyText(text))
        return 1;
    const QByteArray digits = digitsOf(text);
    int sum = 0;
    for (char c : digits)
        sum += c - '0';
    // The check digit brings the digit sum to a multiple of ten: 12345 sums to 15, gets 5 and
    // becomes "(123455)".
    symbol = "(" + digits + char('0' + (10 - sum % 10) % 10) + ")";
    return 0;
}
