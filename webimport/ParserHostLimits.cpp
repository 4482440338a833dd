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
        return kEntryChars;
    }
}

bool ParserHostLimits::take(const char *call, qint64 chars)
{
    const CScriptAction::Handle action = CScriptAction::current();
    if (!action)
        return true;
    if (!action->hostRefusal.isEmpty())
        return false;
    action->hostTaken += chars;
    if (action->hostTaken <= kActionChars)
        return true;
    refuse(call, QStringLiteral("the scripts of this action handed the program more than %1 characters").arg(kActionChars));
    return false;
}

bool ParserHostLimits::keep(const char *call, qint64 chars)
{
    const CScriptAction::Handle action = CScriptAction::current();
    if (!action)
        return true;
    if (!action->hostRefusal.isEmpty())
        return false;
    action->hostKept += chars;
    if (action->hostKept <= kActionKeptChars)
        return true;
    refuse(call, QStringLiteral("the scripts of this action had the program keep more than %1 characters").arg(kActionKeptChars));
    return false;
}

bool ParserHostLimits::mayMake(const char *call, qint64 chars)
{
    if (refused())
        return false;
    if (chars <= kMaxResultChars)
        return true;
    refuse(call, QStringLiteral("the result would have %1 characters, more than %2").arg(chars).arg(kMaxResultChars));
    return false;
}

bool ParserHostLimits::mayRead(const char *call, qint64 chars)
{
    if (refused())
        return false;
    if (chars <= kMaxMarkupChars)
        return true;
    refuse(call, QStringLiteral("%1 characters of markup, more than the %2 it reads").arg(chars).arg(kMaxMarkupChars));
    return false;
}

bool ParserHostLimits::mayKeep(const char *call, qint64 entries, qint64 more)
{
    if (refused())
        return false;
    if (entries + more <= kMaxKeptEntries)
        return true;
    refuse(call, QStringLiteral("the list would hold more than %1 entries").arg(kMaxKeptEntries));
    return false;
}

void ParserHostLimits::refuse(const char *call, const QString &why)
{
    const QString text = QStringLiteral("PTools.%1 refused: %2").arg(QLatin1String(call), why);
    qCDebug(lcParser).noquote() << "Script error:" << text;
    const CScriptAction::Handle action = CScriptAction::current();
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
