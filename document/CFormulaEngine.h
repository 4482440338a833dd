#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QVariant>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>

#include "CArithmeticFormula.h"
#include "CDataFile.h"
#include "CScriptRunner.h"

// The formula engine of one document: the script engine that Formula fields, whole-field
// formulas and the statistics' scripts run in, with what makes that fast and safe (compiled
// scripts, arithmetic computed without the engine, the time limit). The document owns it
// and its calcFormula functions come here; it reads the document's structure and records.
//
// The engine itself runs in a script process of the document's own (CScriptRunner): a
// formula from a received collection may call a built-in that no watchdog can interrupt, and
// the process is then ended at the limit instead of the program. Evaluations go there in
// batches (the formulas of many records in one message); a formula's result is stored in its
// record when its batch comes back, at the latest when the outermost calculation ends.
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
//
// A pass over many records (a load, a recalculation, the records changed by a command, a
// whole-field formula) may take turns: its evaluations go to the script process a few at a
// time, as many as take about kTurnMs, each such part an action of its own bounded by one
// script's time and a little more, as the scripts of a web answer are; between the parts the
// pass's turn lets the window answer and show how far it is, and may end the pass, the values it
// did not reach staying as they are. Each Formula value is evaluated once in a pass.
class CFormulaEngine
{
public:
    using slinedata = CDataFile::slinedata;

    explicit CFormulaEngine(CDataFile *document);
    ~CFormulaEngine();
    CFormulaEngine(const CFormulaEngine &) = delete;
    CFormulaEngine &operator=(const CFormulaEngine &) = delete;

    // The forms of CDataFile::calcFormula and CDataFile::calcFormulaField (see there).
    double calcFormula(slinedata *ld, QString &script, int size, bool &isError, int id, bool textIfNotConvertible,
                       QString *stringResultValue);
    void calcFormula(slinedata *ld, int idx, int id);
    void calcFormula(slinedata *ld, int id);
    int calcFormulaField(const QString &formula, const QString &nameField,
                         const std::function<bool(int done, int total)> &afterBatch = {}, int *changed = nullptr);
    // The first form for the records at `positions` (each with its position as id), in one
    // batch; with stopAtError no record after the first whose isError is set is evaluated.
    struct sFirstFormResult
    {
        double value = 0.0;
        bool isError = false;
        QString text;
        // The script was not run to its end (it ran too long, its process ended, or the action
        // it belongs to was stopped before it): value and text are no result.
        bool stopped = false;
    };
    QVector<sFirstFormResult> calcFormulaEach(const QVector<int> &positions, const QString &script, int size,
                                              bool textIfNotConvertible, bool stopAtError);
    // The same, each result handed to `each` as its batch comes back instead of all kept.
    void calcFormulaEach(const QVector<int> &positions, const QString &script, int size, bool textIfNotConvertible,
                         bool stopAtError, const std::function<void(const sFirstFormResult &)> &each);
    // What a pass does between its parts: shows `done` of its `total` records and lets the
    // window answer; false ends the pass there (its Cancel).
    using Turn = std::function<bool(int done, int total)>;
    // The turns of the passes that bring many records up to date for a command that gives
    // none of its own (calcAllFormulas, recalcOutdated): the program's window installs its
    // own; `ended` runs once a pass that took a turn is over. Without one they take no turns.
    struct PassWindow
    {
        Turn turn;
        std::function<void()> ended;
    };
    void setPassWindow(PassWindow window) { m_passWindow = std::move(window); }

    // How the records of a recalculation are taken: every value anew (a Formula value without
    // any script then gives NaN, as calcFormula does); or as after a load (Read) or a change of
    // their values (Changed), where a Formula value with neither its own script nor a default
    // one keeps the value it holds, the one its file or import gave it.
    enum class Recalc { Every, Read, Changed };
    // The formulas of the records at `positions`, each with its position as "item_id", as one
    // pass in turns (`turn`; null: the window's, PassWindow). How many records it left as
    // they were (a Cancel), 0 when it reached them all.
    int recalculate(const QVector<int> &positions, Recalc how, const Turn &turn = {});
    // Every record's formulas, each record with its position, as one pass.
    void calcAllFormulas();
    // The formulas of every record written since they were computed
    // (slinedata::formulasOutdated), as one pass with the window's turns.
    void recalcOutdated();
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
    //
    // A pass given a turn takes turns (see the class comment) unless one opened around it
    // already does; nested in a pass that takes turns it takes that one's.
    class Pass
    {
    public:
        explicit Pass(CFormulaEngine &engine, const Turn &turn = {}, bool windowTurn = false);
        ~Pass();
        Pass(const Pass &) = delete;
        Pass &operator=(const Pass &) = delete;

