#include "CStats.h"

#include "CAppSettings.h"
#include "CompensatedSum.h"
#include "CFormulaEngine.h"
#include "CInterfaceScriptDB.h"
#include "CScriptAction.h"
#include "StatsLogging.h"
#include "Translation.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QTime>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using D = CDataFile;

const QString kStatKey = QStringLiteral("stat");
const QString kQuantityKey = QStringLiteral("quantity");
const QString kImagesKey = QStringLiteral("images");
const QString kPriceKey = QStringLiteral("price");
const QString kValueKey = QStringLiteral("value");
const QString kUncategorized = QStringLiteral("Uncategorized");

// 6.5144 x ln(10) is just under 15: a bar grows about 15 pixels per decade.
const double kBarPerLog = 6.5144;

// A field found by key, read in place from each record.
struct FieldRef
{
    int index = -1;
    int type = -1;
    QString key;

    bool exists() const { return index >= 0; }
    const D::sfielddata *node(const D::slinedata *record) const
    {
        return index >= 0 ? record->findField(index, type, key) : nullptr;
    }
};

FieldRef fieldOf(const CDataFile *datafile, const QString &key)
{
    FieldRef f;
    if (key.isEmpty())
        return f;
    const int index = datafile->headerIndexByKey(key);
    if (index < 0 || index >= datafile->doc.docHeader.size())
        return f;
    f.index = index;
    f.type = datafile->doc.docHeader.at(index).type;
    f.key = datafile->doc.docHeader.at(index).key;
    return f;
}

// The field only when it has the wanted type.
FieldRef fieldOfType(const CDataFile *datafile, const QString &key, int type)
{
    FieldRef f = fieldOf(datafile, key);
    return f.type == type ? f : FieldRef();
}

// A value as sums and charts take it: Number, Integer, a Formula's number, a Time in seconds.
// Values that would poison a sum (not finite, no time of day) count as 0.
double numericValue(const D::sfielddata *node)
{
    if (!node)
        return 0.0;
    switch (node->type) {
    case D::FT_NUMBER: {
        const double v = static_cast<const D::sfieldNumber *>(node)->value;
        return std::isfinite(v) ? v : 0.0;
    }
    case D::FT_INTEGER:
        return static_cast<const D::sfieldInteger *>(node)->value;
    case D::FT_FORMULA: {
        const double v = static_cast<const D::sfieldFormula *>(node)->value;
        return std::isfinite(v) ? v : 0.0;
    }
    case D::FT_TIME: {
        // An unreadable time (the CSV import stores -65793) is no time of day.
        const QTime t = D::sfieldTime::unpack(static_cast<const D::sfieldInteger *>(node)->value);
        return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : 0.0;
    }
    default:
        return 0.0;
    }
}

double numberOrZero(const D::sfielddata *node)
{
    if (!node)
        return 0.0;
    const double v = static_cast<const D::sfieldNumber *>(node)->value;
    return std::isfinite(v) ? v : 0.0;
}

// Texts of a field numbered by first appearance. Items mostly share the data of their texts
// (the reader pools repeated texts), so a slot is first looked up by where the characters lie
// and only then by the text itself.
class TextSlots
{
public:
    int slotOf(const QString &text)
    {
        const quintptr where = quintptr(text.constData());
        Recent &r = recent[(where >> 4) & (kRecent - 1)];
        if (r.data == where && r.size == text.size() && where)
            return r.slot;
        auto it = byText.constFind(text);
        int slot;
        if (it == byText.constEnd()) {
            slot = texts.size();
            byText.insert(text, slot);
            texts.append(text);
        } else {
            slot = it.value();
        }
        r.data = where;
        r.size = text.size();
        r.slot = slot;
        return slot;
    }
    const QVector<QString> &all() const { return texts; }
    int find(const QString &text) const { return byText.value(text, -1); }

private:
    static constexpr int kRecent = 16;
    struct Recent
    {
        quintptr data = 0;
        int size = 0;
        int slot = -1;
    };
    Recent recent[kRecent];
    QHash<QString, int> byText;
    QVector<QString> texts;
};

