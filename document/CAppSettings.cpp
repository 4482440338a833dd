#include "CAppSettings.h"

#include "CAppStyle.h"
#include "PlatformFolders.h"

CAppSettings::CAppSettings(QObject *parent)
    : QObject(parent), appstyle(new CAppStyle(PlatformFolders::programDataFolder()))
{
}

CAppSettings::~CAppSettings()
{
    delete appstyle;
}
