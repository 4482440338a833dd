/*
 * Defines the logging category once, with debug messages on by default.
 */
#include "StructureLogging.h"

Q_LOGGING_CATEGORY(ztStructure, "zt.structure")
