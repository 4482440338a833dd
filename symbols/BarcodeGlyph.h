#pragma once

#include <QByteArray>

// One character of a barcode font: the modules it paints and what is printed under it.
struct BarcodeGlyph
{
    unsigned char character = 0;
    // Can exceed modules.size(): the EAN/UPC blanks advance over 13 modules but store 7.
    unsigned char moduleCount = 0;
    QByteArray modules; // one byte per module, 1 = bar
    // Meaning depends on the table: a digit, a character code, 0 or 255 for nothing,
    // 254 for nothing printed with the longer guard bars.
    unsigned char printed = 0;
};
