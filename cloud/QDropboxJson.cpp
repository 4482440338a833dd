#include "QDropboxJson.h"

namespace {

const QString kAnonArray = QStringLiteral("_anonArray");

bool is(QChar c, char ascii)
{
    return c.unicode() == ushort(ascii);
}

// The text between the first and the last character (the quotes of a string, the brackets of
// an array).
QString inner(const QString &text)
{
    return text.size() < 2 ? QString() : text.mid(1, text.size() - 2);
}

QChar tagOf(const QString &t)
{
    bool ok = false;
    if (t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return QLatin1Char('S');
    t.toInt(&ok, 10);
    if (ok)
        return QLatin1Char('N');
    t.toUInt(&ok, 10);
    if (ok)
        return QLatin1Char('U');
    if (t == QLatin1String("true") || t == QLatin1String("false"))
        return QLatin1Char('B');
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return QLatin1Char('A');
    t.toDouble(&ok);
    if (ok)
        return QLatin1Char('F');
    return QLatin1Char('?');
}

} // namespace

// One pass over the whole text before it is read: for every position, whether it lies outside
// a string, inside one, or is the character a backslash takes along; for every "{" outside a
// string, the index of the "}" that closes it (strings skipped), or -1 when the text ends first.
// The reader keeps to the same string rules, so a nested object finds its end here instead of
// scanning its whole text again on every level.
struct QDropboxJson::Scan
{
    enum : quint8 { Outside, Inside, Escaped };
    std::vector<quint8> state;
    std::vector<int> match;

    explicit Scan(const QString &text)
        : state(size_t(text.size()), Outside)
        , match(size_t(text.size()), -1)
    {
        std::vector<int> open;
        bool inString = false;
        const int n = text.size();
        for (int i = 0; i < n; ++i) {
            const QChar c = text.at(i);
            if (inString) {
                state[size_t(i)] = Inside;
                if (is(c, '\\')) {
                    if (i + 1 < n)
                        state[size_t(++i)] = Escaped;
                } else if (is(c, '"')) {
                    inString = false;
                }
            } else if (is(c, '"')) {
                inString = true;
            } else if (is(c, '{')) {
                open.push_back(i);
            } else if (is(c, '}') && !open.empty()) {
                match[size_t(open.back())] = i;
                open.pop_back();
            }
        }
    }
};

namespace {

// Copies the array that starts with the "[" at open up to its first "]" outside a string
// (or the end), returning the index of that "]", or end when the text ran out.
int captureArray(const QString &text, int open, int end, QString &captured)
{
    captured = QStringLiteral("[");
    bool inString = false;
    for (int i = open + 1; i < end; ++i) {
        const QChar c = text.at(i);
        captured.append(c);
        if (inString) {
            if (is(c, '\\')) {
                if (i + 1 < end)
                    captured.append(text.at(++i));
            } else if (is(c, '"')) {
                inString = false;
            }
        } else if (is(c, '"')) {
            inString = true;
        } else if (is(c, ']')) {
            return i;
        }
    }
    return end;
}

} // namespace

QDropboxJson::QDropboxJson(QObject *parent)
    : QObject(parent)
{
}

QDropboxJson::QDropboxJson(const QString &text, QObject *parent)
    : QObject(parent)
{
    parse(text);
}

QDropboxJson::~QDropboxJson()
{
    clear();
}

void QDropboxJson::clear()
{
    entries.clear();
}

void QDropboxJson::parse(const QString &text)
{
    clear();
    valid = true;
    if (text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}'))) {
        const Scan scan(text);
        read(text, scan, 0, text.size(), 1);
    } else if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
        arrayWrapped = true;
        const QString wrapped = QStringLiteral("{\"") + kAnonArray + QStringLiteral("\":") + text + QLatin1Char('}');
        const Scan scan(wrapped);
        read(wrapped, scan, 0, wrapped.size(), 1);
    } else {
        valid = false;
    }
}

void QDropboxJson::store(const QString &key, const QString &value)
{
    Entry entry;
    entry.type = tagOf(value);
    entry.value = value;
    entries[key] = std::move(entry);
}

