#pragma once

#include <QRegExp>
#include <QString>

// A match of a regular expression that a parser script handed over, bounded in time. Qt's
// default syntax (QRegExp) stays, so a stored pattern matches what it always did (its
// alternatives take the longest match, its "." takes line breaks, its "$" only the very end,
// unlike other engines); but QRegExp may backtrack for hours and cannot be interrupted. The
// match therefore runs in a child process of its own, which is ended once it has used its
// limit of processor time: the window then waits no longer than for a parser script. A busy
// machine, which gives the child less than a core, is not taken for a long match: the time on
// the clock is only a backstop, far beyond the limit, for a child that gets no time at all.
class BoundedRegExp
{
public:
    struct Match
    {
        int position = -1; // -1: no match
        int length = 0;
        bool stopped = false; // out of time, or no process could be made for it
    };

    // The backstop on the clock for a match whose limit is `limitMs`.
    static constexpr int kWallFactor = 10;
    static constexpr int kWallSlackMs = 10000;
    static int wallLimitMs(int limitMs) { return limitMs * kWallFactor + kWallSlackMs; }

    // The first match of `pattern` in `text`, case-sensitive, as QRegExp::indexIn gives it,
    // stopped after `limitMs` of the match's processor time. An invalid pattern matches nothing.
    static Match indexIn(const QString &pattern, const QString &text, int limitMs);
};
