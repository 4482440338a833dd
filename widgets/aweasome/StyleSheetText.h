#pragma once

#include <QColor>
#include <QString>

// The "rgb(R, G, B)" text of a colour, as every rule of the widget kit writes colours.
// An invalid colour is written as rgb(0, 0, 0).
inline QString rgbString(const QColor &colour)
{
    if (!colour.isValid())
        return QStringLiteral("rgb(0, 0, 0)");
    return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}
