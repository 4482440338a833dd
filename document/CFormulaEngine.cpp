#include "CFormulaEngine.h"

#include "CScriptAction.h"
#include "CScriptScanner.h"
#include "ItemChangeMark.h"

#include <QDebug>
#include <QLoggingCategory>

#include <climits>
#include <cmath>
#include <numeric>

using D = CDataFile;

// The signature lines written on entry to the formula functions: on by default, and
// switched off by the rule "zt.formula.debug=false" (a load writes two a record).
Q_LOGGING_CATEGORY(lcFormula, "zt.formula")

namespace {

const QString kFieldPrefix = QStringLiteral("f_");
const QString kItemIdName = QStringLiteral("item_id");
const QString kTotalName = QStringLiteral("db_total");

constexpr int kRatingMax = 5;
// Evaluations sent to the script process in one message.
constexpr int kBatchJobs = 2048;

// Distinct scripts that keep a compiled function, and distinct dates whose instant is
// kept during a load; past these the caches start afresh.
constexpr int kCompiledFormulaMax = 1024;
constexpr int kScriptDatesMax = 1 << 16;
// The cached instant of an incomplete date, which gives an invalid Date.
constexpr qint64 kNoInstant = LLONG_MIN;

// Whether a script that parses as a program gives the same result and leaves the same
// globals when it runs as the returned expression of a function body instead. A program
// that parses has balanced brackets, so inside "return (" ... ")" it stays one expression
// when it parses there at all; what remains are the forms whose meaning a function changes.
bool keepsMeaningInFunction(const QString &s)
{
    // A direct eval declares its variables in the calling function, "arguments" would name
    // the function's own, an escape may spell either, and HTML-like comments lex differently
    // after "(".
    for (const char *word : {"eval", "arguments", "\\u", "<!--", "-->"}) {
        if (s.contains(QLatin1String(word)))
            return false;
    }
    CScriptScanner scanner(s);
    const CScriptScanner::Token first = scanner.nextSignificant();
    const bool unclosedComment
        = first.kind == CScriptScanner::Invalid && scanner.text(first).startsWith(QLatin1String("/*"));
    if (first.kind == CScriptScanner::End || unclosedComment)
        return false;
    const int at = first.start;
    // As a statement these begin a block or a declaration, not an expression.
    if (s.at(at) == QLatin1Char('{'))
        return false;
    int end = at;
    auto inWord = [&s](int i) {
        return s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('_') || s.at(i) == QLatin1Char('$');
    };
    while (end < s.size() && inWord(end))
        ++end;
    const QStringRef word = s.midRef(at, end - at);
    for (const char *keyword : {"function", "class", "async", "let"}) {
        if (word == QLatin1String(keyword))
            return false;
    }
    return true;
}

// Globals and members a script may name and still only read: in an engine where no script
// has defined a function, accessor or alias, none of them runs code of the document's own
// or reaches eval, Function, the global object or an assignment.
const QSet<QString> &readOnlyGlobals()
{
    static const QSet<QString> names{"Math", "parseInt", "parseFloat", "isNaN", "isFinite", "Number", "String",
                                     "true", "false", "null", "undefined", "NaN", "Infinity", kItemIdName,
                                     kTotalName};
    return names;
}

const QSet<QString> &readOnlyMembers()
{
    static const QSet<QString> names{
        // Math
        "abs", "acos", "acosh", "asin", "asinh", "atan", "atan2", "atanh", "cbrt", "ceil", "cos", "cosh", "exp",
        "expm1", "floor", "fround", "hypot", "log", "log10", "log1p", "log2", "max", "min", "pow", "random",
        "round", "sign", "sin", "sinh", "sqrt", "tan", "tanh", "trunc", "E", "LN10", "LN2", "LOG10E", "LOG2E",
        "PI", "SQRT1_2", "SQRT2",
        // Date
        "getDate", "getDay", "getFullYear", "getHours", "getMilliseconds", "getMinutes", "getMonth",
        "getSeconds", "getTime", "getTimezoneOffset", "getUTCDate", "getUTCDay", "getUTCFullYear",
        "getUTCHours", "getUTCMilliseconds", "getUTCMinutes", "getUTCMonth", "getUTCSeconds", "getYear",
        "toDateString", "toISOString",
        // Number and String
        "toFixed", "toPrecision", "toString", "length", "toUpperCase", "toLowerCase", "trim", "indexOf",
        "charAt", "substring", "substr", "slice", "startsWith", "endsWith", "includes", "padStart", "padEnd"};
    return names;
}

// Fills `keys` with the field keys a script names as "f_" + key and returns true when those
// are the only field globals it can read and it changes nothing in the engine. False for
// every form outside a small readable subset (assignments, brackets, braces, templates,
// regular expressions, escapes, other names, ...): such a script may reach globals by a
// computed name or leave code behind that does.
bool readsOnlyNamedFields(const QString &s, QSet<QString> *keys)
{
    static const QSet<QString> allowed{"===", "!==", "==", "!=", "<=", ">=", "&&", "||", "??", "**", "<<", ">>",
                                       ">>>", "(", ")", ".", ";", ",", "<", ">", "+", "-", "*", "/", "%",
                                       "&", "|", "^", "!", "~", "?", ":"};
    if (s.contains(QLatin1String("<!--")) || s.contains(QLatin1String("-->")))
        return false;
    enum Prev { Start, Value, Dot, Operator } prev = Start;
    CScriptScanner scanner(s);
    for (;;) {
        const CScriptScanner::Token t = scanner.next();
        const QStringRef text = scanner.text(t);
        switch (t.kind) {
        case CScriptScanner::End:
            return prev != Dot;
        case CScriptScanner::Blank:
            // Other white space may be a character the engine reads differently.
            for (const QChar c : text) {
                if (c.unicode() > 127)
                    return false;
            }
            break;
        case CScriptScanner::Comment:
            break;
        case CScriptScanner::String:
        case CScriptScanner::Number:
            if (prev == Dot || prev == Value)
                return false;
            prev = Value;
            break;
        case CScriptScanner::Name: {
            const QString word = text.toString();
            if (prev == Dot) {
                if (!readOnlyMembers().contains(word))
                    return false;
            } else if (prev == Value) {
                return false;
            } else if (word.startsWith(kFieldPrefix)) {
                keys->insert(word.mid(kFieldPrefix.size()));
            } else if (!readOnlyGlobals().contains(word)) {
                return false;
            }
            prev = Value;
            break;
        }
        case CScriptScanner::Punctuator: {
            const QString token = text.toString();
            if (!allowed.contains(token))
                return false;
            // After an operator or at the start a "/" opens a regular expression.
            if (token == QLatin1String("/") && prev != Value)
                return false;
            if (token == QLatin1String(".") && prev != Value)
                return false;
            prev = token == QLatin1String(".") ? Dot : token == QLatin1String(")") ? Value : Operator;
            break;
        }
        case CScriptScanner::Invalid:
            return false;
        }
    }
}

bool readsAsCNumber(const QString &s, double *value = nullptr)
{
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (value)
        *value = v;
    return ok;
}

} // namespace

