#include "CAppSettings.h"

#include "PlatformFolders.h"

CAppSettings::CAppSettings(QObject *parent)
    : QObject(parent)
{
}

QString CAppSettings::documentsFolder() const
{
    return PlatformFolders::documentsFolder() + QStringLiteral("/Orvane Zentari Docs/");
}
