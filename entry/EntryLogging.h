#pragma once

#include <QLoggingCategory>

// The debug category of the entry form and its window ("zt.entry"), so start-up can switch the
// program's own debug lines off by rule.
Q_DECLARE_LOGGING_CATEGORY(ztEntry)
