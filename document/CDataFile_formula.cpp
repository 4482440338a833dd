#include "CDataFile.h"

#include <QDebug>
#include <QLocale>
#include <QRegularExpression>

#include <climits>
#include <cmath>

using D = CDataFile;

namespace {

const QString kFieldPrefix = QStringLiteral("f_");
const QString kItemIdName = QStringLiteral("item_id");
const QString kTotalName = QStringLiteral("db_total");

// What a stopped script gives: its text, and NaN as its number.
const QString kStoppedText = QStringLiteral("Error: the formula ran too long and was stopped");

constexpr int kRatingMax = 5;

bool readsAsCNumber(const QString &s, double *value = nullptr)
{
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (value)
        *value = v;
    return ok;
}

} // namespace

D::sFormulaRun D::runFormula(const FormulaGlobals &globals, const QString &script)
{
    sFormulaRun run;
    if (m_stoppedFormulas.contains(script)) {
        run.stopped = true;
    } else {
        // Setting a global may call a setter an earlier script defined, and reading the
        // result may call its toString or valueOf: all of it counts against the limit.
        m_formulaWatchdog.arm(formulaTimeLimitMs);
        QJSValue global = scriptEngine.globalObject();
        for (const auto &g : globals)
            global.setProperty(g.first, g.second);
        const QJSValue r = scriptEngine.evaluate(script, QString(), 1);
        run.text = r.toString();
        run.number = r.isError() ? qQNaN() : r.toNumber();
        if (m_formulaWatchdog.disarm()) {
            scriptEngine.setInterrupted(false);
            m_stoppedFormulas.insert(script);
            run.stopped = true;
        }
    }
    if (run.stopped) {
        run.text = kStoppedText;
        run.number = qQNaN();
    }
    return run;
}

// Midnight local time; an incomplete date (month or day 0) gives an invalid Date.
QJSValue D::scriptDate(int packedDate)
{
    return scriptEngine.toScriptValue(QDateTime(sfieldDate::unpack(packedDate), QTime(0, 0), Qt::LocalTime));
}

double D::calcFormula(slinedata *ld, QString &script, int size, bool &isError, int id, bool textIfNotConvertible,
                      QString *stringResultValue)
{
    qDebug("CDataFile::calcFormula(CDataFile::slinedata *ld, QString &script, int size, bool &isError, int id, "
           "bool textIfNotConvertible, QString* stringResultValue )");
    if (!ld) {
        isError = true;
        return qQNaN();
    }
    bool textMode = false;
    FormulaGlobals globals;
    for (int j = 0; j < doc.docHeader.size(); ++j) {
        const sheaderdata &h = doc.docHeader.at(j);
        const QString name = kFieldPrefix + h.key;
        if (!script.contains(name))
            continue;
        switch (h.type) {
        case FT_NUMBER:
            globals.append({name, QJSValue(ld->numberValue(j, FT_NUMBER, h.key))});
            break;
        case FT_INTEGER:
        case FT_RATING:
            globals.append({name, QJSValue(ld->intValue(j, h.type, h.key))});
            break;
        case FT_STRING: {
            const QString s = ld->stringValue(j, FT_STRING, h.key);
            if (!s.isEmpty() && !readsAsCNumber(s) && textIfNotConvertible) {
                textMode = true;
                globals.append({name, QJSValue(s)});
            } else {
                globals.append({name, QJSValue(parseLocaleNumber(s))});
            }
            break;
        }
        case FT_CATEGORY:
            globals.append({name, QJSValue(parseLocaleNumber(ld->stringValue(j, FT_CATEGORY, h.key)))});
            break;
        case FT_DATE:
            globals.append({name, scriptDate(ld->intValue(j, FT_DATE, h.key))});
            break;
        default:
            break;
        }
    }
    globals.append({kItemIdName, QJSValue(id)});
    if (script.contains(kTotalName))
        globals.append({kTotalName, QJSValue(size)});

    const sFormulaRun run = runFormula(globals, script);
    if (textMode) {
        // A stopped script is a failure even where a script error is just text.
        isError = run.stopped;
        if (stringResultValue)
            *stringResultValue = run.text;
        return 0.0;
    }
    isError = run.stopped || qIsNaN(run.number); // infinity is a result, not an error
    return run.number;
}

