#include "CDataFile.h"

#include <QDebug>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <climits>
#include <cmath>

using D = CDataFile;

// The signature lines written on entry to the formula functions: on by default, and
// switched off by the rule "zt.formula.debug=false" (a load writes two a record).
Q_LOGGING_CATEGORY(lcFormula, "zt.formula")

namespace {

const QString kFieldPrefix = QStringLiteral("f_");
const QString kItemIdName = QStringLiteral("item_id");
const QString kTotalName = QStringLiteral("db_total");

// What a stopped script gives: its text, and NaN as its number.
const QString kStoppedText = QStringLiteral("Error: the formula ran too long and was stopped");

constexpr int kRatingMax = 5;

// Distinct scripts that keep a compiled function, and distinct dates whose instant is
// kept during a load; past these the caches start afresh.
constexpr int kCompiledFormulaMax = 1024;
constexpr int kScriptDatesMax = 1 << 16;
// The cached instant of an incomplete date, which gives an invalid Date.
constexpr qint64 kNoInstant = LLONG_MIN;

bool endsLine(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029);
}

// Where the first token of a script begins, past blanks and comments; the script's length
// when there is none, -1 inside an unclosed comment.
int firstTokenAt(const QString &s)
{
    int i = 0;
    const int n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace() || c == QChar(0xFEFF)) {
            ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('/')) {
            while (i < n && !endsLine(s.at(i)))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return -1;
            i = end + 2;
        } else {
            break;
        }
    }
    return i;
}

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
    const int at = firstTokenAt(s);
    if (at < 0 || at >= s.size())
        return false;
    // As a statement these begin a block or a declaration, not an expression.
    if (s.at(at) == QLatin1Char('{'))
        return false;
    int end = at;
    while (end < s.size() && (s.at(end).isLetterOrNumber() || s.at(end) == QLatin1Char('_') || s.at(end) == QLatin1Char('$')))
        ++end;
    const QStringRef word = s.midRef(at, end - at);
    for (const char *keyword : {"function", "class", "async", "let"}) {
        if (word == QLatin1String(keyword))
            return false;
    }
    return true;
}

bool isIdentifierStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool isIdentifierPart(QChar c)
{
    return isIdentifierStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool isDigitOrSeparator(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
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
    // Longest first, so that "===" is not read as "==" and "=".
    static const char *const punctuators[] = {
        ">>>=", "...", "===", "!==", "**=", "<<=", ">>=", ">>>", "&&=", "||=", "?\?=", "=>", "==", "!=", "<=",
        ">=", "&&", "||", "??", "?.", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "**", "<<",
        ">>", "(", ")", "[", "]", "{", "}", ".", ";", ",", "<", ">", "+", "-", "*", "/", "%", "&", "|", "^",
        "!", "~", "?", ":", "="};
    static const QSet<QString> allowed{"===", "!==", "==", "!=", "<=", ">=", "&&", "||", "??", "**", "<<", ">>",
                                       ">>>", "(", ")", ".", ";", ",", "<", ">", "+", "-", "*", "/", "%",
                                       "&", "|", "^", "!", "~", "?", ":"};
    if (s.contains(QLatin1String("<!--")) || s.contains(QLatin1String("-->")))
        return false;
    enum Prev { Start, Value, Dot, Operator } prev = Start;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c.unicode() > 127)
            return false;
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
            || c == QLatin1Char('\v') || c == QLatin1Char('\f')) {
            ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('/')) {
            while (i < n && !endsLine(s.at(i)))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 2;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            if (prev == Dot || prev == Value)
                return false;
            ++i;
            while (i < n && s.at(i) != c) {
                if (endsLine(s.at(i)))
                    return false;
                i += s.at(i) == QLatin1Char('\\') ? 2 : 1;
            }
            if (i >= n)
                return false;
            ++i;
            prev = Value;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            if (prev == Dot || prev == Value)
                return false;
            if (c == QLatin1Char('0') && i + 1 < n && QStringLiteral("xXoObB").contains(s.at(i + 1))) {
                i += 2;
                while (i < n && (isIdentifierPart(s.at(i))))
                    ++i;
            } else {
                while (i < n && isDigitOrSeparator(s.at(i)))
                    ++i;
                if (i < n && s.at(i) == QLatin1Char('.')) {
                    ++i;
                    while (i < n && isDigitOrSeparator(s.at(i)))
                        ++i;
                }
                if (i < n && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
                    ++i;
                    if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
                        ++i;
                    while (i < n && isDigitOrSeparator(s.at(i)))
                        ++i;
                }
            }
            // "1..constructor", "1.5.x" or "1n" would read as a member or a suffix.
            if (i < n && (isIdentifierPart(s.at(i)) || s.at(i) == QLatin1Char('.') || s.at(i) == QLatin1Char('\\')))
                return false;
            prev = Value;
        } else if (isIdentifierStart(c)) {
            const int start = i;
            while (i < n && isIdentifierPart(s.at(i)))
                ++i;
            if (i < n && s.at(i) == QLatin1Char('\\'))
                return false;
            const QString word = s.mid(start, i - start);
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
        } else {
            QString token;
            for (const char *p : punctuators) {
                if (s.midRef(i).startsWith(QLatin1String(p))) {
                    token = QLatin1String(p);
                    break;
                }
            }
            if (token.isEmpty() || !allowed.contains(token))
                return false;
            // After an operator or at the start a "/" opens a regular expression.
            if (token == QLatin1String("/") && prev != Value)
                return false;
            if (token == QLatin1String(".") && prev != Value)
                return false;
            i += token.size();
            prev = token == QLatin1String(".") ? Dot : token == QLatin1String(")") ? Value : Operator;
        }
    }
    return prev != Dot;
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

