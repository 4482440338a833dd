#pragma once

#include <QObject>

class CAppStyle;

// Everything the program remembers between runs, and the style object every widget uses.
class CAppSettings : public QObject
{
    Q_OBJECT
public:
    explicit CAppSettings(QObject *parent = nullptr);
    ~CAppSettings() override;

    CAppStyle *appstyle = nullptr;
};
