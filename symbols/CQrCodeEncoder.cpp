/*
 * Turns a byte string into a QR Code symbol and renders it as a QImage. encodeData drives the work
 * through shared member state: chooseVersion leaves the packed bit stream in dataCodewords,
 * finishDataCodewords pads it, interleave adds error correction and fills codewords, and
 * buildMatrix draws those into modules and settles the mask. Each step reads what the previous one
 * left, and level, version and symbolSize must be set before the steps that use them, so the order
 * is fixed. The constant tables are looked up by version, level and mode.
 */
#include "CQrCodeEncoder.h"

#include <QColor>

#include <cstring>
#include <memory>

namespace {

// One row of the ISO/IEC 18004 version table. Block groups per level L, M, Q, H:
// (number of blocks, codewords per block, data codewords per block).
struct QrVersionRow
{
    int version;
    int totalCodewords;
    // The sum over both block groups of a level: version 5 at Q has 2 * 15 + 2 * 16 = 62.
    int dataCodewords[4];
    // Number of leading entries of alignment that are in use; the rest are zero filler.
    int alignmentCount;
    int alignment[6];   // centre coordinates other than 6
    int group1[12];
    // A block here holds one data codeword more than a block of group1 and the same number of
    // error correction codewords; interleave depends on both. A block count of 0 means the level
    // has one group.
    int group2[12];
};

// Must stay sorted by version without gaps, because row() finds an entry by position.
const QrVersionRow kVersions[40] = {
    { 1,   26, {19, 16, 13, 9}, 0, {0, 0, 0, 0, 0, 0},
     {1, 26, 19, 1, 26, 16, 1, 26, 13, 1, 26, 9},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 2,   44, {34, 28, 22, 16}, 1, {18, 0, 0, 0, 0, 0},
     {1, 44, 34, 1, 44, 28, 1, 44, 22, 1, 44, 16},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 3,   70, {55, 44, 34, 26}, 1, {22, 0, 0, 0, 0, 0},
     {1, 70, 55, 1, 70, 44, 2, 35, 17, 2, 35, 13},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 4,  100, {80, 64, 48, 36}, 1, {26, 0, 0, 0, 0, 0},
     {1, 100, 80, 2, 50, 32, 2, 50, 24, 4, 25, 9},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 5,  134, {108, 86, 62, 46}, 1, {30, 0, 0, 0, 0, 0},
     {1, 134, 108, 2, 67, 43, 2, 33, 15, 2, 33, 11},
     {0, 0, 0, 0, 0, 0, 2, 34, 16, 2, 34, 12}},
    { 6,  172, {136, 108, 76, 60}, 1, {34, 0, 0, 0, 0, 0},
     {2, 86, 68, 4, 43, 27, 4, 43, 19, 4, 43, 15},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    { 7,  196, {156, 124, 88, 66}, 2, {22, 38, 0, 0, 0, 0},
     {2, 98, 78, 4, 49, 31, 2, 32, 14, 4, 39, 13},
     {0, 0, 0, 0, 0, 0, 4, 33, 15, 1, 40, 14}},
    { 8,  242, {194, 154, 110, 86}, 2, {24, 42, 0, 0, 0, 0},
     {2, 121, 97, 2, 60, 38, 4, 40, 18, 4, 40, 14},
     {0, 0, 0, 2, 61, 39, 2, 41, 19, 2, 41, 15}},
    { 9,  292, {232, 182, 132, 100}, 2, {26, 46, 0, 0, 0, 0},
     {2, 146, 116, 3, 58, 36, 4, 36, 16, 4, 36, 12},
     {0, 0, 0, 2, 59, 37, 4, 37, 17, 4, 37, 13}},
    {10,  346, {274, 216, 154, 122}, 2, {28, 50, 0, 0, 0, 0},
     {2, 86, 68, 4, 69, 43, 6, 43, 19, 6, 43, 15},
     {2, 87, 69, 1, 70, 44, 2, 44, 20, 2, 44, 16}},
    {11,  404, {324, 254, 180, 140}, 2, {30, 54, 0, 0, 0, 0},
     {4, 101, 81, 1, 80, 50, 4, 50, 22, 3, 36, 12},
     {0, 0, 0, 4, 81, 51, 4, 51, 23, 8, 37, 13}},
    {12,  466, {370, 290, 206, 158}, 2, {32, 58, 0, 0, 0, 0},
     {2, 116, 92, 6, 58, 36, 4, 46, 20, 7, 42, 14},
     {2, 117, 93, 2, 59, 37, 6, 47, 21, 4, 43, 15}},
    {13,  532, {428, 334, 244, 180}, 2, {34, 62, 0, 0, 0, 0},
     {4, 133, 107, 8, 59, 37, 8, 44, 20, 12, 33, 11},
     {0, 0, 0, 1, 60, 38, 4, 45, 21, 4, 34, 12}},
    {14,  581, {461, 365, 261, 197}, 3, {26, 46, 66, 0, 0, 0},
     {3, 145, 115, 4, 64, 40, 11, 36, 16, 11, 36, 12},
     {1, 146, 116, 5, 65, 41, 5, 37, 17, 5, 37, 13}},
    {15,  655, {523, 415, 295, 223}, 3, {26, 48, 70, 0, 0, 0},
     {5, 109, 87, 5, 65, 41, 5, 54, 24, 11, 36, 12},
     {1, 110, 88, 5, 66, 42, 7, 55, 25, 7, 37, 13}},
    {16,  733, {589, 453, 325, 253}, 3, {26, 50, 74, 0, 0, 0},
     {5, 122, 98, 7, 73, 45, 15, 43, 19, 3, 45, 15},
     {1, 123, 99, 3, 74, 46, 2, 44, 20, 13, 46, 16}},
    {17,  815, {647, 507, 367, 283}, 3, {30, 54, 78, 0, 0, 0},
     {1, 135, 107, 10, 74, 46, 1, 50, 22, 2, 42, 14},
     {5, 136, 108, 1, 75, 47, 15, 51, 23, 17, 43, 15}},
    {18,  901, {721, 563, 397, 313}, 3, {30, 56, 82, 0, 0, 0},
     {5, 150, 120, 9, 69, 43, 17, 50, 22, 2, 42, 14},
     {1, 151, 121, 4, 70, 44, 1, 51, 23, 19, 43, 15}},
    {19,  991, {795, 627, 445, 341}, 3, {30, 58, 86, 0, 0, 0},
     {3, 141, 113, 3, 70, 44, 17, 47, 21, 9, 39, 13},
     {4, 142, 114, 11, 71, 45, 4, 48, 22, 16, 40, 14}},
    {20, 1085, {861, 669, 485, 385}, 3, {34, 62, 90, 0, 0, 0},
     {3, 135, 107, 3, 67, 41, 15, 54, 24, 15, 43, 15},
     {5, 136, 108, 13, 68, 42, 5, 55, 25, 10, 44, 16}},
    {21, 1156, {932, 714, 512, 406}, 4, {28, 50, 72, 94, 0, 0},
     {4, 144, 116, 17, 68, 42, 17, 50, 22, 19, 46, 16},
     {4, 145, 117, 0, 0, 0, 6, 51, 23, 6, 47, 17}},
    {22, 1258, {1006, 782, 568, 442}, 4, {26, 50, 74, 98, 0, 0},
     {2, 139, 111, 17, 74, 46, 7, 54, 24, 34, 37, 13},
     {7, 140, 112, 0, 0, 0, 16, 55, 25, 0, 0, 0}},
    {23, 1364, {1094, 860, 614, 464}, 4, {30, 54, 78, 102, 0, 0},
     {4, 151, 121, 4, 75, 47, 11, 54, 24, 16, 45, 15},
     {5, 152, 122, 14, 76, 48, 14, 55, 25, 14, 46, 16}},
    {24, 1474, {1174, 914, 664, 514}, 4, {28, 54, 80, 106, 0, 0},
     {6, 147, 117, 6, 73, 45, 11, 54, 24, 30, 46, 16},
     {4, 148, 118, 14, 74, 46, 16, 55, 25, 2, 47, 17}},
    {25, 1588, {1276, 1000, 718, 538}, 4, {32, 58, 84, 110, 0, 0},
     {8, 132, 106, 8, 75, 47, 7, 54, 24, 22, 45, 15},
     {4, 133, 107, 13, 76, 48, 22, 55, 25, 13, 46, 16}},
    {26, 1706, {1370, 1062, 754, 596}, 4, {30, 58, 86, 114, 0, 0},
     {10, 142, 114, 19, 74, 46, 28, 50, 22, 33, 46, 16},
     {2, 143, 115, 4, 75, 47, 6, 51, 23, 4, 47, 17}},
    {27, 1828, {1468, 1128, 808, 628}, 4, {34, 62, 90, 118, 0, 0},
     {8, 152, 122, 22, 73, 45, 8, 53, 23, 12, 45, 15},
     {4, 153, 123, 3, 74, 46, 26, 54, 24, 28, 46, 16}},
    {28, 1921, {1531, 1193, 871, 661}, 5, {26, 50, 74, 98, 122, 0},
     {3, 147, 117, 3, 73, 45, 4, 54, 24, 11, 45, 15},
     {10, 148, 118, 23, 74, 46, 31, 55, 25, 31, 46, 16}},
    {29, 2051, {1631, 1267, 911, 701}, 5, {30, 54, 78, 102, 126, 0},
     {7, 146, 116, 21, 73, 45, 1, 53, 23, 19, 45, 15},
     {7, 147, 117, 7, 74, 46, 37, 54, 24, 26, 46, 16}},
    {30, 2185, {1735, 1373, 985, 745}, 5, {26, 52, 78, 104, 130, 0},
     {5, 145, 115, 19, 75, 47, 15, 54, 24, 23, 45, 15},
     {10, 146, 116, 10, 76, 48, 25, 55, 25, 25, 46, 16}},
    {31, 2323, {1843, 1455, 1033, 793}, 5, {30, 56, 82, 108, 134, 0},
     {13, 145, 115, 2, 74, 46, 42, 54, 24, 23, 45, 15},
     {3, 146, 116, 29, 75, 47, 1, 55, 25, 28, 46, 16}},
    {32, 2465, {1955, 1541, 1115, 845}, 5, {34, 60, 86, 112, 138, 0},
     {17, 145, 115, 10, 74, 46, 10, 54, 24, 19, 45, 15},
     {0, 0, 0, 23, 75, 47, 35, 55, 25, 35, 46, 16}},
    {33, 2611, {2071, 1631, 1171, 901}, 5, {30, 58, 86, 114, 142, 0},
     {17, 145, 115, 14, 74, 46, 29, 54, 24, 11, 45, 15},
     {1, 146, 116, 21, 75, 47, 19, 55, 25, 46, 46, 16}},
    {34, 2761, {2191, 1725, 1231, 961}, 5, {34, 62, 90, 118, 146, 0},
     {13, 145, 115, 14, 74, 46, 44, 54, 24, 59, 46, 16},
     {6, 146, 116, 23, 75, 47, 7, 55, 25, 1, 47, 17}},
    {35, 2876, {2306, 1812, 1286, 986}, 6, {30, 54, 78, 102, 126, 150},
     {12, 151, 121, 12, 75, 47, 39, 54, 24, 22, 45, 15},
     {7, 152, 122, 26, 76, 48, 14, 55, 25, 41, 46, 16}},
    {36, 3034, {2434, 1914, 1354, 1054}, 6, {24, 50, 76, 102, 128, 154},
     {6, 151, 121, 6, 75, 47, 46, 54, 24, 2, 45, 15},
     {14, 152, 122, 34, 76, 48, 10, 55, 25, 64, 46, 16}},
    {37, 3196, {2566, 1992, 1426, 1096}, 6, {28, 54, 80, 106, 132, 158},
     {17, 152, 122, 29, 74, 46, 49, 54, 24, 24, 45, 15},
     {4, 153, 123, 14, 75, 47, 10, 55, 25, 46, 46, 16}},
    {38, 3362, {2702, 2102, 1502, 1142}, 6, {32, 58, 84, 110, 136, 162},
     {4, 152, 122, 13, 74, 46, 48, 54, 24, 42, 45, 15},
     {18, 153, 123, 32, 75, 47, 14, 55, 25, 32, 46, 16}},
    {39, 3532, {2812, 2216, 1582, 1222}, 6, {26, 54, 82, 110, 138, 166},
     {20, 147, 117, 40, 75, 47, 43, 54, 24, 10, 45, 15},
     {4, 148, 118, 7, 76, 48, 22, 55, 25, 67, 46, 16}},
    {40, 3706, {2956, 2334, 1666, 1276}, 6, {30, 58, 86, 114, 142, 170},
     {19, 148, 118, 18, 75, 47, 34, 54, 24, 20, 45, 15},
     {6, 149, 119, 31, 76, 48, 34, 55, 25, 61, 46, 16}},
};

// Generator polynomials of the error correction lengths in use, as the exponents of
// their coefficients from the second-highest term down (the leading coefficient is 1).
struct QrGenerator
{
    int degree;
    // The first `degree` entries count. An exponent of 0 stands for the coefficient 1, not for a
    // missing term.
    int exponents[30];
};

const QrGenerator kGenerators[] = {
    {7, {87, 229, 146, 149, 238, 102, 21}},
    {10, {251, 67, 46, 61, 118, 70, 64, 94, 32, 45}},
    {13, {74, 152, 176, 100, 86, 100, 106, 104, 130, 218, 206, 140, 78}},
    {15, {8, 183, 61, 91, 202, 37, 51, 58, 58, 237, 140, 124, 5, 99, 105}},
    {16, {120, 104, 107, 109, 102, 161, 76, 3, 91, 191, 147, 169, 182, 194, 225, 120}},
    {17, {43, 139, 206, 78, 43, 239, 123, 206, 214, 147, 24, 99, 150, 39, 243, 163, 136}},
    {18, {215, 234, 158, 94, 184, 97, 118, 170, 79, 187, 152, 148, 252, 179, 5, 98, 96, 153}},
    {20, {17, 60, 79, 50, 61, 163, 26, 187, 202, 180, 221, 225, 83, 239, 156, 164, 212, 212, 188, 190}},
    {22, {210, 171, 247, 242, 93, 230, 14, 109, 221, 53, 200, 74, 8, 172, 98, 80, 219, 134, 160, 105, 165, 231}},
    {24, {229, 121, 135, 48, 211, 117, 251, 126, 159, 180, 169, 152, 192, 226, 228, 218, 111, 0, 117, 232, 87, 96, 227, 21}},
    {26, {173, 125, 158, 2, 103, 182, 118, 17, 145, 201, 111, 28, 165, 53, 161, 21, 245, 142, 13, 102, 48, 227, 153, 145, 218, 70}},
    {28, {168, 223, 200, 104, 224, 234, 108, 180, 110, 190, 195, 147, 205, 27, 232, 201, 21, 43, 245, 87, 42, 195, 212, 119, 242, 37, 9, 123}},
    {30, {41, 173, 145, 152, 216, 31, 179, 182, 50, 48, 110, 86, 239, 96, 222, 125, 42, 173, 226, 193, 224, 130, 156, 37, 251, 216, 238, 40, 192, 180}},
};

// GF(256) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1; exp is doubled so that a sum
// of two logarithms needs no reduction.
struct GaloisTables
{
    uint8_t exp[512];
    // log[0] has no mathematical value and merely stays 0, so callers must deal with a zero
    // operand before they look it up.
    uint8_t log[256];
    constexpr GaloisTables() : exp(), log()
    {
        // x runs through the powers of 2 in the field. They visit the 255 nonzero elements once
        // each before returning to 1, so this one loop fills both tables.
        int x = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = uint8_t(x);
            log[x] = uint8_t(i);
            x <<= 1;
            if (x & 0x100)
                x ^= 0x11D;
        }
        // The largest index used is a sum of two logarithms of at most 254 each, 508, which lies
        // inside this second copy.
        for (int i = 255; i < 512; ++i)
            exp[i] = exp[i - 255];
    }
};
constexpr GaloisTables kGf;

// Count indicator lengths [mode][group] for the groups 1-9, 10-26, 27-40.
const int kCountBits[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
// Indexed by mode, in the same order as kCountBits.
const int kModeIndicator[4] = {0x1, 0x2, 0x4, 0x8};
// First and last version of each group. Within a group the count indicators have equal widths, so
// one bit stream serves all its versions.
const int kGroupFirst[3] = {1, 10, 27};
const int kGroupLast[3] = {9, 26, 40};

// One row per entry, top to bottom, with bit 6 as the leftmost module: 0x41 is 1000001, a dark
// module at each end.
const int kFinder[7] = {0x7F, 0x41, 0x5D, 0x5D, 0x5D, 0x41, 0x7F};
// The same layout in five bits, with bit 4 leftmost.
const int kAlignment[5] = {0x1F, 0x11, 0x15, 0x11, 0x1F};

// Format information level indicators for L, M, Q, H.
const int kLevelBits[4] = {1, 0, 3, 2};

// Marks a module that belongs to a fixed pattern or to format or version information. Codeword
// placement and masking skip such modules.
constexpr uint8_t kFunction = 0x20;
constexpr uint8_t kFunctionDark = 0x10;
// The codeword bit before masking. It is kept apart from kDark so that another mask can be tried
// without undoing the last one.
constexpr uint8_t kDataBit = 0x02;
constexpr uint8_t kDark = 0x01;

// Needs a version from 1 to 40; 0, which encodeData accepts as "choose one", must be resolved
// before this is called.
const QrVersionRow &row(int version) { return kVersions[version - 1]; }

} // namespace

// Version 0 lands in group 0, so an automatic search starts with the smallest symbols.
int CQrCodeEncoder::versionGroup(int version)
{
    if (version <= 9)
        return 0;
    return version <= 26 ? 1 : 2;
}

int CQrCodeEncoder::countIndicatorBits(int mode, int group) { return kCountBits[mode][group]; }

int CQrCodeEncoder::dataCodewordsFor(int version, int level) { return row(version).dataCodewords[level]; }

int CQrCodeEncoder::totalCodewordsFor(int version) { return row(version).totalCodewords; }

// Writes up to six values to coords, which the caller must size for that. Version 1 has no
// alignment patterns: nothing is written and 0 is returned.
int CQrCodeEncoder::alignmentCoordinates(int version, int *coords)
{
    const QrVersionRow &r = row(version);
    for (int i = 0; i < r.alignmentCount; ++i)
        coords[i] = r.alignment[i];
    return r.alignmentCount;
}

bool CQrCodeEncoder::isNumericByte(uint8_t b) { return b >= '0' && b <= '9'; }

// Also true for digits, so a caller that wants the numeric mode has to test isNumericByte first.
bool CQrCodeEncoder::isAlphanumericByte(uint8_t b) { return alphanumericValue(b) >= 0; }

// Returns 0 to 44, or -1 for a byte outside the set, such as a lower-case letter. Two values pack
// as a * 45 + b, at most 44 * 45 + 44 = 2024, which fits 11 bits.
int CQrCodeEncoder::alphanumericValue(uint8_t b)
{
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'A' && b <= 'Z')
        return b - 'A' + 10;
    switch (b) {
    case ' ': return 36;
    case '$': return 37;
    case '%': return 38;
    case '*': return 39;
    case '+': return 40;
    case '-': return 41;
    case '.': return 42;
    case '/': return 43;
    case ':': return 44;
    default: return -1;
    }
}

