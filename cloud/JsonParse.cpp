/*
 * Reads JSON text into nested QVariants and escapes text for use inside a JSON string. jsonParse
 * calls jsonParseValue, which looks one token ahead and passes control to the reader for that kind
 * of value; the object and array readers call it back for what they contain. All of them share one
 * position by reference, and a reader that succeeds leaves it just past what it took. The helpers
 * only ever lower the success flag, so it has to be true before they are called.
 */
#include "JsonParse.h"

#include <QVariantList>
#include <QVariantMap>

namespace {

// Just the four characters JSON allows; QChar::isSpace would also accept others, such as the
// no-break space.
bool isJsonWhitespace(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r';
}

void jsonSkipWhitespace(const QString &json, int &pos)
{
    while (pos < json.size() && isJsonWhitespace(json.at(pos)))
        ++pos;
}

bool startsAt(const QString &json, int pos, QLatin1String word)
{
    return json.size() - pos >= word.size() && json.midRef(pos, word.size()) == word;
}

// Moves pos past the token, but for a string or a number that is only the quotation mark or the
// first character. Code that wants the value must therefore look ahead first and let the reader
// start on that character. When nothing matches, pos stays on the unknown character, with the
// whitespace before it skipped.
JsonToken jsonNextToken(const QString &json, int &pos)
{
    jsonSkipWhitespace(json, pos);
    if (pos >= json.size())
        return JsonTokenNone;
    const ushort c = json.at(pos).unicode();
    ++pos;
    switch (c) {
    case '{':
        return JsonTokenObjectOpen;
    case '}':
        return JsonTokenObjectClose;
    case '[':
        return JsonTokenArrayOpen;
    case ']':
        return JsonTokenArrayClose;
    case ':':
        return JsonTokenColon;
    case ',':
        return JsonTokenComma;
    case '"':
        return JsonTokenString;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        return JsonTokenNumber;
    default:
        break;
    }
    // Back to the first letter, since the keywords are compared as a whole.
    --pos;
    // What follows a keyword is not looked at: "truex" reads as true, and the x is left over.
    if (startsAt(json, pos, QLatin1String("true"))) {
        pos += 4;
        return JsonTokenTrue;
    }
    if (startsAt(json, pos, QLatin1String("false"))) {
        pos += 5;
        return JsonTokenFalse;
    }
    if (startsAt(json, pos, QLatin1String("null"))) {
        pos += 4;
        return JsonTokenNull;
    }
    return JsonTokenNone;
}

// pos is a copy here, so the caller's position does not move.
JsonToken jsonLookAhead(const QString &json, int pos)
{
    return jsonNextToken(json, pos);
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// End (one past the last character) of the run of "0123456789+-.eE" starting at pos.
int jsonNumberEnd(const QString &json, int pos)
{
    // The run is taken greedily and judged later: "1-2" is one run, not two numbers.
    while (pos < json.size()) {
        const QChar c = json.at(pos);
        const ushort u = c.unicode();
        if (!isDigit(c) && u != '+' && u != '-' && u != '.' && u != 'e' && u != 'E')
            break;
        ++pos;
    }
    return pos;
}

// The number production of JSON: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
bool isJsonNumber(const QString &text)
{
    int i = 0;
    const int n = text.size();
    if (i < n && text.at(i) == QLatin1Char('-'))
        ++i;
    if (i >= n || !isDigit(text.at(i)))
        return false;
    // A leading zero is the whole integer part: for "01" the scan stops at i = 1 while n is 2, so
    // the last test refuses it.
    if (text.at(i) == QLatin1Char('0')) {
        ++i;
    } else {
        while (i < n && isDigit(text.at(i)))
            ++i;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        if (i >= n || !isDigit(text.at(i)))
            return false;
        while (i < n && isDigit(text.at(i)))
            ++i;
    }
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
            ++i;
        if (i >= n || !isDigit(text.at(i)))
            return false;
        while (i < n && isDigit(text.at(i)))
            ++i;
    }
    return i == n;
}

// A valid JSON number beyond the range of a double still reads as one (infinity, or zero for
// one too small), as Qt's conversion gives it; a run that is no number at all does not.
bool toJsonDouble(const QString &text, double &value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok || isJsonNumber(text);
}

// The type of the result depends on the text: a point gives a double, a minus sign an int or else
// a qlonglong, anything else a uint or else a qulonglong. So 4294967295 comes back as uint and
// 4294967296 as qulonglong. There is no success flag, so a number never makes the parse fail.
QVariant jsonParseNumber(const QString &json, int &pos)
{
    jsonSkipWhitespace(json, pos);
    const int end = jsonNumberEnd(json, pos);
    const QString text = json.mid(pos, end - pos);
    pos = end;

    double d = 0.0;
    // A malformed run with a point becomes 0.0, as "1.2.3" does, while one without a point, such
    // as "1-2", ends up as text below.
    if (text.contains(QLatin1Char('.')))
        return toJsonDouble(text, d) ? d : 0.0;

    bool ok = false;
    if (text.startsWith(QLatin1Char('-'))) {
        const int i = text.toInt(&ok);
        if (ok)
            return i;
        const qlonglong ll = text.toLongLong(&ok);
        if (ok)
            return ll;
    } else {
        const uint u = text.toUInt(&ok);
        if (ok)
            return u;
        const qulonglong ull = text.toULongLong(&ok);
        if (ok)
            return ull;
    }
    // "1e5" is a number as much as "1.0e5" is; an integer beyond 64 bits and a malformed run
    // keep their text.
    const bool exponent = text.contains(QLatin1Char('e')) || text.contains(QLatin1Char('E'));
    // Reached by "1e5", which the integer conversions refuse; it gives 100000.0.
    if (exponent && isJsonNumber(text) && toJsonDouble(text, d))
        return d;
    return text;
}

// Decodes up to the closing quotation mark and leaves pos behind it. Text that ends first, even in
// the middle of an escape, fails and gives an invalid QVariant instead of the part read so far.
QVariant jsonParseString(const QString &json, int &pos, bool &success)
{
    jsonSkipWhitespace(json, pos);
    // The opening character is taken whatever it is: a key without quotation marks loses its
    // first letter and usually finds no end.
    ++pos;
    QString out;
    const int n = json.size();
    while (true) {
        if (pos >= n)
            break;
        const QChar c = json.at(pos++);
        if (c == QLatin1Char('"'))
            return out;
        if (c != QLatin1Char('\\')) {
            out.append(c);
            continue;
        }
        if (pos >= n)
            break;
        const QChar e = json.at(pos++);
        switch (e.unicode()) {
        case '"':
        case '\\':
        case '/':
            out.append(e);
            break;
        case 'b':
            out.append(QChar(0x08));
            break;
        case 'f':
            out.append(QChar(0x0c));
            break;
        case 'n':
            out.append(QChar(0x0a));
            break;
        case 'r':
            out.append(QChar(0x0d));
            break;
        case 't':
            out.append(QChar(0x09));
            break;
        case 'u': {
            if (n - pos < 4) {
                pos = n;
                success = false;
                return QVariant();
            }
            bool ok = false;
            const int unit = json.mid(pos, 4).toInt(&ok, 16);
            // One UTF-16 unit per escape, so the two escapes of a surrogate pair join.
            out.append(QChar(ushort(ok ? unit : 0)));
            pos += 4;
            break;
        }
        default:
            break; // an unknown escape is dropped with its backslash
        }
    }
    success = false;
    return QVariant();
}

QVariant jsonParseValue(const QString &json, int &pos, bool &success, int depth);

// Expects pos at the opening brace. Commas are skipped wherever a key may start, so doubled,
// trailing and missing ones are all accepted. Any failure inside discards the members already read
// and returns an empty map.
QVariant jsonParseObject(const QString &json, int &pos, bool &success, int depth)
{
    jsonNextToken(json, pos);
    // Every level of nesting is a further recursion, so this bound keeps deeply nested input from
    // exhausting the stack. The outermost container has depth 1.
    if (depth > kJsonMaxDepth) {
        success = false;
        return QVariantMap();
    }
    QVariantMap map;
    while (true) {
        const JsonToken token = jsonLookAhead(json, pos);
        // Either the text ended before the closing brace or a character that starts no token
        // stands here.
        if (token == JsonTokenNone) {
            success = false;
            return QVariantMap();
        }
        if (token == JsonTokenComma) {
            jsonNextToken(json, pos);
            continue;
        }
        if (token == JsonTokenObjectClose) {
            jsonNextToken(json, pos);
            return map;
        }
        bool keyRead = true;
        const QVariant key = jsonParseString(json, pos, keyRead);
        if (!keyRead) {
            success = false;
            return QVariantMap();
        }
        if (jsonNextToken(json, pos) != JsonTokenColon) {
            success = false;
            return QVariantMap();
        }
        bool valueRead = true;
        const QVariant value = jsonParseValue(json, pos, valueRead, depth);
        if (!valueRead) {
            success = false;
            return QVariantMap();
        }
        // A repeated key replaces the earlier value, so the last one counts; the map is sorted by
        // key and does not keep the order of the text.
        map.insert(key.toString(), value);
    }
}

// Works like jsonParseObject, with the same depth bound and the same leniency about commas: "[1
// 2]" and "[1,,2,]" both give two elements.
QVariant jsonParseArray(const QString &json, int &pos, bool &success, int depth)
{
    jsonNextToken(json, pos);
    if (depth > kJsonMaxDepth) {
        success = false;
        return QVariantList();
    }
    QVariantList list;
    while (true) {
        const JsonToken token = jsonLookAhead(json, pos);
        if (token == JsonTokenNone) {
            success = false;
            return QVariantList();
        }
        if (token == JsonTokenComma) {
            jsonNextToken(json, pos);
            continue;
        }
        if (token == JsonTokenArrayClose) {
            jsonNextToken(json, pos);
            return list;
        }
        // A flag of its own, true at the start, tells a failed element from a null one, as both
        // come back as an invalid QVariant.
        bool valueRead = true;
        const QVariant value = jsonParseValue(json, pos, valueRead, depth);
        if (!valueRead) {
            success = false;
            return QVariantList();
        }
        list.append(value);
    }
}

// depth counts the objects and arrays around the value.
QVariant jsonParseValue(const QString &json, int &pos, bool &success, int depth)
{
    // Looking ahead leaves pos in front of the value, where the readers expect it; the keywords
    // have no reader, so their token is consumed here.
    switch (jsonLookAhead(json, pos)) {
    case JsonTokenObjectOpen:
        return jsonParseObject(json, pos, success, depth + 1);
    case JsonTokenArrayOpen:
        return jsonParseArray(json, pos, success, depth + 1);
    case JsonTokenString:
        return jsonParseString(json, pos, success);
    case JsonTokenNumber:
        return jsonParseNumber(json, pos);
    case JsonTokenTrue:
        jsonNextToken(json, pos);
        return true;
    case JsonTokenFalse:
        jsonNextToken(json, pos);
        return false;
    case JsonTokenNull:
        jsonNextToken(json, pos);
        return QVariant();
    // A colon, a comma, a closing bracket or the end of the text cannot start a value.
    default:
        success = false;
        return QVariant();
    }
}

} // namespace

// Reads the first value and ignores what follows it: "1 x" succeeds with 1. An empty text that is
// not null passes the first test but fails in jsonParseValue, which finds no token. For the text
// "null" the result is invalid although success is true, so callers must check the flag, not the
// value.
QVariant jsonParse(const QString &json, bool &success)
{
    // A reply without a body is no answer, not an empty one.
    if (json.isNull()) {
        success = false;
        return QVariant();
    }
    success = true;
    int pos = 0;
    return jsonParseValue(json, pos, success, 0);
}

// Adds no quotation marks around the result; the caller supplies them. The output is plain ASCII.
QString jsonEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '"')
            out += QLatin1String("\\\"");
        else if (u == '\\')
            out += QLatin1String("\\\\");
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (u == '\t')
            out += QLatin1String("\\t");
        else if (u < 0x20 || u >= 0x7f)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}
