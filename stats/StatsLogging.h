#pragma once

#include <QLoggingCategory>

// The debug category of the statistics, formula and script windows ("zt.stats"), so that
// start-up can switch their debug lines off by rule.
Q_DECLARE_LOGGING_CATEGORY(ztStats)
