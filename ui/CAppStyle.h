#pragma once

#include <QString>
#include <QStringList>

// The application's style object: images, role style sheets and colour schemes.
// Only the scheme state is here so far.
class CAppStyle
{
public:
    explicit CAppStyle(const QString &dataPath);

    // Makes scheme `index` current; an index outside the list selects the first scheme.
    void setScheme(int index);

    QString dataPath;
    int schemeIndex = 0;
    QStringList schemeNames;
};
