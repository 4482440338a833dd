#pragma once

#include <QHash>
#include <QJSEngine>
#include <QJSValue>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

#include "CArithmeticFormula.h"
#include "CDataFile.h"
#include "CScriptWatchdog.h"

// The formula engine of one document: the script engine that Formula fields, whole-field
// formulas and the statistics' scripts run in, with what makes that fast and safe (compiled
// scripts, arithmetic computed without the engine, the time limit). The document owns it
// and its calcFormula functions come here; it reads the document's structure and records.
//
// Field values reach a script as the globals "f_" + field key, with "item_id" and
// "db_total"; globals are never removed between evaluations.
//
// Every evaluation runs under formulaTimeLimitMs: a script still running then is stopped
// and gives an error result, and a script text that was stopped once is not run again by
// this engine (it gives the same error result at once). Within one pass (see Pass) at most
// kStoppedPerPass scripts are stopped; after that no further formula of the pass runs, so
// that a collection full of different endless formulas still opens in a few seconds. The
// promise reactions a script leaves queued run within its evaluation, under the same limit.
// Within an action (a statistic drawn, CScriptAction) an evaluation gets no more than the
// action has left and none once another of its scripts was stopped; a script cut short that way
// is not remembered as stopped.
class CFormulaEngine
{
public:
    using slinedata = CDataFile::slinedata;

    explicit CFormulaEngine(CDataFile *document);
    CFormulaEngine(const CFormulaEngine &) = delete;
    CFormulaEngine &operator=(const CFormulaEngine &) = delete;

    // The forms of CDataFile::calcFormula and CDataFile::calcFormulaField (see there).
    double calcFormula(slinedata *ld, QString &script, int size, bool &isError, int id, bool textIfNotConvertible,
                       QString *stringResultValue);
    void calcFormula(slinedata *ld, int idx, int id);
    void calcFormula(slinedata *ld, int id);
    void calcFormulaField(const QString &formula, const QString &nameField);
    // Every record's formulas, each record with its position, as one pass.
    void calcAllFormulas();
    // The formulas of a record just read; a Formula value with neither its own script nor
    // a default one keeps the value stored in the file.
    void calcFormulasAfterRead(slinedata *record, int position);
    // Drops the cached instants of script Dates (the time zone may have changed).
    void forgetScriptDates() { m_scriptDateMs.clear(); }

    // One pass of evaluations: a load, a recalculation of all records, one record's
    // recalculation (and each whole-field formula and each single evaluation on its own).
    // Passes nest: one opened inside another belongs to it, so a record recalculated during
    // a load counts towards the load. When kStoppedPerPass scripts of a pass have been
    // stopped, every later formula of the pass fails at once without running: a Formula
    // value keeps its number and stored text and shows the stopped text; the other forms
    // report an error.
    class Pass
    {
    public:
        explicit Pass(CFormulaEngine &engine) : m_engine(engine)
        {
            if (m_engine.m_passDepth++ == 0)
                m_engine.m_passStops = 0;
        }
        ~Pass() { --m_engine.m_passDepth; }
        Pass(const Pass &) = delete;
        Pass &operator=(const Pass &) = delete;

    private:
        CFormulaEngine &m_engine;
    };
    static constexpr int kStoppedPerPass = 3;
    // True once the open pass has had its share of stopped scripts.
    bool isPassStopped() const { return m_passDepth > 0 && m_passStops >= kStoppedPerPass; }

    // What a stopped script gives as its text (its number is NaN), and what a formula left
    // out of a stopped pass shows.
    static const QString &stoppedText();

    QJSEngine &scriptEngine() { return m_engine; }

    // True when `script` was stopped for running too long and will not be run again.
    bool isFormulaStopped(const QString &script) const { return m_stoppedFormulas.contains(script); }
    // True when `script` has been compiled and later runs call the compiled function.
    bool isFormulaCompiled(const QString &script) const { return m_compiledFormulas.value(script).isCallable(); }
    // Lets stopped scripts run again (for instance after their inputs were corrected).
    void clearStoppedFormulas() { m_stoppedFormulas.clear(); }

