#pragma once

#include <QLoggingCategory>

// The debug category of the cloud copies and the backup manager ("zt.cloud"): start-up switches
// its debug lines off by rule, so the program writes none of them.
Q_DECLARE_LOGGING_CATEGORY(ztCloud)