// Accepts pairs in the two ranges that kanjiValue can map, 0x8140 to 0x9FFC and 0xE040 to 0xEBBF.
// The limits on the second byte for 0x9F and 0xEB close those ranges.
bool CQrCodeEncoder::isKanjiPair(uint8_t first, uint8_t second)
{
    if (!((first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xEB)))
        return false;
    if (second < 0x40)
        return false;
    if (first == 0x9F && second > 0xFC)
        return false;
    if (first == 0xEB && second >= 0xC0)
        return false;
    return true;
}

// Packs a pair accepted by isKanjiPair into 13 bits. For 0x935F the offset is 0x935F - 0x8140 =
// 0x121F, and 0x12 * 0xC0 + 0x1F = 0xD9F. The highest pair, 0xEBBF, gives 0x1FFF, exactly the
// largest 13-bit value.
int CQrCodeEncoder::kanjiValue(uint8_t first, uint8_t second)
{
    const int c = first * 256 + second;
    const int v = (c >= 0x8140 && c <= 0x9FFC) ? c - 0x8140 : c - 0xC140;
    return (v >> 8) * 0xC0 + (v & 0xFF);
}

// Cost in bits of one segment including its header; the two merge passes compare these costs.
// count is in bytes for every mode, so a Kanji segment passes twice its character count. Seven
// digits in group 0 cost 4 + 10 for the header, 20 for two triples and 4 for the last digit: 38.
int CQrCodeEncoder::segmentBits(int mode, int count, int group)
{
    int bits = 4 + kCountBits[mode][group];
    switch (mode) {
    case ModeNumeric:
        bits += 10 * (count / 3) + (count % 3 == 1 ? 4 : count % 3 == 2 ? 7 : 0);
        break;
    case ModeAlphanumeric:
        bits += 11 * (count / 2) + 6 * (count % 2);
        break;
    case ModeByte:
        bits += 8 * count;
        break;
    default:
        bits += 13 * (count / 2);
        break;
    }
    return bits;
}