enum Status { StatusInCollection, StatusLoaned, StatusWanted, StatusGone };

Status statusOf(const QString &text)
{
    const QString s = untranslateText(text);
    if (s.startsWith(QLatin1String("On loan"), Qt::CaseInsensitive))
        return StatusLoaned;
    if (s.startsWith(QLatin1String("Wanted")))
        return StatusWanted;
    if (s.startsWith(QLatin1String("Sold")) || s.startsWith(QLatin1String("Missed")))
        return StatusGone;
    return StatusInCollection;
}

const QString &categoryText(const D::sfielddata *node)
{
    static const QString none;
    return node ? static_cast<const D::sfieldCategory *>(node)->value : none;
}

// The room on each side of a value column's slot that its name and value need: both are drawn
// centred over the slot, on lines of their own, and clipped to the slot and that room.
int roomForValueText(const QStringList &lines, const QFont &paneFont)
{
    QFont font = paneFont;
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    // The clip is 65 pixels wide without room, and lies 2.5 pixels right of the text's centre;
    // a few pixels more keep the first and the last letter off its edges.
    return qMax(0, (widest + 10 - 65 + 1) / 2);
}

QString twoDigits(qint64 v)
{
    QString s = QString::number(v);
    return s.size() < 2 ? QLatin1Char('0') + s : s;
}

// Seconds as hours:minutes:seconds, or with withSeconds false as hours:minutes; a negative
// value gets a minus sign before the time of its absolute value.
QString timeText(double seconds, bool withSeconds)
{
    const double t = std::trunc(seconds);
    // Beyond this the hours no longer fit the arithmetic below.
    if (!(std::fabs(t) < 1e18))
        return QString();
    qint64 whole = qint64(t);
    const bool negative = whole < 0;
    if (negative)
        whole = -whole;
    const qint64 hours = whole / 3600;
    const qint64 minutes = (whole - hours * 3600) / 60;
    const qint64 rest = whole - hours * 3600 - minutes * 60;
    QString out = negative ? QStringLiteral("-") : QString();
    out += twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes);
    if (withSeconds)
        out += QLatin1Char(':') + twoDigits(rest);
    return out;
}

bool sameIdentity(const CStatDataSet &a, const CStatDataSet &b)
{
    return a.groupKey == b.groupKey && a.sourceKey == b.sourceKey && a.quantityKey == b.quantityKey
           && a.outputFormat == b.outputFormat && a.chartFlag == b.chartFlag && a.kind == b.kind
           && a.script == b.script;
}

} // namespace

template <typename F>
int CStats::forEachItem(F f) const
{
    if (!datafile)
        return 0;
    const QList<D::slinedata *> &records = datafile->doc.records;
    int n = 0;
    if (recordSubset.isEmpty()) {
        for (int p = 0; p < records.size(); ++p) {
            if (const D::slinedata *r = records.at(p)) {
                f(r, p);
                ++n;
            }
        }
        return n;
    }
    // A position may name no record any more: the subset outlives a recalculation that did not
    // run, and the document may have changed meanwhile.
    for (int p : recordSubset) {
        if (p < 0 || p >= records.size())
            continue;
        if (const D::slinedata *r = records.at(p)) {
            f(r, p);
            ++n;
        }
    }
    return n;
}

bool CStats::lessByName(const CStatEntry &a, const CStatEntry &b)
{
    return a.name < b.name;
}

bool CStats::greaterByName(const CStatEntry &a, const CStatEntry &b)
{
    return b.name < a.name;
}

bool CStats::lessByValue(const CStatEntry &a, const CStatEntry &b)
{
    return a.value < b.value;
}

bool CStats::greaterByValue(const CStatEntry &a, const CStatEntry &b)
{
    return b.value < a.value;
}

