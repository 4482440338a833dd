#pragma once

#include <QLoggingCategory>

// The debug category of the style object and the dialogs ("zt.ui"). Every library of the folder logs under it, so
// start-up can switch the program's own debug lines off by rule.
Q_DECLARE_LOGGING_CATEGORY(ztUi)
