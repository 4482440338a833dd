#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// What the parser hosts' "PTools" calls may take and give. A call is answered on the window's
// thread, so a script that hands it a huge text, or asks for a huge result, in a loop would hold
// the window or fill its memory long before the script's own limit ends it. So each call:
// - counts what it takes (the characters of its texts, a share for every entry of its lists and
//   maps) against a total for the user's action (CScriptAction), and what it keeps against a
//   smaller one, and is refused past either;
// - checks the size of a result before it builds it;
// - keeps no more than a bound in the lists it adds to.
// A refused call ends the script's run with a text that names the call and the bound (the script
// cannot catch it), and no further script of the action runs. The bounds sit well above what
// the largest page the parsers may fetch (ParserRequest::kTextBytes) needs. GUI thread only.
class ParserHostLimits
{
public:
    // What the calls of one action may take together, in characters: four times the largest
    // page the parsers fetch, which a script hands over once or twice, not in a loop.
    static constexpr qint64 kActionChars = 64LL * 1024 * 1024;
    // What the calls of one action may keep (store, append, hand on) together, in characters: a
    // search list and an item's values fit many times, the list of a collection to import (its
    // pictures, names and numbers) of some 200,000 items once.
    static constexpr qint64 kActionKeptChars = 32LL * 1024 * 1024;
    // What one entry of a list or a map counts for besides its text: about what it costs to keep.
    static constexpr int kEntryChars = 16;
    // The longest result a call makes: the longest text a script may be handed at all.
    static constexpr qint64 kMaxResultChars = 16 * 1024 * 1024;
    // The longest markup read as HTML for its text (a country, a list of themes): such an entry
    // of an item page is a line or two, and reading markup costs far more than its length.
    static constexpr int kMaxMarkupChars = 64 * 1024;
    // The most entries a list that calls add to may hold (links, their texts and pictures, saved
    // texts, values checked, languages): a page lists some hundreds.
    static constexpr int kMaxKeptEntries = 100000;

    // What a value counts for.
    static qint64 charsOf(const QString &text) { return text.size(); }
    static qint64 charsOf(const QStringList &texts);
    static qint64 charsOf(const QVariant &value);

    // Counts `chars` taken by the call `call` (its name as scripts write it) against the action
    // open on the thread; false, with the call refused, once the action's total is passed or an
    // earlier call of the action was refused. Always true outside an action.
    static bool take(const char *call, qint64 chars);
    // The same for the values (texts, lists, maps) a call was handed.
    template<typename... Values>
    static bool takes(const char *call, const Values &...values)
    {
        return take(call, (qint64(0) + ... + charsOf(values)));
    }
    // The same for a call that keeps what it was handed: counted against both totals.
    template<typename... Values>
    static bool keeps(const char *call, const Values &...values)
    {
        const qint64 chars = (qint64(0) + ... + charsOf(values));
        return take(call, chars) && keep(call, chars);
    }
    static bool keep(const char *call, qint64 chars);
    // For a call whose result is as long as what it was handed, made again on every call: the
    // result is counted against the taken total as well (it crosses to the script as the
    // arguments crossed to the program). `result` itself, or an empty text when refused.
    static QString gives(const char *call, const QString &result);
    // Whether a result of `chars` characters may be made; refuses the call when not.
    static bool mayMake(const char *call, qint64 chars);
    // Whether markup of `chars` characters may be read; refuses the call when not.
    static bool mayRead(const char *call, qint64 chars);
    // Whether a list holding `entries` may take `more`; refuses the call when not.
    static bool mayKeep(const char *call, qint64 entries, qint64 more = 1);

    // Refuses the call under way: its run ends with `why`. Outside an action it is only logged.
    static void refuse(const char *call, const QString &why);
    // Whether a call of the action open on the thread was refused.
    static bool refused();
};
