#pragma once

#include <QByteArray>

// Encoders of the linear symbologies: a zero-terminated byte string in, the symbol text (font
// characters of the symbology's glyph table, with start, stop, guards and checks) out.
// Result 0 on success; 1 for a null or empty text, leaving `symbol` empty. Characters a
// symbology cannot carry are dropped, so nothing else fails.
// Interleaved 2 of 5 returns module bytes (1 bar, 0 space) instead of font characters.
int encodeCodabar(const char *text, QByteArray &symbol);
int encodeCode128(const char *text, QByteArray &symbol);
int encodeCode39(const char *text, QByteArray &symbol);
int encodeCode93(const char *text, QByteArray &symbol);
int encodeEan13(const char *text, QByteArray &symbol);
int encodeEan8(const char *text, QByteArray &symbol);
int encodeUpc(const char *text, QByteArray &symbol);
int encodeInterleaved2of5(const char *text, QByteArray &symbol);
int encodeMsi(const char *text, QByteArray &symbol);
int encodePostnet(const char *text, QByteArray &symbol);

// MSI's Luhn-style check digit of a digit string (0 for an empty one).
int msiCheckDigit(const QByteArray &digits);