double CStats::barLength(double v)
{
    if (!(v >= 0.0))
        return 0.0;
    const double length = kBarPerLog * std::log(v);
    if (length > 150.0)
        return 150.0;
    if (!(length >= 0.0))
        return 0.0;
    return length;
}

QString CStats::currencyText(double v) const
{
    D::sDateFormat format;
    if (datafile)
        format = datafile->doc.dateFormat;
    QString out = format.numberMode == 1 ? QString::number(v, 'f', 2) : CDataFile::numberText(v);
    if (format.currencyPosition == 1)
        out.prepend(format.currencySymbol);
    else if (format.currencyPosition == 2)
        out.append(format.currencySymbol);
    return out;
}

QString CStats::formatValue(double v, int kind, int outputFormat) const
{
    switch (outputFormat) {
    case 0: {
        if (kind == KindSummation)
            return CDataFile::numberText(v);
        const QString six = QString::number(v, 'g', 6);
        return six.indexOf(QLatin1Char('.'), 1) >= 0 ? QString::number(v, 'f', 2) : QString::number(v, 'g', 11);
    }
    case 1:
        return currencyText(v);
    case 2:
        return timeText(v, true);
    case 3:
        return timeText(v * 60.0, false);
    default:
        return QString();
    }
}

void CStats::clearCache(bool force)
{
    const int records = datafile ? datafile->doc.records.size() : 0;
    if (force || records < largeCollection) {
        resultCache.clear();
        return;
    }
    for (int i = resultCache.size() - 1; i >= 0; --i) {
        const CStatDataSet &d = resultCache.at(i).dataSet;
        if (d.chartFlag == 1 || d.kind == KindFormula || d.kind == KindScript)
            continue;
        resultCache.removeAt(i);
    }
}

namespace {

// Summation and Average over the items fed to it.
struct SumAccumulator
{
    FieldRef a, b;
    bool average = false;
    CompensatedSum sum;
    CompensatedSum weight;

    void add(const D::slinedata *r)
    {
        const double x = a.exists() ? numericValue(a.node(r)) : 0.0;
        const double y = b.exists() ? numericValue(b.node(r)) : 1.0;
        sum += x * y;
        weight += y;
    }
    // An average over no quantity at all has no value (NaN).
    double result() const
    {
        if (!average)
            return sum.value();
        return weight.value() != 0.0 ? sum.value() / weight.value() : qQNaN();
    }
};

// The groups of a chart over the items fed to it. The items are read once: a Category or Fixed
// Category sums per text the items hold, Tags per position; each group then takes the sum of
// its text or position, which is what a pass per group would add up.
class GroupAccumulator
{
public:
    GroupAccumulator(const CDataFile *datafile, const QString &groupKey, const QString &valueKey)
    {
        if (!datafile)
            return;
        g = fieldOf(datafile, groupKey);
        if (!g.exists())
            return;
        w = fieldOf(datafile, valueKey);
        presets = datafile->doc.docHeader.at(g.index).values;
        if (g.type == D::FT_TAGS)
            positionSums.fill(CompensatedSum(), presets.size() + 1);
    }

    void add(const D::slinedata *r)
    {
        switch (g.type) {
        case D::FT_TAGS: {
            const auto *node = static_cast<const D::sfieldTags *>(g.node(r));
            const double c = contribution(r);
            if (!node || node->value.isEmpty()) {
                untagged += c;
                return;
            }
            const QList<int> &tags = node->value;
            for (int i = 0; i < tags.size(); ++i) {
                const int k = tags.at(i);
                if (k < 0 || k >= positionSums.size())
                    continue;
                // A position listed twice puts the item into its group once.
                bool seen = false;
                for (int j = 0; j < i && !seen; ++j)
                    seen = tags.at(j) == k;
                if (!seen)
                    positionSums[k] += c;
            }
            break;
        }
        case D::FT_CATEGORY:
        case D::FT_FIXEDCATEGORY: {
            const int slot = byText.slotOf(categoryText(g.node(r)));
            if (slot >= textSums.size())
                textSums.resize(slot + 1);
            textSums[slot] += contribution(r);
            break;
        }
        default:
            // Any other grouping field has no groups.
            break;
        }
    }

