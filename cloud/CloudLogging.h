#pragma once

#include <QLoggingCategory>

// The debug category of the backups and the cloud copies ("zt.cloud"), so that start-up can
// switch the program's own debug lines off by rule.
Q_DECLARE_LOGGING_CATEGORY(ztCloud)