    private:
        CFormulaEngine &m_engine;
        bool m_turns = false;  // this pass installed the turn
        bool m_window = false; // ... and it is the window's
    };
    static constexpr int kStoppedPerPass = 3;
    // What one part of a pass that takes turns should take on the clock, and what its action may
    // spend on scripts beyond the time limit of one.
    static constexpr int kTurnMs = 50;
    // True once the open pass was ended by its turn.
    bool isPassCancelled() const { return m_passDepth > 0 && m_passCancelled; }
    // The longest text one formula hands back, and what all formulas of a pass (or of one
    // batch outside a pass) hand back in all, in characters: a formula past the first is
    // stopped, and the formulas past the second end with the stopped text as past the
    // action's time.
    static constexpr int kValueChars = 1 << 20;
    static constexpr qint64 kPassValueChars = qint64(64) << 20;

    // While one is open, Formula values are recalculated in batches: their results reach the
    // records when a batch is full and when the outermost scope closes. Opened around loops over
    // records (a load, every record's formulas).
    class Batching
    {
    public:
        explicit Batching(CFormulaEngine &engine) : m_engine(engine) { ++m_engine.m_batching; }
        ~Batching()
        {
            if (--m_engine.m_batching == 0)
                m_engine.flushFormulas();
        }
        Batching(const Batching &) = delete;
        Batching &operator=(const Batching &) = delete;

    private:
        CFormulaEngine &m_engine;
    };
    // True once the open pass has had its share of stopped scripts.
    bool isPassStopped() const { return m_passDepth > 0 && m_passStops >= kStoppedPerPass; }

    // What a stopped script gives as its text (its number is NaN), and what a formula left
    // out of a stopped pass shows.
    static const QString &stoppedText();

    // Evaluates `script` in the formulas' engine as the next formula would find it (the
    // globals formulas left, those owed by formulas computed without it set first), under the
    // formula time limit.
    CScriptRunner::Result evaluateInEngine(const QString &script);

    // True when `script` was stopped for running too long and will not be run again.
    bool isFormulaStopped(const QString &script) const { return m_stoppedFormulas.contains(script); }
    // True when `script` has been compiled and later runs call the compiled function.
    bool isFormulaCompiled(const QString &script) const { return m_compiledFormulas.value(script); }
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
    // Code that evaluates in the engine by itself must call scriptEngineHoldsCode().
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
    // The globals that formulas computed without the engine would have set go to the engine
    // with its next evaluation (evaluateInEngine included); kept for the callers that mark
    // where the engine must hold them.
    void syncScriptGlobals();

private:
    using sheaderdata = CDataFile::sheaderdata;

    struct sFormulaRun
    {
        QString text;
        double number = 0.0;
        bool stopped = false;
    };
    using FormulaGlobals = QVector<QPair<QString, QVariant>>;
    // Sets the globals, evaluates script and reads the result's text and number, all
    // under the time limit; a stopped script is remembered and not run again. Runs what is
    // queued first.
    sFormulaRun runFormula(const FormulaGlobals &globals, const QString &script);
    // Adds one evaluation to the batch; its job index, or kStoppedRun when it is not run (a
    // script stopped before, or a stopped pass).
    int queueRun(const FormulaGlobals &globals, const QString &script);
    static constexpr int kStoppedRun = -1;
    // Runs the batch (no Formula values queued with it) and gives the runs of `jobs`; those the
    // pass's turn did not let run are stopped runs.
    QVector<sFormulaRun> runQueuedJobs(const QVector<int> &jobs);
    // Runs the batch and stores the queued Formula values. A value the pass's turn did not let
    // run keeps what it holds, and its record counts in m_leftByTurn.
    void flushFormulas();
    int m_leftByTurn = 0;
    // Writes a Formula value's results into its node (the views are told; what the formulas read
    // did not change).
    void storeFormulaValue(slinedata *ld, int idx, const CDataFile::sfieldFormula &v);
    void takePendingGlobals(FormulaGlobals *globals);
    // The fields whose globals the first form gives a script (those it names), and whether
    // it names "db_total": the same for every record, so looked for once per loop.
    struct sFirstFormNames
    {
        QVector<int> fields;
        bool total = false;
    };
    sFirstFormNames firstFormNames(const QString &script);
    FormulaGlobals firstFormGlobals(slinedata *ld, const QString &script, int size, int id, bool textIfNotConvertible,
                                    bool *textMode);
    FormulaGlobals firstFormGlobals(slinedata *ld, const sFirstFormNames &names, int size, int id,
                                    bool textIfNotConvertible, bool *textMode);
    static double firstFormResult(const sFormulaRun &run, bool textMode, bool &isError, QString *stringResultValue);
    QVariant scriptDate(int packedDate);
    // The script value of a Number, Integer, Rating or Date field; false for other types.
    bool plainFieldGlobal(const slinedata *ld, int j, const sheaderdata &h, QVariant *out);

