/*
 * Defines the logging category that its header declares for other sources.
 */
#include "ReportsLogging.h"

Q_LOGGING_CATEGORY(ztReports, "zt.reports")