CFormulaEngine::CFormulaEngine(CDataFile *document) : m_document(document)
{
    // The collection's formulas run in processes of the collection's own.
    if (m_document)
        m_runner.setOrigin(&m_document->scriptOrigin());
}

CFormulaEngine::~CFormulaEngine() = default;

const QString &CFormulaEngine::stoppedText()
{
    static const QString text = QStringLiteral("Error: the formula ran too long and was stopped");
    return text;
}

const QSet<QString> *CFormulaEngine::fieldsReadBy(const QString &script)
{
    auto known = m_formulaReads.constFind(script);
    if (known == m_formulaReads.constEnd()) {
        if (m_formulaReads.size() >= kCompiledFormulaMax)
            m_formulaReads.clear();
        sFormulaReads reads;
        reads.onlyNamed = readsOnlyNamedFields(script, &reads.keys);
        known = m_formulaReads.insert(script, reads);
    }
    if (!known->onlyNamed)
        m_engineHoldsScriptCode = true;
    return narrowFormulaGlobals && !m_engineHoldsScriptCode ? &known->keys : nullptr;
}

const QString &CFormulaEngine::fieldGlobalName(int index, const QString &key)
{
    if (m_fieldGlobalNames.size() <= index)
        m_fieldGlobalNames.resize(index + 1);
    QPair<QString, QString> &known = m_fieldGlobalNames[index];
    if (known.first != key || known.second.isEmpty())
        known = {key, kFieldPrefix + key};
    return known.second;
}

const CArithmeticFormula *CFormulaEngine::arithmeticFormula(const QString &script)
{
    auto known = m_arithmeticFormulas.constFind(script);
    if (known == m_arithmeticFormulas.constEnd()) {
        if (m_arithmeticFormulas.size() >= kCompiledFormulaMax)
            m_arithmeticFormulas.clear();
        CArithmeticFormula f;
        f.compile(script);
        known = m_arithmeticFormulas.insert(script, f);
    }
    return known->isCompiled() ? &*known : nullptr;
}

bool CFormulaEngine::calcArithmeticFormula(slinedata *ld, int idx, int id, const QString &script, double *out)
{
    const CArithmeticFormula *f = arithmeticFormula(script);
    if (!f)
        return false;
    constexpr int kMaxFields = 64;
    const QStringList &keys = f->fieldKeys();
    if (keys.size() > kMaxFields)
        return false;
    double values[kMaxFields];
    int fieldOf[kMaxFields];
    for (int k = 0; k < keys.size(); ++k) {
        // The engine would be given every field of the key in structure order: the last decides.
        int j = m_document->doc.docHeader.size() - 1;
        while (j >= 0 && m_document->doc.docHeader.at(j).key != keys.at(k))
            --j;
        if (j < 0)
            return false;
        const sheaderdata &h = m_document->doc.docHeader.at(j);
        switch (h.type) {
        case D::FT_NUMBER:
            values[k] = ld->numberValue(j, D::FT_NUMBER, h.key);
            break;
        case D::FT_INTEGER:
        case D::FT_RATING:
            values[k] = ld->intValue(j, h.type, h.key);
            break;
        default:
            return false;
        }
        fieldOf[k] = j;
    }
    if (!f->evaluate(values, id, out))
        return false;

    if (m_pendingGlobals.size() < m_document->doc.docHeader.size())
        m_pendingGlobals.resize(m_document->doc.docHeader.size());
    for (int k = 0; k < keys.size(); ++k) {
        sPendingGlobal &p = m_pendingGlobals[fieldOf[k]];
        p.set = true;
        p.value = values[k];
    }
    m_pendingItemIdSet = true;
    m_pendingItemId = id;
    return true;
}

void CFormulaEngine::storeArithmeticResult(slinedata *ld, int idx, double result)
{
    // Stored as the engine's two runs would store it (see calcFormula).
    const sheaderdata &field = m_document->doc.docHeader.at(idx);
    auto *v = static_cast<D::sfieldFormula *>(ld->findField(idx, D::FT_FORMULA, field.key));
    if (!v)
        return;
    // Written in place, not through the record's setters: the views are told all the same.
    ItemChangeMark::advance();
    if (field.flags & sheaderdata::FLAG_FORMULA_AS_TEXT) {
        v->textValue = CArithmeticFormula::numberText(result);
    } else {
        v->value = result;
        // Only an infinite result can have a text that is not a number.
        const QString text = std::isinf(result) ? CArithmeticFormula::numberText(result) : QString();
        v->resultText = text.isEmpty() || readsAsCNumber(text) ? QString("") : text;
    }
}

void CFormulaEngine::syncScriptGlobals()
{
    // The globals owed to the engine go with its next run (see takePendingGlobals): only a
    // script can see them, and every script runs after that.
}

