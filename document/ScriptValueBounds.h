#pragma once

#include <QJSValue>
#include <QString>
#include <QStringList>
#include <QVariant>

// What a script hands the program is sized before it is converted. The engine's own conversion
// of an array into a list walks the array's length, holes included: a sparse array of length
// 2^32 - 1 is four thousand million entries, and a chain of nested arrays deeper than the
// native stack ends the process. The host functions that take lists and maps from scripts
// therefore check a value first and refuse it, with a text saying why, when it is larger or
// deeper than a script's result can sensibly be.
//
// Within the bounds the results are exactly the engine's: plain() is QJSValue::toVariant(),
// texts() what the engine passes for a QStringList parameter.
class ScriptValueBounds
{
public:
    // The most entries one list or map may have, and all lists and maps of one value together
    // (an import lists a whole collection's item numbers).
    static constexpr int kMaxEntries = 1000000;
    // The deepest nesting of lists and maps in one value.
    static constexpr int kMaxDepth = 64;

    // Why `value` is refused (a text for the debug output and the script's error), or "" when
    // it is within the bounds. A value that is no JS object or array always is.
    static QString refusal(const QVariant &value);
    static QString refusal(const QJSValue &value);

    // `value` with its JS objects and arrays as maps and lists; invalid when refused (then
    // `why`, when given, says why).
    static QVariant plain(const QVariant &value, QString *why = nullptr);

    // `value` as a list of texts: each entry of an array as the script reads it as text, a
    // text as a list of itself, anything else as an empty list; empty when refused.
    static QStringList texts(const QVariant &value, QString *why = nullptr);
};
