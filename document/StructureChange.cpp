#include "StructureChange.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <cmath>
#include <limits>

using D = CDataFile;

namespace {

const QString kStructureChangeIgnoreDiaeresis = QStringLiteral("Ignore diaeresis");
const QString kDateText = QStringLiteral("dd.MM.yyyy");
const QString kTimeText = QStringLiteral("HH:mm");
// A time that could not be read: hour, minute and second of -1 each, packed by addition.
constexpr int kNoTime = -1 - (1 << 8) - (1 << 16);

// Shortest text that reads back as the same double: a value converted to text and back
// loses nothing, where six significant digits turned 1234567 into 1234570.
QString exactText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// floor(N + 0.5), halves up, kept inside the int range instead of overflowing.
int roundedInt(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = std::floor(value + 0.5);
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

// The value of an old node as a text, a number and a search copy.
struct Reading
{
    QString text;
    double number = 0.0;
    QString search;
};

Reading readNode(const D::sfielddata *old, int type, bool keepSearchCopy)
{
    Reading r;
    if (!old || old->type != type)
        return r;
    switch (type) {
    case D::FT_NUMBER: {
        const double v = static_cast<const D::sfieldNumber *>(old)->value;
        r.text = exactText(v);
        r.number = v;
        break;
    }
    // A formula keeps its last result as a double; it changes type like a Number would.
    case D::FT_FORMULA: {
        const double v = static_cast<const D::sfieldFormula *>(old)->value;
        r.text = exactText(v);
        r.number = v;
        break;
    }
    case D::FT_INTEGER: {
        const int v = static_cast<const D::sfieldInteger *>(old)->value;
        r.text = QString::number(v);
        r.number = v;
        break;
    }
    case D::FT_DATE: {
        const QDate d = D::sfieldDate::unpack(static_cast<const D::sfieldInteger *>(old)->value);
        if (d.isValid())
            r.text = d.toString(kDateText);
        break;
    }
    case D::FT_STRING:
    case D::FT_TEXT: {
        const auto *s = static_cast<const D::sfieldString *>(old);
        r.text = s->value;
        r.number = r.text.toDouble();
        r.search = keepSearchCopy ? s->searchText : r.text;
        break;
    }
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY:
        r.text = static_cast<const D::sfieldCategory *>(old)->value;
        r.number = r.text.toDouble();
        break;
    case D::FT_LOCATION: {
        const auto *l = static_cast<const D::sfieldLocation *>(old);
        r.text = exactText(l->latitude) + QLatin1Char(' ') + exactText(l->longitude);
        break;
    }
    case D::FT_TIME: {
        const QTime t = D::sfieldTime::unpack(static_cast<const D::sfieldInteger *>(old)->value);
        if (t.isValid())
            r.text = t.toString(kTimeText);
        break;
    }
    default: // Image List, Tags, Rating, Icon, 12 and Authors carry nothing over
        break;
    }
    return r;
}

} // namespace

D::sfielddata *convertedFieldNode(const D::sfielddata *old, int oldType, int newType, const QString &key,
                                  bool keepSearchCopy)
{
    D::sfielddata *node = D::createField(newType, key);
    if (!node)
        return nullptr;
    const Reading r = readNode(old, oldType, keepSearchCopy);
    switch (newType) {
    case D::FT_NUMBER:
        static_cast<D::sfieldNumber *>(node)->value = r.number;
        break;
    case D::FT_INTEGER:
        static_cast<D::sfieldInteger *>(node)->value = roundedInt(r.number);
        break;
    case D::FT_DATE: {
        const QDate d = QDate::fromString(r.text, kDateText);
        static_cast<D::sfieldInteger *>(node)->value = d.isValid() ? D::sfieldDate::pack(d) : 0;
        break;
    }
    case D::FT_STRING:
    case D::FT_TEXT: {
        auto *s = static_cast<D::sfieldString *>(node);
        s->value = r.text;
        s->searchText = r.search;
        break;
    }
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY:
        static_cast<D::sfieldCategory *>(node)->value = r.text;
        break;
    case D::FT_LOCATION: {
        const QStringList parts = r.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() >= 2) {
            auto *l = static_cast<D::sfieldLocation *>(node);
            l->latitude = parts.at(0).toDouble();
            l->longitude = parts.at(1).toDouble();
        }
        break;
    }
    case D::FT_TIME: {
        const QTime t = QTime::fromString(r.text, kTimeText);
        static_cast<D::sfieldInteger *>(node)->value = t.isValid() ? D::sfieldTime::pack(t) : kNoTime;
        break;
    }
    default: // the rest start from their defaults
        break;
    }
    return node;
}

