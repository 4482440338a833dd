/*
 * Defines the ztEntry category, its debug lines on until a rule disables them.
 */
#include "EntryLogging.h"

Q_LOGGING_CATEGORY(ztEntry, "zt.entry")