void CFormulaEngine::takePendingGlobals(FormulaGlobals *globals)
{
    if (!m_pendingItemIdSet)
        return;
    for (int j = 0; j < m_pendingGlobals.size() && j < m_document->doc.docHeader.size(); ++j) {
        sPendingGlobal &p = m_pendingGlobals[j];
        if (!p.set)
            continue;
        // Numbers as doubles, Integer and Rating values as ints, as calcFormula gives them.
        const sheaderdata &h = m_document->doc.docHeader.at(j);
        const QString &name = fieldGlobalName(j, h.key);
        globals->append({name, h.type == D::FT_NUMBER ? QVariant(p.value) : QVariant(int(p.value))});
        p.set = false;
    }
    globals->append({kItemIdName, QVariant(m_pendingItemId)});
    m_pendingItemIdSet = false;
}

int CFormulaEngine::queueRun(const FormulaGlobals &globals, const QString &script)
{
    // Every script that runs is looked at once, so that one able to leave code behind
    // makes all later runs set every field global.
    fieldsReadBy(script);
    if (m_stoppedFormulas.contains(script) || isPassStopped())
        return kStoppedRun;
    CScriptRunner::Job job;
    auto knownScript = m_batchScripts.constFind(script);
    if (knownScript == m_batchScripts.constEnd()) {
        knownScript = m_batchScripts.insert(script, m_batch.scripts.size());
        m_batch.scripts.append(script);
    }
    job.script = *knownScript;
    // The globals owed by formulas computed without the engine go first; mostly there are none.
    FormulaGlobals owed;
    takePendingGlobals(&owed);
    if (!owed.isEmpty())
        owed += globals;
    const FormulaGlobals &all = owed.isEmpty() ? globals : owed;
    job.globals.reserve(all.size());
    for (const auto &g : all) {
        auto knownName = m_batchNames.constFind(g.first);
        if (knownName == m_batchNames.constEnd()) {
            knownName = m_batchNames.insert(g.first, m_batch.names.size());
            m_batch.names.append(g.first);
        }
        job.globals.append({*knownName, g.second});
    }
    job.compile = compileFormulas;
    // Asked at every run, not only until it was compiled once: the process that compiled it may
    // have gone since (a stop, a retirement, the collection closed), and a fresh one compiles
    // it again, as a function where that keeps its meaning.
    if (job.compile) {
        auto meaning = m_keepsMeaning.constFind(script);
        if (meaning == m_keepsMeaning.constEnd()) {
            if (m_keepsMeaning.size() >= kCompiledFormulaMax)
                m_keepsMeaning.clear();
            meaning = m_keepsMeaning.insert(script, keepsMeaningInFunction(script));
        }
        job.asFunction = *meaning;
    }
    m_batch.jobs.append(job);
    return m_batch.jobs.size() - 1;
}

void CFormulaEngine::flushFormulas()
{
    if (m_batch.jobs.isEmpty() && m_queued.isEmpty())
        return;
    // Taken out first: what a turn of the pass lets run meanwhile queues into a batch of its own.
    CScriptRunner::Batch batch;
    std::swap(batch, m_batch);
    QVector<sQueued> queued;
    std::swap(queued, m_queued);
    m_batchNames.clear();
    m_batchScripts.clear();
    const int stopsBefore = m_passStops;
    const QVector<CScriptRunner::JobResult> results =
        batch.jobs.isEmpty() ? QVector<CScriptRunner::JobResult>() : runBatch(batch);
    // Stops in the order the jobs ran, for the formulas computed without the engine between them.
    QVector<int> stopsUpTo(results.size() + 1, 0);
    for (int i = 0; i < results.size(); ++i) {
        const CScriptRunner::JobResult &r = results.at(i);
        const QString &script = batch.scripts.at(batch.jobs.at(i).script);
        int stopped = 0;
        if (r.outcome == CScriptRunner::Stopped) {
            if (!m_stoppedFormulas.contains(script)) {
                m_stoppedFormulas.insert(script);
                stopped = 1;
            }
        } else if (r.outcome == CScriptRunner::StoppedByBudget || r.outcome == CScriptRunner::StoppedByClock) {
            stopped = 1;
        } else if (r.outcome == CScriptRunner::Ran && r.compiledNow) {
            if (m_compiledFormulas.size() >= kCompiledFormulaMax)
                m_compiledFormulas.clear();
            m_compiledFormulas.insert(script, r.callable);
        }
        stopsUpTo[i + 1] = stopsUpTo[i] + stopped;
    }
    m_passStops += stopsUpTo.last();
    const CScriptAction::Handle action = CScriptAction::current();
    auto runOf = [&](int job) {
        sFormulaRun run;
        if (job < 0 || job >= results.size() || results.at(job).outcome != CScriptRunner::Ran) {
            run.stopped = true;
            run.text = stoppedText();
            run.number = qQNaN();
        } else {
            run.text = results.at(job).text;
            run.number = results.at(job).number;
        }
        return run;
    };
    auto notRun = [&](int job) {
        return job >= 0 && job < results.size() && results.at(job).outcome == CScriptRunner::NotRun;
    };
    // A pass its turn ended leaves what it did not run as it is.
    const bool cancelled = isPassCancelled();
    const slinedata *lastLeft = nullptr;

    for (const sQueued &q : queued) {
        const sheaderdata &field = m_document->doc.docHeader.at(q.idx);
        if (cancelled && q.kind != sQueued::Native && q.kind != sQueued::PassStopped && notRun(q.first)) {
            if (q.ld != lastLeft)
                ++m_leftByTurn;
            lastLeft = q.ld;
            continue;
        }
        const bool passStopped = stopsBefore + stopsUpTo.at(qMin(q.jobsBefore, results.size())) >= kStoppedPerPass
                                 && m_passDepth > 0;
        if (q.kind == sQueued::PassStopped || (q.kind == sQueued::Native && passStopped)
            || (notRun(q.first) && !action)) {
            // Not run at all: the number and the stored text stay, and the field shows why.
            D::sfieldFormula v = q.ld->formulaField(q.idx, nullptr, field.key);
            v.resultText = stoppedText();
            storeFormulaValue(q.ld, q.idx, v);
            continue;
        }
        if (q.kind == sQueued::Native) {
            storeArithmeticResult(q.ld, q.idx, q.native);
            continue;
        }
        D::sfieldFormula v = q.ld->formulaField(q.idx, nullptr, field.key);
        const sFormulaRun run = runOf(q.first);
        if (q.kind == sQueued::Text) {
            v.textValue = run.text;
            // The mark of a pass that left this formula out goes once it has run again.
            if (v.resultText == stoppedText())
                v.resultText = QString("");
            storeFormulaValue(q.ld, q.idx, v);
            continue;
        }
        // One run gives the number and the text: a number's text is only asked for where it
        // is not one (an infinity); any other result comes with its own.
        v.value = run.number;
        QString text = run.text;
        if (text.isEmpty() && std::isinf(run.number))
            text = CArithmeticFormula::numberText(run.number);
        v.resultText = !text.isEmpty() && !readsAsCNumber(text) ? text : QString("");
        storeFormulaValue(q.ld, q.idx, v);
    }
}