// Writes the low `bits` bits of value, highest first, at the end of the stream. Bits are only ever
// set, never cleared, so dataCodewords must be zeroed before the first append.
void CQrCodeEncoder::appendBits(uint32_t value, int bits)
{
    // Once over the cap the stream stays invalid, so later appends cannot hide the overflow.
    if (bitLength < 0)
        return;
    if (bitLength + bits > kMaxBits) {
        bitLength = -1;
        return;
    }
    for (int i = bits - 1; i >= 0; --i) {
        if ((value >> i) & 1)
            dataCodewords[bitLength >> 3] |= uint8_t(0x80 >> (bitLength & 7));
        ++bitLength;
    }
}

// Joins segment `from` to `into`, which keeps its mode, and closes the gap in both arrays. The two
// must be neighbours, since segments carry no offset and their text position follows from the
// lengths before them. Callers pass into < from, so the index `into` stays valid after the shift.
void CQrCodeEncoder::absorb(int into, int from)
{
    segmentLengths[into] += segmentLengths[from];
    const int tail = segmentCount - from - 1;
    std::memmove(segmentModes + from, segmentModes + from + 1, size_t(tail) * sizeof(segmentModes[0]));
    std::memmove(segmentLengths + from, segmentLengths + from + 1, size_t(tail) * sizeof(segmentLengths[0]));
    --segmentCount;
}

