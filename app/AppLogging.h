#pragma once

#include <QLoggingCategory>

// The debug category of the controller, the ribbon and the other window-level classes ("zt.app"), so start-up
// can switch the program's own debug lines off by rule like those of the lower libraries.
Q_DECLARE_LOGGING_CATEGORY(ztApp)
