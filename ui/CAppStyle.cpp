#include "CAppStyle.h"

CAppStyle::CAppStyle(QString path)
    : dataPath(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'))
{
}

QColor CAppStyle::tintedColor(QString hex, int)
{
    return QColor(QLatin1Char('#') + hex);
}
