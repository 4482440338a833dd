#include "StructureChange.h"

#include "CProgressDialog.h"
#include "DocumentLogging.h"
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
// Of the progress window's bar, the part that making the new slots ready takes; freeing the
// old nodes takes the rest.
constexpr double kPlanShare = 80.0;

StructureStepHook s_stepHook;

void reachStep(StructureStep step)
{
    if (s_stepHook)
        s_stepHook(step);
}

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

// The new slots of every record (the template record first), made beside the records while
// they still follow the old definitions, and what goes once they are put in.
struct Plan
{
    int slotCount = 0;                     // slots per record in the new structure
    std::vector<D::sfielddata *> newSlots; // slotCount per record, in the records' order
    std::vector<D::sfielddata *> made;     // the nodes made for it (freed if it is given up)
    std::vector<D::sfielddata *> left;     // old nodes that no new slot takes
    std::vector<std::pair<D::sfielddata *, const QString *>> keys; // kept nodes whose key changes
    std::vector<char> taken;               // working room: a flag per old slot of one record

    // Frees what was made for the plan and forgets it.
    void giveUp()
    {
        for (D::sfielddata *f : made)
            D::deleteFieldNode(f, f->type, QString());
        *this = Plan();
    }
};

// The record's new slots, added to the plan: a kept field keeps its node (converted where its
// type changed), a new field gets a fresh one, and every old node the new slots do not reuse
// is listed to be freed by its own type. The record itself is not written, but for room in its
// slot list for the new slots, so that putting them in later takes no memory.
void planRecord(D::slinedata *record, const QList<Source> &sources, bool templateRecord, bool keepSearchCopy,
                Plan &plan)
{
    const auto fresh = [&plan](D::sfielddata *node) {
        if (node)
            plan.made.push_back(node);
        plan.newSlots.push_back(node);
    };
    plan.taken.assign(size_t(record->fields.size()), 0);
    for (const Source &s : sources) {
        if (s.oldIndex < 0) {
            fresh(D::createField(s.newType, s.key));
            continue;
        }
        const int slot = keptSlot(record, s, plan.taken);
        D::sfielddata *old = slot >= 0 ? record->fields.at(slot) : nullptr;
        if (s.oldType == s.newType) {
            // Unchanged type: the very node, value untouched; a missing one stays missing.
            if (old) {
                plan.taken[size_t(slot)] = 1;
                if (old->key() != s.key)
                    plan.keys.emplace_back(old, &s.key);
            }
            plan.newSlots.push_back(old);
        } else if (templateRecord) {
            // The template record's default of the old type means nothing in the new one.
            fresh(D::createField(s.newType, s.key));
        } else {
            fresh(convertedFieldNode(old, s.oldType, s.newType, s.key, keepSearchCopy));
        }
    }
    for (int i = 0; i < record->fields.size(); ++i) {
        D::sfielddata *f = record->fields.at(i);
        if (f && !plan.taken[size_t(i)])
            plan.left.push_back(f);
    }
    if (plan.slotCount > record->fields.size())
        record->fields.reserve(plan.slotCount);
}

// Puts the planned slots into the record. Its list keeps its memory: a new list for each of a
// hundred thousand records is as many blocks made and freed, seconds of the heap's time.
void putSlots(D::slinedata *record, D::sfielddata *const *nodes, int count)
{
    QList<D::sfielddata *> &fields = record->fields;
    while (fields.size() > count)
        fields.removeLast();
    while (fields.size() < count)
        fields.append(nullptr);
    std::copy(nodes, nodes + count, fields.begin());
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

StructureStepHook setStructureStepHook(StructureStepHook hook)
{
    std::swap(s_stepHook, hook);
    return hook;
}

QStringList removedFieldKeys(const CDataFile &document)
{
    return document.doc.props.value(kRemovedFieldKeysProperty).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void applyStructure(CDataFile &document, const QList<D::sheaderdata> &header, const QList<D::sForm> &pages,
                    CProgressDialog *progress)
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

    // The new slots are made ready beside the records, which follow the old definitions
    // meanwhile: what runs at the progress window's turns sees the collection as it was. Then
    // every record's slots and the definitions change in one run with nothing in between, and
    // the old nodes left over are freed once no record holds them.
    const bool keepSearchCopy = !d.props.value(kStructureChangeIgnoreDiaeresis).isEmpty();
    const QList<D::sForm> newPages = pages;
    Plan plan;
    plan.slotCount = sources.size();
    {
        // Copies that share the collection's lists: anything at a turn that changes them, or
        // an item, or makes another template record, shows here, and the plan is made again
        // from what the collection then holds, without a turn.
        const QList<D::slinedata *> records = d.records;
        const QList<D::sheaderdata> definitions = d.docHeader;
        D::slinedata *const templateRecord = d.templateRecord;
        const quint64 mark = ItemChangeMark::current();
        const auto untouched = [&] {
            return records.isSharedWith(d.records) && definitions.isSharedWith(d.docHeader)
                   && templateRecord == d.templateRecord && mark == ItemChangeMark::current();
        };

        const size_t count = size_t(plan.slotCount);
        plan.newSlots.reserve((size_t(records.size()) + 1) * count);
        // The template record's slots first: it is planned before any turn.
        if (templateRecord)
            planRecord(templateRecord, sources, true, keepSearchCopy, plan);
        for (int i = 0; i < records.size(); ++i) {
            planRecord(records.at(i), sources, false, keepSearchCopy, plan);
            if (!progress)
                continue;
            if (i == records.size() / 2)
                reachStep(StructureStep::HalfReady);
            progress->setValueTurning(kPlanShare * double(i + 1) / double(records.size()));
            if (!untouched()) {
                qCWarning(ztDocument) << "the collection changed while its new structure was made ready:"
                                         " it is made again";
                plan.giveUp();
                applyStructure(document, header, newPages, nullptr);
                return;
            }
        }

        D::sfielddata *const *next = plan.newSlots.data();
        if (templateRecord) {
            putSlots(templateRecord, next, plan.slotCount);
            next += count;
        }
        for (D::slinedata *record : records) {
            putSlots(record, next, plan.slotCount);
            next += count;
        }
        for (const auto &k : plan.keys)
            k.first->setKey(*k.second);
    }
    // The nodes were written in place, not through the records' setters.
    ItemChangeMark::advance();
    rememberRemovedKeys(d, d.docHeader, newHeader);
    d.docHeader = newHeader;
    d.forms = newPages;

    for (D::sFilter &f : d.filters)
        remapConditions(f.conditions, newIndexOf);
    remapConditions(document.searchFilter.conditions, newIndexOf);
    // The title field moves with its field; when that field went, the first field takes over.
    d.titleField = newIndexOf.value(d.titleField, 0);

    document.modified = true;
    document.updateDocumentState();

    std::vector<D::sfielddata *>().swap(plan.newSlots);
    const std::vector<D::sfielddata *> left = std::move(plan.left);
    plan = Plan();
    for (size_t i = 0; i < left.size(); ++i) {
        D::deleteFieldNode(left[i], left[i]->type, QString());
        if (!progress)
            continue;
        if (i == left.size() / 2)
            reachStep(StructureStep::HalfFreed);
        progress->setValueTurning(kPlanShare + (100.0 - kPlanShare) * double(i + 1) / double(left.size()));
    }
}