// Joins neighbouring numeric and alphanumeric segments where one header less outweighs the wider
// digits. In group 0, "A1" costs 19 + 18 = 37 bits apart and 24 together, so it is joined; "A"
// before twelve digits costs 19 + 54 = 73 apart and 85 together, so it stays split. Each join
// lowers segmentCount, which ends the loop.
void CQrCodeEncoder::mergeNumericAlphanumeric(int g)
{
    auto bitsOf = [&](int i) { return segmentBits(segmentModes[i], segmentLengths[i], g); };
    int i = 0;
    while (i < segmentCount - 1) {
        const int m0 = segmentModes[i];
        const int m1 = segmentModes[i + 1];
        const bool pair = (m0 == ModeNumeric && m1 == ModeAlphanumeric) || (m0 == ModeAlphanumeric && m1 == ModeNumeric);
        if (!pair) {
            ++i;
            continue;
        }
        const int s = bitsOf(i) + bitsOf(i + 1);
        const int d = segmentBits(ModeAlphanumeric, segmentLengths[i] + segmentLengths[i + 1], g);
        if (s <= d) {
            ++i;
            continue;
        }
        // Cost of giving segment i to the byte segment before it while i + 1 stays separate. 0
        // means that this is impossible or dearer than the alphanumeric join next to an untouched
        // byte segment.
        int front = 0;
        if (i > 0 && segmentModes[i - 1] == ModeByte) {
            front = segmentBits(ModeByte, segmentLengths[i - 1] + segmentLengths[i], g) + bitsOf(i + 1);
            if (front > d + bitsOf(i - 1))
                front = 0;
        }
        // The mirror case: segment i stays and i + 1 goes to the byte segment after it.
        int behind = 0;
        if (i + 2 < segmentCount && segmentModes[i + 2] == ModeByte) {
            behind = bitsOf(i) + segmentBits(ModeByte, segmentLengths[i + 1] + segmentLengths[i + 2], g);
            if (behind > d + bitsOf(i + 2))
                behind = 0;
        }
        bool joinFront = false;
        bool joinBehind = false;
        if (front && behind)
            (front < behind ? joinFront : joinBehind) = true;
        else if (front)
            joinFront = true;
        else if (behind)
            joinBehind = true;

        if (joinFront) {
            absorb(i - 1, i);
        } else if (joinBehind) {
            // absorb keeps the mode of the receiving segment, so i + 1 has to become a byte
            // segment before it takes in its neighbour.
            segmentModes[i + 1] = ModeByte;
            absorb(i + 1, i + 2);
        } else {
            // Neighbours that are already alphanumeric are drawn in as well, so that no two
            // segments of that mode end up side by side, each paying for a header. The later one
            // goes first, while i still points at the pair.
            if (i + 2 < segmentCount && segmentModes[i + 2] == ModeAlphanumeric)
                absorb(i + 1, i + 2);
            segmentModes[i] = ModeAlphanumeric;
            absorb(i, i + 1);
            if (i > 0 && segmentModes[i - 1] == ModeAlphanumeric)
                absorb(i - 1, i);
        }
        // The same position is examined again: its neighbours have changed.
    }
}

