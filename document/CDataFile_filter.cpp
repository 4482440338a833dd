#include "CDataFile.h"
#include "FieldNodes.h"
#include "SearchFolding.h"
#include "SelectionTests.h"

#include <QDate>
#include <QTime>

#include <array>
#include <cmath>

using D = CDataFile;

namespace {

const QString kUncategorized = QStringLiteral("Uncategorized");
const QString kIgnoreDiaeresis = QStringLiteral("Ignore diaeresis");
const QString kSearchedString = QStringLiteral("searchedString");
const QString kConditionTimeFormat = QStringLiteral("HH:mm");

// A time text that is not "HH:mm" counts as hour, minute and second all -1.
constexpr double kInvalidConditionTime = -1.0 * 65536 - 1.0 * 256 - 1.0;

// Condition texts repeat for every record of a refill, and a filter holds several of them:
// the number of each text is worked out once and kept in a small table of slots chosen by the
// text, the last one of each slot kept, so that no record parses a condition again (Qt's date
// and time parsers are dearer than the rest of a condition). Evaluation runs on the GUI thread
// only.
enum ParsedKind { ParsedNumber, ParsedDate, ParsedTime };

template <typename Parse>
double parsedCondition(ParsedKind kind, const QString &s, const QString &format, Parse parse)
{
    struct Slot
    {
        QString text;
        QString format;
        int kind = -1;
        double value = 0.0;
    };
    static thread_local std::array<Slot, 64> table;
    Slot &slot = table[(qHash(s) ^ uint(kind)) & (table.size() - 1)];
    if (slot.kind != kind || slot.text != s || slot.format != format) {
        slot.value = parse();
        slot.text = s;
        slot.format = format;
        slot.kind = kind;
    }
    return slot.value;
}

double conditionNumber(const QString &s)
{
    return parsedCondition(ParsedNumber, s, QString(), [&s] {
        bool ok = false;
        const double v = s.toDouble(&ok);
        return ok ? v : 0.0;
    });
}

double conditionDate(const QString &s, const QString &format)
{
    return parsedCondition(ParsedDate, s, format, [&s, &format] {
        const QDate d = QDate::fromString(s, format);
        return d.isValid() ? double(d.day() + d.month() * 256 + d.year() * 65536) : 0.0;
    });
}

double conditionTime(const QString &s)
{
    return parsedCondition(ParsedTime, s, QString(), [&s] {
        const QTime t = QTime::fromString(s, kConditionTimeFormat);
        return t.isValid() ? double(t.second() + t.minute() * 256 + t.hour() * 65536) : kInvalidConditionTime;
    });
}

quint64 judgedRecords = 0;

bool propertySet(const QMap<QString, QString> &props, const QString &key)
{
    const auto it = props.constFind(key);
    return it != props.constEnd() && !it.value().isEmpty();
}

} // namespace

quint64 selectionTests()
{
    return judgedRecords;
}

QStringList CDataFile::filterOpTexts()
{
    return {QStringLiteral("Equal"),       QStringLiteral("Not Equal"),   QStringLiteral("Contains"),
            QStringLiteral("Not Contains"), QStringLiteral(">"),          QStringLiteral(">="),
            QStringLiteral("<"),           QStringLiteral("<="),          QStringLiteral("Starts with"),
            QStringLiteral("Ends with")};
}

QStringList CDataFile::filterLogicTexts()
{
    return {QStringLiteral("OR"), QStringLiteral("OR NOT"), QStringLiteral("AND"), QStringLiteral("AND NOT")};
}

bool CDataFile::isNumericFilterType(int type)
{
    switch (type) {
    case FT_NUMBER:
    case FT_INTEGER:
    case FT_DATE:
    case FT_RATING:
    case FT_FORMULA:
    case FT_TIME:
        return true;
    default:
        return false;
    }
}

bool CDataFile::searchFoldingApplies() const
{
    return propertySet(doc.props, kIgnoreDiaeresis) && propertySet(doc.props, kSearchedString);
}

bool CDataFile::passesCategorySelection(slinedata *record)
{
    ++judgedRecords;
    if (!record)
        return true;

    if (doc.categorySelectionOn) {
        for (int i = 0; i < doc.docHeader.size(); ++i) {
            const sheaderdata &h = doc.docHeader.at(i);
            if (!h.inSelection)
                continue;
            if (h.type == FT_CATEGORY || h.type == FT_FIXEDCATEGORY) {
                const QString t = fieldText(record, i, false, false);
                const bool pass = h.selectedValues.contains(kUncategorized) ? t.isEmpty() || h.selectedValues.contains(t)
                                                                            : h.selectedValues.contains(t);
                if (!pass)
                    return false;
            } else if (h.type == FT_TAGS) {
                const QList<int> tags = record->intList(i, FT_TAGS, h.key);
                bool pass = false;
                for (const QString &v : h.selectedValues) {
                    if (v == kUncategorized && tags.isEmpty()) {
                        pass = true;
                        break;
                    }
                    // A name may stand at several places of the list (the user can add it
                    // twice); the record's tag may be any of them, not only the first.
                    for (int position : tags) {
                        if (position >= 0 && position < h.values.size() && h.values.at(position) == v) {
                            pass = true;
                            break;
                        }
                    }
                    if (pass)
                        break;
                }
                if (!pass)
                    return false;
            }
        }
    }

    QVector<sFormulaElement> *conditions = nullptr;
    if (filterId == 1)
        conditions = &searchFilter.conditions;
    else if (filterId >= 2 && filterId - 2 < doc.filters.size())
        conditions = &doc.filters[filterId - 2].conditions;
    if (!conditions)
        return true;
    return matchesFilter(record, conditions);
}

