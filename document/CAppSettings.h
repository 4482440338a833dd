#pragma once

#include <QObject>

class CAppStyle;

// What the program remembers between runs; owns the style object every widget is styled through.
class CAppSettings : public QObject
{
    Q_OBJECT
public:
    explicit CAppSettings(QObject *parent = nullptr);
    ~CAppSettings() override;

    CAppStyle *appstyle = nullptr;
};
