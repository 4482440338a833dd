#include "StructureChange.h"

#include "ItemChangeMark.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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
// went astray, the node elsewhere that carries its type and key; -1 when there is none. A slot's
// node is handed out once: `taken` holds a flag for each of the record's old slots.
int keptSlot(const D::slinedata *record, const Source &s, const std::vector<char> &taken)
{
    const D::sfielddata *f = record->fieldAt(s.oldIndex);
    if (f && f->type == s.oldType && (s.key.isEmpty() || f->key() == s.key) && !taken[size_t(s.oldIndex)])
        return s.oldIndex;
    if (s.key.isEmpty())
        return -1;
    f = record->findField(s.oldIndex, s.oldType, s.key);
    const int slot = f ? record->fields.indexOf(const_cast<D::sfielddata *>(f)) : -1;
    return slot >= 0 && !taken[size_t(slot)] ? slot : -1;
}

// Working room of rebuildRecord, kept from one record to the next.
struct Scratch
{
    std::vector<D::sfielddata *> old;
    std::vector<char> taken;
    std::vector<D::sfielddata *> made;
};

// Brings the record's slots to the new structure: a kept field keeps its node (converted where
// its type changed), a new field gets a fresh one, and every old node the new slots do not
// reuse is freed by its own type. The record's list keeps its memory: a new list for each of a
// hundred thousand records is as many blocks made and freed, seconds of the heap's time.
void rebuildRecord(D::slinedata *record, const QList<Source> &sources, bool templateRecord, bool keepSearchCopy,
                   Scratch &work)
{
    work.old.assign(record->fields.cbegin(), record->fields.cend());
    work.taken.assign(work.old.size(), 0);
    work.made.clear();
    for (const Source &s : sources) {
        if (s.oldIndex < 0) {
            work.made.push_back(D::createField(s.newType, s.key));
            continue;
        }
        const int slot = keptSlot(record, s, work.taken);
        D::sfielddata *old = slot >= 0 ? work.old[size_t(slot)] : nullptr;
        if (s.oldType == s.newType) {
            // Unchanged type: the very node, value untouched; a missing one stays missing.
            if (old) {
                work.taken[size_t(slot)] = 1;
                if (old->key() != s.key)
                    old->setKey(s.key);
            }
            work.made.push_back(old);
        } else if (templateRecord) {
            // The template record's default of the old type means nothing in the new one.
            work.made.push_back(D::createField(s.newType, s.key));
        } else {
            work.made.push_back(convertedFieldNode(old, s.oldType, s.newType, s.key, keepSearchCopy));
        }
    }
    QList<D::sfielddata *> &fields = record->fields;
    const int count = int(work.made.size());
    while (fields.size() > count)
        fields.removeLast();
    while (fields.size() < count)
        fields.append(nullptr);
    std::copy(work.made.cbegin(), work.made.cend(), fields.begin());
    for (size_t i = 0; i < work.old.size(); ++i) {
        D::sfielddata *f = work.old[i];
        if (f && !work.taken[i])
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

    // Every record's slots, then the definitions: nothing runs in between, so no reader sees a
    // record whose slots do not follow the definitions.
    const bool keepSearchCopy = !d.props.value(kStructureChangeIgnoreDiaeresis).isEmpty();
    Scratch work;
    for (D::slinedata *record : qAsConst(d.records))
        rebuildRecord(record, sources, false, keepSearchCopy, work);
    if (d.templateRecord)
        rebuildRecord(d.templateRecord, sources, true, keepSearchCopy, work);
    // The nodes were written in place, not through the records' setters.
    ItemChangeMark::advance();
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
