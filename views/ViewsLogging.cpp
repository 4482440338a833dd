/*
 * Defines the function behind the logging category that the header declares.
 */
#include "ViewsLogging.h"

Q_LOGGING_CATEGORY(ztViews, "zt.views")
