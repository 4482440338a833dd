#pragma once

#include <QString>
#include <QVariant>

// The tokens the JSON text reader tells apart.
enum JsonToken {
    JsonTokenNone = 0, // end of text, or a character that starts no token
    JsonTokenObjectOpen = 1,
    JsonTokenObjectClose = 2,
    JsonTokenArrayOpen = 3,
    JsonTokenArrayClose = 4,
    JsonTokenColon = 5,
    JsonTokenComma = 6,
    JsonTokenString = 7,
    JsonTokenNumber = 8,
    JsonTokenTrue = 9,
    JsonTokenFalse = 10,
    JsonTokenNull = 11,
};

// Objects and arrays nested deeper than this fail: the reader recurses once per level, and a
// hostile answer must not run the stack out.
constexpr int kJsonMaxDepth = 512;

// Reads one JSON value from the start of json into variants: an object gives a QVariantMap, an
// array a QVariantList, a string a QString, true and false a bool, null an invalid QVariant.
// A number with "." or an exponent gives a double; an integer without them an int or qlonglong
// when it starts with "-", a uint or qulonglong otherwise, and its own text when it fits none.
//
// The reader is lenient: commas are optional and may repeat, a key's first character is taken
// as its quotation mark, and anything after the value is ignored. Every valid JSON text reads
// with success true. A failure sets success to false and gives an empty map or list for a
// failed object or array (up to the top level), an invalid QVariant for a failed string, for a
// token that starts no value and for a null json.
QVariant jsonParse(const QString &json, bool &success);

// text as the content of a JSON string: a quote, a backslash or a control character would end
// or break the string, and escaping everything beyond ASCII as \u keeps the same bytes in any
// encoding. Cloud names pass through here on their way into request arguments and bodies.
QString jsonEscaped(const QString &text);
