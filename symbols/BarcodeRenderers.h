#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Renderers: a symbol text from the matching encoder in, its picture out (2 px per module, 150 px
// high, 5 px of white on the right). Bytes without a glyph are skipped. A null image means the
// glyph table could not be built or the picture would be wider than 32767 px or cannot be allocated.
QImage renderEanUpcBars(const QByteArray &symbol);
QImage renderMsiBars(const QByteArray &symbol);
QImage renderPostnetBars(const QByteArray &symbol);
QImage renderCode128Bars(const QByteArray &symbol);
QImage renderCode93Bars(const QByteArray &symbol);
QImage renderCodabarBars(const QByteArray &symbol);
QImage renderCode39Bars(const QByteArray &symbol);

// `modules` are module bytes from encodeInterleaved2of5; the digits of `text` are printed below.
QImage renderInterleaved2of5Bars(const QByteArray &modules, const QString &text);
