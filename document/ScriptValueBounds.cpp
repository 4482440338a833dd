/*
 * Measures a value from the script engine before it is converted to Qt types. A recursive walk
 * counts entries over all levels together and stops at the first excess, leaving a text that says
 * why; conversion to maps and lists goes ahead when no text was left. The conversion to texts
 * checks the array's length alone, since its entries become texts and are not unfolded.
 */
#include "ScriptValueBounds.h"

#include <QJSValueIterator>

namespace {

struct Walk
{
    qint64 entries = 0;
    QString why;
};

QString tooMany(qint64 count)
{
    return QStringLiteral("a list or map of %1 entries, more than the %2 a script may hand over")
        .arg(count)
        .arg(ScriptValueBounds::kMaxEntries);
}

// Counts what the engine's conversion would visit: the entries of arrays, the own properties
// of other objects, down to the leaves (texts, numbers, dates, functions, the program's objects).
bool walk(const QJSValue &value, int depth, Walk &w)
{
    if (!value.isObject() || value.isCallable() || value.isDate() || value.isRegExp() || value.isQObject()
        || value.isQMetaObject())
        return true;
    // This also ends a cycle: an object that contains itself is refused at depth 64 at the latest
    // instead of being followed forever.
    if (depth >= ScriptValueBounds::kMaxDepth) {
        w.why = QStringLiteral("lists or maps nested more than %1 deep").arg(ScriptValueBounds::kMaxDepth);
        return false;
    }
    if (value.isArray()) {
        // The length alone says how many entries the conversion walks, holes included.
        const double length = value.property(QStringLiteral("length")).toNumber();
        // Negated so that a NaN length is refused too. The bound is what earlier entries left
        // over: with 999990 counted, an array of 10 passes and one of 11 does not.
        if (!(length >= 0) || length > double(ScriptValueBounds::kMaxEntries - w.entries)) {
            w.why = tooMany(qint64(qMin(length, 1e18)));
            return false;
        }
        const quint32 count = quint32(length);
        w.entries += count;
        for (quint32 i = 0; i < count; ++i) {
            if (!walk(value.property(i), depth + 1, w))
                return false;
        }
        return true;
    }
    QJSValueIterator it(value);
    while (it.hasNext()) {
        it.next();
        if (++w.entries > ScriptValueBounds::kMaxEntries) {
            w.why = tooMany(w.entries);
            return false;
        }
        if (!walk(it.value(), depth + 1, w))
            return false;
    }
    return true;
}

bool isScriptValue(const QVariant &value)
{
    return value.userType() == qMetaTypeId<QJSValue>();
}

} // namespace

QString ScriptValueBounds::refusal(const QJSValue &value)
{
    // The walk's return value can be dropped: each path that returns false has set the text first.
    Walk w;
    walk(value, 0, w);
    return w.why;
}

QString ScriptValueBounds::refusal(const QVariant &value)
{
    return isScriptValue(value) ? refusal(value.value<QJSValue>()) : QString();
}

QVariant ScriptValueBounds::plain(const QVariant &value, QString *why)
{
    if (!isScriptValue(value))
        return value;
    const QJSValue v = value.value<QJSValue>();
    const QString refused = refusal(v);
    if (why)
        *why = refused;
    return refused.isEmpty() ? v.toVariant() : QVariant();
}

QStringList ScriptValueBounds::texts(const QVariant &value, QString *why)
{
    if (why)
        why->clear();
    if (!isScriptValue(value))
        return value.userType() == QMetaType::QString ? QStringList{value.toString()} : QStringList();
    const QJSValue v = value.value<QJSValue>();
    if (!v.isArray())
        return QStringList();
    const double length = v.property(QStringLiteral("length")).toNumber();
    if (!(length >= 0) || length > kMaxEntries) {
        if (why)
            *why = tooMany(qint64(qMin(length, 1e18)));
        return QStringList();
    }
    QStringList list;
    const quint32 count = quint32(length);
    list.reserve(int(count));
    // A hole reads as undefined and gives the text "undefined", so the list keeps the array's
    // length.
    for (quint32 i = 0; i < count; ++i)
        list << v.property(i).toString();
    return list;
}
