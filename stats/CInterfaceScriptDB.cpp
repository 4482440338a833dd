#include "CInterfaceScriptDB.h"

#include "CDataFile.h"
#include "CScriptAction.h"
#include "CScriptDBHost.h"
#include "ScriptResources.h"
#include "StatsLogging.h"

#include <QTime>
#include <QVector>

#include <cmath>

// StatisticPrepare.js, run once in each fresh process before any script of a collection:
// makes "DB" and hands back the function that sets the globals of a run. Everything it uses is
// taken then, from the fresh engine, so that a script replacing Object.defineProperty or the
// like affects only itself. Argument conversions are those the engine makes for an object of
// the program: too few arguments are an error, a key is read as text (undefined and null as
// ""), an index as a 32-bit integer and a result as a number. (Outside any namespace, as the
// resource's registration function is.)
static QString statisticPrepareScript()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(CInterfaceScriptDB);
        return true;
    }();
    Q_UNUSED(registered);
    return ScriptResources::text(QStringLiteral(":/scripts/statistic-prepare.js"));
}

namespace {

using D = CDataFile;

const QString kFieldPrefix = QStringLiteral("f_");
const QString kUndefinedText = QStringLiteral("undefined");
// The host's global in the process, removed again by the set-up below before any script runs.
const QString kHostName = QStringLiteral("ZtStatisticHost");
// Characters of texts a block carries at most, beyond the item asked for.
constexpr int kBlockChars = 1 << 20;


// The types DB.getItemNumber and DB.getItemString read; the others read as 0 and "".
bool readsAsNumber(int type)
{
    return type == D::FT_NUMBER || type == D::FT_INTEGER || type == D::FT_FORMULA || type == D::FT_TIME;
}
bool readsAsText(int type)
{
    return type == D::FT_STRING || type == D::FT_CATEGORY || type == D::FT_FIXEDCATEGORY;
}

// How a field's values are aggregated into its global.
enum SumKind { SumNumber, SumInteger, SumDate, SumText, SumNone };

SumKind sumKindOf(int type)
{
    switch (type) {
    case D::FT_NUMBER:
        return SumNumber;
    case D::FT_INTEGER:
    case D::FT_RATING:
        return SumInteger;
    case D::FT_DATE:
        return SumDate;
    case D::FT_STRING:
    case D::FT_TEXT:
    case D::FT_CATEGORY:
        return SumText;
    default:
        return SumNone;
    }
}

struct sFieldSum
{
    int type = -1;
    SumKind kind = SumNone;
    double sum = 0.0;
    bool hasText = false; // a text field: some item's text is not empty
};

// The text a text field's node adds to the field's joined texts.
const QString &nodeText(const D::sfielddata *node, int type)
{
    return type == D::FT_CATEGORY ? static_cast<const D::sfieldCategory *>(node)->value
                                  : static_cast<const D::sfieldString *>(node)->value;
}

bool readsAsCNumber(const QString &text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

// The node of field `p` of `record` when it is there and of the field's type.
const D::sfielddata *nodeAt(const D::slinedata *record, int p, int type)
{
    const D::sfielddata *node = record ? record->fieldAt(p) : nullptr;
    return node && node->type == type ? node : nullptr;
}

// The number DB.getItemNumber reads from a node of a field of `type`: 0 without one.
double numberOf(const D::sfielddata *node, int type)
{
    if (!node)
        return 0.0;
    switch (type) {
    case D::FT_NUMBER:
        return static_cast<const D::sfieldNumber *>(node)->value;
    case D::FT_INTEGER:
        return static_cast<const D::sfieldInteger *>(node)->value;
    case D::FT_FORMULA:
        return static_cast<const D::sfieldFormula *>(node)->value;
    case D::FT_TIME: {
        // An unreadable time (the CSV import stores -65793) is no time of day.
        const QTime t = D::sfieldTime::unpack(static_cast<const D::sfieldInteger *>(node)->value);
        return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : 0.0;
    }
    default:
        return 0.0;
    }
}

} // namespace

CInterfaceScriptDB::CInterfaceScriptDB(CDataFile *datafile, QObject *parent)
    : QObject(parent), datafile(datafile), m_host(std::make_unique<CScriptDBHost>(this))
{
    // The collection's statistics run in processes of the collection's own, which end when it
    // is closed.
    if (datafile)
        m_runner.setOrigin(&datafile->scriptOrigin());
    m_runner.publish(kHostName, m_host.get());
}

CInterfaceScriptDB::~CInterfaceScriptDB() = default;

const QString &CInterfaceScriptDB::stoppedText()
{
    static const QString text = QStringLiteral("Error: the script ran too long and was stopped");
    return text;
}

bool CInterfaceScriptDB::prepareProcess()
{
    if (m_begin.isValid() && m_begin.generation == m_runner.generation() && m_runner.isRunning())
        return true;
    m_begin = CScriptCallback();
    // A fresh process runs nothing of a collection before this.
    const CScriptRunner::Result made = m_runner.evaluate(
        statisticPrepareScript(), kDefaultTimeLimitMs, true);
    if (made.stopped || made.isError || !made.value.canConvert<CScriptCallback>()) {
        qCDebug(ztStats) << "the statistic script process could not be prepared:" << made.text;
        m_runner.restart();
        return false;
    }
    m_begin = made.value.value<CScriptCallback>();
    // A fresh process has none of the "f_" globals the last one had.
    m_fieldGlobals.clear();
    return true;
}

double CInterfaceScriptDB::runScript(const QString &script, bool *isError, QString *outText)
{
    result = 0.0;
    bool errorUnasked = false;
    if (!isError) {
        qCDebug(ztStats) << "ERR 73120002 isError == NULL";
        isError = &errorUnasked;
    }

    const QList<D::sheaderdata> emptyHeader;
    const QList<D::slinedata *> noRecords;
    if (!datafile)
        qCDebug(ztStats) << "ERR 73120001 datafile == NULL";
    const QList<D::sheaderdata> &header = datafile ? datafile->doc.docHeader : emptyHeader;
    const QList<D::slinedata *> &records = datafile ? datafile->doc.records : noRecords;

    keyIndex.clear();
    for (int p = 0; p < header.size(); ++p)
        keyIndex.insert(header.at(p).key, p);

    // Inside an action (a statistic drawn) the run gets what the action has left, and none once
    // another of its scripts was stopped.
    const CScriptAction::Handle action = CScriptAction::current();
    bool stopped = m_stoppedScripts.contains(script) || (action && action->stopped);
    // A script cut short by the action's end rather than its own limit is not held against it.
    const bool actionBound = action && action->leftMs >= 0 && action->leftMs < timeLimitMs;
    if (!stopped) {
        // The aggregates are plain C++ over the nodes, computed before the process is asked, so
        // that the limit measures script time only.
        QVector<sFieldSum> sums(header.size());
        sFieldSum *sum = sums.data();
        for (int p = 0; p < header.size(); ++p) {
            sum[p].type = header.at(p).type;
            sum[p].kind = sumKindOf(sum[p].type);
        }
        const int fieldCount = sums.size();
        for (const D::slinedata *record : records) {
            if (!record)
                continue;
            const int n = qMin(record->fields.size(), fieldCount);
            for (int p = 0; p < n; ++p) {
                const D::sfielddata *node = record->fields.at(p);
                sFieldSum &s = sum[p];
                if (!node || node->type != s.type)
                    continue;
                switch (s.kind) {
                case SumNumber: {
                    // A value that is no number would make every total of the field NaN.
                    const double v = static_cast<const D::sfieldNumber *>(node)->value;
                    if (std::isfinite(v))
                        s.sum += v;
                    break;
                }
                case SumInteger:
                    s.sum += static_cast<const D::sfieldInteger *>(node)->value;
                    break;
                case SumDate: {
                    // The packed value is day + month * 256 + year * 65536 itself.
                    const int v = static_cast<const D::sfieldInteger *>(node)->value;
                    if (D::sfieldDate::unpack(v).isValid())
                        s.sum += v;
                    break;
                }
                case SumText:
                    if (!s.hasText)
                        s.hasText = !nodeText(node, s.type).isEmpty();
                    break;
                case SumNone:
                    break;
                }
            }
        }

        QStringList names;
        QVariantList values;
        QVariantList joined;
        names.reserve(header.size());
        m_joinedFields.clear();
        for (int p = 0; p < header.size(); ++p) {
            const QString &key = header.at(p).key;
            const sFieldSum &s = sum[p];
            const QString name = kFieldPrefix + key;
            // A type without an aggregate gives its key (when there are items at all).
            const bool isKey = s.kind == SumNone && !records.isEmpty();
            // Joined texts can run to megabytes: the process reads one when a script reads it.
            const bool isJoined = !isKey && s.hasText;
            if (isJoined)
                m_joinedFields.insert(name, p);
            names.append(name);
            values.append(isKey ? QVariant(key) : isJoined ? QVariant() : QVariant(s.sum));
            joined.append(isJoined);
        }
        const QSet<QString> nameSet(names.cbegin(), names.cend());

        // A process due for retirement goes first, so that its fresh one is prepared here.
        m_runner.retireIfDue();
        // Setting a global may call a setter an earlier script left, and reading the value's
        // text may call its toString: both run under the limit, in the process.
        CScriptRunner::Result r;
        bool prepared = false;
        // A process that went before the set-up ran (it reached its retirement meanwhile) takes
        // its function with it: a fresh one is prepared once more.
        for (int attempt = 0; attempt < 2; ++attempt) {
            prepared = prepareProcess();
            if (!prepared)
                break;
            QStringList removed;
            for (const QString &name : qAsConst(m_fieldGlobals)) {
                if (!nameSet.contains(name))
                    removed.append(name);
            }
            const quint32 generation = m_runner.generation();
            r = m_runner.call(m_begin, {removed, names, values, joined, int(records.size())}, timeLimitMs);
            if (!(r.stopped && r.stoppedByProgram && !m_runner.isRunning() && m_runner.generation() == generation))
                break;
            m_begin = CScriptCallback();
        }
        // A set-up that fails (no process, or its function gone or failing) is a failed
        // preparation, never a run of the script: nothing of it is held against the script.
        bool preparationFailed = !prepared || (r.stopped && r.stoppedByProgram);
        if (prepared) {
            if (!r.stopped && !r.refused && r.isError) {
                qCDebug(ztStats) << "the globals of a statistic script could not be set:" << r.text;
                preparationFailed = true;
            } else if (!r.stopped && !r.refused) {
                m_fieldGlobals = nameSet;
                r = m_runner.evaluate(script, timeLimitMs);
            }
        }
        if (preparationFailed) {
            r = CScriptRunner::Result();
            r.stopped = true;
        }
        m_joinedFields.clear();
        if (r.stopped) {
            stopped = true;
            // Nor one the clock ended (a busy machine), or the program's own work, or a failed
            // preparation: it runs again at the next action.
            if (!actionBound && !r.stoppedByClock && !r.stoppedByProgram && !preparationFailed)
                m_stoppedScripts.insert(script);
            // The engine it stopped may hold a trap that would stop every later run too.
            m_runner.restart();
            m_begin = CScriptCallback();
        } else {
            *isError = r.isError || r.refused;
            m_lastValueText = r.text;
        }
    }

    if (stopped) {
        m_lastValueText = stoppedText();
        *isError = true;
    }

    if (outText) {
        *outText = m_lastValueText;
        if (!outText->isEmpty() && (readsAsCNumber(*outText) || *outText == kUndefinedText))
            outText->clear();
    }
    return result;
}

void CInterfaceScriptDB::outRes(double output)
{
    result = output;
}

int CInterfaceScriptDB::fieldPosition(const QString &key) const
{
    if (!datafile)
        return -1;
    const auto known = keyIndex.constFind(key);
    if (known == keyIndex.constEnd())
        return -1;
    const int p = known.value();
    const QList<D::sheaderdata> &header = datafile->doc.docHeader;
    return p >= 0 && p < header.size() && header.at(p).key == key ? p : -1;
}

double CInterfaceScriptDB::getItemNumber(const QString &field, int index)
{
    const int p = fieldPosition(field);
    if (p < 0 || index < 0 || index >= datafile->doc.records.size())
        return 0.0;
    const int type = datafile->doc.docHeader.at(p).type;
    return numberOf(nodeAt(datafile->doc.records.at(index), p, type), type);
}

QString CInterfaceScriptDB::joinedText(const QString &name) const
{
    const int p = m_joinedFields.value(name, -1);
    if (!datafile || p < 0 || p >= datafile->doc.docHeader.size())
        return QString();
    const D::sheaderdata &field = datafile->doc.docHeader.at(p);
    const int type = field.type;
    qint64 length = 0;
    for (const D::slinedata *record : qAsConst(datafile->doc.records)) {
        if (const D::sfielddata *node = nodeAt(record, p, type))
            length += nodeText(node, type).size();
    }
    // Too long for the process: said by the field the script read, before anything is made.
    if (length > m_runner.limits.maxTextChars) {
        CScriptRunner::refuseCall(QStringLiteral("The texts of the field \"%1\" (%2) come to %3 characters, more "
                                                 "than a script may be handed (%4)")
                                      .arg(field.caption, name)
                                      .arg(length)
                                      .arg(m_runner.limits.maxTextChars));
        return QString();
    }
    QString text;
    text.reserve(length);
    for (const D::slinedata *record : qAsConst(datafile->doc.records)) {
        if (const D::sfielddata *node = nodeAt(record, p, type))
            text.append(nodeText(node, type));
    }
    return text;
}

QVariant CInterfaceScriptDB::itemBlock(int kind, const QString &field, int index)
{
    const QVariant nothing = QVariant::fromValue(nullptr);
    const int p = fieldPosition(field);
    if (p < 0 || index < 0 || index >= datafile->doc.records.size())
        return nothing;
    const int type = datafile->doc.docHeader.at(p).type;
    if (!(kind == 0 ? readsAsNumber(type) : readsAsText(type)))
        return nothing;
    const int from = index - index % kBlockItems;
    const int to = qMin(datafile->doc.records.size(), from + kBlockItems);
    const QList<D::slinedata *> &records = datafile->doc.records;
    // The first entry is the item the others start at.
    QVariantList items{from};
    items.reserve(to - from + 1);
    qint64 chars = 0;
    // The field is found once for the block, not again for each of its items.
    for (int i = from; i < to; ++i) {
        const D::sfielddata *node = nodeAt(records.at(i), p, type);
        if (kind == 0) {
            items.append(numberOf(node, type));
            continue;
        }
        const QString text = node ? datafile->fieldText(records.at(i), p, false, false) : QString("");
        if (text.size() > m_runner.limits.maxTextChars) {
            // Too long for the process: refused, by the item the script read, when it is the one
            // asked for; otherwise the block ends before it or starts after it.
            if (i == index) {
                CScriptRunner::refuseCall(QStringLiteral("Item %1 of the field \"%2\" (%3) holds %4 characters, "
                                                         "more than a script may be handed (%5)")
                                              .arg(i)
                                              .arg(datafile->doc.docHeader.at(p).caption, field)
                                              .arg(text.size())
                                              .arg(m_runner.limits.maxTextChars));
                return nothing;
            }
            if (i > index)
                break;
            items = QVariantList{i + 1};
            chars = 0;
            continue;
        }
        chars += text.size();
        items.append(text);
        if (chars <= kBlockChars)
            continue;
        // Long texts: the block ends after the item asked for, or starts after those before it.
        if (i >= index)
            break;
        items = QVariantList{i + 1};
        chars = 0;
    }
    return items;
}

QString CInterfaceScriptDB::getItemString(const QString &field, int index)
{
    const int p = fieldPosition(field);
    if (p < 0 || index < 0 || index >= datafile->doc.records.size())
        return QString("");
    const int type = datafile->doc.docHeader.at(p).type;
    if (!readsAsText(type))
        return QString("");
    D::slinedata *record = datafile->doc.records.at(index);
    if (!nodeAt(record, p, type))
        return QString("");
    return datafile->fieldText(record, p, false, false);
}
