/*
 * Defines the ztWidgets logging category once; Qt filter rules match it as "zt.widgets".
 */
#include "WidgetsLogging.h"

Q_LOGGING_CATEGORY(ztWidgets, "zt.widgets")
