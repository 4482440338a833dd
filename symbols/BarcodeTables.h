#pragma once

#include "BarcodeGlyph.h"

#include <QByteArray>
#include <QColor>
#include <QVector>

// The process-wide glyph tables, in their build order; a lookup takes the first match.
extern QVector<BarcodeGlyph> eanUpcGlyphs;
extern QVector<BarcodeGlyph> msiGlyphs;
extern QVector<BarcodeGlyph> postnetGlyphs;
extern QVector<BarcodeGlyph> code128Glyphs;
extern QVector<BarcodeGlyph> code93Glyphs;
extern QVector<BarcodeGlyph> codabarGlyphs;
extern QVector<BarcodeGlyph> code39Glyphs;

// Colour of bars and printed text; set by the barcode chain before each symbol is drawn.
extern QColor barcodeBarColor;

// Clears and refills all seven tables.
void buildBarcodeTables();

// The glyph of `character` in `table`, or nullptr.
const BarcodeGlyph *findBarcodeGlyph(const QVector<BarcodeGlyph> &table, unsigned char character);

// barcodeBarColor for a bar module (1), white for anything else.
QColor barcodeColor(int flag);

// First byte of s as 0..255; 0 for an empty string.
int barcodeAsc(const char *s);
// The 1-based substring of at most `count` bytes from `start`; empty past the end.
QByteArray barcodeMid(const char *s, int start, int count);
// Upper-cases a..z in place (nothing else) and returns s.
char *barcodeToUpper(char *s);