// Turns neighbouring segments of any modes into one byte segment where that is shorter. It runs
// after the numeric and alphanumeric pass, so it compares costs that are already reduced. Lengths
// are in bytes, so digits, letters and Kanji pairs can change to byte mode without conversion.
void CQrCodeEncoder::mergeIntoBytes(int g)
{
    const int byteHeader = 4 + kCountBits[ModeByte][g];
    int i = 0;
    while (i < segmentCount - 1) {
        const int s = segmentBits(segmentModes[i], segmentLengths[i], g)
                    + segmentBits(segmentModes[i + 1], segmentLengths[i + 1], g);
        // A byte neighbour on either side has already paid for a header, and the joined segment
        // would become part of it, so that header is taken off the cost. In group 0 this is 4 + 8
        // = 12 bits for each side.
        int d = segmentBits(ModeByte, segmentLengths[i] + segmentLengths[i + 1], g);
        if (i > 0 && segmentModes[i - 1] == ModeByte)
            d -= byteHeader;
        if (i + 2 < segmentCount && segmentModes[i + 2] == ModeByte)
            d -= byteHeader;
        if (s <= d) {
            ++i;
            continue;
        }
        if (i > 0 && segmentModes[i - 1] == ModeByte) {
            // The byte segment before takes in segment i, and i moves back with it, so that i and
            // i + 1 are again the two parts still to be joined.
            absorb(i - 1, i);
            --i;
        }
        if (i + 2 < segmentCount && segmentModes[i + 2] == ModeByte)
            absorb(i + 1, i + 2);
        segmentModes[i] = ModeByte;
        absorb(i, i + 1);
        // Step back: the grown segment may now pay for joining the one before it.
        if (i > 0)
            --i;
    }
}

// Splits the text into runs of one mode, merges the runs and packs them into dataCodewords with
// the count widths of group g. It starts from scratch on each call, so chooseVersion can repeat it
// for the next group. Returns false, with bitLength at -1, when the text or the stream is too long
// for the group.
bool CQrCodeEncoder::buildBitStream(const char *text, int length, int g)
{
    const auto *data = reinterpret_cast<const uint8_t *>(text);
    bitLength = 0;
    std::memset(dataCodewords, 0, sizeof dataCodewords);
    segmentCount = 0;
    if (length > kMaxInputBytes) {
        bitLength = -1;
        return false;
    }

    for (int p = 0; p < length;) {
        int mode;
        int taken = 1;
        // Both bytes of a pair are consumed together. Taken singly, a second byte such as 0x41
        // would pass for the letter A and split the character between two segments.
        if (shiftJisInput && p + 1 < length && isKanjiPair(data[p], data[p + 1])) {
            mode = ModeKanji;
            taken = 2;
        } else if (isNumericByte(data[p])) {
            mode = ModeNumeric;
        } else if (isAlphanumericByte(data[p])) {
            mode = ModeAlphanumeric;
        } else {
            mode = ModeByte;
        }
        if (segmentCount == 0 || segmentModes[segmentCount - 1] != mode) {
            segmentModes[segmentCount] = uint8_t(mode);
            segmentLengths[segmentCount] = 0;
            ++segmentCount;
        }
        segmentLengths[segmentCount - 1] += taken;
        p += taken;
    }

    mergeNumericAlphanumeric(g);
    mergeIntoBytes(g);

    int p = 0;
    for (int s = 0; s < segmentCount && bitLength >= 0; ++s) {
        const int mode = segmentModes[s];
        const int n = segmentLengths[s];
        // The symbol counts Kanji in characters, while segment lengths are in bytes.
        const int count = mode == ModeKanji ? n / 2 : n;
        const int countBits = kCountBits[mode][g];
        // A count the indicator cannot hold would decode as a different length.
        if (count >= (1 << countBits)) {
            bitLength = -1;
            break;
        }
        // Segment layout: mode indicator, character count, then the packed characters.
        appendBits(uint32_t(kModeIndicator[mode]), 4);
        appendBits(uint32_t(count), countBits);
        const uint8_t *d = data + p;
        switch (mode) {
        case ModeNumeric: {
            int k = 0;
            // Three digits take 10 bits, since 999 is below 1024; two left over take 7 and a
            // single one takes 4, matching segmentBits.
            for (; k + 3 <= n; k += 3)
                appendBits(uint32_t((d[k] - '0') * 100 + (d[k + 1] - '0') * 10 + (d[k + 2] - '0')), 10);
            if (n - k == 2)
                appendBits(uint32_t((d[k] - '0') * 10 + (d[k + 1] - '0')), 7);
            else if (n - k == 1)
                appendBits(uint32_t(d[k] - '0'), 4);
            break;
        }
        case ModeAlphanumeric: {
            int k = 0;
            for (; k + 2 <= n; k += 2)
                appendBits(uint32_t(alphanumericValue(d[k]) * 45 + alphanumericValue(d[k + 1])), 11);
            if (k < n)
                appendBits(uint32_t(alphanumericValue(d[k])), 6);
            break;
        }
        case ModeByte:
            for (int k = 0; k < n; ++k)
                appendBits(d[k], 8);
            break;
        default:
            for (int k = 0; k + 1 < n; k += 2)
                appendBits(uint32_t(kanjiValue(d[k], d[k + 1])), 13);
            break;
        }
        // Moves on by bytes, not by characters, to the text of the next segment.
        p += n;
    }
    return bitLength != -1;
}