    void finish(QList<CStatEntry> *out, double *total, double *maximum) const
    {
        CompensatedSum totalSum;
        double largest = 0.0;
        QList<CStatEntry> groups;
        QStringList names;
        QVector<double> sums;
        const QString uncategorized = translateText(kUncategorized);
        const auto matchesNoValue = [](const QString &name) {
            return name.isEmpty() || untranslateText(name) == kUncategorized;
        };
        if (g.type == D::FT_TAGS) {
            names = presets;
            names.append(uncategorized);
            for (const CompensatedSum &sum : positionSums)
                sums.append(sum.value());
            // Items without tags belong to every group whose text is empty.
            for (int k = 0; k < names.size(); ++k) {
                if (matchesNoValue(names.at(k)))
                    sums[k] += untagged.value();
            }
        } else if (g.type == D::FT_CATEGORY || g.type == D::FT_FIXEDCATEGORY) {
            names = presets;
            if (g.type == D::FT_CATEGORY) {
                for (const QString &text : byText.all()) {
                    if (!text.isEmpty() && !names.contains(text))
                        names.append(text);
                }
                std::sort(names.begin(), names.end());
                names.erase(std::unique(names.begin(), names.end()), names.end());
            }
            names.append(uncategorized);
            sums.fill(0.0, names.size());
            for (int k = 0; k < names.size(); ++k) {
                const int slot = byText.find(matchesNoValue(names.at(k)) ? QString() : names.at(k));
                sums[k] = slot >= 0 ? textSums.at(slot).value() : 0.0;
            }
        }
        for (int k = 0; k < sums.size(); ++k) {
            const double sum = sums.at(k);
            if (!(sum > 0.0))
                continue;
            CStatEntry e;
            e.name = names.at(k);
            e.value = sum;
            groups.append(e);
            totalSum += sum;
            largest = qMax(largest, sum);
        }
        if (out)
            *out = groups;
        if (total)
            *total = totalSum.value();
        if (maximum)
            *maximum = largest;
    }

private:
    double contribution(const D::slinedata *r) const { return w.exists() ? numericValue(w.node(r)) : 1.0; }

    FieldRef g, w;
    QStringList presets;
    TextSlots byText;
    QVector<CompensatedSum> textSums;
    QVector<CompensatedSum> positionSums;
    CompensatedSum untagged;
};

bool isSumKind(int kind)
{
    return kind == CStats::KindSummation || kind == CStats::KindAverage;
}

} // namespace

void CStats::sumFields(const QString &sourceKey, const QString &quantityKey, double *out, bool average)
{
    if (!out)
        return;
    *out = 0.0;
    if (!datafile)
        return;
    SumAccumulator acc;
    acc.a = fieldOf(datafile, sourceKey);
    acc.b = fieldOf(datafile, quantityKey);
    acc.average = average;
    forEachItem([&acc](const D::slinedata *r, int) { acc.add(r); });
    *out = acc.result();
}

void CStats::groupValues(const QString &groupKey, const QString &valueKey, QList<CStatEntry> *out, double *total,
                         double *maximum)
{
    GroupAccumulator acc(datafile, groupKey, valueKey);
    forEachItem([&acc](const D::slinedata *r, int) { acc.add(r); });
    acc.finish(out, total, maximum);
}

void CStats::settleGroupKey(CStatDataSet &dataSet) const
{
    if (!dataSet.groupKey.isEmpty() && datafile->headerIndexByKey(dataSet.groupKey) >= 0)
        return;
    for (const D::sheaderdata &h : datafile->doc.docHeader) {
        if (h.type == D::FT_FIXEDCATEGORY || h.type == D::FT_TAGS || h.type == D::FT_CATEGORY) {
            dataSet.groupKey = h.key;
            return;
        }
    }
}

