#include "CAppStyle.h"

CAppStyle::CAppStyle(const QString &) {}

QColor CAppStyle::tintedColor(const QString &hex, int)
{
    return QColor(QLatin1Char('#') + hex);
}
