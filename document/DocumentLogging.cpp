/*
 * Defines the logging category that filter rules address as "zt.document".
 */
#include "DocumentLogging.h"

Q_LOGGING_CATEGORY(ztDocument, "zt.document")
