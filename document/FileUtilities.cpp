#include "FileUtilities.h"

#include "PlatformFolders.h"

QString localDataFolder()
{
    return PlatformFolders::perUserDataFolder();
}
