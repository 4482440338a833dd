#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// One barcode item's picture: sets the bar colour, encodes `text` in the symbology `type`
// (a BarcodeType) and renders it. A null image for an empty text, an unknown type, or a
// symbol too large to allocate; the item then draws nothing.
QImage barcodeImage(const QString &text, int type, const QColor &colour);
