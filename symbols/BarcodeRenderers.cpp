#include "BarcodeRenderers.h"

#include "BarcodeTables.h"

#include <QFont>
#include <QPainter>
#include <QRegularExpression>

namespace {

constexpr int kHeight = 150;
constexpr int kBarHeight = 130;
constexpr int kLongBarHeight = 140; // guards and UPC's outer digits reach into the text row
constexpr int kRightMargin = 5;
constexpr unsigned char kLongBars = 254;

// How the table-driven renderers differ from one another.
struct Style
{
    int drawnModules;       // modules painted per character; the rest of moduleCount only advance
    int gapAfter;           // white pixels after each character
    enum { Digit, Character } printing;
    Qt::Alignment alignment;
    int textLeft;           // the text rectangle, relative to x and moduleCount
    int textExtra;
    int skipFirst;          // characters at either end that print nothing
    int skipLast;
};

QFont barcodeFont()
{
    QFont font;
    font.setPixelSize(18);
    font.setFamily(QStringLiteral("Arial"));
    return font;
}

const QVector<BarcodeGlyph> &ensureTable(const QVector<BarcodeGlyph> &table)
{
    if (table.isEmpty())
        buildBarcodeTables();
    return table;
}

// No scanner reads a symbol anywhere near this wide, and beyond it a long text would cost
// hundreds of megabytes of canvas (Qt allocates gigabytes without complaint); such a symbol
// gets a null image.
constexpr qint64 kMaxWidth = 32767;

// The canvas is sized from the symbol rather than fixed, so a long text is drawn whole; an
// allocation Qt refuses gives a null image.
QImage whiteCanvas(qint64 width, int height)
{
    if (width <= 0 || width > kMaxWidth || height <= 0)
        return QImage();
    QImage image(int(width), height, QImage::Format_ARGB32);
    if (image.isNull())
        return QImage();
    image.fill(Qt::white);
    return image;
}

QImage renderTableBars(const QVector<BarcodeGlyph> &tableRef, const QByteArray &symbol, const Style &style)
{
    const QVector<BarcodeGlyph> &table = ensureTable(tableRef);
    if (table.isEmpty())
        return QImage();

    qint64 width = kRightMargin;
    for (char c : symbol) {
        if (const BarcodeGlyph *g = findBarcodeGlyph(table, static_cast<unsigned char>(c)))
            width += 2 * qint64(g->moduleCount) + style.gapAfter;
    }
    QImage image = whiteCanvas(width, kHeight);
    if (image.isNull())
        return image;

    QPainter painter(&image);
    painter.setFont(barcodeFont());
    int x = 0;
    for (int i = 0; i < symbol.size(); ++i) {
        const BarcodeGlyph *g = findBarcodeGlyph(table, static_cast<unsigned char>(symbol.at(i)));
        if (!g)
            continue;
        const int height = g->printed == kLongBars ? kLongBarHeight : kBarHeight;
        for (int m = 0; m < g->moduleCount; ++m) {
            if (m < style.drawnModules && m < g->modules.size()) {
                painter.setPen(barcodeColor(g->modules.at(m)));
                painter.drawLine(x, 0, x, height);
                painter.drawLine(x + 1, 0, x + 1, height);
            }
            x += 2;
        }
        x += style.gapAfter;

        QString text;
        if (style.printing == Style::Digit) {
            if (g->printed < 128)
                text = QString::number(g->printed);
        } else if (g->printed != 0 && i >= style.skipFirst && i < symbol.size() - style.skipLast) {
            text = QString(QChar::fromLatin1(char(g->printed)));
        }
        if (!text.isEmpty()) {
            painter.setPen(barcodeBarColor);
            painter.drawText(QRect(x - g->moduleCount - style.textLeft, kBarHeight, g->moduleCount + style.textExtra, 20),
                             int(style.alignment), text);
        }
    }
    return image;
}

} // namespace

QImage renderEanUpcBars(const QByteArray &symbol)
{
    return renderTableBars(eanUpcGlyphs, symbol, {7, 0, Style::Digit, Qt::AlignLeft, 4, 2, 0, 0});
}

QImage renderMsiBars(const QByteArray &symbol)
{
    return renderTableBars(msiGlyphs, symbol, {12, 0, Style::Digit, Qt::AlignLeft, 4, 2, 0, 0});
}

QImage renderCode128Bars(const QByteArray &symbol)
{
    // The start, check and stop characters print nothing.
    return renderTableBars(code128Glyphs, symbol, {13, 0, Style::Character, Qt::AlignCenter, 4, 8, 1, 2});
}

QImage renderCode93Bars(const QByteArray &symbol)
{
    return renderTableBars(code93Glyphs, symbol, {10, 0, Style::Character, Qt::AlignCenter, 4, 8, 1, 3});
}

QImage renderCodabarBars(const QByteArray &symbol)
{
    return renderTableBars(codabarGlyphs, symbol, {255, 4, Style::Character, Qt::AlignCenter, 10, 8, 0, 0});
}

QImage renderCode39Bars(const QByteArray &symbol)
{
    return renderTableBars(code39Glyphs, symbol, {255, 4, Style::Character, Qt::AlignCenter, 10, 8, 0, 0});
}

QImage renderPostnetBars(const QByteArray &symbol)
{
    const QVector<BarcodeGlyph> &table = ensureTable(postnetGlyphs);
    if (table.isEmpty())
        return QImage();
    constexpr int kPitch = 6;
    constexpr int kPostnetHeight = 20;
    qint64 width = 0;
    for (char c : symbol) {
        if (const BarcodeGlyph *g = findBarcodeGlyph(table, static_cast<unsigned char>(c)))
            width += qint64(kPitch) * g->moduleCount;
    }
    QImage image = whiteCanvas(width, kPostnetHeight);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setPen(barcodeBarColor);
    int x = 0;
    for (char c : symbol) {
        const BarcodeGlyph *g = findBarcodeGlyph(table, static_cast<unsigned char>(c));
        if (!g)
            continue;
        for (int m = 0; m < g->moduleCount; ++m) {
            const int top = g->modules.at(m) == 1 ? 0 : kPostnetHeight / 2;
            painter.drawLine(x + 2, top, x + 2, kPostnetHeight);
            painter.drawLine(x + 3, top, x + 3, kPostnetHeight);
            x += kPitch;
        }
    }
    return image;
}

QImage renderInterleaved2of5Bars(const QByteArray &modules, const QString &text)
{
    QImage image = whiteCanvas(2 * qint64(modules.size()) + 2, 80);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    for (int k = 0; k < modules.size(); ++k) {
        painter.setPen(barcodeColor(modules.at(k)));
        painter.drawLine(2 * k, 0, 2 * k, 60);
        painter.drawLine(2 * k + 1, 0, 2 * k + 1, 60);
    }
    // The digits as typed: the "0" the encoder puts before an odd count is not shown.
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    painter.setFont(barcodeFont());
    painter.setPen(barcodeBarColor);
    painter.drawText(QRect(0, 60, image.width(), 20), Qt::AlignHCenter, digits);
    return image;
}
