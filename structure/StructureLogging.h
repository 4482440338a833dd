#pragma once

#include <QLoggingCategory>

// The debug category of the structures, the new-collection wizard and the template editor ("zt.structure"), so that start-up can
// switch the program's own debug lines off by rule.
Q_DECLARE_LOGGING_CATEGORY(ztStructure)