    static constexpr int kDefaultFormulaTimeLimitMs = 500;
    int formulaTimeLimitMs = kDefaultFormulaTimeLimitMs;
    // A script that is one expression is compiled once into a function and called after
    // that, with the same results as evaluating it anew; off, every run parses the script
    // (the reference the fast path is checked against).
    bool compileFormulas = true;
    // A Formula field's script that can only read the "f_" globals it names, and leaves
    // nothing behind, gets only those set; off, every run sets the globals of every field
    // (the reference the narrow path is checked against). Once any script that may define
    // code or reach a global by a computed name has run, every run sets them all again.
    // Code that evaluates in scriptEngine by itself must call scriptEngineHoldsCode().
    bool narrowFormulaGlobals = true;
    // A Formula field's script that is plain arithmetic on Number, Integer and Rating fields
    // (CArithmeticFormula.h), and may only read what it names, is computed without the
    // engine; the globals the engine would have been given are set in it before it next
    // runs (during a load, once after the last record). Off, every such script runs in the
    // engine (the reference the direct path is checked against).
    bool nativeFormulas = true;
    void scriptEngineHoldsCode()
    {
        syncScriptGlobals();
        m_engineHoldsScriptCode = true;
    }
    // Sets in the engine the globals that formulas computed without it would have set.
    // Code that reads or runs in scriptEngine by itself calls this (or scriptEngineHoldsCode) first.
    void syncScriptGlobals();

private:
    using sheaderdata = CDataFile::sheaderdata;

    struct sFormulaRun
    {
        QString text;
        double number = 0.0;
        bool stopped = false;
    };
    using FormulaGlobals = QVector<QPair<QString, QJSValue>>;
    // Sets the globals, evaluates script and reads the result's text and number, all
    // under the time limit; a stopped script is remembered and not run again.
    sFormulaRun runFormula(const FormulaGlobals &globals, const QString &script);
    QJSValue scriptDate(int packedDate);
    // The script value of a Number, Integer, Rating or Date field; false for other types.
    bool plainFieldGlobal(const slinedata *ld, int j, const sheaderdata &h, QJSValue *out);

    // The function a script compiles to, called in place of evaluating the script again;
    // an undefined value when the script must always be evaluated (statements, or a form
    // whose meaning a function body would change).
    QJSValue compiledFormula(const QString &script);

    // The keys a script names as globals; nullptr when every field global must be set.
    const QSet<QString> *fieldsReadBy(const QString &script);
    // "f_" + key for the field at index, made once per field.
    const QString &fieldGlobalName(int index, const QString &key);

    // Computes a Formula value of plain arithmetic without the engine; false when the
    // engine must run it (another form of script, a field of another type, or a result
    // the engine might give differently).
    bool calcArithmeticFormula(slinedata *ld, int idx, int id, const QString &script);
    // The compiled form of a script; null when it is not plain arithmetic.
    const CArithmeticFormula *arithmeticFormula(const QString &script);

    CDataFile *m_document; // the owner
    QJSEngine m_engine;

    // One entry per script run once. Declared after the engine, so that its values go first.
    QHash<QString, QJSValue> m_compiledFormulas;
    // Held so that the engine's store of outside references keeps a page in use: with none
    // held, every evaluation maps a page and unmaps it again, and an unmap in a process
    // with several threads flushes every core's address cache.
    QJSValue m_scriptGlobal;
    // While records just read are recalculated: a Formula value without any script keeps
    // the value stored in the file, and script Dates come from m_scriptDateMs.
    bool m_readingRecords = false;
    // The instant of each packed date at local midnight, filled during a load: asking the
    // time zone costs a file lookup each time, and a collection repeats its dates.
    QHash<int, qint64> m_scriptDateMs;

    QSet<QString> m_stoppedFormulas;
    int m_passDepth = 0;
    int m_passStops = 0; // scripts stopped in the open pass

    // The field keys a script reads, for one that names all the field globals it can
    // read and changes nothing in the engine.
    struct sFormulaReads
    {
        bool onlyNamed = false;
        QSet<QString> keys;
    };
    QHash<QString, sFormulaReads> m_formulaReads;
    // Set for good once a script ran that may have left functions, accessors or aliases in
    // the engine: a later script could then read any global through them.
    bool m_engineHoldsScriptCode = false;
    QVector<QPair<QString, QString>> m_fieldGlobalNames;

    QHash<QString, CArithmeticFormula> m_arithmeticFormulas;
    // Globals owed to the engine by formulas computed without it, by field index (the
    // field's type tells whether the engine is given an int or a double).
    struct sPendingGlobal
    {
        bool set = false;
        double value = 0.0;
    };
    QVector<sPendingGlobal> m_pendingGlobals;
    bool m_pendingItemIdSet = false;
    int m_pendingItemId = 0;

    // Declared after the engine, so that it stops before the engine goes.
    CScriptWatchdog m_formulaWatchdog{&m_engine};
};