const QSet<QString> *D::fieldsReadBy(const QString &script)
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

const QString &D::fieldGlobalName(int index, const QString &key)
{
    if (m_fieldGlobalNames.size() <= index)
        m_fieldGlobalNames.resize(index + 1);
    QPair<QString, QString> &known = m_fieldGlobalNames[index];
    if (known.first != key || known.second.isEmpty())
        known = {key, kFieldPrefix + key};
    return known.second;
}

const CArithmeticFormula *D::arithmeticFormula(const QString &script)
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

bool D::calcArithmeticFormula(slinedata *ld, int idx, int id, const QString &script)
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
        int j = doc.docHeader.size() - 1;
        while (j >= 0 && doc.docHeader.at(j).key != keys.at(k))
            --j;
        if (j < 0)
            return false;
        const sheaderdata &h = doc.docHeader.at(j);
        switch (h.type) {
        case FT_NUMBER:
            values[k] = ld->numberValue(j, FT_NUMBER, h.key);
            break;
        case FT_INTEGER:
        case FT_RATING:
            values[k] = ld->intValue(j, h.type, h.key);
            break;
        default:
            return false;
        }
        fieldOf[k] = j;
    }
    double result = 0.0;
    if (!f->evaluate(values, id, &result))
        return false;

    if (m_pendingGlobals.size() < doc.docHeader.size())
        m_pendingGlobals.resize(doc.docHeader.size());
    for (int k = 0; k < keys.size(); ++k) {
        sPendingGlobal &p = m_pendingGlobals[fieldOf[k]];
        p.set = true;
        p.value = values[k];
    }
    m_pendingItemIdSet = true;
    m_pendingItemId = id;

    // Stored as the engine's two runs would store it (see calcFormula).
    const sheaderdata &field = doc.docHeader.at(idx);
    auto *v = static_cast<sfieldFormula *>(ld->findField(idx, FT_FORMULA, field.key));
    if (!v)
        return true;
    if (field.flags & sheaderdata::FLAG_FORMULA_AS_TEXT) {
        v->textValue = CArithmeticFormula::numberText(result);
    } else {
        v->value = result;
        // Only an infinite result can have a text that is not a number.
        const QString text = std::isinf(result) ? CArithmeticFormula::numberText(result) : QString();
        v->resultText = text.isEmpty() || readsAsCNumber(text) ? QString("") : text;
    }
    if (!m_readingRecords)
        syncScriptGlobals();
    return true;
}

