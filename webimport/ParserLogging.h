#pragma once

#include <QLoggingCategory>

// The parser hosts' debug output: script errors, script logs, loads.
Q_DECLARE_LOGGING_CATEGORY(lcParser)
