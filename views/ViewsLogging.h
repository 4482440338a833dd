#pragma once

#include <QLoggingCategory>

// The debug category of the item grid and its pane ("zt.views"), so start-up can switch the
// program's own debug lines off by rule.
Q_DECLARE_LOGGING_CATEGORY(ztViews)
