#pragma once

#include <QDateTime>

// Whether the start-up update check is due. `code` is the preferences dialog's choice as the
// settings keep it: 0 every day, 1 never, 2 once a month, 3 (and any code the dialog does not
// know) once a week. A check is due once the interval since `last` has passed; a `last` that
// is missing or lies after `now` (a clock that was set wrong) makes it due, so that a bad
// stored time cannot silence the check for good.
bool updateCheckDue(int code, const QDateTime &last, const QDateTime &now);
