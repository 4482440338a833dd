#pragma once

#include <QLoggingCategory>

// The debug category of the report and card template engine ("zt.reports"), so that start-up can
// switch the program's own debug lines off by rule.
Q_DECLARE_LOGGING_CATEGORY(ztReports)
