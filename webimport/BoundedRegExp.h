#pragma once

#include <QRegExp>
#include <QString>

// A match of a regular expression that a parser script handed over, bounded in time. Qt's
// default syntax (QRegExp) stays, so a stored pattern matches what it always did (its
// alternatives take the longest match, its "." takes line breaks, its "$" only the very end,
// unlike other engines); but QRegExp may backtrack for hours and cannot be interrupted. The
// match therefore runs in a child process of its own, which is ended when it is not done
// within the limit: the window then waits no longer than for a parser script.
class BoundedRegExp
{
public:
    struct Match
    {
        int position = -1; // -1: no match
        int length = 0;
        bool stopped = false; // out of time, or no process could be made for it
    };

    // The first match of `pattern` in `text`, case-sensitive, as QRegExp::indexIn gives it,
    // waiting at most `limitMs`. An invalid pattern matches nothing.
    static Match indexIn(const QString &pattern, const QString &text, int limitMs);
};
