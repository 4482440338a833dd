#pragma once

#include <QString>

// The user's local application data folder, without a trailing slash.
QString localDataFolder();