    // The keys a script names as globals; nullptr when every field global must be set.
    const QSet<QString> *fieldsReadBy(const QString &script);
    // "f_" + key for the field at index, made once per field.
    const QString &fieldGlobalName(int index, const QString &key);

    // Computes a Formula value of plain arithmetic without the engine; false when the
    // engine must run it (another form of script, a field of another type, or a result
    // the engine might give differently).
    bool calcArithmeticFormula(slinedata *ld, int idx, int id, const QString &script, double *result);
    void storeArithmeticResult(slinedata *ld, int idx, double result);
    // The compiled form of a script; null when it is not plain arithmetic.
    const CArithmeticFormula *arithmeticFormula(const QString &script);

    CDataFile *m_document; // the owner
    CScriptRunner m_runner;

    // One entry per script run once: whether the engine calls it as a compiled function.
    QHash<QString, bool> m_compiledFormulas;
    // Whether a script means the same as the returned expression of a function.
    QHash<QString, bool> m_keepsMeaning;

    // The open batch and the Formula values waiting for it, in order.
    struct sQueued
    {
        enum Kind { Native, Text, Number, PassStopped };
        slinedata *ld = nullptr;
        int idx = 0;
        int kind = Native;
        int first = -1;  // job of its run
        int jobsBefore = 0; // jobs queued before this value
        double native = 0.0; // the result computed without the engine
    };
    CScriptRunner::Batch m_batch;
    QHash<QString, int> m_batchNames;
    QHash<QString, int> m_batchScripts;
    QVector<sQueued> m_queued;
    int m_batching = 0;
    // While records just read are recalculated: script Dates come from m_scriptDateMs.
    bool m_readingRecords = false;
    // A Formula value without any script keeps the value it holds (records read or changed).
    bool m_keepUnscripted = false;
    // The instant of each packed date at local midnight, filled during a load: asking the
    // time zone costs a file lookup each time, and a collection repeats its dates.
    QHash<int, qint64> m_scriptDateMs;

    QSet<QString> m_stoppedFormulas;
    int m_passDepth = 0;
    int m_passStops = 0; // scripts stopped in the open pass
    qint64 m_passChars = 0; // characters the open pass's formulas handed back
    bool m_passCancelled = false; // the open pass's turn ended it
    // Sets the batch's limits and bounds, runs it (in turns when the pass takes them), and
    // counts what it handed back. The batch is the caller's: what a turn lets run meanwhile
    // starts a batch of its own.
    QVector<CScriptRunner::JobResult> runBatch(CScriptRunner::Batch &batch);
    // The batch in parts of about kTurnMs, each under an action of its own, the pass's turn
    // between them. A job a part's action cut short runs again at the head of the next part;
    // a job not reached once the turn ended the pass stays NotRun.
    QVector<CScriptRunner::JobResult> runInTurns(const CScriptRunner::Batch &batch);
    bool takesTurns() const;
    // Runs the pass's turn when one is due (kTurnMs after the last); false once it ended the pass.
    bool takeTurn(int done);

    // The turn of the open pass (null: it takes none) and what it knows of the pass.
    Turn m_turn;
    bool m_turnTaken = false; // m_turn ran in the open pass
    bool m_inTurn = false;    // m_turn is running: what it lets run takes no turns
    int m_turnJobs = 1;       // jobs in the next part, from what the last part took
    int m_turnTotal = 0;      // records of the pass, and those done before the open batch
    int m_turnDone = 0;
    int m_turnQueued = 0;     // records whose values the open batch holds
    QElapsedTimer m_sinceTurn;
    PassWindow m_passWindow;
    // The mark of input writes (slinedata::inputWriteMark) at which no record's formulas were
    // outdated.
    quint64 m_currentAt = 0;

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
};