// Returns the smallest version that holds the text at the current level, or 0 if none does. The
// search covers the whole group of `requested`, so the result can be lower than `requested`. On
// success dataCodewords holds the stream for the group of the returned version.
int CQrCodeEncoder::chooseVersion(int requested, const char *data, int length)
{
    for (int g = versionGroup(requested); g < 3; ++g) {
        if (!buildBitStream(data, length, g))
            continue;
        // Rounded up to whole codewords: 41 bits need 6. The terminator is not counted because
        // finishDataCodewords shortens it when space runs out.
        const int needed = (bitLength + 7) / 8;
        for (int v = kGroupFirst[g]; v <= kGroupLast[g]; ++v) {
            if (row(v).dataCodewords[level] >= needed)
                return v;
        }
    }
    return 0;
}

// Closes the stream and fills it up to dataCount codewords. The stream must already fit, which
// holds because encodeData never picks a version below the one found.
void CQrCodeEncoder::finishDataCodewords(int dataCount)
{
    const int capacity = dataCount * 8;
    // Version 1 at L has 152 bits, so a stream of 150 gets a terminator of 2 bits instead of 4.
    const int terminator = qMin(4, capacity - bitLength);
    bitLength += terminator;  // the bits beyond the stream are already zero
    bool first = true;
    // Starts at the first untouched codeword; the zero bits that complete a partly used one are
    // already there.
    for (int i = (bitLength + 7) / 8; i < dataCount; ++i) {
        dataCodewords[i] = first ? 236 : 17;
        first = !first;
    }
}

// Leaves the ecCount error correction codewords of one block in ecWork, where the next call
// overwrites them. With no generator of that degree the result is all zeros.
void CQrCodeEncoder::computeEcCodewords(const uint8_t *data, int dataCount, int ecCount)
{
    const QrGenerator *gen = nullptr;
    for (const QrGenerator &g : kGenerators) {
        if (g.degree == ecCount)
            gen = &g;
    }
    std::memset(ecWork, 0, sizeof ecWork);
    if (!gen)
        return;
    // Polynomial long division; ecWork holds the running remainder, highest term first.
    for (int i = 0; i < dataCount; ++i) {
        // The leading term of the remainder after this data codeword is added. The shift then
        // drops that term, which the division cancels.
        const uint8_t factor = data[i] ^ ecWork[0];
        std::memmove(ecWork, ecWork + 1, size_t(ecCount - 1));
        ecWork[ecCount - 1] = 0;
        // Zero has no logarithm, and subtracting zero times the generator changes nothing.
        if (factor == 0)
            continue;
        const int logFactor = kGf.log[factor];
        for (int k = 0; k < ecCount; ++k)
            ecWork[k] ^= kGf.exp[logFactor + gen->exponents[k]];
    }
}

// Splits the data into its blocks and spreads them over codewords: the first codeword of each
// block, then the second of each, and so on, with the error correction codewords following in the
// same pattern. Version 5 at Q has 4 blocks with 15, 15, 16 and 16 data codewords, so codewords 0
// to 3 are the first ones of the four blocks.
void CQrCodeEncoder::interleave()
{
    const QrVersionRow &r = row(version);
    const int *g1 = r.group1 + 3 * level;
    const int *g2 = r.group2 + 3 * level;
    const int blocks = g1[0] + g2[0];
    const int p = g1[2];
    const int c = r.dataCodewords[level];
    // Error correction codewords per block, the same in both groups. For version 5 at Q it is 33 -
    // 15 = 18.
    const int e = g1[1] - g1[2];
    codewordCount = r.totalCodewords;
    std::memset(codewords, 0, sizeof codewords);

    int next = 0;
    for (int b = 0; b < blocks; ++b) {
        const bool second = b >= g1[0];
        const int count = second ? p + 1 : p;
        const uint8_t *block = dataCodewords + next;
        for (int k = 0; k < p; ++k)
            codewords[k * blocks + b] = block[k];
        // The extra codeword of a longer block goes behind the part that all blocks share. In
        // version 5 at Q the two extras take positions 60 and 61, and error correction starts at
        // 62.
        if (second)
            codewords[p * blocks + (b - g1[0])] = block[p];
        computeEcCodewords(block, count, e);
        for (int m = 0; m < e; ++m)
            codewords[c + m * blocks + b] = ecWork[m];
        next += count;
    }
}

// Returns 1 with modules filled, or 0 if an argument is out of range, the text is empty or it does
// not fit. version_ 0 picks the smallest fitting version; otherwise version_ is a minimum,
// exceeded only when autoExtend is set. mask_ -1 picks the mask by penalty.
int CQrCodeEncoder::encodeData(int level_, int version_, int autoExtend, int mask_, const char *data, int length)
{
    if (!data || level_ < 0 || level_ > 3 || version_ < 0 || version_ > 40 || mask_ < -1 || mask_ > 7)
        return 0;
    // Set before chooseVersion, which reads the capacities of this level.
    level = level_;
    mask = mask_;
    // A length of 0 or less means zero-terminated text. Measuring up to one byte past the limit
    // lets buildBitStream tell an oversized text from one that just fits.
    if (length <= 0)
        length = int(qstrnlen(data, kMaxInputBytes + 1));
    if (length == 0)
        return 0;

    const int found = chooseVersion(version_, data, length);
    if (found == 0)
        return 0;
    // A larger requested version can use the stream as built: the search began in its group, so a
    // result at or below version_ comes from that same group and has the same count widths.
    if (version_ == 0)
        version = found;
    else if (version_ >= found)
        version = version_;
    else if (autoExtend)
        version = found;
    else
        return 0;

    finishDataCodewords(row(version).dataCodewords[level]);
    interleave();
    symbolSize = 4 * version + 17;
    buildMatrix();
    return 1;
}