bool CStats::answers(const CStatCacheEntry &entry, const CStatDataSet &dataSet) const
{
    // A result over some items is no result over others.
    if (entry.recordSubset != recordSubset)
        return false;
    const CStatDataSet &k = entry.dataSet;
    if (sameIdentity(k, dataSet))
        return true;
    // Charts of any kind over the same grouping and value fields share their groups.
    return dataSet.chartFlag == 1 && k.groupKey == dataSet.groupKey && k.chartFlag == dataSet.chartFlag
           && k.quantityKey == dataSet.quantityKey;
}

CStatCacheEntry CStats::cacheEntryFor(const CStatDataSet &dataSet) const
{
    CStatCacheEntry entry;
    CStatDataSet &k = entry.dataSet;
    k.chartFlag = dataSet.chartFlag;
    k.kind = dataSet.kind;
    k.groupKey = dataSet.groupKey;
    k.sourceKey = dataSet.sourceKey;
    k.quantityKey = dataSet.quantityKey;
    k.outputFormat = dataSet.outputFormat;
    // Kept for every kind, so that a Summation carrying a script of an earlier kind still finds
    // its entry instead of adding one at every recalculation.
    k.script = dataSet.script;
    entry.recordSubset = recordSubset;
    return entry;
}

void CStats::computeDataSet(CStatDataSet &dataSet, CStatResult &out, bool textResults)
{
    if (!datafile) {
        qCDebug(ztStats) << "ERR 110201 datafile == NULL";
        return;
    }
    settleGroupKey(dataSet);
    const bool chart = dataSet.chartFlag == 1;

    for (const CStatCacheEntry &entry : qAsConst(resultCache)) {
        if (!answers(entry, dataSet))
            continue;
        if (chart) {
            out.entries = entry.result.entries;
            out.total = entry.result.total;
            out.maximum = entry.result.maximum;
        } else if (isSumKind(dataSet.kind)) {
            out.value = entry.result.value;
        } else if (dataSet.kind == KindFormula || dataSet.kind == KindScript) {
            out.value = entry.result.value;
            out.text = entry.result.text;
        }
        return;
    }

    CStatCacheEntry entry = cacheEntryFor(dataSet);
    CStatResult &r = entry.result;

    if (chart) {
        groupValues(dataSet.groupKey, dataSet.quantityKey, &r.entries, &r.total, &r.maximum);
        out.entries = r.entries;
        out.total = r.total;
        out.maximum = r.maximum;
    } else if (isSumKind(dataSet.kind)) {
        double v = 0.0;
        sumFields(dataSet.sourceKey, dataSet.quantityKey, &v, dataSet.kind == KindAverage);
        out.value = r.value = v;
    } else if (dataSet.kind == KindFormula) {
        QVector<int> positions;
        const int n = forEachItem([&positions](const D::slinedata *, int p) { positions.append(p); });
        QString texts;
        bool error = false;
        bool stopped = false;
        // Evaluated together in the formulas' script process; the first error ends the sum.
        double v = datafile->calcFormulaSum(positions, dataSet.script, n, textResults, true, error, &texts, &stopped);
        if (error)
            v = 0.0;
        if (stopped) {
            // A sum that was not computed to its end is no number: the row says it was stopped,
            // and the next drawing computes it again instead of taking this from the cache.
            if (!texts.endsWith(CFormulaEngine::stoppedText()))
                texts += CFormulaEngine::stoppedText();
            out.value = 0.0;
            out.text = texts;
            return;
        }
        out.value = r.value = v;
        out.text = r.text = texts;
    } else if (dataSet.kind == KindScript) {
        bool error = false;
        QString text;
        double v = scriptObject ? scriptObject->runScript(dataSet.script, &error, &text) : 0.0;
        if (error)
            v = 0.0;
        out.value = r.value = v;
        out.text = r.text = text;
    } else {
        return;
    }
    resultCache.append(entry);
}