void CFormulaEngine::storeFormulaValue(slinedata *ld, int idx, const D::sfieldFormula &v)
{
    auto *node = static_cast<D::sfieldFormula *>(ld->findField(idx, D::FT_FORMULA, m_document->doc.docHeader.at(idx).key));
    if (!node)
        return;
    // In place, not through the record's setters: its formulas' result is no change of what
    // they read. The views are told all the same.
    ItemChangeMark::advance();
    node->value = v.value;
    node->resultText = v.resultText;
    node->textValue = v.textValue;
}

QVector<CFormulaEngine::sFormulaRun> CFormulaEngine::runQueuedJobs(const QVector<int> &jobs)
{
    QVector<sFormulaRun> runs(jobs.size());
    for (sFormulaRun &run : runs) {
        run.stopped = true;
        run.text = stoppedText();
        run.number = qQNaN();
    }
    CScriptRunner::Batch batch;
    std::swap(batch, m_batch);
    m_batchNames.clear();
    m_batchScripts.clear();
    const CScriptAction::Handle action = CScriptAction::current();
    QVector<CScriptRunner::JobResult> results;
    if (!batch.jobs.isEmpty() && !(action && action->stopped))
        results = runBatch(batch);
    for (int i = 0; i < results.size(); ++i) {
        const CScriptRunner::JobResult &r = results.at(i);
        const QString &script = batch.scripts.at(batch.jobs.at(i).script);
        if (r.outcome == CScriptRunner::Stopped) {
            if (!m_stoppedFormulas.contains(script)) {
                m_stoppedFormulas.insert(script);
                ++m_passStops;
            }
        } else if (r.outcome == CScriptRunner::StoppedByBudget || r.outcome == CScriptRunner::StoppedByClock) {
            ++m_passStops;
        } else if (r.outcome == CScriptRunner::Ran && r.compiledNow) {
            if (m_compiledFormulas.size() >= kCompiledFormulaMax)
                m_compiledFormulas.clear();
            m_compiledFormulas.insert(script, r.callable);
        }
    }
    for (int k = 0; k < jobs.size(); ++k) {
        const int job = jobs.at(k);
        if (job >= 0 && job < results.size() && results.at(job).outcome == CScriptRunner::Ran) {
            runs[k].stopped = false;
            runs[k].text = results.at(job).text;
            runs[k].number = results.at(job).number;
        }
    }
    return runs;
}

QVector<CScriptRunner::JobResult> CFormulaEngine::runBatch(CScriptRunner::Batch &batch)
{
    batch.limitMs = formulaTimeLimitMs;
    batch.maxStops = m_passDepth > 0 ? qMax(1, kStoppedPerPass - m_passStops) : 0;
    batch.maxValueChars = kValueChars;
    batch.maxTotalChars = qMax<qint64>(0, kPassValueChars - (m_passDepth > 0 ? m_passChars : 0));
    const QVector<CScriptRunner::JobResult> results = takesTurns() ? runInTurns(batch) : m_runner.run(batch);
    if (m_passDepth > 0) {
        for (const CScriptRunner::JobResult &r : results)
            m_passChars += r.text.size();
    }
    return results;
}

bool CFormulaEngine::takesTurns() const
{
    // Inside an action (a statistic drawn) the action bounds the whole, as it always has.
    return m_turn && !m_inTurn && m_passDepth > 0 && !CScriptAction::current();
}

