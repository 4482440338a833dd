#pragma once

#include <QColor>
#include <QString>

// The application's style object.
class CAppStyle
{
public:
    explicit CAppStyle(const QString &dataPath);

    // A grey given as six hexadecimal digits, tinted to the current colour scheme.
    QColor tintedColor(const QString &hex, int valuePercent);
};