namespace {

// Where a field of the edited structure comes from.
struct Source
{
    int oldIndex = -1; // -1: a new field
    int oldType = -1;
    int newType = -1;
    QString key;
};

// The record's node of a kept field: the one at its old slot, or, in a record whose slots
// went astray, the node elsewhere that carries its type and key. A node is handed out once.
D::sfielddata *keptNode(const D::slinedata *record, const Source &s, QSet<const D::sfielddata *> &taken)
{
    D::sfielddata *f = record->fieldAt(s.oldIndex);
    if (f && f->type == s.oldType && (s.key.isEmpty() || f->key() == s.key) && !taken.contains(f))
        return f;
    if (s.key.isEmpty())
        return nullptr;
    f = record->findField(s.oldIndex, s.oldType, s.key);
    return f && !taken.contains(f) ? f : nullptr;
}

// The record's slots for the new structure. Nothing of the record changes here; `carried`
// receives the old nodes the new list reuses.
QList<D::sfielddata *> rebuiltNodes(const D::slinedata *record, const QList<Source> &sources, bool templateRecord,
                                    bool keepSearchCopy, QSet<const D::sfielddata *> &carried)
{
    QList<D::sfielddata *> out;
    out.reserve(sources.size());
    for (const Source &s : sources) {
        if (s.oldIndex < 0) {
            out.append(D::createField(s.newType, s.key));
            continue;
        }
        D::sfielddata *old = keptNode(record, s, carried);
        if (s.oldType == s.newType) {
            // Unchanged type: the very node, value untouched; a missing one stays missing.
            if (old) {
                carried.insert(old);
                old->setKey(s.key);
            }
            out.append(old);
        } else if (templateRecord) {
            // The template record's default of the old type means nothing in the new one.
            out.append(D::createField(s.newType, s.key));
        } else {
            out.append(convertedFieldNode(old, s.oldType, s.newType, s.key, keepSearchCopy));
        }
    }
    return out;
}

// Frees every node of the old list that the new one does not reuse, each by its own type.
void freeDropped(const QList<D::sfielddata *> &old, const QSet<const D::sfielddata *> &carried)
{
    for (D::sfielddata *f : old) {
        if (f && !carried.contains(f))
            D::deleteFieldNode(f, f->type, QString());
    }
}

void remapConditions(QVector<D::sFormulaElement> &conditions, const QHash<int, int> &newIndexOf)
{
    for (D::sFormulaElement &c : conditions) {
        // A condition on a removed field matches nothing rather than testing another field.
        c.fieldIndex = newIndexOf.value(c.fieldIndex, -1);
        remapConditions(c.subConditions, newIndexOf);
    }
}

// Adds the keys of the fields of `old` that `header` lacks to the removed keys, each once.
void rememberRemovedKeys(D::sdocdata &d, const QList<D::sheaderdata> &old, const QList<D::sheaderdata> &header)
{
    QStringList removed = d.props.value(kRemovedFieldKeysProperty).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const int before = removed.size();
    for (const D::sheaderdata &field : old) {
        if (!field.key.isEmpty() && headerIndexByKeyInList(header, field.key) < 0 && !removed.contains(field.key))
            removed.append(field.key);
    }
    if (removed.size() != before)
        d.props.insert(kRemovedFieldKeysProperty, removed.join(QLatin1Char('\n')));
}

} // namespace

const QString kRemovedFieldKeysProperty = QStringLiteral("removedFieldKeys");

