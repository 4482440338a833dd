/*
 * Measures what scripts pass to and get from the program in characters and decides whether a call
 * may go ahead. Two running totals live in the CScriptAction current on the thread, while single
 * results, markup and lists are compared with fixed bounds. Both routes end in refuse, which
 * stores its text in the action. Every later check finds that text and fails at once, so one
 * refusal closes the whole action.
 */
#include "ParserHostLimits.h"

#include "CScriptAction.h"
#include "ParserLogging.h"

qint64 ParserHostLimits::charsOf(const QStringList &texts)
{
    qint64 chars = 0;
    for (const QString &t : texts)
        chars += t.size() + kEntryChars;
    return chars;
}

// Recurses through lists and maps, adding the entry share at each level. The map {"ab": "cde"}
// counts 16 + 2 + 3 = 21, whereas the bare string "cde" counts 3.
qint64 ParserHostLimits::charsOf(const QVariant &value)
{
    // The values a script hands over are as deep as the wire lets them be, no deeper.
    switch (value.userType()) {
    case QMetaType::QString:
        return value.toString().size();
    case QMetaType::QStringList:
        return charsOf(value.toStringList());
    case QMetaType::QVariantList: {
        qint64 chars = 0;
        for (const QVariant &v : value.toList())
            chars += kEntryChars + charsOf(v);
        return chars;
    }
    case QMetaType::QVariantMap: {
        qint64 chars = 0;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            chars += kEntryChars + it.key().size() + charsOf(it.value());
        return chars;
    }
    default:
        // Numbers, booleans and other non-text values count a flat share, so a number inside a
        // list comes to 32: 16 as an entry and 16 as a value.
        return kEntryChars;
    }
}

namespace {

// Adds `chars` to one total of the action open on the thread; false, with the call refused, past
// `bound` or after an earlier refusal. Always true outside an action.
bool countAgainst(const char *call, qint64 CScriptAction::Budget::*total, qint64 chars, qint64 bound, const char *what)
{
    const CScriptAction::Handle action = CScriptAction::current();
    if (!action)
        return true;
    if (!action->hostRefusal.isEmpty())
        return false;
    // Added before the comparison, so the characters of a refused call stay in the total. A total
    // exactly at the bound still passes.
    action.get()->*total += chars;
    if (action.get()->*total <= bound)
        return true;
    ParserHostLimits::refuse(call, QStringLiteral("the scripts of this action %1 more than %2 characters")
                                       .arg(QLatin1String(what))
                                       .arg(bound));
    return false;
}

} // namespace

bool ParserHostLimits::take(const char *call, qint64 chars)
{
    return countAgainst(call, &CScriptAction::Budget::hostTaken, chars, kActionChars, "handed the program");
}

bool ParserHostLimits::keep(const char *call, qint64 chars)
{
    return countAgainst(call, &CScriptAction::Budget::hostKept, chars, kActionKeptChars, "had the program keep");
}

QString ParserHostLimits::gives(const char *call, const QString &result)
{
    // The caller gets an empty text both for an empty result and for a refusal; refused() tells
    // them apart within an action.
    return take(call, result.size()) ? result : QString();
}

namespace {

// Whether `value` is within `bound`; past it the call is refused with what `why` says of it.
template<typename Why>
bool within(const char *call, qint64 value, qint64 bound, Why why)
{
    // Without an action this is false, so the bound below still applies there, unlike the totals.
    if (ParserHostLimits::refused())
        return false;
    if (value <= bound)
        return true;
    ParserHostLimits::refuse(call, why());
    return false;
}

} // namespace

bool ParserHostLimits::mayMake(const char *call, qint64 chars)
{
    return within(call, chars, kMaxResultChars, [&] {
        return QStringLiteral("the result would have %1 characters, more than %2").arg(chars).arg(kMaxResultChars);
    });
}

bool ParserHostLimits::mayRead(const char *call, qint64 chars)
{
    return within(call, chars, kMaxMarkupChars, [&] {
        return QStringLiteral("%1 characters of markup, more than the %2 it reads").arg(chars).arg(kMaxMarkupChars);
    });
}

bool ParserHostLimits::mayKeep(const char *call, qint64 entries, qint64 more)
{
    // With 99,999 entries one more is accepted; with 100,000 it is refused.
    return within(call, entries + more, kMaxKeptEntries,
                  [] { return QStringLiteral("the list would hold more than %1 entries").arg(kMaxKeptEntries); });
}

void ParserHostLimits::refuse(const char *call, const QString &why)
{
    const QString text = QStringLiteral("PTools.%1 refused: %2").arg(QLatin1String(call), why);
    qCDebug(lcParser).noquote() << "Script error:" << text;
    const CScriptAction::Handle action = CScriptAction::current();
    // The first refusal is kept as the reason; later ones are only logged.
    if (!action || !action->hostRefusal.isEmpty())
        return;
    action->hostRefusal = text;
    action->stopped = true;
}

bool ParserHostLimits::refused()
{
    const CScriptAction::Handle action = CScriptAction::current();
    return action && !action->hostRefusal.isEmpty();
}
