#include "CAppStyle.h"

CAppStyle::CAppStyle(QString path)
    : dataPath(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'))
{
}
