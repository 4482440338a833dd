/*
 * Defines the category the header declares, under the name filter rules match.
 */
#include "AppLogging.h"

Q_LOGGING_CATEGORY(ztApp, "zt.app")
