#pragma once

#include <QObject>
#include <QString>

// The program's settings. Only what the collection document needs so far.
class CAppSettings : public QObject
{
    Q_OBJECT
public:
    explicit CAppSettings(QObject *parent = nullptr);

    // The user's documents location + "/Orvane Zentari Docs/".
    QString documentsFolder() const;
};