QVector<CScriptRunner::JobResult> CFormulaEngine::runInTurns(const CScriptRunner::Batch &batch)
{
    const int n = batch.jobs.size();
    QVector<CScriptRunner::JobResult> results(n);
    // A script stopped by its own limit in an earlier part runs no more jobs of the batch, as
    // within one run of it.
    QSet<int> stoppedScripts;
    int stops = 0;
    qint64 chars = 0;
    int from = 0;
    // The jobs before this one that a part held when its process ended run one to a part.
    int carefulUntil = 0;
    while (from < n && !m_passCancelled) {
        CScriptRunner::Batch part;
        part.names = batch.names;
        part.scripts = batch.scripts;
        part.limitMs = batch.limitMs;
        part.maxValueChars = batch.maxValueChars;
        part.maxStops = batch.maxStops > 0 ? batch.maxStops - stops : 0;
        part.maxTotalChars = batch.maxTotalChars < 0 ? -1 : batch.maxTotalChars - chars;
        // The batch's stops or its text reached: the rest is not run, as in one run of it.
        if ((batch.maxStops > 0 && part.maxStops <= 0) || (batch.maxTotalChars >= 0 && part.maxTotalChars <= 0))
            break;
        QVector<int> index;
        int end = from;
        for (; end < n && index.size() < (from < carefulUntil ? 1 : m_turnJobs); ++end) {
            const CScriptRunner::Job &job = batch.jobs.at(end);
            if (stoppedScripts.contains(job.script)) {
                results[end].outcome = CScriptRunner::Stopped;
                continue;
            }
            part.jobs.append(job);
            index.append(end);
        }
        if (part.jobs.isEmpty()) {
            from = end;
            continue;
        }
        QElapsedTimer clock;
        clock.start();
        QVector<CScriptRunner::JobResult> got;
        {
            // Bounded as the scripts of a web answer are: a part whose jobs are slower than the
            // last part's were ends at one script's time (a little more, so that the job at its
            // head always has its own whole limit) on the processor.
            const CScriptAction turn(formulaTimeLimitMs + kTurnMs);
            got = m_runner.run(part);
        }
        const qint64 tookMs = clock.elapsed();
        // A process that ended under a part of several jobs (a built-in past its limit, a crash)
        // is taken for ending on the first job it did not report, which need not be the one: the
        // jobs from there run again one to a part, so that the one it ends on is known, as the
        // runner finds it outside an action.
        const bool careful = part.jobs.size() > 1 && !m_runner.isRunning();
        if (careful)
            carefulUntil = end;
        int next = end;
        int finished = 0;
        for (int j = 0; j < got.size(); ++j) {
            const CScriptRunner::JobResult &r = got.at(j);
            // Cut short by the part's action, or not reached once it was spent (a stop, a
            // process that ended): the job runs at the head of the next part. At the head of
            // this one it had its whole limit, and what it got stands.
            if ((j > 0 && (r.outcome == CScriptRunner::NotRun || r.outcome == CScriptRunner::StoppedByBudget))
                || (careful && r.outcome != CScriptRunner::Ran)) {
                next = index.at(j);
                break;
            }
            results[index.at(j)] = r;
            ++finished;
            const int script = part.jobs.at(j).script;
            if (r.outcome == CScriptRunner::Stopped) {
                if (!stoppedScripts.contains(script))
                    ++stops;
                stoppedScripts.insert(script);
            } else if (r.outcome == CScriptRunner::StoppedByBudget || r.outcome == CScriptRunner::StoppedByClock) {
                ++stops;
            } else if (r.outcome == CScriptRunner::Ran) {
                chars += r.text.size();
            }
        }
        // The next part takes about kTurnMs: twice as many jobs after a quick one, as many as
        // this one's pace gives after a slow one.
        if (tookMs * 2 < kTurnMs)
            m_turnJobs = qMin(kBatchJobs, m_turnJobs * 2);
        else if (tookMs > kTurnMs)
            m_turnJobs = qBound(1, int(qint64(finished) * kTurnMs / tookMs), kBatchJobs);
        from = next;
        // After the last part too: the pass goes on with what comes next (the next record's
        // formulas, the next batch), and one short part after another adds up.
        takeTurn(m_turnDone + int(qint64(m_turnQueued) * from / n));
    }
    return results;
}

bool CFormulaEngine::takeTurn(int done)
{
    if (m_passCancelled)
        return false;
    if (!m_turn || m_inTurn || (m_sinceTurn.isValid() && m_sinceTurn.elapsed() < kTurnMs))
        return true;
    const Turn turn = m_turn;
    m_inTurn = true;
    const bool goOn = turn(done, m_turnTotal);
    m_inTurn = false;
    m_turnTaken = true;
    m_sinceTurn.start();
    if (!goOn)
        m_passCancelled = true;
    return goOn;
}

CFormulaEngine::Pass::Pass(CFormulaEngine &engine, const Turn &turn, bool windowTurn) : m_engine(engine)
{
    if (m_engine.m_passDepth++ == 0) {
        m_engine.m_passStops = 0;
        m_engine.m_passChars = 0;
        m_engine.m_passCancelled = false;
    }
    if (turn && !m_engine.m_turn && !m_engine.m_inTurn) {
        m_turns = true;
        m_window = windowTurn;
        m_engine.m_turn = turn;
        m_engine.m_turnTaken = false;
        m_engine.m_turnJobs = 1;
        m_engine.m_turnTotal = 0;
        m_engine.m_turnDone = 0;
        m_engine.m_turnQueued = 0;
        m_engine.m_sinceTurn.start();
    }
}

CFormulaEngine::Pass::~Pass()
{
    --m_engine.m_passDepth;
    if (!m_turns)
        return;
    const bool taken = m_engine.m_turnTaken;
    m_engine.m_turn = nullptr;
    m_engine.m_turnTaken = false;
    m_engine.m_passCancelled = false;
    if (m_window && taken && m_engine.m_passWindow.ended)
        m_engine.m_passWindow.ended();
}

CFormulaEngine::sFormulaRun CFormulaEngine::runFormula(const FormulaGlobals &globals, const QString &script)
{
    // Alone: whatever is queued runs first, in its order.
    flushFormulas();
    const int job = queueRun(globals, script);
    return runQueuedJobs({job}).first();
}

CScriptRunner::Result CFormulaEngine::evaluateInEngine(const QString &script)
{
    flushFormulas();
    FormulaGlobals owed;
    takePendingGlobals(&owed);
    if (!owed.isEmpty()) {
        CScriptRunner::Batch b;
        CScriptRunner::Job j;
        b.scripts << QString();
        for (const auto &g : qAsConst(owed)) {
            j.globals.append({b.names.size(), g.second});
            b.names << g.first;
        }
        b.jobs << j;
        m_runner.run(b);
    }
    return m_runner.evaluate(script, formulaTimeLimitMs, true);
}

// Midnight local time; an incomplete date (month or day 0) gives an invalid Date.
QVariant CFormulaEngine::scriptDate(int packedDate)
{
    if (!m_readingRecords)
        return QDateTime(D::sfieldDate::unpack(packedDate), QTime(0, 0), Qt::LocalTime);
    auto known = m_scriptDateMs.constFind(packedDate);
    if (known == m_scriptDateMs.constEnd()) {
        if (m_scriptDateMs.size() >= kScriptDatesMax)
            m_scriptDateMs.clear();
        const QDateTime local(D::sfieldDate::unpack(packedDate), QTime(0, 0), Qt::LocalTime);
        known = m_scriptDateMs.insert(packedDate, local.isValid() ? local.toMSecsSinceEpoch() : kNoInstant);
    }
    // The engine keeps only the instant, which a UTC time carries without the time zone.
    return *known == kNoInstant ? QDateTime() : QDateTime::fromMSecsSinceEpoch(*known, Qt::UTC);
}