void D::syncScriptGlobals()
{
    if (!m_pendingItemIdSet)
        return;
    if (m_scriptGlobal.isUndefined())
        m_scriptGlobal = scriptEngine.globalObject();
    for (int j = 0; j < m_pendingGlobals.size() && j < doc.docHeader.size(); ++j) {
        sPendingGlobal &p = m_pendingGlobals[j];
        if (!p.set)
            continue;
        // Numbers as doubles, Integer and Rating values as ints, as calcFormula gives them.
        const sheaderdata &h = doc.docHeader.at(j);
        const QString &name = fieldGlobalName(j, h.key);
        m_scriptGlobal.setProperty(name, h.type == FT_NUMBER ? QJSValue(p.value) : QJSValue(int(p.value)));
        p.set = false;
    }
    m_scriptGlobal.setProperty(kItemIdName, QJSValue(m_pendingItemId));
    m_pendingItemIdSet = false;
}

D::sFormulaRun D::runFormula(const FormulaGlobals &globals, const QString &script)
{
    syncScriptGlobals();
    // Every script that runs is looked at once, so that one able to leave code behind
    // makes all later runs set every field global.
    fieldsReadBy(script);
    sFormulaRun run;
    if (m_stoppedFormulas.contains(script)) {
        run.stopped = true;
    } else {
        const auto known = compileFormulas ? m_compiledFormulas.find(script) : m_compiledFormulas.end();
        const bool seen = known != m_compiledFormulas.end();
        // Setting a global may call a setter an earlier script defined, and reading the
        // result may call its toString or valueOf: all of it counts against the limit.
        m_formulaWatchdog.arm(formulaTimeLimitMs);
        if (m_scriptGlobal.isUndefined())
            m_scriptGlobal = scriptEngine.globalObject();
        for (const auto &g : globals)
            m_scriptGlobal.setProperty(g.first, g.second);
        const QJSValue r = seen && known->isCallable() ? known->call() : scriptEngine.evaluate(script, QString(), 1);
        run.text = r.toString();
        run.number = r.isError() ? qQNaN() : r.toNumber();
        // A syntax error is left out of the cache: only a script that parses as a program
        // may be compiled, and a script that throws one itself is simply tried again.
        const bool decide = compileFormulas && !seen && !(r.isError() && r.errorType() == QJSValue::SyntaxError);
        const QJSValue compiled = decide ? compiledFormula(script) : QJSValue();
        if (m_formulaWatchdog.disarm()) {
            scriptEngine.setInterrupted(false);
            m_stoppedFormulas.insert(script);
            run.stopped = true;
        } else if (decide) {
            if (m_compiledFormulas.size() >= kCompiledFormulaMax)
                m_compiledFormulas.clear();
            m_compiledFormulas.insert(script, compiled);
        }
    }
    if (run.stopped) {
        run.text = kStoppedText;
        run.number = qQNaN();
    }
    return run;
}

QJSValue D::compiledFormula(const QString &script)
{
    if (!keepsMeaningInFunction(script))
        return QJSValue();
    // The line break ends a trailing "//" comment before the closing bracket. Called without
    // a "this", the function runs with the global object as "this", as the script did.
    const QJSValue f = scriptEngine.evaluate(QStringLiteral("(function () { return (") + script
                                             + QStringLiteral("\n); })"));
    return f.isCallable() ? f : QJSValue();
}

// Midnight local time; an incomplete date (month or day 0) gives an invalid Date.
QJSValue D::scriptDate(int packedDate)
{
    if (!m_readingRecords)
        return scriptEngine.toScriptValue(QDateTime(sfieldDate::unpack(packedDate), QTime(0, 0), Qt::LocalTime));
    auto known = m_scriptDateMs.constFind(packedDate);
    if (known == m_scriptDateMs.constEnd()) {
        if (m_scriptDateMs.size() >= kScriptDatesMax)
            m_scriptDateMs.clear();
        const QDateTime local(sfieldDate::unpack(packedDate), QTime(0, 0), Qt::LocalTime);
        known = m_scriptDateMs.insert(packedDate, local.isValid() ? local.toMSecsSinceEpoch() : kNoInstant);
    }
    // The engine keeps only the instant, which a UTC time carries without the time zone.
    return scriptEngine.toScriptValue(*known == kNoInstant ? QDateTime()
                                                           : QDateTime::fromMSecsSinceEpoch(*known, Qt::UTC));
}