QStringList removedFieldKeys(const CDataFile &document)
{
    return document.doc.props.value(kRemovedFieldKeysProperty).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void applyStructure(CDataFile &document, const QList<D::sheaderdata> &header, const QList<D::sForm> &pages)
{
    D::sdocdata &d = document.doc;
    const QList<D::sheaderdata> &old = d.docHeader;

    // The new definitions: kept fields in their old order, then the new ones.
    QList<D::sheaderdata> newHeader;
    QList<Source> sources;
    QHash<int, int> newIndexOf; // old position of a kept field -> its new position
    for (int m = 0; m < old.size(); ++m) {
        const D::sheaderdata &field = old.at(m);
        const int w = headerIndexByKeyInList(header, field.key);
        if (w < 0)
            continue;
        if (headerIndexByKeyInList(old, field.key) != m) {
            // A key the document holds twice: the editor's definition is the first field's;
            // the later one stays exactly as it is, values and all.
            newIndexOf.insert(m, newHeader.size());
            sources.append(Source{m, field.type, field.type, field.key});
            newHeader.append(field);
            continue;
        }
        const D::sheaderdata &edited = header.at(w);
        D::sheaderdata kept = field;
        kept.caption = edited.caption;
        kept.titlePos = edited.titlePos;
        kept.editPos = edited.editPos;
        kept.pos10 = edited.pos10;
        kept.pos11 = edited.pos11;
        kept.titleSize = edited.titleSize;
        kept.editSize = edited.editSize;
        kept.size14 = edited.size14;
        kept.size15 = edited.size15;
        kept.page = edited.page;
        kept.flags = edited.flags;
        kept.extraText = edited.extraText;
        kept.props = edited.props;
        // The tag names of a Tags field are the document's own list, whatever the editor did.
        if (!(field.type == D::FT_TAGS && edited.type == D::FT_TAGS))
            kept.values = edited.values;
        kept.type = edited.type;
        newIndexOf.insert(m, newHeader.size());
        sources.append(Source{m, field.type, edited.type, field.key});
        newHeader.append(kept);
    }
    for (int w = 0; w < header.size(); ++w) {
        const D::sheaderdata &edited = header.at(w);
        if (headerIndexByKeyInList(old, edited.key) >= 0 || headerIndexByKeyInList(header, edited.key) != w)
            continue;
        sources.append(Source{-1, -1, edited.type, edited.key});
        newHeader.append(edited);
    }

    // Every record's new slots, built before any record changes.
    const bool keepSearchCopy = !d.props.value(kStructureChangeIgnoreDiaeresis).isEmpty();
    QList<QList<D::sfielddata *>> newLists;
    QList<QSet<const D::sfielddata *>> carried;
    newLists.reserve(d.records.size() + 1);
    carried.reserve(d.records.size() + 1);
    for (const D::slinedata *record : qAsConst(d.records)) {
        carried.append(QSet<const D::sfielddata *>());
        newLists.append(rebuiltNodes(record, sources, false, keepSearchCopy, carried.last()));
    }
    if (d.templateRecord) {
        carried.append(QSet<const D::sfielddata *>());
        newLists.append(rebuiltNodes(d.templateRecord, sources, true, keepSearchCopy, carried.last()));
    }

    // The swap: definitions and slots change together.
    for (int i = 0; i < d.records.size(); ++i) {
        D::slinedata *record = d.records.at(i);
        const QList<D::sfielddata *> previous = record->fields;
        record->setFieldList(newLists.at(i));
        freeDropped(previous, carried.at(i));
    }
    if (d.templateRecord) {
        const QList<D::sfielddata *> previous = d.templateRecord->fields;
        d.templateRecord->setFieldList(newLists.last());
        freeDropped(previous, carried.last());
    }
    rememberRemovedKeys(d, old, header);
    d.docHeader = newHeader;
    d.forms = pages;

    for (D::sFilter &f : d.filters)
        remapConditions(f.conditions, newIndexOf);
    remapConditions(document.searchFilter.conditions, newIndexOf);
    // The title field moves with its field; when that field went, the first field takes over.
    d.titleField = newIndexOf.value(d.titleField, 0);

    document.modified = true;
    document.updateDocumentState();
}