void CStats::foldOther(CStatResult &result, int slotCount)
{
    const int kept = qMax(0, int(slotCount / interfaceScale()) - 1);
    std::stable_sort(result.entries.begin(), result.entries.end(), greaterByValue);
    CompensatedSum rest;
    while (result.entries.size() > kept)
        rest += result.entries.takeLast().value;
    CStatEntry other;
    other.name = translateText(QStringLiteral("Other"));
    other.value = rest.value();
    result.entries.append(other);
}

void CStats::recalculate()
{
    busy = true;
    if (!isVisible() || settingsList.isEmpty() || !datafile)
        return;
    rows.clear();
    // One statistic drawn is one action: its formulas and scripts together have the time of one
    // script, and once one of them is stopped the others of this drawing are not run.
    const CScriptAction drawing(scriptObject ? scriptObject->timeLimitMs : CInterfaceScriptDB::kDefaultTimeLimitMs);

    double c[counterCount] = {};
    const FieldRef stat = fieldOfType(datafile, kStatKey, D::FT_FIXEDCATEGORY);
    const FieldRef quantity = fieldOfType(datafile, kQuantityKey, D::FT_INTEGER);
    // "images" of any type is read as an Image List; a field of another type holds no such node.
    const FieldRef imageList = fieldOfType(datafile, kImagesKey, D::FT_IMAGELIST);
    const FieldRef price = fieldOfType(datafile, kPriceKey, D::FT_NUMBER);
    const FieldRef value = fieldOfType(datafile, kValueKey, D::FT_NUMBER);

    // Summations, averages and charts that the cache cannot answer are gathered in the same
    // pass as the counts: the items are read once, however many data sets read them.
    QList<CStatCacheEntry> pending;
    std::vector<SumAccumulator> sums;
    std::vector<GroupAccumulator> groups;
    if (currentSetting >= 0 && currentSetting < settingsList.size()) {
        for (CStatDataSet &d : settingsList[currentSetting].dataSets) {
            const bool chart = d.chartFlag == 1;
            if (!chart && !(d.chartFlag == 0 && d.kind >= KindSummation && d.kind <= KindScript))
                continue;
            settleGroupKey(d);
            if (!chart && !isSumKind(d.kind))
                continue;
            const auto known = [this, &d](const CStatCacheEntry &e) { return answers(e, d); };
            if (std::any_of(resultCache.cbegin(), resultCache.cend(), known)
                || std::any_of(pending.cbegin(), pending.cend(), known))
                continue;
            pending.append(cacheEntryFor(d));
            if (chart) {
                groups.emplace_back(datafile, d.groupKey, d.quantityKey);
            } else {
                SumAccumulator acc;
                acc.a = fieldOf(datafile, d.sourceKey);
                acc.b = fieldOf(datafile, d.quantityKey);
                acc.average = d.kind == KindAverage;
                sums.push_back(acc);
            }
        }
    }

    // Statuses repeat: each distinct text is untranslated and classified once.
    TextSlots statusSlots;
    QVector<Status> statuses;
    CompensatedSum totalPrice, totalValuation;
    c[KindItems] = forEachItem([&](const D::slinedata *r, int) {
        for (SumAccumulator &acc : sums)
            acc.add(r);
        for (GroupAccumulator &acc : groups)
            acc.add(r);
        int q = 1;
        if (quantity.exists()) {
            const D::sfielddata *node = quantity.node(r);
            q = node ? static_cast<const D::sfieldInteger *>(node)->value : 0;
        }
        if (stat.exists()) {
            const QString &text = categoryText(stat.node(r));
            const int slot = statusSlots.slotOf(text);
            if (slot >= statuses.size())
                statuses.append(statusOf(text));
            switch (statuses.at(slot)) {
            case StatusLoaned:
                c[KindLoaned] += 1;
                c[KindQuantity] += q;
                break;
            case StatusWanted:
                c[KindWanted] += 1;
                break;
            case StatusGone:
                break;
            case StatusInCollection:
                c[KindInCollection] += q;
                c[KindQuantity] += q;
                break;
            }
        } else {
            // Without statuses the items themselves are counted, not their pieces.
            c[KindInCollection] += 1;
            c[KindQuantity] += q;
        }
        if (price.exists())
            totalPrice += q * numberOrZero(price.node(r));
        if (value.exists())
            totalValuation += q * numberOrZero(value.node(r));
        if (imageList.exists()) {
            if (const D::sfielddata *node = imageList.node(r))
                c[KindImages] += static_cast<const D::sfieldImageList *>(node)->value.size();
        }
    });
    c[KindPrice] = totalPrice.value();
    c[KindValuation] = totalValuation.value();

    size_t nextSum = 0, nextGroup = 0;
    for (CStatCacheEntry &entry : pending) {
        if (entry.dataSet.chartFlag == 1)
            groups.at(nextGroup++).finish(&entry.result.entries, &entry.result.total, &entry.result.maximum);
        else
            entry.result.value = sums.at(nextSum++).result();
        resultCache.append(entry);
    }

    const auto currencyFlag = [this](const QString &key) {
        const int index = datafile->headerIndexByKey(key);
        return index >= 0 && index < datafile->doc.docHeader.size()
               && (datafile->doc.docHeader.at(index).flags & D::sheaderdata::FLAG_CURRENCY);
    };

    if (currentSetting >= 0 && currentSetting < settingsList.size()) {
        QList<CStatDataSet> &dataSets = settingsList[currentSetting].dataSets;
        for (int i = 0; i < dataSets.size(); ++i) {
            CStatDataSet &d = dataSets[i];
            CStatResult row;
            if (d.chartFlag == 0) {
                double v = 0.0;
                QString text;
                if (d.kind >= KindSummation && d.kind <= KindScript) {
                    const bool textResults = d.kind == KindFormula || d.kind == KindScript;
                    CStatResult r;
                    computeDataSet(d, r, textResults);
                    if (textResults && !r.text.isEmpty()) {
                        text = r.text;
                    } else if (std::isfinite(r.value)) {
                        v = r.value;
                        text = formatValue(v, d.kind, d.outputFormat);
                    }
                    // Otherwise no value: an Average over no quantity, an overflowing sum.
                } else {
                    v = d.kind >= 0 && d.kind < counterCount ? c[d.kind] : 0.0;
                    if ((d.kind == KindPrice && currencyFlag(kPriceKey))
                        || (d.kind == KindValuation && currencyFlag(kValueKey)))
                        text = currencyText(v);
                    else
                        text = CDataFile::numberText(v);
                }
                row.value = barLength(v);
                row.text = text;
            } else if (d.chartFlag == 1) {
                computeDataSet(d, row, false);
                if (d.kind == KindPie) {
                    foldOther(row, pieSlots);
                } else if (d.kind == KindLine || d.kind == KindBar) {
                    static bool (*const order[])(const CStatEntry &, const CStatEntry &) = {
                        lessByName, greaterByName, lessByValue, greaterByValue};
                    if (d.sorting >= 0 && d.sorting < 4)
                        std::stable_sort(row.entries.begin(), row.entries.end(), order[d.sorting]);
                }
                row.value = 0.0;
                row.text.clear();
            } else {
                continue;
            }
            row.chartFlag = d.chartFlag;
            row.kind = d.kind;
            row.name = d.name;
            row.colorIndex = d.colorIndex;
            row.width = d.width;
            // A value or a name is never cut at the column's edge: the column, and the pane, widen.
            if (row.chartFlag == 0)
                row.width = qMax(row.width, roomForValueText({d.name, row.text}, viewport()->font()));
            row.style = d.style;
            row.sorting = d.sorting;
            rows.append(row);
        }
    }

    busy = false;
    viewport()->update();
    recordSubset.clear();
}
