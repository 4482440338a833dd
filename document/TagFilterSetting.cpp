/*
 * Turns the tag choice held in a document's header into two property strings and back. On the way
 * out, store hands the header to encode, which escapes each value before joining it with the
 * separators. On the way in, restore hands the saved text to decode, which splits it from the
 * outermost separator inwards and unescapes each value last. Entries find their fields by position
 * alone, so the header must already hold its fields in the saved order when restore runs.
 */
#include "TagFilterSetting.h"

#include <QStringList>

namespace TagFilterSetting {

const QString enabledKey = QStringLiteral("tagFilterEna");
const QString valuesKey = QStringLiteral("filterEnaAndVal");

namespace {

const QString kTagFilterSettingFieldSeparator = QStringLiteral("#");
const QString kFlagSeparator = QStringLiteral("[|]");
const QString kValueSeparator = QStringLiteral("[,]");
const QString kTagFilterSettingTrue = QStringLiteral("true");
const QString kTagFilterSettingFalse = QStringLiteral("false");

// The three characters a value may not carry into the setting, and their escapes.
struct Escape
{
    QChar plain;
    const char *code; // the two characters after '%'
};
// Both longer separators begin with "[", so escaping that one character breaks them up: "a[,]b" is
// stored as "a%5B,]b". "%" has to be here too, or a value that really contains "%23" would come
// back as "#".
const Escape kEscapes[] = {{QLatin1Char('%'), "25"}, {QLatin1Char('#'), "23"}, {QLatin1Char('['), "5B"}};

} // namespace

QString escapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        bool escaped = false;
        for (const Escape &e : kEscapes) {
            if (c == e.plain) {
                out += QLatin1Char('%');
                out += QLatin1String(e.code);
                escaped = true;
                break;
            }
        }
        if (!escaped)
            out += c;
    }
    return out;
}

QString unescapeValue(const QString &text)
{
    // One pass from the left, so that "%2523" gives "%23" back and not "#".
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        bool decoded = false;
        // Both code characters must be present, so a "%" or "%2" at the end of the text is copied
        // as it stands.
        if (c == QLatin1Char('%') && i + 2 < text.size()) {
            const QStringRef code = text.midRef(i + 1, 2);
            for (const Escape &e : kEscapes) {
                if (code == QLatin1String(e.code)) {
                    out += e.plain;
                    // Steps onto the last code character; the loop's own increment then moves past
                    // it.
                    i += 2;
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded)
            out += c;
    }
    return out;
}

QString encode(const QList<CDataFile::sheaderdata> &header)
{
    QStringList fields;
    fields.reserve(header.size());
    for (const CDataFile::sheaderdata &h : header) {
        QStringList values;
        values.reserve(h.selectedValues.size());
        for (const QString &v : h.selectedValues)
            values.append(escapeValue(v));
        // A chosen field with "Set #2" and "A", then an unchosen one without values, gives
        // "true[|]Set %232[,]A#false[|]".
        fields.append((h.inSelection ? kTagFilterSettingTrue : kTagFilterSettingFalse) + kFlagSeparator + values.join(kValueSeparator));
    }
    return fields.join(kTagFilterSettingFieldSeparator);
}

bool decode(const QString &text, QList<CDataFile::sheaderdata> *header)
{
    if (!header)
        return false;
    const QStringList fields = text.split(kTagFilterSettingFieldSeparator); // empty parts count as fields
    if (fields.size() != header->size())
        return false;
    for (int i = 0; i < fields.size(); ++i) {
        const QStringList pieces = fields.at(i).split(kFlagSeparator);
        if (pieces.size() < 2)
            continue;
        CDataFile::sheaderdata &h = (*header)[i];
        h.inSelection = pieces.at(0) == kTagFilterSettingTrue ? 1 : 0;
        // Cleared before the empty-list test, so an entry such as "false[|]" empties the field's
        // earlier choice.
        h.selectedValues.clear();
        const QString &list = pieces.at(1);
        if (list.isEmpty())
            continue;
        if (!list.contains(kValueSeparator)) {
            h.selectedValues.append(unescapeValue(list));
            continue;
        }
        // Splitting comes before unescaping; the other way round, a value containing "[,]" would
        // fall apart in two.
        for (const QString &v : list.split(kValueSeparator)) {
            if (!v.isEmpty())
                h.selectedValues.append(unescapeValue(v));
        }
    }
    return true;
}

void store(CDataFile *document)
{
    if (!document)
        return;
    CDataFile::sdocdata &doc = document->doc;
    doc.props.insert(enabledKey, doc.categorySelectionOn ? kTagFilterSettingTrue : kTagFilterSettingFalse);
    // Written even when the filter is off, since restore acts only if it finds both keys.
    doc.props.insert(valuesKey, encode(doc.docHeader));
}

void restore(CDataFile *document)
{
    if (!document)
        return;
    CDataFile::sdocdata &doc = document->doc;
    if (!doc.props.contains(enabledKey) || !doc.props.contains(valuesKey))
        return;
    if (doc.props.value(enabledKey) != kTagFilterSettingTrue) {
        doc.categorySelectionOn = false;
        return;
    }
    doc.categorySelectionOn = true;
    decode(doc.props.value(valuesKey), &doc.docHeader);
}

} // namespace TagFilterSetting
