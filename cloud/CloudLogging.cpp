/*
 * Defines the category that the cloud code's debug lines are filtered by.
 */
#include "CloudLogging.h"

Q_LOGGING_CATEGORY(ztCloud, "zt.cloud")