// x is the column and y the row. The cell is overwritten completely, so a pattern drawn later wins
// over an earlier one.
void CQrCodeEncoder::setFunction(int x, int y, bool dark)
{
    modules[x][y] = kFunction | (dark ? kFunctionDark : 0);
}

// A centre that is already taken, such as one inside a finder pattern, is skipped. In version 2
// this drops (18, 6) and (6, 18) and leaves the pattern at (18, 18).
void CQrCodeEncoder::placeAlignmentPattern(int cx, int cy)
{
    if (modules[cx][cy] & kFunction)
        return;
    for (int dy = 0; dy < 5; ++dy) {
        for (int dx = 0; dx < 5; ++dx)
            setFunction(cx - 2 + dx, cy - 2 + dy, (kAlignment[dy] >> (4 - dx)) & 1);
    }
}

// Appends a 12-bit check remainder to the version number and draws the 18 bits twice, beside the
// upper right finder and, transposed, above the lower left one. Version 7 gives the remainder
// 0xC94 and the bits 0x7C94.
void CQrCodeEncoder::placeVersionInfo()
{
    int rem = version;
    for (int i = 0; i < 12; ++i)
        rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
    const int bits = version << 12 | rem;
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 3; ++j) {
            const bool dark = (bits >> (3 * i + j)) & 1;
            setFunction(symbolSize - 11 + j, i, dark);
            setFunction(i, symbolSize - 11 + j, dark);
        }
    }
}

// Draws the fixed patterns and reserves the format area. It must run before placeCodewords, which
// fills whatever is not marked here.
void CQrCodeEncoder::placeFunctionPatterns()
{
    const int n = symbolSize;
    const int corners[3][2] = {{0, 0}, {n - 7, 0}, {0, n - 7}};
    for (const auto &c : corners) {
        for (int dy = 0; dy < 7; ++dy) {
            for (int dx = 0; dx < 7; ++dx)
                setFunction(c[0] + dx, c[1] + dy, (kFinder[dy] >> (6 - dx)) & 1);
        }
    }
    // Light separators between the three finder patterns and the rest of the symbol.
    for (int i = 0; i < 8; ++i) {
        setFunction(i, 7, false);
        setFunction(7, i, false);
        setFunction(n - 8, i, false);
        setFunction(n - 8 + i, 7, false);
        setFunction(i, n - 8, false);
        setFunction(7, n - 8 + i, false);
    }
    // Reserves the format information strips as light modules; placeFormatInfo writes the real
    // bits once a mask is known. Without this, codeword bits would be placed here and then
    // overwritten.
    for (int i = 0; i <= 8; ++i) {
        setFunction(i, 8, false);
        setFunction(8, i, false);
    }
    for (int i = 0; i < 8; ++i) {
        setFunction(n - 8 + i, 8, false);
        setFunction(8, n - 8 + i, false);
    }
    if (version >= 7)
        placeVersionInfo();

    const QrVersionRow &r = row(version);
    for (int a = 0; a < r.alignmentCount; ++a) {
        const int ca = r.alignment[a];
        placeAlignmentPattern(ca, 6);
        placeAlignmentPattern(6, ca);
        for (int b = 0; b < r.alignmentCount; ++b)
            placeAlignmentPattern(ca, r.alignment[b]);
    }
    // The timing patterns come after the alignment patterns, because a marked centre in row or
    // column 6 would make placeAlignmentPattern skip it. Where they cross, both agree: alignment
    // centres are even, so even positions are dark in both.
    for (int i = 8; i <= n - 9; ++i) {
        setFunction(i, 6, i % 2 == 0);
        setFunction(6, i, i % 2 == 0);
    }
}

// Lays the bits of codewords in strips two modules wide from the right edge, alternately upwards
// and downwards, the right module of each row first. Modules left over after the last bit stay 0
// and are still masked.
void CQrCodeEncoder::placeCodewords()
{
    const int n = symbolSize;
    const int totalBits = codewordCount * 8;
    int bit = 0;
    bool upwards = true;
    for (int right = n - 1; right >= 1; right -= 2) {
        // The vertical timing column takes no data; the strip left of it is columns 4-5.
        if (right == 6)
            right = 5;
        for (int step = 0; step < n; ++step) {
            const int y = upwards ? n - 1 - step : step;
            for (int dx = 0; dx < 2; ++dx) {
                const int x = right - dx;
                if (modules[x][y] & kFunction)
                    continue;
                if (bit < totalBits && ((codewords[bit >> 3] >> (7 - (bit & 7))) & 1))
                    modules[x][y] = kDataBit;
                if (bit < totalBits)
                    ++bit;
            }
        }
        upwards = !upwards;
    }
}

// Sets kDark from the stored data bit and the mask formula, where i is the row and j the column.
// The data bit itself is unchanged, so calls with different masks do not build on each other.
void CQrCodeEncoder::applyMask(int m)
{
    for (int j = 0; j < symbolSize; ++j) {
        for (int i = 0; i < symbolSize; ++i) {
            uint8_t &cell = modules[j][i];
            if (cell & kFunction)
                continue;
            bool flip = false;
            switch (m) {
            case 0: flip = (i + j) % 2 == 0; break;
            case 1: flip = i % 2 == 0; break;
            case 2: flip = j % 3 == 0; break;
            case 3: flip = (i + j) % 3 == 0; break;
            case 4: flip = (i / 2 + j / 3) % 2 == 0; break;
            case 5: flip = (i * j) % 2 + (i * j) % 3 == 0; break;
            case 6: flip = ((i * j) % 2 + (i * j) % 3) % 2 == 0; break;
            default: flip = ((i * j) % 3 + (i + j) % 2) % 2 == 0; break;
            }
            const bool data = cell & kDataBit;
            cell = uint8_t((cell & ~kDark) | ((data != flip) ? kDark : 0));
        }
    }
}

