#pragma once

// The symbology code stored with a barcode item; it is also the row of the item's type list,
// so the values are fixed.
enum BarcodeType {
    QrCode = 0,
    Codabar = 1,
    Code128 = 2,
    Code39 = 3,
    Code93 = 4,
    Ean13 = 5,
    Ean8 = 6,
    Interleaved2of5 = 7,
    Msi = 8,
    Postnet = 9,
    Upc = 10,
};
