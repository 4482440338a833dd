#include "BarcodeImage.h"

#include "BarcodeEncoders.h"
#include "BarcodeRenderers.h"
#include "BarcodeTables.h"
#include "BarcodeType.h"
#include "CQrCodeEncoder.h"

QImage barcodeImage(const QString &text, int type, const QColor &colour)
{
    barcodeBarColor = colour;
    if (type < QrCode || type > Upc || text.isEmpty())
        return QImage();

    // The encoders take the text's bytes in the system's 8-bit encoding, which is UTF-8 here
    // (named, so a C locale cannot change it); each drops what its symbology cannot carry.
    const QByteArray bytes = text.toUtf8();
    if (type == QrCode) // level L, the smallest version that holds the text, the best mask
        return CQrCodeEncoder::picture(bytes, colour.rgb());
    using Encoder = int (*)(const char *, QByteArray &);
    using Renderer = QImage (*)(const QByteArray &);
    struct Symbology
    {
        Encoder encode;
        Renderer render;
    };
    static const Symbology symbologies[] = {
        {nullptr, nullptr}, // QR Code, drawn above
        {encodeCodabar, renderCodabarBars},
        {encodeCode128, renderCode128Bars},
        {encodeCode39, renderCode39Bars},
        {encodeCode93, renderCode93Bars},
        {encodeEan13, renderEanUpcBars},
        {encodeEan8, renderEanUpcBars},
        {encodeInterleaved2of5, nullptr},
        {encodeMsi, renderMsiBars},
        {encodePostnet, renderPostnetBars},
        {encodeUpc, renderEanUpcBars},
    };
    const Symbology &s = symbologies[type];
    QByteArray symbol;
    if (s.encode(bytes.constData(), symbol) != 0)
        return QImage();
    if (type == Interleaved2of5)
        return renderInterleaved2of5Bars(symbol, QString::fromUtf8(bytes));
    return s.render(symbol);
}