bool D::plainFieldGlobal(const slinedata *ld, int j, const sheaderdata &h, QJSValue *out)
{
    // Numbers, integers, ratings and dates reach scripts the same way in every form of
    // evaluation; only text fields differ between them.
    switch (h.type) {
    case FT_NUMBER:
        *out = QJSValue(ld->numberValue(j, FT_NUMBER, h.key));
        return true;
    case FT_INTEGER:
    case FT_RATING:
        *out = QJSValue(ld->intValue(j, h.type, h.key));
        return true;
    case FT_DATE:
        *out = scriptDate(ld->intValue(j, FT_DATE, h.key));
        return true;
    default:
        return false;
    }
}

double D::calcFormula(slinedata *ld, QString &script, int size, bool &isError, int id, bool textIfNotConvertible,
                      QString *stringResultValue)
{
    qCDebug(lcFormula,
            "CDataFile::calcFormula(CDataFile::slinedata *ld, QString &script, int size, bool &isError, int id, "
            "bool textIfNotConvertible, QString* stringResultValue )");
    if (!ld) {
        isError = true;
        return qQNaN();
    }
    bool textMode = false;
    FormulaGlobals globals;
    for (int j = 0; j < doc.docHeader.size(); ++j) {
        const sheaderdata &h = doc.docHeader.at(j);
        const QString &name = fieldGlobalName(j, h.key);
        if (!script.contains(name))
            continue;
        QJSValue plain;
        if (plainFieldGlobal(ld, j, h, &plain)) {
            globals.append({name, plain});
            continue;
        }
        switch (h.type) {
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
    qCDebug(lcFormula, "void CDataFile::calcFormula(CDataFile::slinedata *ld, int idx, int id)");
    if (!ld || idx < 0 || idx >= doc.docHeader.size() || idx >= ld->fieldCount() || ld->isFieldNull(idx))
        return;
    const sheaderdata &field = doc.docHeader.at(idx);
    if (field.type != FT_FORMULA)
        return;

    const auto *node = static_cast<const sfieldFormula *>(ld->findField(idx, FT_FORMULA, field.key));
    QString script = node ? node->script : QString();
    if (script.isEmpty() && !field.values.isEmpty())
        script = field.values.first();
    if (script.isEmpty() && m_readingRecords)
        return;

    // A script that can only read the fields it names gets just their globals; the others
    // keep older values that it cannot see.
    const QSet<QString> *reads = fieldsReadBy(script);
    if (reads && nativeFormulas && !m_stoppedFormulas.contains(script) && calcArithmeticFormula(ld, idx, id, script))
        return;
    sfieldFormula v = ld->formulaField(idx, nullptr, field.key);
    FormulaGlobals globals;
    globals.reserve((reads ? reads->size() : doc.docHeader.size()) + 1);
    for (int j = 0; j < doc.docHeader.size(); ++j) {
        const sheaderdata &h = doc.docHeader.at(j);
        if (reads && !reads->contains(h.key))
            continue;
        const QString &name = fieldGlobalName(j, h.key);
        QJSValue plain;
        if (plainFieldGlobal(ld, j, h, &plain)) {
            globals.append({name, plain});
            continue;
        }
        switch (h.type) {
        case FT_STRING:
        case FT_CATEGORY: {
            const QString s = ld->stringValue(j, h.type, h.key);
            double number = 0.0;
            globals.append({name, readsAsCNumber(s, &number) ? QJSValue(number) : QJSValue(s)});
            break;
        }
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
    qCDebug(lcFormula, "CDataFile::calcFormula(CDataFile::slinedata *ld, int id)");
    for (int j = 0; j < doc.docHeader.size(); ++j) {
        if (doc.docHeader.at(j).type == FT_FORMULA)
            calcFormula(ld, j, id);
    }
}

void D::calcFormulaField(const QString &formula, const QString &nameField)
{
    qCDebug(lcFormula, " CDataFile::calcFormulaField(QString formula, QString nameField)");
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
