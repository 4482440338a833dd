/*
 * Adds the chosen interval to the last check and compares the sum with now.
 */
#include "UpdateCheckDue.h"

namespace {

// The preferences dialog's codes.
const int kEveryDay = 0;
const int kNever = 1;
const int kOnceAMonth = 2;

const int kDaysInWeek = 7;

} // namespace

bool updateCheckDue(int code, const QDateTime &last, const QDateTime &now)
{
    // Tested first, or a missing date would make even this choice due.
    if (code == kNever)
        return false;
    if (!last.isValid() || last > now)
        return true;
    QDateTime next;
    if (code == kEveryDay)
        next = last.addDays(1);
    else if (code == kOnceAMonth)
        next = last.addMonths(1);
    else
        next = last.addDays(kDaysInWeek);
    return now > next;
}