// Reads the object text [begin, end) of text, which starts with "{", in one pass over its
// characters; a nested object is read by an object of its own over its part of the same text,
// depth counting the objects around.
void QDropboxJson::read(const QString &text, const Scan &scan, int begin, int end, int depth)
{
    QString key;
    QString buffer;
    bool expectKey = true;
    bool inString = false;
    int i = begin;

    // Goes on at p after a nested object or an array, whose next characters (normally the
    // ", " or the comma) are skipped unseen. Strings still open and close across them, so that
    // the key of a compact '},"key":' reads whole.
    auto resumeAt = [&](int p) {
        i = p;
        if (p >= end)
            return;
        const quint8 state = scan.state[size_t(p)];
        inString = state != Scan::Outside;
        if (state == Scan::Escaped) {
            buffer.append(text.at(p));
            ++i;
        }
    };

    while (i < end) {
        const QChar c = text.at(i);
        if (inString) {
            if (is(c, '\\')) {
                buffer.append(c);
                if (i + 1 < end)
                    buffer.append(text.at(i + 1));
                i += 2;
                continue;
            }
            if (is(c, '"')) {
                inString = false;
                if (!expectKey)
                    buffer.append(c);
            } else {
                buffer.append(c);
            }
            ++i;
            continue;
        }
        switch (c.unicode()) {
        case ' ':
            if (!expectKey)
                buffer.append(c);
            ++i;
            break;
        case '"':
            inString = true;
            if (!expectKey)
                buffer.append(c);
            ++i;
            break;
        case ',':
            store(key, buffer.trimmed());
            key.clear();
            buffer.clear();
            expectKey = true;
            ++i;
            break;
        case ':':
            if (expectKey) {
                key = buffer.trimmed();
                buffer.clear();
                expectKey = false;
            } else {
                buffer.append(c);
            }
            ++i;
            break;
        case '[': {
            QString captured;
            const int close = captureArray(text, i, end, captured);
            store(key, captured);
            key.clear();
            buffer.clear();
            expectKey = true;
            resumeAt(close + 2);
            break;
        }
        case '{': {
            if (i == begin) {
                ++i;
                break;
            }
            int close = scan.match[size_t(i)];
            if (close >= end)
                close = -1;
            const int nestedEnd = close < 0 ? end : close + 1;
            bool nestedValid = false;
            auto nested = std::make_unique<QDropboxJson>();
            if (depth < kMaxDepth && nestedEnd - i >= 2 && is(text.at(nestedEnd - 1), '}')) {
                nested->valid = true;
                nested->read(text, scan, i, nestedEnd, depth + 1);
                nestedValid = nested->valid;
            }
            if (nestedValid) {
                Entry entry;
                entry.type = QLatin1Char('J');
                entry.object = std::move(nested);
                entries[key] = std::move(entry);
            } else {
                valid = false;
            }
            key.clear();
            buffer.clear();
            expectKey = true;
            resumeAt(close < 0 ? end : close + 3);
            break;
        }
        case '}':
            ++i;
            break;
        default:
            buffer.append(c);
            ++i;
            break;
        }
    }
    if (!key.isEmpty()) {
        if (!buffer.isEmpty())
            store(key, buffer.trimmed());
        else
            valid = false;
    }
}

const QDropboxJson::Entry *QDropboxJson::find(const QString &key, QChar wanted, bool force) const
{
    const auto it = entries.find(key);
    if (it == entries.end())
        return nullptr;
    if (!force && it->second.type != wanted)
        return nullptr;
    return &it->second;
}

qint64 QDropboxJson::readInt(const QString &key, bool force) const
{
    const Entry *e = find(key, QLatin1Char('N'), force);
    if (!e)
        return 0;
    bool ok = false;
    const int v = e->value.toInt(&ok, 10);
    return ok ? v : 0;
}

quint64 QDropboxJson::readUInt(const QString &key, bool force) const
{
    const Entry *e = find(key, QLatin1Char('U'), force);
    if (!e)
        return 0;
    bool ok = false;
    const qulonglong v = e->value.toULongLong(&ok, 10);
    return ok ? v : 0;
}

QString QDropboxJson::readString(const QString &key, bool force) const
{
    const Entry *e = find(key, QLatin1Char('S'), force);
    return e ? inner(e->value) : QString();
}

bool QDropboxJson::readBool(const QString &key, bool force) const
{
    const Entry *e = find(key, QLatin1Char('B'), force);
    return e ? e->value != QLatin1String("false") : false;
}

QDateTime QDropboxJson::readTimestamp(const QString &key, bool force) const
{
    const Entry *e = find(key, QLatin1Char('S'), force);
    if (!e)
        return QDateTime();
    QString text = inner(e->value);
    text.remove(QLatin1Char('T'));
    text.remove(QLatin1Char('Z'));
    // The service writes UTC; the digits are kept as written, without a zone conversion.
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddhh:mm:ss"));
}

QStringList QDropboxJson::readArray(const QString &key, bool force) const
{
    QStringList list;
    const Entry *e = find(key, QLatin1Char('A'), force);
    if (!e)
        return list;
    const QString text = inner(e->value);
    QString piece;
    int depth = 0;
    bool inString = false;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (inString) {
            if (is(c, '\\')) {
                piece.append(c);
                if (i + 1 < n)
                    piece.append(text.at(++i));
            } else if (is(c, '"')) {
                inString = false;
                if (depth > 0)
                    piece.append(c);
            } else {
                piece.append(c);
            }
            continue;
        }
        if (depth == 0 && is(c, ',')) {
            // An empty piece between two commas stays in the list.
            list.append(piece);
            piece.clear();
            continue;
        }
        if (depth == 0 && is(c, ' '))
            continue;
        if (is(c, '"')) {
            // The quotes of a string element go; those inside an object element stay.
            inString = true;
            if (depth > 0)
                piece.append(c);
            continue;
        }
        if (is(c, '{'))
            ++depth;
        else if (is(c, '}'))
            --depth;
        piece.append(c);
    }
    if (!piece.isEmpty())
        list.append(piece);
    return list;
}

QStringList QDropboxJson::readArray() const
{
    return arrayWrapped ? readArray(kAnonArray, false) : QStringList();
}

QString QDropboxJson::toText() const
{
    QString out;
    appendText(out);
    return out;
}

// Writes into one buffer, so that nested objects are not copied once per level.
void QDropboxJson::appendText(QString &out) const
{
    if (entries.empty())
        return;
    out.append(QLatin1Char('{'));
    bool first = true;
    for (const auto &kv : entries) {
        if (!first)
            out.append(QStringLiteral(", "));
        first = false;
        out.append(QLatin1Char('"'));
        out.append(kv.first);
        out.append(QStringLiteral("\": "));
        if (kv.second.object)
            kv.second.object->appendText(out);
        else
            out.append(kv.second.value);
    }
    out.append(QLatin1Char('}'));
}

QChar QDropboxJson::entryType(const QString &key) const
{
    const auto it = entries.find(key);
    return it == entries.end() ? QChar() : it->second.type;
}