bool CDataFile::matchesFilter(slinedata *record, QVector<sFormulaElement> *conditions) const
{
    if (!record || !conditions || conditions->isEmpty())
        return true;

    // Every condition is evaluated: `result` of each one is read by the filter editor.
    const bool folding = searchFoldingApplies();
    for (sFormulaElement &c : *conditions) {
        for (sFormulaElement &m : c.subConditions)
            m.result = conditionHolds(&m, record, folding);
    }

    for (sFormulaElement &c : *conditions) {
        if (c.subConditions.isEmpty()) {
            c.result = conditionHolds(&c, record, folding);
            continue;
        }
        bool r = c.subConditions.first().result;
        for (int k = 1; k < c.subConditions.size(); ++k) {
            const sFormulaElement &m = c.subConditions.at(k);
            switch (m.logic) {
            case FL_OR: r = r || m.result; break;
            case FL_OR_NOT: r = r || !m.result; break;
            case FL_AND: r = r && m.result; break;
            case FL_AND_NOT: r = r && !m.result; break;
            default: break;
            }
        }
        c.result = r;
    }

    // AND binds before OR: `term` is the AND-chain being built, `any` the OR of the
    // chains already closed.
    bool any = false;
    bool term = conditions->first().result;
    for (int k = 1; k < conditions->size(); ++k) {
        const sFormulaElement &c = conditions->at(k);
        switch (c.logic) {
        case FL_OR:
            any = any || term;
            term = c.result;
            break;
        case FL_OR_NOT:
            any = any || term;
            term = !c.result;
            break;
        case FL_AND: term = term && c.result; break;
        case FL_AND_NOT: term = term && !c.result; break;
        default: break;
        }
    }
    const bool verdict = any || term;
    return conditions->first().logic == FL_INVERT ? !verdict : verdict;
}

bool CDataFile::matchesCondition(const sFormulaElement *condition, slinedata *record) const
{
    return conditionHolds(condition, record, searchFoldingApplies());
}

bool CDataFile::conditionHolds(const sFormulaElement *condition, slinedata *record, bool folding) const
{
    if (!condition || !record)
        return false;
    const int i = condition->fieldIndex;
    if (i < 0 || i >= record->fieldCount())
        return false;

    const int type = i < doc.docHeader.size() ? doc.docHeader.at(i).type : -1;
    const QString &s = folding ? condition->foldedValue : condition->value;
    const int op = condition->op;
    const Qt::CaseSensitivity cs = condition->caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;

    const bool ordering = op == FO_EQUAL || op == FO_NOT_EQUAL || (op >= FO_GREATER && op <= FO_LESS_EQUAL);
    if (ordering && isNumericFilterType(type)) {
        const QString &key = doc.docHeader.at(i).key;
        double a = 0.0, b = 0.0;
        switch (type) {
        case FT_NUMBER:
            a = record->numberValue(i, FT_NUMBER, key);
            b = conditionNumber(s);
            break;
        case FT_INTEGER:
        case FT_RATING:
            a = record->intValue(i, type, key);
            b = conditionNumber(s);
            break;
        case FT_DATE:
            a = record->intValue(i, FT_DATE, key);
            b = conditionDate(s, doc.dateFormat.dateFormat);
            break;
        case FT_TIME:
            a = record->intValue(i, FT_TIME, key);
            b = conditionTime(s);
            break;
        case FT_FORMULA: {
            const sfielddata *f = record->findField(i, FT_FORMULA, key);
            a = f ? static_cast<const sfieldFormula *>(f)->value : 0.0;
            b = conditionNumber(s);
            break;
        }
        default:
            break;
        }
        switch (op) {
        case FO_EQUAL: return a == b;
        case FO_NOT_EQUAL: return a != b; // the only one true when either side is NaN
        case FO_GREATER: return a > b;
        case FO_GREATER_EQUAL: return a >= b;
        case FO_LESS: return a < b;
        default: return a <= b;
        }
    }

    // The text fieldText gives for a search. Both sides folded: the condition is, and String
    // and Text values come folded already (their search copies); the other kinds' texts are
    // folded here, or a category "Ærø" would not even be found by "Ærø". String, Text and
    // Category values are read where they stand, not copied for every condition of every record.
    QString made;
    const QString *text = &made;
    const bool inPlace = type == FT_STRING || type == FT_TEXT || type == FT_CATEGORY || type == FT_FIXEDCATEGORY;
    const sfielddata *node =
        inPlace && !record->isFieldNull(i) ? record->findField(i, type, doc.docHeader.at(i).key) : nullptr;
    if (const QString *stored = storedText(node, type, folding)) {
        text = stored;
        if (folding && type != FT_STRING && type != FT_TEXT) {
            made = *stored;
            foldSearchText(made);
            text = &made;
        }
    } else if (!inPlace) {
        made = fieldText(record, i, false, true);
        if (folding)
            foldSearchText(made);
    }
    const QString &t = *text;
    switch (op) {
    case FO_EQUAL: return QString::compare(t, s, cs) == 0;
    case FO_NOT_EQUAL: return QString::compare(t, s, cs) != 0;
    case FO_GREATER: return QString::compare(t, s, cs) > 0;
    case FO_GREATER_EQUAL: return QString::compare(t, s, cs) >= 0;
    case FO_LESS: return QString::compare(t, s, cs) < 0;
    case FO_LESS_EQUAL: return QString::compare(t, s, cs) <= 0;
    case FO_CONTAINS: return t.contains(s, cs);
    case FO_NOT_CONTAINS: return !t.contains(s, cs);
    case FO_STARTS_WITH: return t.startsWith(s, cs);
    case FO_ENDS_WITH: return t.endsWith(s, cs);
    default: return true;
    }
}
