#include "CAppStyle.h"

CAppStyle::CAppStyle(QString path)
    : dataPath(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'))
{
    schemeNames << QStringLiteral("Silver") << QStringLiteral("Blue") << QStringLiteral("Blue Sky")
                << QStringLiteral("Lavender") << QStringLiteral("Rose") << QStringLiteral("Moss")
                << QStringLiteral("Beige");
    setScheme(0);
}

void CAppStyle::setScheme(int index)
{
    if (index < 0 || index >= schemeNames.size())
        index = 0;
    schemeIndex = index;
}