void D::calcFormula(slinedata *ld, int idx, int id)
{
    qDebug("void CDataFile::calcFormula(CDataFile::slinedata *ld, int idx, int id)");
    if (!ld || idx < 0 || idx >= doc.docHeader.size() || idx >= ld->fieldCount() || ld->isFieldNull(idx))
        return;
    const sheaderdata &field = doc.docHeader.at(idx);
    if (field.type != FT_FORMULA)
        return;

    sfieldFormula v = ld->formulaField(idx, nullptr, field.key);
    QString script = v.script;
    if (script.isEmpty() && !field.values.isEmpty())
        script = field.values.first();

    FormulaGlobals globals;
    globals.reserve(doc.docHeader.size() + 1);
    for (int j = 0; j < doc.docHeader.size(); ++j) {
        const sheaderdata &h = doc.docHeader.at(j);
        const QString name = kFieldPrefix + h.key;
        switch (h.type) {
        case FT_NUMBER:
            globals.append({name, QJSValue(ld->numberValue(j, FT_NUMBER, h.key))});
            break;
        case FT_INTEGER:
        case FT_RATING:
            globals.append({name, QJSValue(ld->intValue(j, h.type, h.key))});
            break;
        case FT_STRING:
        case FT_CATEGORY: {
            const QString s = ld->stringValue(j, h.type, h.key);
            double number = 0.0;
            globals.append({name, readsAsCNumber(s, &number) ? QJSValue(number) : QJSValue(s)});
            break;
        }
        case FT_DATE:
            globals.append({name, scriptDate(ld->intValue(j, FT_DATE, h.key))});
            break;
        default:
            break;
        }
    }
    globals.append({kItemIdName, QJSValue(id)});

    if (field.flags & sheaderdata::FLAG_FORMULA_AS_TEXT) {
        v.textValue = runFormula(globals, script).text;
        ld->setFormulaField(idx, v, field.key);
        return;
    }
    v.value = runFormula(globals, script).number;
    v.resultText = QString("");
    ld->setFormulaField(idx, v, field.key);
    // The second run sees the globals as the first one left them.
    const QString text = runFormula(FormulaGlobals(), script).text;
    if (!text.isEmpty() && !readsAsCNumber(text)) {
        v.resultText = text;
        ld->setFormulaField(idx, v, field.key);
    }
}

void D::calcFormula(slinedata *ld, int id)
{
    qDebug("CDataFile::calcFormula(CDataFile::slinedata *ld, int id)");
    for (int j = 0; j < doc.docHeader.size(); ++j) {
        if (doc.docHeader.at(j).type == FT_FORMULA)
            calcFormula(ld, j, id);
    }
}

void D::calcFormulaField(const QString &formula, const QString &nameField)
{
    qDebug(" CDataFile::calcFormulaField(QString formula, QString nameField)");
    const int idx = headerIndexByKey(nameField);
    if (idx < 0)
        return;
    const int type = doc.docHeader.at(idx).type;
    if (type != FT_NUMBER && type != FT_INTEGER && type != FT_RATING)
        return;
    const QString key = doc.docHeader.at(idx).key;
    QString script = formula;
    const int size = doc.records.size();
    for (int i = 0; i < size; ++i) {
        slinedata *rec = doc.records.at(i);
        bool isError = false;
        QString text;
        const double r = calcFormula(rec, script, size, isError, i, true, &text);
        if (isError || !text.isEmpty())
            continue;
        switch (type) {
        case FT_NUMBER:
            rec->setNumberValue(idx, r, key);
            break;
        case FT_INTEGER:
            // An infinite or huge result stops at the int range instead of wrapping.
            rec->setIntValue(idx, int(std::trunc(qBound(double(INT_MIN), r, double(INT_MAX)))), FT_INTEGER, key);
            break;
        case FT_RATING:
            rec->setIntValue(idx, int(std::trunc(qBound(0.0, r, double(kRatingMax)))), FT_RATING, key);
            break;
        }
    }
}

double D::parseLocaleNumber(const QString &text)
{
    return parseLocaleNumber(text, QLocale::system());
}

double D::parseLocaleNumber(const QString &text, const QLocale &locale)
{
    bool ok = false;
    const double whole = locale.toDouble(text, &ok);
    if (ok)
        return whole;

    // Digit groups joined by at most one common separator each.
    static const QRegularExpression numberRun(QStringLiteral("[\\d]+(?:[,|.|`|'| ]?[\\d]+)*"));
    const QRegularExpressionMatch runMatch = numberRun.match(text);
    if (!runMatch.hasMatch())
        return 0.0;
    QString r = runMatch.captured(0);

    const QChar group = locale.groupSeparator();
    const QChar point = locale.decimalPoint();
    const QRegularExpression localRun(QStringLiteral("[\\d]+(?:[%1]?[\\d]+)*(?:[%2]?[\\d]+)?")
                                          .arg(QRegularExpression::escape(QString(group)),
                                               QRegularExpression::escape(QString(point))));
    const QRegularExpressionMatch localMatch = localRun.match(r);
    if (!localMatch.hasMatch())
        return 0.0;
    bool alreadyLocal = false;
    if (localMatch.captured(0) == r) {
        locale.toDouble(r, &alreadyLocal);
    }

    if (!alreadyLocal) {
        QVector<int> seps;
        for (int i = 0; i < r.size(); ++i) {
            if (!r.at(i).isDigit())
                seps.append(i);
        }
        const int n = seps.size();
        if (n > 0) {
            const QChar first = r.at(seps.first());
            for (int k = 1; k < n - 1; ++k) {
                if (r.at(seps.at(k)) != first)
                    return 0.0;
            }
            const QChar last = r.at(seps.last());
            const int digitsAfterLast = r.size() - seps.last() - 1;
            if (n == 1) {
                r[seps.first()] = digitsAfterLast == 3 ? group : point;
            } else if (last == first) {
                if (digitsAfterLast != 3)
                    return 0.0;
                for (int pos : qAsConst(seps))
                    r[pos] = group;
            } else if (seps.at(n - 1) - seps.at(n - 2) - 1 == 3) {
                for (int k = 0; k < n - 1; ++k)
                    r[seps.at(k)] = group;
                r[seps.last()] = point;
            }
        }
    }

    const double v = locale.toDouble(r, &ok);
    return ok ? v : 0.0;
}
