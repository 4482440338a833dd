/*
 * Defines the category object that the header's declaration refers to.
 */
#include "UiLogging.h"

Q_LOGGING_CATEGORY(ztUi, "zt.ui")
