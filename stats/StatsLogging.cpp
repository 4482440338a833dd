/*
 * Defines, once for the program, the logging category that messages name.
 */
#include "StatsLogging.h"

Q_LOGGING_CATEGORY(ztStats, "zt.stats")