bool CFormulaEngine::plainFieldGlobal(const slinedata *ld, int j, const sheaderdata &h, QVariant *out)
{
    // Numbers, integers, ratings and dates reach scripts the same way in every form of
    // evaluation; only text fields differ between them.
    switch (h.type) {
    case D::FT_NUMBER:
        *out = QVariant(ld->numberValue(j, D::FT_NUMBER, h.key));
        return true;
    case D::FT_INTEGER:
    case D::FT_RATING:
        *out = QVariant(ld->intValue(j, h.type, h.key));
        return true;
    case D::FT_DATE:
        *out = scriptDate(ld->intValue(j, D::FT_DATE, h.key));
        return true;
    default:
        return false;
    }
}

CFormulaEngine::sFirstFormNames CFormulaEngine::firstFormNames(const QString &script)
{
    sFirstFormNames names;
    for (int j = 0; j < m_document->doc.docHeader.size(); ++j) {
        if (script.contains(fieldGlobalName(j, m_document->doc.docHeader.at(j).key)))
            names.fields.append(j);
    }
    names.total = script.contains(kTotalName);
    return names;
}

CFormulaEngine::FormulaGlobals CFormulaEngine::firstFormGlobals(slinedata *ld, const QString &script, int size, int id,
                                                                bool textIfNotConvertible, bool *textMode)
{
    return firstFormGlobals(ld, firstFormNames(script), size, id, textIfNotConvertible, textMode);
}

CFormulaEngine::FormulaGlobals CFormulaEngine::firstFormGlobals(slinedata *ld, const sFirstFormNames &names, int size,
                                                                int id, bool textIfNotConvertible, bool *textMode)
{
    *textMode = false;
    FormulaGlobals globals;
    globals.reserve(names.fields.size() + 2);
    for (const int j : names.fields) {
        const sheaderdata &h = m_document->doc.docHeader.at(j);
        const QString &name = fieldGlobalName(j, h.key);
        QVariant plain;
        if (plainFieldGlobal(ld, j, h, &plain)) {
            globals.append({name, plain});
            continue;
        }
        switch (h.type) {
        case D::FT_STRING: {
            const QString s = ld->stringValue(j, D::FT_STRING, h.key);
            if (!s.isEmpty() && !readsAsCNumber(s) && textIfNotConvertible) {
                *textMode = true;
                globals.append({name, QVariant(s)});
            } else {
                globals.append({name, QVariant(D::parseLocaleNumber(s))});
            }
            break;
        }
        case D::FT_CATEGORY:
            globals.append({name, QVariant(D::parseLocaleNumber(ld->stringValue(j, D::FT_CATEGORY, h.key)))});
            break;
        default:
            break;
        }
    }
    globals.append({kItemIdName, QVariant(id)});
    if (names.total)
        globals.append({kTotalName, QVariant(size)});
    return globals;
}

double CFormulaEngine::calcFormula(slinedata *ld, QString &script, int size, bool &isError, int id,
                                   bool textIfNotConvertible, QString *stringResultValue)
{
    qCDebug(lcFormula,
            "CDataFile::calcFormula(CDataFile::slinedata *ld, QString &script, int size, bool &isError, int id, "
            "bool textIfNotConvertible, QString* stringResultValue )");
    Pass pass(*this);
    if (!ld) {
        isError = true;
        return qQNaN();
    }
    bool textMode = false;
    const FormulaGlobals globals = firstFormGlobals(ld, script, size, id, textIfNotConvertible, &textMode);
    const sFormulaRun run = runFormula(globals, script);
    return firstFormResult(run, textMode, isError, stringResultValue);
}