// Writes level and mask with a 10-bit check remainder, twice, into the reserved strips. Level L
// with mask 0 gives the data bits 01000, the remainder 0x3D6 and, after the XOR, 0x77C4.
void CQrCodeEncoder::placeFormatInfo(int m)
{
    const int dataBits = kLevelBits[level] << 3 | m;
    int rem = dataBits;
    for (int i = 0; i < 10; ++i)
        rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    // The XOR keeps the strips from being blank: level M with mask 0 has zero data bits and a zero
    // remainder.
    const int bits = ((dataBits << 10) | rem) ^ 0x5412;
    auto bitAt = [bits](int k) { return ((bits >> k) & 1) != 0; };
    const int n = symbolSize;

    // First copy, around the upper left finder. It steps over row 6 and column 6, which belong to
    // the timing patterns.
    for (int k = 0; k <= 5; ++k)
        setFunction(8, k, bitAt(k));
    setFunction(8, 7, bitAt(6));
    setFunction(8, 8, bitAt(7));
    setFunction(7, 8, bitAt(8));
    for (int k = 9; k < 15; ++k)
        setFunction(14 - k, 8, bitAt(k));

    // Second copy, split between the row under the upper right finder and the column beside the
    // lower left one.
    for (int k = 0; k < 8; ++k)
        setFunction(n - 1 - k, 8, bitAt(k));
    for (int k = 8; k < 15; ++k)
        setFunction(8, n - 15 + k, bitAt(k));
    // This module is dark in every symbol. The loops above leave it out, and the reservation had
    // set it light.
    setFunction(8, n - 8, true);
}

// Scores the masked symbol; a lower score is better. It needs the mask and its format information
// in place, as both affect the modules it counts.
int CQrCodeEncoder::maskPenalty() const
{
    const int n = symbolSize;
    // Read a line either as a column (x fixed) or a row (y fixed).
    auto dark = [this](bool column, int line, int p) { return column ? isDark(line, p) : isDark(p, line); };
    int penalty = 0;

    for (int dir = 0; dir < 2; ++dir) {
        const bool column = dir == 0;
        for (int line = 0; line < n; ++line) {
            int p = 0;
            // A run that starts in the last four modules cannot reach the length of 5 that counts.
            while (p < n - 4) {
                const bool c = dark(column, line, p);
                int run = 1;
                while (p + run < n && dark(column, line, p + run) == c)
                    ++run;
                // Five equal modules in a line score 3, six score 4, and so on.
                if (run >= 5)
                    penalty += run - 2;
                p += run;
            }
            static const bool kPattern[7] = {true, false, true, true, true, false, true};
            // Positions outside the symbol count as light, so a finder-like pattern at the edge
            // can score too.
            auto darkOrLight = [&](int q) { return q >= 0 && q < n && dark(column, line, q); };
            for (int q = 0; q + 6 < n; ++q) {
                bool match = true;
                for (int k = 0; k < 7 && match; ++k)
                    match = dark(column, line, q + k) == kPattern[k];
                if (!match || darkOrLight(q - 1) || darkOrLight(q + 7))
                    continue;
                // Together with the neighbour tested above, this checks four modules on each side.
                // One light side is enough for the 40 points, and two do not double them.
                const bool darkBefore = darkOrLight(q - 2) || darkOrLight(q - 3) || darkOrLight(q - 4);
                const bool darkAfter = darkOrLight(q + 8) || darkOrLight(q + 9) || darkOrLight(q + 10);
                if (!(darkBefore && darkAfter))
                    penalty += 40;
            }
        }
    }

    // Blocks of 2 by 2 may overlap, so a 3 by 3 area of one colour scores four times 3.
    for (int x = 0; x + 1 < n; ++x) {
        for (int y = 0; y + 1 < n; ++y) {
            const bool c = isDark(x, y);
            if (isDark(x + 1, y) == c && isDark(x, y + 1) == c && isDark(x + 1, y + 1) == c)
                penalty += 3;
        }
    }

    int light = 0;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y)
            light += isDark(x, y) ? 0 : 1;
    }
    const int all = n * n;
    // Ten points for each full 5 percent away from an even balance, in whole numbers: 44 percent
    // light gives 6 / 5 = 1 step, 10 points.
    penalty += 10 * (qAbs(50 - (100 * light / all)) / 5);
    return penalty;
}

// Draws the whole symbol from codewords. If mask is -1, all eight masks are tried and mask is
// replaced by the one with the lowest penalty, the lower number winning a tie.
void CQrCodeEncoder::buildMatrix()
{
    std::memset(modules, 0, sizeof modules);
    placeFunctionPatterns();
    placeCodewords();
    if (mask == -1) {
        int best = 0;
        int bestPenalty = 0;
        for (int m = 0; m < 8; ++m) {
            applyMask(m);
            placeFormatInfo(m);
            const int penalty = maskPenalty();
            if (m == 0 || penalty < bestPenalty) {
                best = m;
                bestPenalty = penalty;
            }
        }
        mask = best;
    }
    // Needed after the search as well, because the matrix then still shows the last mask tried.
    applyMask(mask);
    placeFormatInfo(mask);
    // Reduces the flags to 1 for dark and 0 for light, the form that toImage tests. The function
    // marks are lost here, so another mask needs a full rebuild.
    for (int x = 0; x < symbolSize; ++x) {
        for (int y = 0; y < symbolSize; ++y)
            modules[x][y] = isDark(x, y) ? 1 : 0;
    }
}

// Sets one pixel per module and then enlarges tenfold, so version 1 becomes 210 by 210 pixels. The
// fast transformation copies pixels without smoothing, which keeps module edges sharp.
QImage CQrCodeEncoder::toImage(QRgb color) const
{
    const int n = symbolSize;
    QImage image(n, n, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (modules[x][y])
                image.setPixel(x, y, color);
        }
    }
    return image.scaled(n * 10, n * 10, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Encodes at level L with automatic version and mask. The length of 0 makes encodeData measure the
// text up to its first zero byte. Empty or oversized text yields a null image, which callers can
// test with isNull().
QImage CQrCodeEncoder::picture(const QByteArray &text, QRgb color)
{
    // About 100 KB of arrays: too much for the stack of a painting call.
    auto encoder = std::make_unique<CQrCodeEncoder>();
    if (!encoder->encodeData(0, 0, 1, -1, text.constData(), 0))
        return QImage();
    return encoder->toImage(color);
}
