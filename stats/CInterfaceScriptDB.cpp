#include "CInterfaceScriptDB.h"

#include "CDataFile.h"
#include "StatsLogging.h"

#include <QQmlEngine>
#include <QTime>
#include <QVector>

#include <cmath>

namespace {

using D = CDataFile;

const QString kFieldPrefix = QStringLiteral("f_");
const QString kTotalName = QStringLiteral("db_total");
const QString kObjectName = QStringLiteral("DB");
const QString kUndefinedText = QStringLiteral("undefined");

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
    QString text;
};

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

} // namespace

CInterfaceScriptDB::CInterfaceScriptDB(CDataFile *datafile, QObject *parent) : QObject(parent), datafile(datafile)
{
    // (The ownership flag lives with Qt's QML engine class; no such engine is ever made here.)
    // Set before the object is first wrapped: a wrapped object without a parent belongs to the
    // engine, which would delete it a second time after its owner did, and `DB.destroy()` would
    // delete it under its owner. Kept by C++, destroy() is refused as a script error.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    makeEngine();
}

CInterfaceScriptDB::~CInterfaceScriptDB() = default;

const QString &CInterfaceScriptDB::stoppedText()
{
    static const QString text = QStringLiteral("Error: the script ran too long and was stopped");
    return text;
}

void CInterfaceScriptDB::makeEngine()
{
    // The watchdog points at the engine and the values live in it: all go before it does.
    watchdog.reset();
    self = QJSValue();
    lastValue = QJSValue();
    engine.reset();
    m_fieldGlobals.clear();

    engine = std::make_unique<QJSEngine>();
    self = engine->newQObject(this);
    watchdog = std::make_unique<CScriptWatchdog>(engine.get());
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
        // The aggregates are plain C++ over the nodes, computed before the watchdog is armed so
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
                    s.text.append(s.type == D::FT_CATEGORY ? static_cast<const D::sfieldCategory *>(node)->value
                                                           : static_cast<const D::sfieldString *>(node)->value);
                    break;
                case SumNone:
                    break;
                }
            }
        }

        QVector<QPair<QString, QJSValue>> globals;
        globals.reserve(header.size());
        QSet<QString> names;
        for (int p = 0; p < header.size(); ++p) {
            const QString &key = header.at(p).key;
            const sFieldSum &s = sum[p];
            QJSValue value;
            if (s.kind == SumNone && !records.isEmpty())
                value = QJSValue(key);
            else if (!s.text.isEmpty())
                value = QJSValue(s.text);
            else
                value = QJSValue(s.sum);
            const QString name = kFieldPrefix + key;
            names.insert(name);
            globals.append({name, value});
        }

        {
            QJSValue global = engine->globalObject();
            // Setting a global may call a setter an earlier script left, and reading the
            // value's text may call its toString: all of it runs under the limit.
            watchdog->arm(timeLimitMs);
            for (const QString &name : qAsConst(m_fieldGlobals)) {
                if (!names.contains(name))
                    global.deleteProperty(name);
            }
            for (const auto &g : qAsConst(globals))
                global.setProperty(g.first, g.second);
            global.setProperty(kTotalName, QJSValue(int(records.size())));
            global.setProperty(kObjectName, self);
            lastValue = engine->evaluate(script, QString(), 1);
            // Promise reactions the script queued run now, under its limit.
            watchdog->settle();
            *isError = lastValue.isError();
            m_lastValueText = lastValue.toString();
            stopped = watchdog->disarm();
        }
        m_fieldGlobals = names;
        if (stopped) {
            if (!actionBound)
                m_stoppedScripts.insert(script);
            makeEngine();
        }
    }

    if (stopped) {
        lastValue = engine->newErrorObject(QJSValue::GenericError, stoppedText().mid(QStringLiteral("Error: ").size()));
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
    const D::sfielddata *node = nodeAt(datafile->doc.records.at(index), p, type);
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
        // hours << 16 | minutes << 8 | seconds; an unreadable time (the CSV import stores -65793)
        // is no time of day.
        const int t = static_cast<const D::sfieldInteger *>(node)->value;
        const int hours = t >> 16, minutes = (t >> 8) & 0xFF, seconds = t & 0xFF;
        return QTime::isValid(hours, minutes, seconds) ? hours * 3600 + minutes * 60 + seconds : 0.0;
    }
    default:
        return 0.0;
    }
}

QString CInterfaceScriptDB::getItemString(const QString &field, int index)
{
    const int p = fieldPosition(field);
    if (p < 0 || index < 0 || index >= datafile->doc.records.size())
        return QString("");
    const int type = datafile->doc.docHeader.at(p).type;
    if (type != D::FT_STRING && type != D::FT_CATEGORY && type != D::FT_FIXEDCATEGORY)
        return QString("");
    D::slinedata *record = datafile->doc.records.at(index);
    if (!nodeAt(record, p, type))
        return QString("");
    return datafile->fieldText(record, p, false, false);
}
