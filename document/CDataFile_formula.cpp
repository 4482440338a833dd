/*
 * Hands a document's formula calls to one engine, created on first use and then kept, so
 * successive calls work with the same engine object. Little is computed here besides that: the
 * results of one script over several records are summed as the engine delivers them, and records
 * can be marked outdated. The number parser stands apart, using only its text and locale and no
 * document state.
 */
#include "CDataFile.h"

#include "CFormulaEngine.h"
#include "CScriptOrigin.h"
#include "CompensatedSum.h"

#include <QLocale>
#include <QRegularExpression>

using D = CDataFile;

// The formulas themselves run in the document's formula engine.

CFormulaEngine &D::formulaEngine()
{
    // The engine is given this document and is owned by it, so callers borrow the reference and
    // must not delete it.
    if (!m_formulaEngine)
        m_formulaEngine = std::make_unique<CFormulaEngine>(this);
    return *m_formulaEngine;
}

CScriptOrigin &D::scriptOrigin()
{
    if (!m_scriptOrigin)
        m_scriptOrigin = std::make_unique<CScriptOrigin>();
    return *m_scriptOrigin;
}

double D::calcFormula(slinedata *ld, QString &script, int size, bool &isError, int id, bool textIfNotConvertible,
                      QString *stringResultValue)
{
    return formulaEngine().calcFormula(ld, script, size, isError, id, textIfNotConvertible, stringResultValue);
}

void D::calcFormula(slinedata *ld, int idx, int id)
{
    formulaEngine().calcFormula(ld, idx, id);
}

void D::calcFormula(slinedata *ld, int id)
{
    formulaEngine().calcFormula(ld, id);
}

int D::calcFormulaField(const QString &formula, const QString &nameField,
                        const std::function<bool(int done, int total)> &afterBatch, int *changed)
{
    return formulaEngine().calcFormulaField(formula, nameField, afterBatch, changed);
}

double D::calcFormulaSum(const QVector<int> &positions, const QString &script, int size, bool textIfNotConvertible,
                         bool stopAtError, bool &isError, QString *texts, bool *stopped)
{
    // Stays empty when the engine delivers no result; isError and stopped then keep the false set
    // below.
    CompensatedSum sum;
    isError = false;
    if (stopped)
        *stopped = false;
    // Each result overwrites isError, so it reflects the last one delivered, while stopped stays
    // true once set. Texts are appended to whatever the caller's string already holds.
    formulaEngine().calcFormulaEach(positions, script, size, textIfNotConvertible, stopAtError,
                                    [&](const CFormulaEngine::sFirstFormResult &r) {
                                        sum += r.value;
                                        if (texts && !r.text.isEmpty())
                                            *texts += r.text;
                                        isError = r.isError;
                                        if (stopped && r.stopped)
                                            *stopped = true;
                                    });
    return sum.value();
}

void D::calcAllFormulas()
{
    formulaEngine().calcAllFormulas();
}

void D::recalcOutdatedFormulas()
{
    formulaEngine().recalcOutdated();
}

void D::markFormulasOutdated()
{
    // This only marks the records in the list, not the template record, and calculates nothing
    // itself.
    for (slinedata *record : qAsConst(doc.records))
        record->markFormulasOutdated();
}

void D::calcFormulasAfterRead(slinedata *record, int position)
{
    formulaEngine().calcFormulasAfterRead(record, position);
}

double D::parseLocaleNumber(const QString &text)
{
    // The same text can give different values on machines with different system locales.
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
    // Only the first run of digits counts: "EUR 1.234,50 net" leaves "1.234,50".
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
    // A valid local reading wins over the guesses below: with a point as decimal sign, "1.234 kg"
    // is 1.234, not 1234.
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
            // All separators before the last must be alike, as only the last may be a decimal
            // sign.
            for (int k = 1; k < n - 1; ++k) {
                if (r.at(seps.at(k)) != first)
                    return 0.0;
            }
            const QChar last = r.at(seps.last());
            const int digitsAfterLast = r.size() - seps.last() - 1;
            if (n == 1) {
                // With comma groups and a decimal point, "1'234" becomes 1234 but "1,5" becomes
                // 1.5.
                r[seps.first()] = digitsAfterLast == 3 ? group : point;
            } else if (last == first) {
                // A repeated separator can only be grouping, so "1.234.567" passes and "1.2.34"
                // gives 0.
                if (digitsAfterLast != 3)
                    return 0.0;
                for (int pos : qAsConst(seps))
                    r[pos] = group;
            } else if (seps.at(n - 1) - seps.at(n - 2) - 1 == 3) {
                // In "1.234,50" three digits lie between the two separators, so the comma is the
                // decimal sign: 1234.5. Swapping one character for another keeps the positions in
                // seps valid.
                for (int k = 0; k < n - 1; ++k)
                    r[seps.at(k)] = group;
                r[seps.last()] = point;
            }
        }
    }

    // Zero also stands for unreadable text, so callers cannot tell it from a real 0.
    const double v = locale.toDouble(r, &ok);
    return ok ? v : 0.0;
}
