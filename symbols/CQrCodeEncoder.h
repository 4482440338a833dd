#pragma once

#include <QImage>
#include <QRgb>

#include <cstdint>

// A QR Code (model 2, versions 1..40, levels L/M/Q/H) built from a byte string.
// A plain object sized for the largest symbol: create it on the heap, call encodeData once,
// read symbolSize and modules, delete it.
class CQrCodeEncoder
{
public:
    static constexpr int kMaxSymbolSize = 177;
    static constexpr int kMaxDataCodewords = 2956;   // version 40-L
    static constexpr int kMaxCodewords = 3706;       // version 40
    static constexpr int kMaxBlockCodewords = 153;
    static constexpr int kMaxBits = kMaxDataCodewords * 8;
    // The longest input that can ever fit (7089 digits at 40-L). Inputs are segmented before
    // merging, so the segment arrays must hold one segment per input byte.
    static constexpr int kMaxInputBytes = 7089;

    int32_t level = 0;       // 0 L, 1 M, 2 Q, 3 H
    int32_t version = 0;     // 1..40 of the finished symbol
    int32_t mask = -1;       // 0..7; -1 on entry asks for the best by penalty
    int32_t symbolSize = 0;  // 4 * version + 17
    uint8_t modules[kMaxSymbolSize][kMaxSymbolSize];  // [x column][y row]; 1 dark when finished
    int32_t bitLength = 0;   // bits in dataCodewords; -1 after an overflow
    uint8_t dataCodewords[kMaxDataCodewords];
    int32_t segmentCount = 0;
    uint8_t segmentModes[kMaxInputBytes];     // 0 numeric, 1 alphanumeric, 2 8-bit, 3 Kanji
    int32_t segmentLengths[kMaxInputBytes];   // input bytes; a Kanji character counts 2
    int32_t codewordCount = 0;
    uint8_t codewords[kMaxCodewords];
    uint8_t ecWork[kMaxBlockCodewords];

    // Kanji mode only for input the caller declares Shift-JIS. Item text arrives as UTF-8,
    // whose multi-byte sequences often look like Kanji pairs and would decode as garbage.
    bool shiftJisInput = false;

    enum Mode { ModeNumeric = 0, ModeAlphanumeric = 1, ModeByte = 2, ModeKanji = 3 };

    // 1 on success, 0 on failure. length <= 0 takes the zero-terminated length of data.
    int encodeData(int level, int version, int autoExtend, int mask, const char *data, int length);

    // The item renderer's picture: white RGB32, dark modules in `color`, every module 10 x 10
    // pixels, no quiet zone. A failed encode gives a null image.
    static QImage picture(const QByteArray &text, QRgb color);
    // The same picture of the finished symbol, whatever level and version it has.
    QImage toImage(QRgb color) const;

    // Steps of encodeData and buildMatrix; public so that tests can check them one by one.
    int chooseVersion(int requested, const char *data, int length);
    bool buildBitStream(const char *data, int length, int group);
    static int segmentBits(int mode, int count, int group);
    void appendBits(uint32_t value, int bits);
    static bool isNumericByte(uint8_t b);
    static bool isAlphanumericByte(uint8_t b);
    static bool isKanjiPair(uint8_t first, uint8_t second);
    static int alphanumericValue(uint8_t b);
    static int kanjiValue(uint8_t first, uint8_t second);
    void computeEcCodewords(const uint8_t *data, int dataCount, int ecCount);

    void buildMatrix();
    void placeFunctionPatterns();
    void placeVersionInfo();
    void placeAlignmentPattern(int cx, int cy);
    void placeCodewords();
    void applyMask(int m);
    void placeFormatInfo(int m);
    int maskPenalty() const;

    bool isDark(int x, int y) const { return (modules[x][y] & 0x11) != 0; }

    // Facts of the standard's version table, for callers and tests.
    static int dataCodewordsFor(int version, int level);
    static int totalCodewordsFor(int version);
    static int alignmentCoordinates(int version, int *coords);  // returns the count (0..6)
    static int countIndicatorBits(int mode, int group);
    static int versionGroup(int version);  // 0: 1-9 (and 0), 1: 10-26, 2: 27-40

private:
    void absorb(int into, int from);
    void mergeNumericAlphanumeric(int group);
    void mergeIntoBytes(int group);
    void finishDataCodewords(int dataCount);
    void interleave();
    void setFunction(int x, int y, bool dark);
};