double CFormulaEngine::firstFormResult(const sFormulaRun &run, bool textMode, bool &isError, QString *stringResultValue)
{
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

void CFormulaEngine::calcFormula(slinedata *ld, int idx, int id)
{
    qCDebug(lcFormula, "void CDataFile::calcFormula(CDataFile::slinedata *ld, int idx, int id)");
    Pass pass(*this);
    if (!ld || idx < 0 || idx >= m_document->doc.docHeader.size() || idx >= ld->fieldCount() || ld->isFieldNull(idx))
        return;
    const sheaderdata &field = m_document->doc.docHeader.at(idx);
    // A pass its turn ended leaves the rest as it is.
    if (field.type != D::FT_FORMULA || isPassCancelled())
        return;

    const auto *node = static_cast<const D::sfieldFormula *>(ld->findField(idx, D::FT_FORMULA, field.key));
    QString script = node ? node->script : QString();
    if (script.isEmpty() && !field.values.isEmpty())
        script = field.values.first();
    if (script.isEmpty() && m_keepUnscripted)
        return;
    if (isPassStopped()) {
        m_queued.append({ld, idx, sQueued::PassStopped, -1, m_batch.jobs.size(), 0.0});
        if (m_batching == 0)
            flushFormulas();
        return;
    }

    // A script that can only read the fields it names gets just their globals; the others
    // keep older values that it cannot see.
    const QSet<QString> *reads = fieldsReadBy(script);
    double native = 0.0;
    if (reads && nativeFormulas && !m_stoppedFormulas.contains(script)
        && calcArithmeticFormula(ld, idx, id, script, &native)) {
        m_queued.append({ld, idx, sQueued::Native, -1, m_batch.jobs.size(), native});
        if (m_batching == 0)
            flushFormulas();
        return;
    }
    FormulaGlobals globals;
    globals.reserve((reads ? reads->size() : m_document->doc.docHeader.size()) + 1);
    for (int j = 0; j < m_document->doc.docHeader.size(); ++j) {
        const sheaderdata &h = m_document->doc.docHeader.at(j);
        if (reads && !reads->contains(h.key))
            continue;
        const QString &name = fieldGlobalName(j, h.key);
        QVariant plain;
        if (plainFieldGlobal(ld, j, h, &plain)) {
            globals.append({name, plain});
            continue;
        }
        switch (h.type) {
        case D::FT_STRING:
        case D::FT_CATEGORY: {
            const QString s = ld->stringValue(j, h.type, h.key);
            double number = 0.0;
            globals.append({name, readsAsCNumber(s, &number) ? QVariant(number) : QVariant(s)});
            break;
        }
        default:
            break;
        }
    }
    globals.append({kItemIdName, QVariant(id)});

    const int jobsBefore = m_batch.jobs.size();
    const int job = queueRun(globals, script);
    if (field.flags & sheaderdata::FLAG_FORMULA_AS_TEXT) {
        m_queued.append({ld, idx, sQueued::Text, job, jobsBefore, 0.0});
    } else {
        // A number comes back without its text, which is only its form; any other result
        // brings its text, which the value shows when it is no number.
        if (job >= 0)
            m_batch.jobs[job].numberOnly = true;
        m_queued.append({ld, idx, sQueued::Number, job, jobsBefore, 0.0});
    }
    if (m_batching == 0 || m_batch.jobs.size() >= kBatchJobs)
        flushFormulas();
}

void CFormulaEngine::calcFormula(slinedata *ld, int id)
{
    qCDebug(lcFormula, "CDataFile::calcFormula(CDataFile::slinedata *ld, int id)");
    Pass pass(*this);
    Batching batching(*this);
    // Its values as they are now are what the formulas read.
    if (ld)
        ld->formulasOutdated = false;
    for (int j = 0; j < m_document->doc.docHeader.size(); ++j) {
        if (m_document->doc.docHeader.at(j).type == D::FT_FORMULA)
            calcFormula(ld, j, id);
    }
}

int CFormulaEngine::calcFormulaField(const QString &formula, const QString &nameField,
                                     const std::function<bool(int done, int total)> &afterBatch, int *changed)
{
    qCDebug(lcFormula, " CDataFile::calcFormulaField(QString formula, QString nameField)");
    // What runs after each batch is the pass's turn too, between the parts of a batch.
    Pass pass(*this, afterBatch);
    if (changed)
        *changed = 0;
    const int idx = m_document->headerIndexByKey(nameField);
    if (idx < 0)
        return 0;
    const int type = m_document->doc.docHeader.at(idx).type;
    if (type != D::FT_NUMBER && type != D::FT_INTEGER && type != D::FT_RATING)
        return 0;
    const QString key = m_document->doc.docHeader.at(idx).key;
    const QString script = formula;
    const int size = m_document->doc.records.size();
    flushFormulas();
    int stopped = 0;
    const sFirstFormNames names = firstFormNames(script);
    // Every result is kept until all are computed: a run ended on the way changes nothing.
    QVector<QPair<int, double>> results;
    // The records in batches: each evaluation as the first form of calcFormula makes it.
    const bool reports = m_turn && !m_inTurn;
    if (reports)
        m_turnTotal = size;
    for (int from = 0; from < size; from += kBatchJobs) {
        const int to = qMin(size, from + kBatchJobs);
        if (reports) {
            m_turnDone = from;
            m_turnQueued = to - from;
        }
        QVector<int> jobs;
        QVector<bool> textModes;
        for (int i = from; i < to; ++i) {
            bool textMode = false;
            const FormulaGlobals globals = firstFormGlobals(m_document->doc.records.at(i), names, size, i, true, &textMode);
            const int job = queueRun(globals, script);
            if (job >= 0 && !textMode)
                m_batch.jobs[job].numberOnly = true;
            jobs.append(job);
            textModes.append(textMode);
        }
        const QVector<sFormulaRun> runs = runQueuedJobs(jobs);
        if (isPassCancelled())
            return -1;
        for (int i = from; i < to; ++i) {
            bool isError = false;
            QString text;
            const double r = firstFormResult(runs.at(i - from), textModes.at(i - from), isError, &text);
            if (runs.at(i - from).stopped)
                ++stopped;
            if (!isError && text.isEmpty())
                results.append({i, r});
        }
        if (afterBatch && !afterBatch(to, size))
            return -1;
    }
    for (const QPair<int, double> &result : qAsConst(results)) {
        slinedata *rec = m_document->doc.records.at(result.first);
        const double r = result.second;
        const bool held = rec->findField(idx, type, key) != nullptr;
        bool same = false;
        switch (type) {
        case D::FT_NUMBER:
            same = held && rec->numberValue(idx, type, key) == r;
            rec->setNumberValue(idx, r, key);
            break;
        case D::FT_INTEGER: {
            // An infinite or huge result stops at the int range instead of wrapping.
            const int v = int(std::trunc(qBound(double(INT_MIN), r, double(INT_MAX))));
            same = held && rec->intValue(idx, type, key) == v;
            rec->setIntValue(idx, v, D::FT_INTEGER, key);
            break;
        }
        case D::FT_RATING: {
            const int v = int(std::trunc(qBound(0.0, r, double(kRatingMax))));
            same = held && rec->intValue(idx, type, key) == v;
            rec->setIntValue(idx, v, D::FT_RATING, key);
            break;
        }
        }
        if (changed && !same)
            ++*changed;
    }
    return stopped;
}

QVector<CFormulaEngine::sFirstFormResult> CFormulaEngine::calcFormulaEach(const QVector<int> &positions,
                                                                          const QString &script, int size,
                                                                          bool textIfNotConvertible, bool stopAtError)
{
    QVector<sFirstFormResult> results;
    results.reserve(positions.size());
    calcFormulaEach(positions, script, size, textIfNotConvertible, stopAtError,
                    [&results](const sFirstFormResult &r) { results.append(r); });
    return results;
}

void CFormulaEngine::calcFormulaEach(const QVector<int> &positions, const QString &script, int size,
                                     bool textIfNotConvertible, bool stopAtError,
                                     const std::function<void(const sFirstFormResult &)> &each)
{
    Pass pass(*this);
    flushFormulas();
    const QList<slinedata *> &records = m_document->doc.records;
    const sFirstFormNames names = firstFormNames(script);
    for (int from = 0; from < positions.size(); from += kBatchJobs) {
        const int to = qMin(positions.size(), from + kBatchJobs);
        QVector<int> jobs;
        QVector<bool> textModes;
        for (int k = from; k < to; ++k) {
            // The signature line each evaluation writes, as the first form does.
            qCDebug(lcFormula,
                    "CDataFile::calcFormula(CDataFile::slinedata *ld, QString &script, int size, bool &isError, int id, "
                    "bool textIfNotConvertible, QString* stringResultValue )");
            const int p = positions.at(k);
            bool textMode = false;
            const FormulaGlobals globals = p >= 0 && p < records.size()
                                               ? firstFormGlobals(records.at(p), names, size, p, textIfNotConvertible,
                                                                  &textMode)
                                               : FormulaGlobals();
            const int job = p >= 0 && p < records.size() ? queueRun(globals, script) : kStoppedRun;
            if (job >= 0 && stopAtError && !textMode)
                m_batch.jobs[job].endsBatchOnNaN = true;
            if (job >= 0 && !textMode)
                m_batch.jobs[job].numberOnly = true;
            jobs.append(job);
            textModes.append(textMode);
        }
        const QVector<sFormulaRun> runs = runQueuedJobs(jobs);
        for (int k = 0; k < runs.size(); ++k) {
            sFirstFormResult r;
            r.value = firstFormResult(runs.at(k), textModes.at(k), r.isError, &r.text);
            r.stopped = runs.at(k).stopped;
            each(r);
            if (r.isError && stopAtError)
                return;
        }
    }
}

int CFormulaEngine::recalculate(const QVector<int> &positions, Recalc how, const Turn &turn)
{
    const bool window = !turn;
    Pass pass(*this, window ? m_passWindow.turn : turn, window);
    flushFormulas();
    const quint64 writesBefore = slinedata::inputWriteMark();
    const bool keepBefore = m_keepUnscripted;
    const bool readingBefore = m_readingRecords;
    m_keepUnscripted = how != Recalc::Every;
    m_readingRecords = how == Recalc::Read;
    const QList<slinedata *> &records = m_document->doc.records;
    const int n = positions.size();
    // The pass reports its records (a pass nested in one that takes turns, that one's records).
    const bool reports = m_turn && !m_inTurn;
    if (reports) {
        m_turnTotal = n;
        m_turnDone = 0;
        m_turnQueued = 0;
    }
    // The most evaluations one record adds: a batch is run before it would grow past its size.
    int formulaFields = 0;
    for (const sheaderdata &h : qAsConst(m_document->doc.docHeader))
        formulaFields += h.type == D::FT_FORMULA ? 1 : 0;
    const int leftBefore = m_leftByTurn;
    int k = 0;
    {
        Batching batching(*this);
        int sinceRun = 0;
        while (k < n && !isPassCancelled()) {
            const int p = positions.at(k);
            ++k;
            if (p < 0 || p >= records.size())
                continue;
            if (reports)
                m_turnQueued = k - m_turnDone;
            calcFormula(records.at(p), p);
            // A batch's worth of evaluations, or of records computed without the engine: their
            // values are stored, and the window may answer before the next.
            if (m_batch.jobs.size() + formulaFields > kBatchJobs || ++sinceRun >= kBatchJobs) {
                flushFormulas();
                sinceRun = 0;
                if (reports) {
                    m_turnDone = k;
                    m_turnQueued = 0;
                }
                if (k < n)
                    takeTurn(k);
            }
        }
        // Here, in this pass's turns, whatever batch may be open around it.
        flushFormulas();
    }
    // What the pass did not reach keeps what it holds, and is not due again: the user chose so.
    int left = m_leftByTurn - leftBefore;
    for (int rest = k; rest < n; ++rest) {
        const int p = positions.at(rest);
        if (p >= 0 && p < records.size()) {
            records.at(p)->formulasOutdated = false;
            ++left;
        }
    }
    m_keepUnscripted = keepBefore;
    m_readingRecords = readingBefore;
    // Every record computed (or left by the user's choice): none is outdated at this mark.
    if (n == records.size())
        m_currentAt = writesBefore;
    return left;
}

void CFormulaEngine::calcAllFormulas()
{
    QVector<int> all(m_document->doc.records.size());
    std::iota(all.begin(), all.end(), 0);
    recalculate(all, Recalc::Every);
}

void CFormulaEngine::recalcOutdated()
{
    // Nothing was written since every record was current; and a pass already under way (this
    // is a turn of it) has its records.
    if (m_currentAt == slinedata::inputWriteMark() || m_passDepth > 0)
        return;
    const QList<slinedata *> &records = m_document->doc.records;
    QVector<int> outdated;
    if (m_document->headerIndexByType(D::FT_FORMULA) >= 0) {
        for (int i = 0; i < records.size(); ++i) {
            if (records.at(i)->formulasOutdated)
                outdated.append(i);
        }
    }
    // Taken before the pass: a record written while it lets the window answer is due next time.
    const quint64 mark = slinedata::inputWriteMark();
    if (!outdated.isEmpty())
        recalculate(outdated, Recalc::Changed);
    m_currentAt = mark;
}

void CFormulaEngine::calcFormulasAfterRead(slinedata *record, int position)
{
    if (!record)
        return;
    // Evaluating no script would replace the stored value by NaN, and the next save would
    // write that NaN over it.
    const bool keepBefore = m_keepUnscripted;
    const bool readingBefore = m_readingRecords;
    m_keepUnscripted = true;
    m_readingRecords = true;
    calcFormula(record, position);
    m_keepUnscripted = keepBefore;
    m_readingRecords = readingBefore;
}
