#pragma once

#include <QString>

// The application's style object: style sheets by role, colour schemes, shared images.
class CAppStyle
{
public:
    explicit CAppStyle(const QString &dataFolder);

    QString dialogSheet;
    QString progressBarSheet;
};
