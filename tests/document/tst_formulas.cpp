/*
 * Tests how a document evaluates its formulas: scripts run for one record, Formula values stored
 * in records, a formula applied to a whole field, and passes over many records. A small document
 * is built and filled, calcFormula or the formula engine is called, and the slots read back
 * numbers, texts and error flags. Several slots run one setup in two documents, one with a
 * shortcut switched off, and demand equal results and equal globals. Others feed in endless or
 * very costly scripts and check the time limit, the list of stopped formulas and that evaluation
 * goes on afterwards. CArithmeticFormula is held against a QJSEngine bit for bit.
 */
#include <QtTest>

#include "CArithmeticFormula.h"
#include "CDataFile.h"
#include "CFormulaEngine.h"
#include "CScriptOrigin.h"
#include "CScriptWatchdog.h"
#include "DocumentFixture.h"
#include "ScopedVariable.h"
#include "TestTimeScale.h"
#include "ZtTestEnvironment.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>

#include <unistd.h>

using D = CDataFile;

// Processor time (user and system) of this process's children, the script process among them,
// in milliseconds, from their statistics; 0 where none can be read.
static qint64 childrenProcessorMs()
{
    // Clock ticks per second, the unit of the times read below. With 100 ticks a second, 7 ticks
    // become 7 * 1000 / 100 = 70 ms.
    const long ticks = sysconf(_SC_CLK_TCK);
    const QByteArray self = QByteArray::number(qint64(getpid()));
    qint64 sum = 0;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // Entries that are no process are not sorted out by name: they have no stat file to open
        // or name another parent. A process may also end between the listing and the open, hence
        // the quiet skip.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command name stands in brackets and may itself hold blanks or brackets, so the split
        // starts after the last closing one. From there field 0 is the state, 1 the parent's
        // number, 11 and 12 the user and system ticks.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12 && fields.at(1) == self)
            sum += fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }
    return ticks > 0 ? sum * 1000 / ticks : 0;
}

// A document with fields of the given types (keys "f0", "f1", ...) and `records` records.
struct FormulaDoc
{
    D d{nullptr, nullptr};

    FormulaDoc(const QList<int> &types, int records = 1)
    {
        // Structure first, then the records, whose nodes are laid out from it, then
        // updateDocumentState. The tests that rename keys afterwards call updateDocumentState
        // again.
        d.doc.docHeader = makeHeader(types);
        for (int i = 0; i < records; ++i) {
            auto *r = new D::slinedata;
            d.initRecordFields(r);
            d.doc.records.append(r);
        }
        d.updateDocumentState();
    }
    D::slinedata *rec(int i = 0) { return d.doc.records.at(i); }

    // The first form with the usual arguments; text receives a text result.
    double eval(const QString &script, bool *isError = nullptr, QString *text = nullptr, int record = 0,
                int id = 7, bool textIfNotConvertible = true)
    {
        // calcFormula takes the script by non-const reference, so it gets a copy. The record count
        // is passed as the size and shows up in scripts as db_total; id shows up as item_id, 7
        // unless a test gives another.
        QString s = script;
        bool err = false;
        const double v = d.calcFormula(rec(record), s, d.doc.records.size(), err, id, textIfNotConvertible, text);
        if (isError)
            *isError = err;
        return v;
    }

    // The script's result as text, evaluated through a text-result Formula field at `idx`.
    QString textOf(int idx, const QString &script, int record = 0)
    {
        // The flag stays set on the field, so later evaluations through it store text as well. The
        // first form is not used here: the script goes through the record's stored formula and the
        // text is read back from textValue.
        d.doc.docHeader[idx].flags |= D::sheaderdata::FLAG_FORMULA_AS_TEXT;
        rec(record)->setFormulaScript(idx, script);
        d.calcFormula(rec(record), idx, rec(record)->id);
        return rec(record)->formulaField(idx).textValue;
    }
};

// Far above any real run on a loaded machine, stretched for instrumented builds (the thread
// checker slows the refused deep nestings about eight times, a loaded machine a few times more):
// only a hang exceeds it.
const qint64 kHangCeilingMs = ztScaledMs(60000);

// `script` preceded by a statement that counts its runs in the global `counter`, which the
// engine keeps after the script was stopped.
QString countedRun(const QString &counter, const QString &script)
{
    // Both places are filled in one arg call, so a %1 inside the script would not be replaced by
    // the counter. The complete text is what the engine knows the formula by: tests pass the
    // counted script, not the bare one, to isFormulaStopped.
    return QString("%1 = (typeof %1 == 'number' ? %1 : 0) + 1; %2").arg(counter, script);
}

int runCount(D &d, const QString &counter)
{
    // The typeof test keeps the read from throwing when no counted script has run yet; the answer
    // is then 0.
    return int(d.formulaEngine().evaluateInEngine(QString("typeof %1 == 'number' ? %1 : 0").arg(counter)).number);
}

// Equal bit for bit: tells -0 from 0 and one NaN from another.
bool sameBits(double a, double b)
{
    // The == operator would call 0 and -0 equal and a NaN unequal to itself, hence the comparison
    // of the bytes.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

QString describe(double v)
{
    // 17 significant digits tell any two finite doubles apart, and the bits also show which NaN it
    // is: 1.0 prints as 1 [3ff0000000000000].
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    return QString("%1 [%2]").arg(v, 0, 'g', 17).arg(bits, 16, 16, QLatin1Char('0'));
}

double fromBits(quint64 bits)
{
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// What a compiled formula gives for the values against the engine's result: a decided
// result must be the engine's number bit for bit, with the engine's text. Empty when they
// agree (or the formula leaves the result to the engine).
QString arithmeticDifference(const CArithmeticFormula &f, const double *values, int itemId, const QJSValue &engine,
                             bool *decided = nullptr)
{
    // A refusal by evaluate gives an empty text, just like agreement. Callers that need to know
    // that something was compared pass decided and check it.
    double native = 0.0;
    const bool ok = f.evaluate(values, itemId, &native);
    if (decided)
        *decided = ok;
    if (!ok)
        return QString();
    const double expected = engine.toNumber();
    if (!sameBits(native, expected))
        return QString("value %1, engine %2 (%3)").arg(describe(native), describe(expected), engine.toString());
    const QString text = CArithmeticFormula::numberText(native);
    if (text != engine.toString())
        return QString("text %1, engine %2").arg(text, engine.toString());
    return QString();
}

// A Number field's value reaches scripts as a double, an Integer's or Rating's and the item
// id as an int: the engine keeps the two distinct.
void setFieldGlobal(QJSEngine &engine, const QString &key, double value, bool isInt)
{
    // The conversion to int loses nothing here, because the callers pass true just for values that
    // came from an int.
    engine.globalObject().setProperty("f_" + key, isInt ? QJSValue(int(value)) : QJSValue(value));
}

// Random plain arithmetic over f_a (a Number), f_b (an Integer), f_c (a Rating) and item_id,
// with the brackets precedence needs, sometimes more, and assorted blanks.
class ArithmeticWriter
{
public:
    // Shares the caller's generator by reference, so formulas and field values come from one
    // seeded sequence and a failing run can be repeated; the generator must outlive the writer.
    explicit ArithmeticWriter(QRandomGenerator &random) : m_random(random) {}

    QString expression(int depth) { return write(depth).text; }

private:
    // binds: 0 a sum, 1 a product, 2 anything that needs no brackets.
    struct Expr
    {
        QString text;
        // The caller compares this rank with that of its own operator to decide on brackets.
        // Bracketed text gets 2, whatever stands inside.
        int binds;
    };

    Expr write(int depth)
    {
        // Out of ten draws three give an operand, two a sign and five an operator with two sides.
        // At depth 0 the draw is skipped and an operand follows, which ends the recursion, as the
        // other two pass a smaller depth on.
        const int pick = depth <= 0 ? 0 : int(m_random.bounded(10));
        Expr e = pick < 3 ? leaf() : pick < 5 ? sign(depth - 1) : binary(depth - 1);
        if (m_random.bounded(12) == 0)
            e = {"(" + blank() + e.text + blank() + ")", 2};
        return e;
    }

    Expr leaf()
    {
        // The list holds forms with a missing digit before or after the point, exponents of either
        // sign, and whole numbers around the limits of 32-bit ints and beyond 2^53. No literal
        // starts with 0 followed by a digit, which would be octal.
        static const QStringList literals{"0", "1", "2", "3", "7", "10", "100", "0.5", ".5", "1.", "0.1", "0.2",
                                          "0.3", "1.5e3", "2.5E-3", "4e+2", "1e300", "1e-300", "1e21",
                                          "9007199254740993", "123456.789", "3.14159", "65536", "2147483647",
                                          "2147483648", "4294967296"};
        // The weights favour fields and item_id: 12 of the 20 draws name one, the other 8 write a
        // literal.
        const int pick = int(m_random.bounded(20));
        if (pick < 5)
            return {literals.at(int(m_random.bounded(literals.size()))), 2};
        if (pick < 7)
            return {QString::number(m_random.bounded(1000000)), 2};
        if (pick < 8)
            return {QString("%1.%2").arg(m_random.bounded(1000)).arg(m_random.bounded(1000)), 2};
        if (pick < 12)
            return {"f_a", 2};
        if (pick < 15)
            return {"f_b", 2};
        if (pick < 17)
            return {"f_c", 2};
        return {"item_id", 2};
    }

    Expr sign(int depth)
    {
        const QString op = m_random.bounded(3) == 0 ? "+" : "-";
        Expr operand = write(depth);
        // A sign takes hold before a product or a sum: -f_a * 2 negates f_a alone. The brackets
        // make it apply to the whole operand.
        if (operand.binds < 2)
            operand.text = "(" + operand.text + ")";
        // "--" and "++" are other operators.
        const bool spaced = operand.text.startsWith('-') || operand.text.startsWith('+');
        return {op + (spaced ? QString(" ") : blank()) + operand.text, 2};
    }

    Expr binary(int depth)
    {
        static const QString ops = "+-*/%";
        const QChar op = ops.at(int(m_random.bounded(ops.size())));
        const int binds = op == '+' || op == '-' ? 0 : 1;
        // The two draws stand in separate statements, which fixes their order; as parts of one
        // expression the order would be open and the same seed could give another formula.
        Expr left = write(depth);
        Expr right = write(depth);
        // A sum under * becomes (1 + 2) * 3, while a product on the left of a sum stays bare. On
        // the right equal rank is enough: 1 - (2 - 3) would change its meaning without brackets.
        if (left.binds < binds)
            left.text = "(" + left.text + ")";
        // Left to right: an operand of the same rank on the right keeps its brackets.
        if (right.binds <= binds)
            right.text = "(" + right.text + ")";
        // The blank is needed just for a repeated character: - before -f_a would read as --, while
        // + before -f_a can stand without one.
        const bool spaced = right.text.startsWith(op);
        return {left.text + blank() + op + (spaced ? QString(" ") : blank()) + right.text, binds};
    }

    QString blank()
    {
        // The single blank is listed three times and so comes up more often than the others. Line
        // breaks are included, since a break between an operand and a following operator does not
        // end the statement.
        static const QStringList blanks{"", " ", " ", " ", "  ", "\n", "\t", "\r\n"};
        return blanks.at(int(m_random.bounded(blanks.size())));
    }

    QRandomGenerator &m_random;
};

// A Number value of every kind: whole and fractional, tiny, huge, zero of either sign.
double randomNumber(QRandomGenerator &random)
{
    // Values where arithmetic changes its behaviour: the two zeros, the smallest denormal, the
    // largest double, infinity, and whole numbers near the end of exact integers.
    static const double edges[] = {0.0, -0.0, 1.0, -1.0, 2.5, 0.1, 1e300, -1e300, 5e-324, DBL_MAX, -DBL_MIN,
                                      qInf(), 4503599627370496.5, 9007199254740992.0};
    switch (random.bounded(6)) {
    case 0:
        return edges[random.bounded(int(sizeof edges / sizeof *edges))];
    case 1:
        return double(random.bounded(-1000000, 1000000));
    case 2:
        return random.bounded(2000.0) - 1000.0;
    case 3:
        return random.bounded(-100000, 100000) / 100.0;
    case 4: {
        double v = 0.0;
        // Draws again while the bits form a NaN or an infinity. Infinity is in the table above;
        // NaN is not produced here and has test rows of its own.
        do
            v = fromBits(random.generate64());
        while (!std::isfinite(v));
        return v;
    }
    default:
        return double(random.bounded(-10, 10));
    }
}

int randomInt(QRandomGenerator &random)
{
    // 46341 is the smallest positive whole number whose square, 2147488281, passes INT_MAX, so f_b
    // * f_b leaves the range of an int just there.
    static const int edges[] = {0, 1, -1, INT_MAX, INT_MIN, 46341, -46341, 65536};
    switch (random.bounded(4)) {
    case 0:
        return edges[random.bounded(int(sizeof edges / sizeof *edges))];
    case 1:
        return int(random.generate());
    default:
        return random.bounded(-1000, 1000);
    }
}

// The "f_" globals of `keys` and item_id as the engine holds them, read by a script that only
// reads: what the document has set in it by itself (numbers with their bits).
QString heldGlobals(D &d, const QStringList &keys)
{
    QStringList names;
    for (const QString &key : keys)
        names << "'f_" + key + "'";
    names << "'item_id'";
    // Names and values are read by one script in one run, so the text shows a single state of the
    // engine. Numbers are printed with their eight bytes in hex, which tells 0 from -0; their
    // plain text would be 0 for both.
    const QString probe
        = "(function (g, names) { return names.map(function (n) { var v = g[n];"
          " if (typeof v == 'number') { var b = new DataView(new ArrayBuffer(8)); b.setFloat64(0, v); var h = '';"
          " for (var i = 0; i < 8; ++i) h += ('0' + b.getUint8(i).toString(16)).slice(-2);"
          " return n + ' = number ' + v + ' [' + h + ']'; }"
          " if (typeof v == 'string') return n + ' = string ' + v;"
          " return v === undefined ? n + ' = undefined' : n + ' = other ' + v; }).join('; '); })(this, ["
          + names.join(", ") + "])";
    return d.formulaEngine().evaluateInEngine(probe).text;
}

// A script that reads the globals `names` (script expressions giving each name) by computed
// name, so that it names none of them itself, and also tells an int from a double: the
// engine's product of a whole number it holds as an int with zero is never -0.
QString globalsProbe(const QStringList &names)
{
    // An int 3 gives 3 * 0 * -1 = 0 and ends in Infinity, a double 2.5 gives -0 and ends in
    // -Infinity. The second argument of map hands over the global object as this, by which the
    // names are looked up.
    return "[" + names.join(", ")
           + "].map(function (name) { var v = this[name]; return name + '=' + typeof v + ':' + v"
             " + (typeof v == 'number' ? ':' + 1 / ((v < 0 ? -v : v) * 0 * -1) : ''); }, this).join('; ')";
}

QStringList computedFieldNames(const QStringList &keys)
{
    // Gives script text, not the finished name: the key f0 becomes 'f_' + 'f0', so that f_f0 does
    // not appear in the probing script, which would have the document set it.
    QStringList names;
    for (const QString &key : keys)
        names << "'f_' + '" + key + "'";
    return names;
}

// The globals with item_id read straight from the engine, then again through the first form
// of calcFormula (which sets an item_id of its own). Either run leaves the engine holding
// code: for after the formulas only.
QString probedGlobals(D &d, const QStringList &keys, const QString &wordField)
{
    // The probe reads globals by computed name, so it belongs after the last formula of a test:
    // unnamedGlobalsAreLeftAlone shows that such a script makes later runs set the globals of
    // fields their formula does not name.
    d.formulaEngine().scriptEngineHoldsCode();
    QString out = "engine: "
                  + d.formulaEngine().evaluateInEngine(globalsProbe(computedFieldNames(keys) << "'item' + '_id'")).text;
    // Naming a String field that holds a word in the first record makes the result text.
    QString script = globalsProbe(computedFieldNames(keys)) + " // f_" + wordField;
    bool isError = true;
    QString text;
    d.calcFormula(d.doc.records.first(), script, d.doc.records.size(), isError, 0, true, &text);
    return out + " | first form: " + text + (isError ? " (error)" : "");
}

// Where two documents' Formula values differ, bit for bit in the number; empty when they agree.
QString formulaDifference(const D::slinedata *a, const D::slinedata *b, int idx)
{
    const D::sfieldFormula x = a->formulaField(idx), y = b->formulaField(idx);
    // The numbers are compared by their bits, so a value of -0 against 0 counts as a difference
    // even though the two compare equal. The scripts themselves are not compared.
    if (!sameBits(x.value, y.value))
        return QString("value %1 against %2").arg(describe(x.value), describe(y.value));
    if (x.resultText != y.resultText)
        return QString("result text '%1' against '%2'").arg(x.resultText, y.resultText);
    if (x.textValue != y.textValue)
        return QString("text '%1' against '%2'").arg(x.textValue, y.textValue);
    return QString();
}

class TestFormulas : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and each data row, so filter rules set inside
    // one test do not carry over into the next.
    void init()
    {
        // Every form announces itself on the debug stream; only the tests below look at that.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    // ---- First form: a script evaluated for a record ----

    void stringFieldSwitchesToTextMode_data()
    {
        // A String field whose text is a plain number takes part as that number: 12.5 * 2 = 25.
        // Other text switches the evaluation to a text result: the return value is 0, no error is
        // raised, and the outcome, here NaN, arrives in text.
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("textIfNotConvertible");
        QTest::addColumn<double>("result");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isError");
        QTest::newRow("C-locale number") << "12.5" << true << 25.0 << "" << false;
        QTest::newRow("empty") << "" << true << 0.0 << "" << false;
        QTest::newRow("comma decimal: text mode") << "12,5" << true << 0.0 << "NaN" << false;
        QTest::newRow("word: text mode") << "abc" << true << 0.0 << "NaN" << false;
        // With textIfNotConvertible false the field's text is read leniently instead: the 4 is
        // picked out of the words and doubled to 8.
        QTest::newRow("word, no text wanted: locale reading") << "Price: 4 EUR" << false << 8.0 << "" << false;
    }
    void stringFieldSwitchesToTextMode()
    {
        QFETCH(QString, value);
        QFETCH(bool, textIfNotConvertible);
        QFETCH(double, result);
        QFETCH(QString, text);
        QFETCH(bool, isError);
        FormulaDoc f({D::FT_STRING});
        // The key stands both in the structure and on the record's node. Both are renamed, then
        // updateDocumentState is called, so that the script can name the field f_price.
        f.d.doc.docHeader[0].key = "price";
        f.rec()->fields[0]->setKey("price");
        f.d.updateDocumentState();
        f.rec()->setStringValue(0, value, D::FT_STRING);
        // Preset to true, so the check below also proves that the call writes the flag.
        bool err = true;
        QString got;
        QCOMPARE(f.eval("f_price * 2", &err, &got, 0, 7, textIfNotConvertible), result);
        QCOMPARE(got, text);
        QCOMPARE(err, isError);
    }

    void fieldValuesAsGlobals_data()
    {
        // Expected texts begin with typeof where the kind of value matters: a category holding 17
        // arrives as a number, not a string. Types without a usable value define no global, and
        // typeof of an unknown name gives undefined instead of an error.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number") << int(D::FT_NUMBER) << "typeof f_f0 + ':' + f_f0" << "number:2.5";
        QTest::newRow("integer") << int(D::FT_INTEGER) << "typeof f_f0 + ':' + f_f0" << "number:42";
        QTest::newRow("rating") << int(D::FT_RATING) << "typeof f_f0 + ':' + f_f0" << "number:4";
        QTest::newRow("category read as number") << int(D::FT_CATEGORY) << "typeof f_f0 + ':' + f_f0" << "number:17";
        QTest::newRow("date at local midnight") << int(D::FT_DATE)
                                                << "[f_f0.getFullYear(), f_f0.getMonth() + 1, f_f0.getDate(), "
                                                   "f_f0.getHours(), f_f0.getMinutes()].join('-')"
                                                << "2021-3-9-0-0";
        QTest::newRow("incomplete date is invalid") << int(D::FT_DATE) << "String(isNaN(f_f0.getTime()))" << "true";
        QTest::newRow("text field defines nothing") << int(D::FT_TEXT) << "typeof f_f0" << "undefined";
        QTest::newRow("tags define nothing") << int(D::FT_TAGS) << "typeof f_f0" << "undefined";
        QTest::newRow("fixed category defines nothing") << int(D::FT_FIXEDCATEGORY) << "typeof f_f0" << "undefined";
    }
    void fieldValuesAsGlobals()
    {
        QFETCH(int, type);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        // Field 1 is a String holding a word, so that the result comes back as text.
        FormulaDoc f({type, D::FT_STRING});
        D::slinedata *r = f.rec();
        r->setNumberValue(0, 2.5);
        r->setIntValue(0, type == D::FT_RATING ? 4 : 42, type);
        r->setStringValue(0, "17", type);
        r->setTags(0, {1, 2});
        // Month 0 marks a date without a month; a script must see an invalid Date for it rather
        // than a neighbouring month.
        r->setDateValue(0, QTest::currentDataTag() == QLatin1String("incomplete date is invalid")
                               ? D::sfieldDate::pack(2021, 0, 9)
                               : D::sfieldDate::pack(2021, 3, 9));
        r->setStringValue(1, "word", D::FT_STRING);
        QString text;
        bool err = true;
        // The script names f_f1 in a comment, which is enough to count as using that field. Its
        // value is a word, so the call returns 0 and delivers text.
        QCOMPARE(f.eval(script + " // f_f1", &err, &text), 0.0);
        QCOMPARE(text, expected);
        QVERIFY(!err);
    }

    void globalsBeyondTheFields()
    {
        FormulaDoc f({D::FT_NUMBER, D::FT_NUMBER}, 3);
        f.rec(0)->setNumberValue(0, 3.0);
        f.rec(1)->setNumberValue(0, 8.0);

        QCOMPARE(f.eval("item_id", nullptr, nullptr, 0, 41), 41.0);
        // Only the names a script contains are set.
        QCOMPARE(f.eval("Object.keys(this).filter(function (k) { return k.indexOf('f_') === 0; }).length"), 0.0);
        // The name is put together so that the script does not contain it. This has to run before
        // the next line, which names db_total and thereby sets it to the 3 records of the
        // document.
        QCOMPARE(f.eval("typeof this['db_' + 'total'] === 'undefined' ? 1 : 0"), 1.0);
        QCOMPARE(f.eval("db_total"), 3.0);

        // A global stays from one evaluation to the next until overwritten.
        QCOMPARE(f.eval("f_f0"), 3.0);
        // Record 1 holds 8, but the script does not name f_f0, so the 3 left by record 0 is read.
        // Naming it, as in the next line, sets the global anew.
        QCOMPARE(f.eval("this['f_' + 'f0']", nullptr, nullptr, 1), 3.0);
        QCOMPARE(f.eval("f_f0", nullptr, nullptr, 1), 8.0);
    }

    void numericResults_data()
    {
        // Infinity counts as a result, NaN as an error, and numeric text is converted. With no
        // String field in play the text stays empty even when the script gives a word or throws.
        QTest::addColumn<QString>("script");
        QTest::addColumn<double>("result");
        QTest::addColumn<bool>("isError");
        QTest::newRow("number") << "6 * 7" << 42.0 << false;
        QTest::newRow("numeric text") << "'12'" << 12.0 << false;
        QTest::newRow("infinity is a result") << "1 / 0" << qInf() << false;
        QTest::newRow("NaN") << "0 / 0" << qQNaN() << true;
        QTest::newRow("word") << "'abc'" << qQNaN() << true;
        QTest::newRow("reference error") << "no_such_name + 1" << qQNaN() << true;
        QTest::newRow("syntax error") << "1 +* 2" << qQNaN() << true;
        QTest::newRow("thrown error") << "throw new Error('x')" << qQNaN() << true;
        QTest::newRow("runaway recursion") << "function r() { return r(); } r()" << qQNaN() << true;
    }
    void numericResults()
    {
        QFETCH(QString, script);
        QFETCH(double, result);
        QFETCH(bool, isError);
        FormulaDoc f({D::FT_NUMBER});
        // Preset to the opposite of what is expected, so a call that leaves the flag alone fails.
        bool err = !isError;
        QString text;
        const double v = f.eval(script, &err, &text);
        QCOMPARE(err, isError);
        if (std::isnan(result))
            QVERIFY(std::isnan(v));
        else
            QCOMPARE(v, result);
        QVERIFY(text.isEmpty());
    }

    // The first form answers a missing record with NaN and the error flag. The other two have no
    // way to report and must simply return.
    void nullRecordIsAnError()
    {
        FormulaDoc f({D::FT_NUMBER});
        QString s = "1";
        bool err = false;
        QVERIFY(std::isnan(f.d.calcFormula(nullptr, s, 0, err, 0, true, nullptr)));
        QVERIFY(err);
        f.d.calcFormula(nullptr, 0, 0);
        f.d.calcFormula(nullptr, 0);
    }

    // ---- Second and third forms: Formula values of a record ----

    void formulaValueOfRecord_data()
    {
        // The record's own script wins over the field's first default. With neither, the outcome
        // is that of an empty script, undefined, kept as text beside the NaN.
        QTest::addColumn<QString>("ownScript");
        QTest::addColumn<QStringList>("defaults");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("resultText");
        QTest::newRow("default formula") << "" << QStringList{"1+1"} << 2.0 << "";
        QTest::newRow("own script first") << "f_f0 * 3" << QStringList{"1+1"} << 12.0 << "";
        QTest::newRow("no script at all") << "" << QStringList() << qQNaN() << "undefined";
        QTest::newRow("text result") << "'a' + 'b'" << QStringList() << qQNaN() << "ab";
        QTest::newRow("script error") << "nope()" << QStringList() << qQNaN()
                                      << "ReferenceError: nope is not defined";
        QTest::newRow("NaN") << "0/0" << QStringList() << qQNaN() << "";
    }
    void formulaValueOfRecord()
    {
        QFETCH(QString, ownScript);
        QFETCH(QStringList, defaults);
        QFETCH(double, value);
        QFETCH(QString, resultText);
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA});
        f.d.doc.docHeader[1].values = defaults;
        D::slinedata *r = f.rec();
        r->setNumberValue(0, 4.0);
        // Fills the value with old texts first: resultText must be replaced by the new outcome,
        // even by an empty one, while textValue belongs to text-result fields and must survive, as
        // must the script.
        D::sfieldFormula before = r->formulaField(1);
        before.script = ownScript;
        before.resultText = "stale";
        before.textValue = "kept";
        r->setFormulaField(1, before);

        f.d.calcFormula(r, 1, r->id);
        const D::sfieldFormula after = r->formulaField(1);
        if (std::isnan(value))
            QVERIFY(std::isnan(after.value));
        else
            QCOMPARE(after.value, value);
        QCOMPARE(after.resultText, resultText);
        QCOMPARE(after.textValue, QString("kept"));
        QCOMPARE(after.script, ownScript);
    }

    void textResultFormula()
    {
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA});
        D::slinedata *r = f.rec();
        D::sfieldFormula v = r->formulaField(1);
        // Here the roles are turned round: a field with a text result writes textValue and leaves
        // the number and resultText as they were. An error, too, ends up in textValue.
        v.value = 9.0;
        v.resultText = "kept";
        r->setFormulaField(1, v);
        QCOMPARE(f.textOf(1, "'n=' + f_f0"), QString("n=0"));
        QCOMPARE(r->formulaField(1).value, 9.0);
        QCOMPARE(r->formulaField(1).resultText, QString("kept"));
        QVERIFY(f.textOf(1, "bad(").startsWith("SyntaxError"));
    }

    void recordGlobalsOfEveryField_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // An empty String arrives as an empty text rather than as 0 or undefined. A comma decimal
        // stays text as well, since just the C-locale form is read as a number here.
        QTest::newRow("string number") << int(D::FT_STRING) << "12.5" << "number:12.5";
        QTest::newRow("string text") << int(D::FT_STRING) << "12,5" << "string:12,5";
        QTest::newRow("empty string stays text") << int(D::FT_STRING) << "" << "string:";
        QTest::newRow("category number") << int(D::FT_CATEGORY) << "3" << "number:3";
        QTest::newRow("category text") << int(D::FT_CATEGORY) << "Mint" << "string:Mint";
    }
    void recordGlobalsOfEveryField()
    {
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        FormulaDoc f({type, D::FT_FORMULA});
        f.rec()->setStringValue(0, value, type);
        // The script need not name the field: every field is set here.
        QCOMPARE(f.textOf(1, "typeof this['f_' + 'f0'] + ':' + this['f_' + 'f0']"), expected);
        QCOMPARE(f.textOf(1, "item_id"), QString::number(f.rec()->id));
        // db_total belongs to the first form, where the caller passes the number of records; this
        // form has no such argument.
        QCOMPARE(f.textOf(1, "typeof db_total"), QString("undefined"));
    }

    // One evaluation gives the value its number and, where the result is no number, its text.
    void scriptRunsOnce_data()
    {
        // Infinity keeps its number and also its word in resultText, whereas NaN leaves resultText
        // empty. The script can return its own run count, so a second evaluation would store 2.
        QTest::addColumn<QString>("result");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("resultText");
        QTest::newRow("a number") << "runs" << 1.0 << "";
        QTest::newRow("a word") << "'one'" << qQNaN() << "one";
        QTest::newRow("infinity") << "runs / 0" << qInf() << "Infinity";
        QTest::newRow("minus infinity") << "-runs / 0" << -qInf() << "-Infinity";
        QTest::newRow("not a number") << "runs * NaN" << qQNaN() << "";
    }
    void scriptRunsOnce()
    {
        QFETCH(QString, result);
        QFETCH(double, value);
        QFETCH(QString, resultText);
        FormulaDoc f({D::FT_FORMULA});
        D::slinedata *r = f.rec();
        r->setFormulaScript(0, "runs = (typeof runs === 'undefined' ? 0 : runs) + 1; " + result);
        f.d.calcFormula(r, 0, r->id);
        const D::sfieldFormula v = r->formulaField(0);
        if (std::isnan(value))
            QVERIFY2(std::isnan(v.value), qPrintable(describe(v.value)));
        else
            QCOMPARE(v.value, value);
        QCOMPARE(v.resultText, resultText);
        // The script counts in a global, so a second evaluation made just to fetch the text would
        // leave 2 here.
        QCOMPARE(f.eval("runs"), 1.0);
    }

    void formulaValueRefusals()
    {
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA});
        D::slinedata *r = f.rec();
        // The value 0 left in field 1 afterwards proves that none of the refused calls stored the
        // 5 this script gives.
        r->setFormulaScript(1, "5");
        f.d.calcFormula(r, 0, r->id);  // not a Formula field
        f.d.calcFormula(r, 2, r->id);  // beyond the structure
        f.d.calcFormula(r, -1, r->id);
        QCOMPARE(r->formulaField(1).value, 0.0);

        // A record with a single slot in a document of two fields: index 1 is valid in the
        // structure but not in the record, so both have to be checked.
        ScopedRecord shortRecord;
        shortRecord->appendField(D::createField(D::FT_NUMBER, "f0"), "f0");
        f.d.calcFormula(shortRecord.get(), 1, 0); // fewer slots than fields

        // The node is put back before the record is used again, so the slot is null for the one
        // call and the node is not lost.
        D::sfielddata *node = r->fields[1];
        r->fields[1] = nullptr;
        f.d.calcFormula(r, 1, r->id); // null slot
        r->fields[1] = node;
        QCOMPARE(r->formulaField(1).value, 0.0);
    }

    void everyFormulaOfRecord()
    {
        // A Number stands between two Formula fields, so the form that takes no field index must
        // find the formulas at 0 and 2 and pass over 1. The two records hold different numbers,
        // which shows a global carried over from the other one.
        FormulaDoc f({D::FT_FORMULA, D::FT_NUMBER, D::FT_FORMULA}, 2);
        for (int i = 0; i < 2; ++i) {
            D::slinedata *r = f.rec(i);
            r->setNumberValue(1, 10.0 * (i + 1));
            r->setFormulaScript(0, "f_f1 + 1");
            r->setFormulaScript(2, "item_id");
            f.d.calcFormula(r, r->id);
        }
        QCOMPARE(f.rec(0)->formulaField(0).value, 11.0);
        QCOMPARE(f.rec(1)->formulaField(0).value, 21.0);
        QCOMPARE(f.rec(0)->formulaField(2).value, double(f.rec(0)->id));
        QCOMPARE(f.rec(1)->formulaField(2).value, double(f.rec(1)->id));
    }

    // A record's own writes make its formulas due again, each written record once: its values,
    // its formula's script, its nodes; nothing else (a picture, a tag, its formulas' results).
    void outdatedFormulasFollowWrites_data()
    {
        // runs is how often the formula must run after the write, total its value then: 7.5 * 2 =
        // 15 for the Number. The String is not named by the formula, but its write still makes it
        // due, with the result unchanged at 6.
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("runs");
        QTest::addColumn<double>("total");
        QTest::newRow("nothing") << "" << 0 << 6.0;
        QTest::newRow("a Number") << "number" << 1 << 15.0;
        QTest::newRow("a String") << "string" << 1 << 6.0;
        QTest::newRow("the formula's script") << "script" << 1 << 7.0;
        QTest::newRow("a node replaced") << "node" << 1 << 0.0;
        QTest::newRow("a tag list") << "tags" << 0 << 6.0;
    }
    void outdatedFormulasFollowWrites()
    {
        QFETCH(QString, write);
        QFETCH(int, runs);
        QFETCH(double, total);
        // 0 Number, 1 String, 2 Tags, 3 Formula counting its runs.
        FormulaDoc f({D::FT_NUMBER, D::FT_STRING, D::FT_TAGS, D::FT_FORMULA}, 3);
        const QString counted = countedRun("runs", "f_f0 * 2");
        for (int i = 0; i < 3; ++i) {
            f.rec(i)->setNumberValue(0, 3.0);
            f.rec(i)->setFormulaScript(3, counted);
        }
        // The first pass computes the three formulas and leaves none of them due, so the
        // recalculation that follows must find nothing to do. From here the counter stands at 3
        // and the rows are judged by what is added.
        f.d.calcAllFormulas();
        QCOMPARE(runCount(f.d, "runs"), 3);
        // Nothing written since: nothing to compute.
        f.d.recalcOutdatedFormulas();
        QCOMPARE(runCount(f.d, "runs"), 3);

        D::slinedata *r = f.rec(1);
        if (write == "number") {
            r->setNumberValue(0, 7.5);
        } else if (write == "string") {
            r->setStringValue(1, "seven", D::FT_STRING);
        } else if (write == "script") {
            r->setFormulaScript(3, countedRun("runs", "f_f0 * 2 + 1"));
        } else if (write == "node") {
            // Freeing the Number's node leaves the formula reading 0, so its value falls from 6 to
            // 0.
            r->freeFieldAt(0);
        } else if (write == "tags") {
            r->setTags(2, {1, 2});
        }
        f.d.recalcOutdatedFormulas();
        QCOMPARE(runCount(f.d, "runs"), 3 + runs);
        QCOMPARE(r->formulaField(3).value, total);
        // The others were not written: each of them as it was.
        QCOMPARE(f.rec(0)->formulaField(3).value, 6.0);
        QCOMPARE(f.rec(2)->formulaField(3).value, 6.0);
        // What the formulas stored is no write of what they read.
        f.d.recalcOutdatedFormulas();
        QCOMPARE(runCount(f.d, "runs"), 3 + runs);
    }

    // A pass over many records takes turns: between its parts the turn runs with how far the
    // pass is, each record's formula runs once, and a turn that answers false ends the pass:
    // the records it did not reach keep the values they held.
    void passTakesTurns_data()
    {
        QTest::addColumn<int>("stopAfter"); // turns; 0: never stopped
        QTest::newRow("to its end") << 0;
        QTest::newRow("ended by its turn") << 3;
    }
    void passTakesTurns()
    {
        QFETCH(int, stopAfter);
        const int count = 8;
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA}, count);
        // Each run takes 60 ms on the clock (less of the processor on a busy machine) and gives
        // how many runs there were.
        const QString script = "var t = Date.now(); while (Date.now() - t < 60) {} "
                               "ztRuns = (typeof ztRuns == 'number' ? ztRuns : 0) + 1";
        for (int i = 0; i < count; ++i) {
            // -1 is a value the script cannot give, so records that were not reached are
            // recognised by it later.
            D::sfieldFormula v = f.rec(i)->formulaField(1);
            v.script = script;
            v.value = -1.0;
            f.rec(i)->setFormulaField(1, v);
        }
        QVector<int> done;
        // Called between parts with the number of records done so far. In the row that stops, the
        // third call returns false and so asks for the end of the pass.
        const CFormulaEngine::Turn turn = [&](int reached, int total) {
            done << reached;
            // QCOMPARE returns from the enclosing function without a value when it fails, which
            // this lambda, returning bool, does not allow; the inner lambda gives it a function it
            // may leave.
            [&] { QCOMPARE(total, count); }();
            return stopAfter == 0 || done.size() < stopAfter;
        };
        QVector<int> all(count);
        std::iota(all.begin(), all.end(), 0);
        // recalculate returns how many records it did not reach: 0 after a full pass, and count
        // minus the last reached otherwise.
        const int left = f.d.formulaEngine().recalculate(all, CFormulaEngine::Recalc::Every, turn);
        // With 60 ms a record a part should hold one of them, so eight records have seven gaps for
        // a turn. After a stop there must have been at least the three turns.
        QVERIFY2(done.size() >= (stopAfter ? stopAfter : count - 1),
                 qPrintable(QString("%1 turns").arg(done.size())));
        for (int k = 1; k < done.size(); ++k)
            QVERIFY(done.at(k) > done.at(k - 1));
        const int reached = stopAfter ? done.last() : count;
        QCOMPARE(left, count - reached);
        for (int i = 0; i < count; ++i) {
            const QString where = QString("item %1").arg(i);
            // The script gives its own run number, and records are computed in order, so record i
            // must hold i + 1. This fails both when a record is run twice and when one is passed
            // over.
            QVERIFY2(f.rec(i)->formulaField(1).value == (i < reached ? i + 1.0 : -1.0), qPrintable(where));
            QCOMPARE(f.rec(i)->formulaField(1).resultText, QString(""));
            // Holds for the unreached records as well: ending a pass early does not leave them
            // marked as outdated.
            QVERIFY2(!f.rec(i)->formulasOutdated, qPrintable(where));
        }
        QCOMPARE(runCount(f.d, "ztRuns"), reached);
    }

    // A part of a pass ends at about one script's time on the processor, however many jobs it
    // holds: records that turn slow after many quick ones still let the turns come between
    // them, each record's value its own.
    void slowRecordsAfterQuickOnesTakeTurns()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nzt.formula.debug=false"));
        // 1024 records that skip the loop are followed by 40 that take about 40 ms each. The slow
        // ones need some 1600 ms together, more than three times the limit of 500 ms, so several
        // parts have to end among them.
        const int quick = 1024;
        const int slow = 40;
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA}, quick + slow);
        f.d.formulaEngine().formulaTimeLimitMs = 500;
        // A loop of a fixed amount of work, about 40 ms of the processor on this machine whatever
        // its load: measured on the script process's processor time (a busy machine stretches
        // the clock, and the quickest of timed runs too), the clock's quickest run otherwise.
        qint64 quickestUs = LLONG_MAX;
        // Taken before and after the sample runs: the difference divided by their number is the
        // processor time of one run, in microseconds.
        const qint64 processorBefore = childrenProcessorMs();
        constexpr int kRuns = 16;
        for (int k = 0; k < kRuns; ++k) {
            const CScriptRunner::Result r = f.d.formulaEngine().evaluateInEngine(
                "var s = Date.now(); var x = 0; for (var i = 0; i < 2000000; ++i) x += i % 7; Date.now() - s");
            quickestUs = qMin(quickestUs, qint64(r.number * 1000));
        }
        const qint64 processorUs = (childrenProcessorMs() - processorBefore) * 1000 / kRuns;
        if (processorUs > 0)
            quickestUs = processorUs;
        // Scales the sample of 2,000,000 rounds to 40,000 microseconds: at 10,000 microseconds a
        // sample this gives 8,000,000 rounds. The lower bound of 1000 keeps a sample measured as 0
        // from dividing by zero and from giving a huge loop.
        const qint64 loops = qMax<qint64>(1, 2000000LL * 40000 / qMax<qint64>(1000, quickestUs));
        // One script for quick and slow records alike, told apart by item_id. It ends in item_id *
        // 2, so each value also proves that it was stored in its own record.
        const QString script = QString("if (item_id >= %1) { var x = 0; for (var i = 0; i < %2; ++i) x += i % 7; } "
                                       "item_id * 2").arg(quick).arg(loops);
        for (int i = 0; i < quick + slow; ++i)
            f.rec(i)->setFormulaScript(1, script);
        QVector<int> done;
        QVector<int> all(quick + slow);
        std::iota(all.begin(), all.end(), 0);
        f.d.formulaEngine().recalculate(all, CFormulaEngine::Recalc::Every, [&](int reached, int) {
            done << reached;
            return true;
        });
        // Turns among the slow records: one part would have held them all.
        int amongSlow = 0;
        // Turns up to and including the 1024th record or at the very end say nothing about the
        // slow part and are not counted.
        for (int reached : qAsConst(done))
            amongSlow += reached > quick && reached < quick + slow ? 1 : 0;
        QStringList turns;
        for (int reached : qAsConst(done))
            turns << QString::number(reached);
        QVERIFY2(amongSlow >= 2, qPrintable("turns at " + turns.join(", ")));
        for (int i = 0; i < quick + slow; ++i)
            QVERIFY2(f.rec(i)->formulaField(1).value == 2.0 * i, qPrintable(QString("item %1").arg(i)));
        // The slow runs share one script and add up to more than the limit, yet each alone stays
        // below it; the limit must be applied to a single run.
        QVERIFY(!f.d.formulaEngine().isFormulaStopped(script));
    }

    // A process that ends under a part of a pass (a built-in past its limit) is held against the
    // formula it ended on alone: the records around it, of another script, get their values.
    void processEndedUnderAPartStopsOneFormula()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nzt.formula.debug=false"));
        const int count = 200;
        const int hostileAt = 150;
        // Record 150 stands well inside the list, so records before and after it may share its
        // part and must be computed although the process ends.
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA}, count);
        f.d.formulaEngine().formulaTimeLimitMs = 100;
        // The empty text in front makes this a string expression, which keeps it with the engine:
        // CArithmeticFormula refuses it. The text is still a number and is stored as one, without
        // resultText.
        const QString quick = "'' + item_id * 2";
        // A single built-in call that walks over up to 1e15 positions, during which no script
        // statement is executed.
        const QString hostile = "Array.prototype.includes.call({length: 1e15}, 1)";
        for (int i = 0; i < count; ++i)
            f.rec(i)->setFormulaScript(1, i == hostileAt ? hostile : quick);
        QVector<int> all(count);
        std::iota(all.begin(), all.end(), 0);
        QElapsedTimer clock;
        clock.start();
        f.d.formulaEngine().recalculate(all, CFormulaEngine::Recalc::Every, [](int, int) { return true; });
        QVERIFY2(clock.elapsed() < kHangCeilingMs, qPrintable(QString::number(clock.elapsed())));
        for (int i = 0; i < count; ++i) {
            const D::sfieldFormula v = f.rec(i)->formulaField(1);
            const QString where = QString("item %1: %2 %3").arg(i).arg(v.value).arg(v.resultText);
            if (i == hostileAt)
                QVERIFY2(v.resultText == CFormulaEngine::stoppedText(), qPrintable(where));
            else
                QVERIFY2(v.value == 2.0 * i && v.resultText.isEmpty(), qPrintable(where));
        }
        // The stop is remembered for the script that was running at the end and not for the quick
        // one, which would otherwise be refused from then on.
        QVERIFY(f.d.formulaEngine().isFormulaStopped(hostile));
        QVERIFY(!f.d.formulaEngine().isFormulaStopped(quick));
    }

    // ---- Whole-field form ----

    void wholeField_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QList<double>>("expected");
        // The value the records start with. A formula that fails, gives text, or meets a field
        // type it does not fill must leave it.
        const QList<double> kept{1, 1, 1};
        // Results are fitted to the field: ratings are cut to whole numbers within 0 and 5,
        // integers drop their fraction toward zero and stop at INT_MIN and INT_MAX instead of
        // wrapping.
        QTest::newRow("rating above 5") << int(D::FT_RATING) << "7.9" << QList<double>{5, 5, 5};
        QTest::newRow("rating below 0") << int(D::FT_RATING) << "-2" << QList<double>{0, 0, 0};
        QTest::newRow("rating truncated") << int(D::FT_RATING) << "3.7" << QList<double>{3, 3, 3};
        QTest::newRow("integer toward zero") << int(D::FT_INTEGER) << "-2.5" << QList<double>{-2, -2, -2};
        QTest::newRow("integer infinite") << int(D::FT_INTEGER) << "1/0"
                                          << QList<double>{INT_MAX, INT_MAX, INT_MAX};
        QTest::newRow("integer huge negative") << int(D::FT_INTEGER) << "-1e300"
                                               << QList<double>{INT_MIN, INT_MIN, INT_MIN};
        // item_id is the record's position here and db_total the number of records: 0 * 10 + 3 =
        // 3, then 13 and 23.
        QTest::newRow("number by position") << int(D::FT_NUMBER) << "item_id * 10 + db_total"
                                            << QList<double>{3, 13, 23};
        QTest::newRow("error keeps values") << int(D::FT_NUMBER) << "nope()" << kept;
        QTest::newRow("text keeps values") << int(D::FT_NUMBER) << "f_f1" << kept;
        QTest::newRow("text field unchanged") << int(D::FT_TEXT) << "5" << kept;
    }
    void wholeField()
    {
        QFETCH(int, type);
        QFETCH(QString, formula);
        QFETCH(QList<double>, expected);
        FormulaDoc f({type, D::FT_STRING}, 3);
        for (D::slinedata *r : f.d.doc.records) {
            r->setNumberValue(0, 1.0);
            r->setIntValue(0, 1, type);
            r->setStringValue(0, "1", type);
            r->setStringValue(1, "word", D::FT_STRING);
        }
        f.d.calcFormulaField(formula, "f0");
        for (int i = 0; i < 3; ++i) {
            const D::slinedata *r = f.rec(i);
            const double got = type == D::FT_NUMBER ? r->numberValue(0)
                               : type == D::FT_TEXT ? r->stringValue(0, type).toDouble()
                                                    : double(r->intValue(0, type));
            QCOMPARE(got, expected.at(i));
        }
    }

    void wholeFieldUnknownKey()
    {
        FormulaDoc f({D::FT_NUMBER}, 2);
        f.d.calcFormulaField("5", "missing");
        QCOMPARE(f.rec(0)->numberValue(0), 0.0);
        QCOMPARE(f.rec(1)->numberValue(0), 0.0);
    }

    // ---- Debug stream ----

    void signatureLines()
    {
        // Empty rules undo what init set, so the debug lines are written. ignoreMessage makes the
        // test fail when an announced line does not arrive, which turns each call into a check of
        // the exact text.
        QLoggingCategory::setFilterRules(QString());
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA});
        QTest::ignoreMessage(QtDebugMsg,
                             "CDataFile::calcFormula(CDataFile::slinedata *ld, QString &script, int size, bool "
                             "&isError, int id, bool textIfNotConvertible, QString* stringResultValue )");
        f.eval("1");
        // The form for a whole record announces itself and then, for its one Formula field, the
        // form for a single field, hence two expected lines for one call.
        QTest::ignoreMessage(QtDebugMsg, "CDataFile::calcFormula(CDataFile::slinedata *ld, int id)");
        QTest::ignoreMessage(QtDebugMsg, "void CDataFile::calcFormula(CDataFile::slinedata *ld, int idx, int id)");
        f.d.calcFormula(f.rec(), 0);
        QTest::ignoreMessage(QtDebugMsg, " CDataFile::calcFormulaField(QString formula, QString nameField)");
        f.d.calcFormulaField("1", "missing");
    }

    // ---- Time limit ----

    void endlessScriptIsStopped_data()
    {
        QTest::addColumn<QString>("script");
        // The rows try the places where a stop could be caught or missed: a catch that swallows
        // the error, a finally block, a function called again and again, and a result object whose
        // conversion to a number does not end.
        QTest::newRow("loop") << "while (true) {}";
        QTest::newRow("loop swallowing errors") << "for (;;) { try { for (;;) {} } catch (e) {} }";
        QTest::newRow("loop in finally") << "function g() { try { for (;;) {} } finally { for (;;) {} } } g()";
        QTest::newRow("hot function") << "function inc(x) { return x + 1; } var i = 0; for (;;) i = inc(i);";
        QTest::newRow("endless result conversion") << "({ valueOf: function () { for (;;) {} } })";
    }
    void endlessScriptIsStopped()
    {
        QFETCH(QString, script);
        FormulaDoc f({D::FT_NUMBER});
        QCOMPARE(f.d.formulaEngine().formulaTimeLimitMs, CFormulaEngine::kDefaultFormulaTimeLimitMs);
        // The limit counts processor time, which a loaded machine hands out slowly: a short one
        // keeps the case quick there.
        f.d.formulaEngine().formulaTimeLimitMs = 100;
        const QString counted = countedRun("runs", script);
        bool err = false;
        QVERIFY(std::isnan(f.eval(counted, &err)));
        QVERIFY(err);
        QVERIFY(f.d.formulaEngine().isFormulaStopped(counted));
        // The script's first statement has run once. The second evaluation must answer from the
        // list of stopped formulas: the counter stays at 1 while the flag, reset in between, is
        // set again.
        QCOMPARE(runCount(f.d, "runs"), 1);

        // Not run again: the same error, without the engine.
        err = false;
        QVERIFY(std::isnan(f.eval(counted, &err)));
        QVERIFY(err);
        QCOMPARE(runCount(f.d, "runs"), 1);

        // The engine itself works on.
        QCOMPARE(f.eval("6 * 7", &err), 42.0);
        QVERIFY(!err);
    }

    // The limit counts the evaluating thread's processor time: a thread kept off the
    // processor for many limits (as on a busy machine) is not stopped, one that computes past
    // the limit is.
    void limitCountsProcessorTime()
    {
        QJSEngine engine;
        CScriptWatchdog watchdog(&engine);
        // A limit of 20 ms against 300 ms of sleep: by the clock it is passed fifteen times, by
        // processor time hardly touched. disarm returns whether the watchdog struck.
        watchdog.arm(20);
        QThread::msleep(300);
        QVERIFY(!engine.isInterrupted());
        QVERIFY(!watchdog.disarm());

        watchdog.arm(20);
        QElapsedTimer clock;
        clock.start();
        // volatile keeps the counting loop from being removed, since it must really consume
        // processor time. The clock in the condition is just a way out if the watchdog does not
        // strike.
        volatile quint64 spins = 0;
        while (!engine.isInterrupted() && clock.elapsed() < kHangCeilingMs)
            spins = spins + 1;
        QVERIFY(watchdog.disarm());
        QVERIFY(engine.isInterrupted());
        // The interrupt flag stays set until it is cleared, and an interrupted engine would not
        // run further scripts.
        engine.setInterrupted(false);
    }

    void stoppedScriptInTextMode()
    {
        FormulaDoc f({D::FT_STRING});
        f.d.formulaEngine().formulaTimeLimitMs = 100;
        f.rec()->setStringValue(0, "word", D::FT_STRING);
        bool err = false;
        QString text;
        // The f_f0 after the loop is not reached, but naming it puts the evaluation in text mode,
        // where the error is told in words and the number returned is 0 instead of NaN.
        QCOMPARE(f.eval("for (;;) {} f_f0", &err, &text), 0.0);
        QVERIFY(err);
        QCOMPARE(text, QString("Error: the formula ran too long and was stopped"));
    }

    void stoppedFormulaValues()
    {
        FormulaDoc f({D::FT_FORMULA, D::FT_FORMULA});
        f.d.formulaEngine().formulaTimeLimitMs = 100;
        D::slinedata *r = f.rec();
        r->setFormulaScript(0, "for (;;) {}");
        f.d.calcFormula(r, 0, r->id);
        QVERIFY(std::isnan(r->formulaField(0).value));
        QCOMPARE(r->formulaField(0).resultText, QString("Error: the formula ran too long and was stopped"));
        // The script ends at once with an object; the endless part starts when the result is
        // turned into text. The limit therefore has to cover the conversion too.
        QCOMPARE(f.textOf(1, "({ toString: function () { for (;;) {} } })"),
                 QString("Error: the formula ran too long and was stopped"));
    }

    // A Formula value whose script leaves a promise reaction that never ends: the reaction runs
    // within the formula's run and is stopped with it; the value shows the stopped text, and
    // nothing is left to run later.
    void loopingReactionStopped()
    {
        FormulaDoc f({D::FT_FORMULA});
        f.d.formulaEngine().formulaTimeLimitMs = 100;
        D::slinedata *r = f.rec();
        // The script's own value is 5, but the reaction runs after it and does not end. The 5 must
        // not be stored: the value becomes NaN with the stopped text.
        r->setFormulaScript(0, "Promise.resolve(1).then(function () { for (;;) {} }); 5");
        QElapsedTimer clock;
        clock.start();
        f.d.calcFormula(r, 0, r->id);
        QVERIFY(std::isnan(r->formulaField(0).value));
        QCOMPARE(r->formulaField(0).resultText, QString("Error: the formula ran too long and was stopped"));
        // Gives the event loop 100 ms in which a reaction left behind would run and hang the test.
        QTest::qWait(100);
        QVERIFY2(clock.elapsed() < kHangCeilingMs, qPrintable(QString::number(clock.elapsed())));
    }

    void trapOnAFieldGlobalIsStopped()
    {
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA});
        f.d.formulaEngine().formulaTimeLimitMs = 100;
        // An earlier script may leave a setter on a name the next evaluation assigns.
        QCOMPARE(f.eval("Object.defineProperty(this, 'f_f0', { set: function (v) { for (;;) {} } }); 1"), 1.0);
        // The script 2 names no field, yet after the script above the globals are set for it as
        // well, and assigning f_f0 enters the setter. The time spent there counts for this
        // formula, which is why 2 itself is listed as stopped.
        f.rec()->setFormulaScript(1, "2");
        f.d.calcFormula(f.rec(), 1, 0);
        QVERIFY(std::isnan(f.rec()->formulaField(1).value));
        QCOMPARE(f.rec()->formulaField(1).resultText, QString("Error: the formula ran too long and was stopped"));
        QVERIFY(f.d.formulaEngine().isFormulaStopped("2"));
    }

    void collectionOfEndlessFormulasFinishes()
    {
        // As a collection is read: every Formula field of every record, record by record.
        const int count = 300;
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA, D::FT_FORMULA, D::FT_FORMULA}, count);
        f.d.formulaEngine().formulaTimeLimitMs = 100;
        // Two different scripts that add to the same counter, with a quick formula between them.
        // The expected 2 is one run for each text, not one for each of the 300 records.
        const QString endless = countedRun("runs", "while (true) {}");
        const QString endlessToo = countedRun("runs", "for (;;) { f_f0++; }");
        for (D::slinedata *r : f.d.doc.records) {
            r->setNumberValue(0, r->id);
            r->setFormulaScript(1, endless);
            r->setFormulaScript(2, "f_f0 * 2");
            r->setFormulaScript(3, endlessToo);
        }
        for (D::slinedata *r : f.d.doc.records)
            f.d.calcFormula(r, r->id);
        // Each endless script ran once; every later record got its error without the engine.
        QCOMPARE(runCount(f.d, "runs"), 2);
        QVERIFY(f.d.formulaEngine().isFormulaStopped(endless));
        QVERIFY(f.d.formulaEngine().isFormulaStopped(endlessToo));
        for (const D::slinedata *r : f.d.doc.records) {
            QVERIFY(std::isnan(r->formulaField(1).value));
            QCOMPARE(r->formulaField(2).value, 2.0 * r->id);
            QVERIFY(std::isnan(r->formulaField(3).value));
        }

        // The whole-field form as well; records keep their values.
        f.d.calcFormulaField("while (true) {}", "f0");
        // A whole-field formula that is stopped writes nothing: the last record still holds its
        // id.
        QCOMPARE(f.rec(count - 1)->numberValue(0), double(f.rec(count - 1)->id));
    }

    // A received collection whose Formula holds one call of a built-in that runs in one native
    // step for as long as its input makes it (or takes all memory): the load ends, that formula
    // shows the stopped text (or the engine's error), the other formulas of every item are
    // computed, and a later recalculation works.
    void hostileFormulaAtOpen_data()
    {
        // Loops in a script can be interrupted between statements; the calls listed here spend
        // their time or memory inside the engine's own code. Two outcomes are therefore accepted,
        // the stopped text or an error of the engine.
        QTest::addColumn<QString>("script");
        QTest::newRow("includes") << "Array.prototype.includes.call({length: 1e15}, 1)";
        QTest::newRow("copyWithin") << "Array.prototype.copyWithin.call({length: 1e6}, 1, 0)";
        QTest::newRow("flat") << "var a = []; for (var i = 0; i < 200000; ++i) a = [a]; a.flat(Infinity).length";
        QTest::newRow("fill") << "new Array(1e8).fill(0).length";
        QTest::newRow("typed array") << "new Uint8Array(2e9).length";
        QTest::newRow("eval of 8 MB") << "eval('1+'.repeat(4 * 1024 * 1024) + '1')";
        QTest::newRow("sort") << "new Float64Array(1e8).sort().length";
        QTest::newRow("keys") << "var o = {}; for (var i = 0; i < 3e7; ++i) o['k' + i] = i; Object.keys(o).length";
        // The pattern tries each starting point and from there runs over the rest of the a's
        // without finding a b, which for 200,000 characters is in the order of 20 thousand million
        // steps.
        QTest::newRow("backtracking") << "/a*b/.test('a'.repeat(200000))";
    }
    void hostileFormulaAtOpen()
    {
        QFETCH(QString, script);
        const int count = 3;
        FormulaDoc source({D::FT_NUMBER, D::FT_FORMULA, D::FT_FORMULA}, count);
        source.d.initRecordFields(source.d.doc.templateRecord);
        for (int i = 0; i < count; ++i) {
            D::slinedata *r = source.rec(i);
            r->setNumberValue(0, i);
            r->setFormulaScript(1, script);
            // Through the engine too (not plain arithmetic).
            r->setFormulaScript(2, "Math.max(f_f0 * 2, -1)");
        }
        QTemporaryDir dir;
        const QString path = dir.path() + "/coll.znt";
        QByteArray bytes;
        {
            // The inner block ends the stream and the buffer before the bytes are read again
            // through another buffer on the same array.
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QDataStream stream(&buffer);
            QVERIFY(source.d.save(stream, dir.path() + "/", path, false, true));
        }
        D d(nullptr, nullptr);
        // Set on the loading document and before load, since the formulas are computed during it.
        d.formulaEngine().formulaTimeLimitMs = 100;
        QElapsedTimer clock;
        clock.start();
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QDataStream stream(&buffer);
        QCOMPARE(d.load(stream, dir.path() + "/", path), D::LOAD_OK);
        QVERIFY2(clock.elapsed() < kHangCeilingMs, qPrintable(QString::number(clock.elapsed())));
        for (int i = 0; i < count; ++i) {
            const D::sfieldFormula hostile = d.doc.records.at(i)->formulaField(1);
            // The stopped text or NaN with an error of the engine will do. What is not accepted is
            // a number, as if the call had come back in time.
            QVERIFY2(hostile.resultText == CFormulaEngine::stoppedText()
                         || (std::isnan(hostile.value) && hostile.resultText.contains("Error")),
                     qPrintable(QString("item %1: %2 %3").arg(i).arg(hostile.value).arg(hostile.resultText)));
            // The neighbour formula must hold 0, 2 and 4, so an item's stopped formula does not
            // cost it the others.
            QCOMPARE(d.doc.records.at(i)->formulaField(2).value, 2.0 * i);
        }
        // The next action works.
        d.doc.records.at(1)->setFormulaScript(1, "f_f0 + 40");
        // The field now holds a script text that was not stopped before, so it is run: 1 + 40 =
        // 41.
        d.calcFormula(d.doc.records.at(1), 1, 1);
        QCOMPARE(d.doc.records.at(1)->formulaField(1).value, 41.0);
    }

    // The same lines as a whole-field formula (the field calculator): the records keep their
    // values, and the next whole-field formula works.
    void hostileWholeFieldFormula_data() { hostileFormulaAtOpen_data(); }
    void hostileWholeFieldFormula()
    {
        QFETCH(QString, script);
        FormulaDoc f({D::FT_NUMBER, D::FT_INTEGER}, 3);
        f.d.formulaEngine().formulaTimeLimitMs = 100;
        for (int i = 0; i < 3; ++i)
            f.rec(i)->setNumberValue(0, 10 + i);
        QElapsedTimer clock;
        clock.start();
        // One script serves all records of the field. When it fails nothing is written, so the
        // values 10, 11 and 12 remain; afterwards item_id * 3 gives the last record 2 * 3 = 6.
        f.d.calcFormulaField(script, "f0");
        QVERIFY2(clock.elapsed() < kHangCeilingMs, qPrintable(QString::number(clock.elapsed())));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(f.rec(i)->numberValue(0), 10.0 + i);
        f.d.calcFormulaField("item_id * 3", "f0");
        QCOMPARE(f.rec(2)->numberValue(0), 6.0);
    }

    // A pass is a load, a recalculation of all records, or one record's recalculation: after
    // three of its scripts were stopped no further formula of it runs, so many different
    // endless scripts cost three time limits, not one each.
    void manyEndlessFormulasStopTheLoad()
    {
        // Each item holds its own endless script, and a formula that would run quickly.
        const int count = 200;
        FormulaDoc source({D::FT_NUMBER, D::FT_FORMULA, D::FT_FORMULA}, count);
        source.d.initRecordFields(source.d.doc.templateRecord);
        for (int i = 0; i < count; ++i) {
            D::slinedata *r = source.rec(i);
            r->setNumberValue(0, i);
            D::sfieldFormula endless = r->formulaField(1);
            // The variable name carries the item's number, which makes every script a different
            // text. Having stopped one therefore does not help with the next, and it takes the
            // limit on stops in a pass to keep the load short.
            endless.script = countedRun("runs", QString("for (var item%1 = 0;;) {}").arg(i));
            // Stored values that the scripts here do not give: they show later which formulas were
            // left out and kept what was saved.
            endless.value = 1000 + i;
            endless.textValue = "kept";
            r->setFormulaField(1, endless);
            D::sfieldFormula quick = r->formulaField(2);
            quick.script = "f_f0 * 2";
            quick.value = -1;
            r->setFormulaField(2, quick);
        }
        QTemporaryDir dir;
        const QString path = dir.path() + "/coll.znt";
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QDataStream stream(&buffer);
            QVERIFY(source.d.save(stream, dir.path() + "/", path, false, true));
        }

        D d(nullptr, nullptr);
        d.formulaEngine().formulaTimeLimitMs = 50;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QDataStream stream(&buffer);
        QCOMPARE(d.load(stream, dir.path() + "/", path), D::LOAD_OK);
        QCOMPARE(d.doc.records.size(), count);

        // Items 0, 1 and 2 are stopped one after the other; with the third stop the pass gives up.
        // The other 197 scripts are not run and are not listed as stopped, though their values
        // show the stopped text.
        QCOMPARE(runCount(d, "runs"), 3);
        const QString stopped = CFormulaEngine::stoppedText();
        for (int i = 0; i < count; ++i) {
            const D::sfieldFormula endless = d.doc.records.at(i)->formulaField(1);
            const D::sfieldFormula quick = d.doc.records.at(i)->formulaField(2);
            const QString where = QString("item %1").arg(i);
            QCOMPARE(endless.resultText, stopped);
            QCOMPARE(endless.textValue, QString("kept"));
            QCOMPARE(d.formulaEngine().isFormulaStopped(endless.script), i < 3);
            if (i < 3) {
                QVERIFY2(std::isnan(endless.value), qPrintable(where));
            } else {
                // Not run: the stored number stays, to be saved again as it was.
                QVERIFY2(endless.value == 1000 + i, qPrintable(where));
            }
            // The third stop ends the pass in the middle of item 2.
            QVERIFY2(quick.value == (i < 2 ? 2.0 * i : -1.0), qPrintable(where));
            QCOMPARE(quick.resultText, i < 2 ? QString() : stopped);
        }
    }

    void manyEndlessFormulasStopARecalculation()
    {
        // A Number field, then five Formula fields, each with its own endless script.
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA, D::FT_FORMULA, D::FT_FORMULA, D::FT_FORMULA, D::FT_FORMULA}, 10);
        f.d.formulaEngine().formulaTimeLimitMs = 50;
        for (int i = 0; i < 10; ++i) {
            for (int idx = 1; idx <= 5; ++idx)
                f.rec(i)->setFormulaScript(idx, countedRun("runs", QString("for (var r%1f%2 = 0;;) {}").arg(i).arg(idx)));
        }
        auto stopped = [&f](int record, int idx) {
            return f.d.formulaEngine().isFormulaStopped(f.rec(record)->formulaScript(idx));
        };
        // One record: three of its five fields run.
        f.d.calcFormula(f.rec(0), 0);
        // Fields 1 to 3 are stopped and the pass ends. Fields 4 and 5 are left for a later pass
        // and are not yet known to be endless.
        QCOMPARE(runCount(f.d, "runs"), 3);
        QVERIFY(stopped(0, 3) && !stopped(0, 4));
        // All records: the two fields of record 0 not run yet, and one more.
        f.d.calcAllFormulas();
        // Fields 1 to 3 of record 0 are known and skipped, so the three stops of this pass are its
        // fields 4 and 5 and then field 1 of record 1: 3 + 3 = 6 runs.
        QCOMPARE(runCount(f.d, "runs"), 6);
        QVERIFY(stopped(0, 5) && stopped(1, 1) && !stopped(1, 2));
        // Scripts stopped before are not run again and do not use up a later pass.
        f.d.calcFormula(f.rec(0), 0);
        QCOMPARE(runCount(f.d, "runs"), 6);
        // In record 1 field 1 is already known, so fields 2 to 4 are run and stopped, which brings
        // the counter from 6 to 9.
        f.d.calcFormula(f.rec(1), 1);
        QCOMPARE(runCount(f.d, "runs"), 9);
        // The whole-field form is a pass of its own, with one script for every record.
        f.rec(0)->setNumberValue(0, 4.0);
        // Stopped at the first record and then known for the others, so the whole field adds a
        // single run.
        f.d.calcFormulaField(countedRun("runs", "for (;;) {}"), "f0");
        QCOMPARE(runCount(f.d, "runs"), 10);
        QCOMPARE(f.rec(0)->numberValue(0), 4.0);
    }

    void formulaLeftOutRunsInTheNextPass()
    {
        // Three endless formulas, then a number and a text formula that the pass leaves out.
        FormulaDoc f({D::FT_FORMULA, D::FT_FORMULA, D::FT_FORMULA, D::FT_FORMULA, D::FT_FORMULA});
        f.d.formulaEngine().formulaTimeLimitMs = 50;
        f.d.doc.docHeader[4].flags |= D::sheaderdata::FLAG_FORMULA_AS_TEXT;
        for (int idx = 0; idx < 3; ++idx)
            f.rec()->setFormulaScript(idx, QString("for (var endless%1 = 0;;) {}").arg(idx));
        f.rec()->setFormulaScript(3, "6 * 7");
        f.rec()->setFormulaScript(4, "'six' + 'ty'");
        f.d.calcFormula(f.rec(), 0);
        const QString stopped = CFormulaEngine::stoppedText();
        QCOMPARE(f.rec()->formulaField(3).resultText, stopped);
        // A text formula normally reports through textValue. When it is left out the notice goes
        // to resultText and textValue stays empty, so the notice does not pass for the formula's
        // own text.
        QCOMPARE(f.rec()->formulaField(4).resultText, stopped);
        QCOMPARE(f.rec()->formulaField(4).textValue, QString(""));
        QCOMPARE(f.d.fieldText(f.rec(), 3, false, false), stopped);

        // The endless ones are known now and not run: nothing stops this pass.
        f.d.calcFormula(f.rec(), 0);
        // The three known scripts cost no stop, so this pass reaches fields 3 and 4. The notice in
        // resultText has to give way to the new results.
        QCOMPARE(f.rec()->formulaField(3).value, 42.0);
        QCOMPARE(f.d.fieldText(f.rec(), 3, false, false), QString("42"));
        QCOMPARE(f.rec()->formulaField(4).textValue, QString("sixty"));
        QCOMPARE(f.rec()->formulaField(4).resultText, QString(""));
    }

    void stoppedScriptRunsAgainAfterClearing()
    {
        FormulaDoc f({D::FT_NUMBER});
        f.d.formulaEngine().formulaTimeLimitMs = 100;
        // Endless while f_f0 is above 0 and done at once otherwise. The stop is remembered by the
        // text of the script, not by its inputs: with f_f0 at 0 it is still refused until the list
        // is cleared, then gives 5.
        const QString script = "while (f_f0 > 0) {} 5";
        f.rec()->setNumberValue(0, 1.0);
        bool err = false;
        f.eval(script, &err);
        QVERIFY(err);
        f.rec()->setNumberValue(0, 0.0);
        f.eval(script, &err);
        QVERIFY(err);
        f.d.formulaEngine().clearStoppedFormulas();
        QVERIFY(!f.d.formulaEngine().isFormulaStopped(script));
        QCOMPARE(f.eval(script, &err), 5.0);
        QVERIFY(!err);
    }

    // A recalculation of thousands of Formula values while the script process is retired
    // again and again (its retirement set low): every value is its own record's.
    void retiredProcessKeepsEveryValueItsRecords()
    {
        ScopedVariable retire("ZT_SCRIPT_RETIRE_CPU_MS", "1");
        const int count = 5000;
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA}, count);
        for (int i = 0; i < count; ++i) {
            f.rec(i)->setNumberValue(0, i);
            f.rec(i)->setFormulaScript(1, "Math.floor(f_f0) * 3 + 1");
        }
        f.d.calcAllFormulas();
        for (int i = 0; i < count; ++i) {
            const D::sfieldFormula v = f.rec(i)->formulaField(1);
            // Value and record are tied by 3 * i + 1, so a result stored one record off or lost at
            // a change of process is found.
            QVERIFY2(v.value == 3.0 * i + 1 && v.resultText.isEmpty(),
                     qPrintable(QString("item %1: %2 '%3'").arg(i).arg(v.value).arg(v.resultText)));
        }
    }

    // Items whose texts together are far larger than one message: every value right.
    void longTextsOfManyItems()
    {
        const int count = 2048;
        FormulaDoc f({D::FT_STRING, D::FT_FORMULA}, count);
        for (int i = 0; i < count; ++i) {
            // About 2048 * 30,000, some 61 million characters in all. Lengths fall from 30,000 to
            // 29,900 and start over, so neighbours differ and a text given to the wrong item
            // changes the result.
            f.rec(i)->setStringValue(0, QString(30000 - i % 101, QChar('a' + i % 26)), D::FT_STRING);
            f.rec(i)->setFormulaScript(1, "f_f0.length");
        }
        f.d.calcAllFormulas();
        for (int i = 0; i < count; ++i) {
            const D::sfieldFormula v = f.rec(i)->formulaField(1);
            QVERIFY2(v.value == 30000 - i % 101 && v.resultText.isEmpty(),
                     qPrintable(QString("item %1: %2 '%3'").arg(i).arg(v.value).arg(v.resultText)));
        }
        QVERIFY(!f.d.formulaEngine().isFormulaStopped("f_f0.length"));
    }

    // What formulas hand back is bounded: one value past its bound is stopped, and past what a
    // pass takes back in all the later values end with the stopped text.
    void formulaValuesBounded()
    {
        const QString stopped = CFormulaEngine::stoppedText();
        {
            FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA}, 300);
            f.d.doc.docHeader[1].flags |= D::sheaderdata::FLAG_FORMULA_AS_TEXT;
            // 2,097,152 characters plus the record's number: a single value past the bound
            // kValueChars. The formula is then listed as stopped, and no record may hold a text of
            // that size.
            const QString huge = "'x'.repeat(2097152) + f_f0";
            for (int i = 0; i < 300; ++i) {
                f.rec(i)->setNumberValue(0, i);
                f.rec(i)->setFormulaScript(1, huge);
            }
            f.d.calcAllFormulas();
            for (int i = 0; i < 300; ++i)
                QVERIFY2(f.rec(i)->formulaField(1).textValue.size() < CFormulaEngine::kValueChars,
                         qPrintable(QString("item %1").arg(i)));
            QVERIFY(f.d.formulaEngine().isFormulaStopped(huge));
        }
        // Values each within the bound, together past the pass's.
        const int each = CFormulaEngine::kValueChars - 16;
        // Each text stays 16 characters below the bound for one value. fit is how many of them the
        // total for a pass has room for, rounded down, so three records more are sure to pass the
        // total.
        const int fit = int(CFormulaEngine::kPassValueChars / each);
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA}, fit + 3);
        f.d.doc.docHeader[1].flags |= D::sheaderdata::FLAG_FORMULA_AS_TEXT;
        for (int i = 0; i < fit + 3; ++i) {
            f.rec(i)->setNumberValue(0, i);
            // The repeat count is one less than each because f_f0 % 10 adds exactly one digit; the
            // finished text is then each characters long.
            f.rec(i)->setFormulaScript(1, QString("'x'.repeat(%1) + (f_f0 % 10)").arg(each - 1));
        }
        f.d.calcAllFormulas();
        for (int i = 0; i < fit; ++i)
            QCOMPARE(f.rec(i)->formulaField(1).textValue.size(), each);
        QCOMPARE(f.rec(fit + 2)->formulaField(1).resultText, stopped);
    }

    // A formula the clock's backstop ended (a process given no processor time: the backstop
    // set short here) is stopped in that pass but not held against it: the next pass runs it.
    void clockStopIsNotTheFormulas()
    {
        ScopedVariable backstop("ZT_SCRIPT_CLOCK_BACKSTOP_MS", "1000");
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA});
        // The limit in processor time is put far above the backstop of 1000 ms, so that it is the
        // clock that ends the run.
        f.d.formulaEngine().formulaTimeLimitMs = 60000;
        const QString script = "var s = 0; for (var k = 0; k < f_f0; ++k) s += k; 5";
        // 1e10 rounds take longer than the backstop, 10 rounds are done at once. The same script
        // can therefore show that it was not remembered as endless.
        f.rec()->setNumberValue(0, 1e10);
        f.rec()->setFormulaScript(1, script);
        f.d.calcAllFormulas();
        QCOMPARE(f.rec()->formulaField(1).resultText, CFormulaEngine::stoppedText());
        QVERIFY(!f.d.formulaEngine().isFormulaStopped(script));
        f.rec()->setNumberValue(0, 10);
        f.d.calcAllFormulas();
        QCOMPARE(f.rec()->formulaField(1).value, 5.0);
    }

    void quickScriptsNearTheLimitAreNotStopped()
    {
        // Short evaluations for several limits' worth of time: none may be hit by a
        // deadline left over from an earlier one.
        FormulaDoc f({D::FT_NUMBER});
        f.d.formulaEngine().formulaTimeLimitMs = 200;
        QElapsedTimer clock;
        clock.start();
        // Runs for three limits of 200 ms in many short evaluations. item_id changes with each, so
        // an answer kept from an earlier call would be wrong.
        for (int i = 0; clock.elapsed() < 3 * f.d.formulaEngine().formulaTimeLimitMs; ++i) {
            bool err = true;
            QCOMPARE(f.eval("item_id + 1", &err, nullptr, 0, i), double(i + 1));
            QVERIFY(!err);
        }
    }

    // ---- Compiled scripts: the same results as evaluating them anew ----

    void compiledMatchesEvaluated_data()
    {
        // compiled tells whether the engine may keep the script as a function that returns one
        // expression. The rows with false are no single expression or could mean something else
        // inside such a function.
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("compiled");
        QTest::newRow("number") << "6 * 7" << true;
        QTest::newRow("field") << "f_f0 * 2" << true;
        QTest::newRow("string") << "'n=' + f_f1" << true;
        QTest::newRow("numeric text") << "'12'" << true;
        QTest::newRow("item id") << "item_id + 1" << true;
        QTest::newRow("date") << "f_f2.getFullYear() * 100 + f_f2.getDate()" << true;
        // A wrapper that closed its bracket on the same line would lose it to the comment; the
        // script must be followed by a line break.
        QTest::newRow("comment at the end") << "f_f0 + 1 // plus one" << true;
        QTest::newRow("block comment at the end") << "f_f0 /* ) ; ( */" << true;
        QTest::newRow("leading comment and blank") << "/* x */\n  f_f0 - 1" << true;
        QTest::newRow("expression over two lines") << "f_f0\n+ 1" << true;
        QTest::newRow("ternary") << "f_f0 > 3 ? 'big' : f_f0 < 2 ? 'small' : 0" << true;
        QTest::newRow("infinity") << "1 / f_f3" << true;
        QTest::newRow("NaN") << "0 / 0" << true;
        QTest::newRow("regular expression with a bracket") << "/\\)/.test(f_f1) ? 1 : 2" << true;
        QTest::newRow("template") << "`${f_f0})(`" << true;
        QTest::newRow("object literal in brackets") << "({ a: f_f0, b: 2 }).a" << true;
        QTest::newRow("object as the result") << "({ a: 1 })" << true;
        QTest::newRow("array") << "[f_f0, f_f1]" << true;
        // (The engine of Qt 5.15 has no globalThis; a plain function's this is the global object.)
        QTest::newRow("this is the global object")
            << "this.f_f0 + (this === (function () { return this; })() ? 1 : 0)" << true;
        QTest::newRow("called function sees the global this") << "(function () { return typeof this; })()" << true;
        QTest::newRow("assignment leaves a global") << "made = f_f0 * 3" << true;
        QTest::newRow("reference error") << "nope + f_f0" << true;
        QTest::newRow("thrown error") << "(function () { throw new Error('x' + f_f0); })()" << true;
        QTest::newRow("thrown number") << "(function () { throw f_f0; })()" << true;
        QTest::newRow("directive alone") << "'use strict'" << true;
        QTest::newRow("statements") << "var a = f_f0; a * 2" << false;
        // The line break ends the first statement, so the result is f_f0 * 5; read as one
        // expression in brackets it would be an error.
        QTest::newRow("statements by line") << "f_f0\nf_f0 * 5" << false;
        QTest::newRow("declared function") << "function g() { return f_f0; } g()" << false;
        QTest::newRow("function declaration alone") << "function g() { return 1; }" << false;
        QTest::newRow("class declaration") << "class K {}" << false;
        // As a script the braces are a block without a value; put in brackets they would become an
        // empty object.
        QTest::newRow("block, not an object") << "{}" << false;
        QTest::newRow("labelled statement in a block") << "{ a: f_f0 }" << false;
        QTest::newRow("let declaration") << "let q = f_f0; q" << false;
        QTest::newRow("syntax error") << "1 +* 2" << false;
        // Alone this is a syntax error, but pasted between brackets it would read (1) + (2) and
        // give 3. Checking the wrapped text is not enough.
        QTest::newRow("brackets closed early") << "1) + (2" << false;
        QTest::newRow("escape from the function") << "1); (2" << false;
        QTest::newRow("return at the top") << "return f_f0" << false;
        // arguments is not defined at the top of a script but exists inside a function. eval is
        // similar: its var would become a local of the function instead of a global.
        QTest::newRow("arguments") << "typeof arguments" << false;
        QTest::newRow("eval declares a global") << "eval('var evalMade = f_f0'), evalMade" << false;
        QTest::newRow("escaped name") << "typeof \\u0061rguments" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("only a comment") << "// nothing" << false;
        QTest::newRow("unclosed comment") << "1 /* open" << false;
    }
    void compiledMatchesEvaluated()
    {
        QFETCH(QString, script);
        QFETCH(bool, compiled);
        // The same records in two documents, one evaluating every script anew.
        FormulaDoc fast({D::FT_NUMBER, D::FT_STRING, D::FT_DATE, D::FT_NUMBER, D::FT_FORMULA, D::FT_FORMULA}, 3);
        FormulaDoc plain({D::FT_NUMBER, D::FT_STRING, D::FT_DATE, D::FT_NUMBER, D::FT_FORMULA, D::FT_FORMULA}, 3);
        plain.d.formulaEngine().compileFormulas = false;
        fast.d.doc.docHeader[5].flags |= D::sheaderdata::FLAG_FORMULA_AS_TEXT;
        plain.d.doc.docHeader[5].flags |= D::sheaderdata::FLAG_FORMULA_AS_TEXT;
        const QStringList words{"word", ")(", "12.5"};
        for (FormulaDoc *f : {&fast, &plain}) {
            for (int i = 0; i < 3; ++i) {
                D::slinedata *r = f->rec(i);
                r->setNumberValue(0, 1.5 * i + 1);
                r->setStringValue(1, words.at(i), D::FT_STRING);
                r->setDateValue(2, D::sfieldDate::pack(1990 + i, 3, 9 + i));
                // Gives -1, 0 and 1, so 1 / f_f3 is -1, then Infinity, then 1.
                r->setNumberValue(3, i - 1);
                r->setFormulaScript(4, script);
                r->setFormulaScript(5, script);
            }
        }
        auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
        // Each script runs several times, so that later runs take the compiled path.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 3; ++i) {
                bool fastError = false, plainError = false;
                QString fastText, plainText;
                const double a = fast.eval(script, &fastError, &fastText, i, i);
                const double b = plain.eval(script, &plainError, &plainText, i, i);
                QVERIFY2(same(a, b), qPrintable(QString("%1 against %2").arg(a).arg(b)));
                QCOMPARE(fastText, plainText);
                QCOMPARE(fastError, plainError);

                // The same script also runs through both Formula fields, one for a number and one
                // for text, so the compiled path is compared in three forms.
                fast.d.calcFormula(fast.rec(i), fast.rec(i)->id);
                plain.d.calcFormula(plain.rec(i), plain.rec(i)->id);
                const D::sfieldFormula x = fast.rec(i)->formulaField(4), y = plain.rec(i)->formulaField(4);
                QVERIFY2(same(x.value, y.value), qPrintable(QString("%1 against %2").arg(x.value).arg(y.value)));
                QCOMPARE(x.resultText, y.resultText);
                QCOMPARE(fast.rec(i)->formulaField(5).textValue, plain.rec(i)->formulaField(5).textValue);
            }
        }
        // What the scripts left behind in the engine.
        const QString probe = "[typeof made, typeof evalMade, typeof a, typeof q, typeof g, typeof K].join()";
        QString fastGlobals, plainGlobals;
        // Compiling must not change what a script leaves behind: made has to exist as a global
        // where it was assigned, and names declared by statements appear just where plain
        // evaluation creates them.
        fast.eval(probe + " // f_f1", nullptr, &fastGlobals);
        plain.eval(probe + " // f_f1", nullptr, &plainGlobals);
        QCOMPARE(fastGlobals, plainGlobals);
        QCOMPARE(fast.d.formulaEngine().isFormulaCompiled(script), compiled);
        QVERIFY(!plain.d.formulaEngine().isFormulaCompiled(script));
    }

    // ---- Only the globals a script names: the same results as setting them all ----

    void namedGlobalsMatchAllGlobals_data()
    {
        // Field 4's script of record i is scripts[i % size]; field 5 holds `second` in every
        // record, and `wholeField` runs for each record through the first form.
        QTest::addColumn<QStringList>("scripts");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("wholeField");
        const QString none;
        QTest::newRow("named number") << QStringList{"f_f0 * 2"} << none << none;
        QTest::newRow("named text and date") << QStringList{"f_f1 + f_f2.getFullYear()"} << none << none;
        QTest::newRow("item id") << QStringList{"item_id * 10 + f_f0"} << none << none;
        QTest::newRow("db_total set by the first form")
            << QStringList{"typeof db_total == 'number' ? db_total + f_f0 : -1"} << none << "db_total + f_f3";
        QTest::newRow("a different field in every record")
            << QStringList{"f_f0", "f_f3", "f_f1 + f_f0", "f_f3 * 2"} << "f_f1" << none;
        // Several of the following scripts reach f_f3 without writing its name out: by eval, a
        // computed member or an escape. If just the written names were set, they would read an
        // older record's value or none.
        QTest::newRow("eval of a built name") << QStringList{"f_f0", "eval('f_' + 'f3') + f_f0"} << none << none;
        QTest::newRow("eval first, named after it")
            << QStringList{"eval('f_' + 'f3')", "f_f0"} << "f_f0 + 1" << none;
        QTest::newRow("computed member of this") << QStringList{"f_f0", "this['f_f' + '3'] * 3"} << none << none;
        QTest::newRow("member of the global object")
            << QStringList{"f_f1", "(function () { return this; })().f_f3"} << none << none;
        QTest::newRow("Function") << QStringList{"f_f0", "Function('return f_' + 'f3')()"} << none << none;
        QTest::newRow("constructor of a number")
            << QStringList{"f_f0", "1..constructor.constructor('return f_' + 'f3')()"} << none << none;
        QTest::newRow("with") << QStringList{"f_f0", "(function () { with (this) return f_f3; })()"}
                              << none << none;
        QTest::newRow("escaped name") << QStringList{"f_f0", "f\\u005ff3 + 1"} << none << none;
        QTest::newRow("field named in a string or comment")
            << QStringList{"'f_f3' + f_f0", "f_f0 /* f_f3 */ + 1"} << none << none;
        QTest::newRow("regular expression") << QStringList{"f_f0", "/f_f3/.test('f_f3') ? f_f0 : 1"} << none << none;
        QTest::newRow("Math and number methods")
            << QStringList{"Math.max(f_f0, f_f3).toFixed(2)", "Math.round(f_f0 * 10) / 10"} << none << none;
        // The first script leaves a function whose body reads f_f3. The next record's script names
        // f_f0 and g, yet its result depends on the f_f3 of that record.
        QTest::newRow("function left behind reads a field")
            << QStringList{"function g() { return f_f3; } 0", "f_f0 + g()"} << none << none;
        // The replaced method is called by a script that looks like plain number formatting. Field
        // 5 runs after field 4, so the replacement takes effect from the next record on.
        QTest::newRow("method replaced on a prototype")
            << QStringList{"f_f0.toFixed(1)", "f_f0"}
            << "Number.prototype.toFixed = function () { return 'x' + eval('f_' + 'f3'); }, 0" << none;
        QTest::newRow("date method replaced") << QStringList{"f_f2.getFullYear() + f_f0"}
                                              << "Date.prototype.getFullYear = function () { return f_f3; }, 0"
                                              << none;
        // Afterwards reading f_f0 gives f_f3, and the empty setter swallows each assignment. Both
        // documents must go through the same accessor.
        QTest::newRow("global accessor") << QStringList{"f_f0 * 2", "f_f0"}
                                         << "Object.defineProperty(this, 'f_f0', { configurable: true, "
                                            "get: function () { return f_f3; }, set: function () {} }), 0"
                                         << none;
        QTest::newRow("assignment") << QStringList{"made = f_f3, f_f0", "typeof made"} << none << none;
        QTest::newRow("unknown name") << QStringList{"f5 * 2", "f_f0"} << none << none;
        QTest::newRow("syntax error") << QStringList{"f_f0 +* 2", "f_f0"} << none << none;
    }
    void namedGlobalsMatchAllGlobals()
    {
        QFETCH(QStringList, scripts);
        QFETCH(QString, second);
        QFETCH(QString, wholeField);
        const QList<int> types{D::FT_NUMBER, D::FT_STRING, D::FT_DATE, D::FT_NUMBER, D::FT_FORMULA, D::FT_FORMULA};
        constexpr int records = 5;
        FormulaDoc narrow(types, records);
        FormulaDoc all(types, records);
        all.d.formulaEngine().narrowFormulaGlobals = false;
        const QStringList words{"word", "12.5", "", "7", "x y"};
        for (FormulaDoc *f : {&narrow, &all}) {
            f->d.doc.docHeader[5].flags |= D::sheaderdata::FLAG_FORMULA_AS_TEXT;
            for (int i = 0; i < records; ++i) {
                D::slinedata *r = f->rec(i);
                // The numbers change with the record, 1, 2.5, 4 here and 100, 93, 86 in field 3,
                // so a global left from the record before changes the result.
                r->setNumberValue(0, 1.5 * i + 1);
                r->setStringValue(1, words.at(i), D::FT_STRING);
                r->setDateValue(2, D::sfieldDate::pack(1990 + i, 3, 9 + i));
                r->setNumberValue(3, 100 - 7 * i);
                r->setFormulaScript(4, scripts.at(i % scripts.size()));
                if (!second.isEmpty())
                    r->setFormulaScript(5, second);
            }
        }
        auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
        // Records in a row, twice, so that each run follows runs for other records.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < records; ++i) {
                const QByteArray where = QString("round %1, record %2").arg(round).arg(i).toUtf8();
                narrow.d.calcFormula(narrow.rec(i), narrow.rec(i)->id);
                all.d.calcFormula(all.rec(i), all.rec(i)->id);
                const D::sfieldFormula x = narrow.rec(i)->formulaField(4), y = all.rec(i)->formulaField(4);
                QVERIFY2(same(x.value, y.value),
                         (where + QString(": %1 against %2").arg(x.value).arg(y.value).toUtf8()).constData());
                QVERIFY2(x.resultText == y.resultText, (where + ": " + x.resultText.toUtf8()).constData());
                QVERIFY2(narrow.rec(i)->formulaField(5).textValue == all.rec(i)->formulaField(5).textValue,
                         where.constData());
                // The first form is mixed in after each record; it sets db_total, which the record
                // forms leave as it stands.
                if (!wholeField.isEmpty()) {
                    bool narrowError = false, allError = false;
                    QString narrowText, allText;
                    const double a = narrow.eval(wholeField, &narrowError, &narrowText, i, i);
                    const double b = all.eval(wholeField, &allError, &allText, i, i);
                    QVERIFY2(same(a, b), where.constData());
                    QCOMPARE(narrowText, allText);
                    QCOMPARE(narrowError, allError);
                }
            }
        }
    }

    void unnamedGlobalsAreLeftAlone()
    {
        // What makes the load cheaper: a script naming one field sets no global for the others.
        FormulaDoc f({D::FT_NUMBER, D::FT_NUMBER, D::FT_FORMULA});
        f.rec()->setNumberValue(1, 5.0);
        f.rec()->setFormulaScript(2, "f_f0 + 1");
        f.d.calcFormula(f.rec(), 2, 0);
        // f_f0 is still 0, so the result is 1. The next check reads f_f1 by a computed name and
        // finds it undefined, although the record holds 5: it was not set.
        QCOMPARE(f.rec()->formulaField(2).value, 1.0);
        // The first form sets only the globals its script names.
        QCOMPARE(f.eval("this['f_' + 'f1'] === undefined ? 1 : 2"), 1.0);
        // That script may have read anything: from now on every field's global is set.
        f.rec()->setNumberValue(0, 2.0);
        f.d.calcFormula(f.rec(), 2, 0);
        // 5 + 2 = 7: f_f1 was set by the run before, although that formula names just f_f0.
        QCOMPARE(f.eval("this['f_' + 'f1'] + f_f0"), 7.0);
    }

    // A formula compiled in the collection's script process is compiled again in the fresh one
    // that serves after that process went (its collection closed, a stop, a retirement): it
    // runs as the compiled function there too, not parsed anew at every run.
    void compiledAgainInAFreshProcess()
    {
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA});
        const QString script = "Math.max(f_f0, 1) * 2";
        f.rec()->setNumberValue(0, 3.0);
        f.rec()->setFormulaScript(1, script);
        f.d.calcFormula(f.rec(), 1, 0);
        QVERIFY(f.d.formulaEngine().isFormulaCompiled(script));
        // Ends the script process behind the document, and with it the compiled function.
        // Computing with 4 then gives max(4, 1) * 2 = 8 in a new process, where the function must
        // be compiled again.
        f.d.scriptOrigin().end();
        f.rec()->setNumberValue(0, 4.0);
        f.d.calcFormula(f.rec(), 1, 0);
        QCOMPARE(f.rec()->formulaField(1).value, 8.0);
        QVERIFY(f.d.formulaEngine().isFormulaCompiled(script));
    }

    void compiledScriptIsStillStopped()
    {
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA});
        const QString script = "f_f0 > 0 ? (function () { for (;;) {} })() : 1";
        // f_f0 is 0 at first, so the short branch gives 1 and the script is compiled. Changing the
        // field to 1 sends the same compiled function into the endless branch, and the limit has
        // to reach it there.
        f.rec()->setFormulaScript(1, script);
        f.d.calcFormula(f.rec(), 1, 0);
        QCOMPARE(f.rec()->formulaField(1).value, 1.0);
        QVERIFY(f.d.formulaEngine().isFormulaCompiled(script));

        f.rec()->setNumberValue(0, 1.0);
        f.d.calcFormula(f.rec(), 1, 0);
        QVERIFY(std::isnan(f.rec()->formulaField(1).value));
        QCOMPARE(f.rec()->formulaField(1).resultText, QString("Error: the formula ran too long and was stopped"));
        QVERIFY(f.d.formulaEngine().isFormulaStopped(script));
        bool err = true;
        QCOMPARE(f.eval("6 * 7", &err), 42.0);
        QVERIFY(!err);
    }

    // ---- Locale-tolerant numbers ----

    void parseLocaleNumber_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        QTest::newRow("en: local form") << en << "1,234.5" << 1234.5;
        // Separators may be swapped against the locale. A comma before three digits is a group
        // sign in English, so 1,234 is 1234, while a comma before one digit is a decimal sign, so
        // 12,5 is 12.5. Text whose separators fit no such pattern, like 1.2.3, gives 0.
        QTest::newRow("en: swapped separators") << en << "1.234,5" << 1234.5;
        QTest::newRow("en: group of three") << en << "1,234" << 1234.0;
        QTest::newRow("en: equal separators, short tail") << en << "1.2.3" << 0.0;
        QTest::newRow("en: words around") << en << "Price: 12 EUR" << 12.0;
        QTest::newRow("en: empty") << en << "" << 0.0;
        QTest::newRow("en: no digits") << en << "none" << 0.0;
        QTest::newRow("en: one comma, short tail is a decimal") << en << "12,5" << 12.5;
        QTest::newRow("en: full stops as groups") << en << "1.234.567" << 1234567.0;
        QTest::newRow("en: apostrophe groups") << en << "1'234'567.25" << 1234567.25;
        QTest::newRow("en: blank group, comma decimal") << en << "1 234,5" << 1234.5;
        QTest::newRow("en: mixed separators") << en << "1.2,3.4" << 0.0;
        QTest::newRow("en: two separators, no group of three") << en << "12.34,5" << 0.0;
        QTest::newRow("de: local form") << de << "1.234,5" << 1234.5;
        QTest::newRow("de: swapped separators") << de << "1,234.5" << 1234.5;
        QTest::newRow("de: full stop decimal") << de << "12.5" << 12.5;
        // Beyond 2^24 a float loses the cents.
        QTest::newRow("en: cents above 16 million") << en << "16,777,217.25" << 16777217.25;
        QTest::newRow("en: cents in text") << en << "Total: 98,765,432.99 EUR" << 98765432.99;
        QTest::newRow("de: cents above 16 million") << de << "16.777.217,25" << 16777217.25;
        QTest::newRow("de: swapped, cents above 16 million") << de << "16,777,217.25" << 16777217.25;
    }
    void parseLocaleNumber()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(D::parseLocaleNumber(text, locale), expected);
    }

    void fullPrecisionThroughFormulas()
    {
        // 16777217 is 2^24 + 1, the first whole number a float cannot hold. Going through a float
        // on the way would change these results; with doubles 16777217.25 * 4 is exactly 67108869.
        QCOMPARE(D::parseLocaleNumber("16777217.25"), 16777217.25);
        FormulaDoc f({D::FT_STRING, D::FT_CATEGORY, D::FT_FORMULA});
        f.rec()->setStringValue(0, "16777217.25", D::FT_STRING);
        f.rec()->setCategoryValue(1, "98765432.99");
        QCOMPARE(f.eval("f_f0 + f_f1"), 16777217.25 + 98765432.99);
        f.rec()->setFormulaScript(2, "f_f0 * 4");
        f.d.calcFormula(f.rec(), 2, 0);
        QCOMPARE(f.rec()->formulaField(2).value, 67108869.0);
    }

    // ---- Plain arithmetic computed without the engine ----

    void arithmeticCompile_data()
    {
        // keys are the field keys without the f_ prefix, listed once in order of first use;
        // evaluate expects its values in that order. Refused scripts are left to the engine, so a
        // refusal costs time but gives no wrong result.
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("keys");
        const QStringList none;
        const QStringList a{"a"};
        QTest::newRow("field times literal") << "f_a * 2" << true << a;
        QTest::newRow("sign, brackets, exponent, remainder") << "-(f_a + 1.5e3) % 7" << true << a;
        QTest::newRow("item id alone") << "item_id" << true << none;
        QTest::newRow("literals without leading or trailing digits") << ".5 + 1." << true << none;
        // A line break before an operator continues the expression, so this is a difference of two
        // fields and not two statements.
        QTest::newRow("blanks and a line break") << " f_a\n- f_b " << true << QStringList{"a", "b"};
        QTest::newRow("tabs and CR LF") << "\tf_a\r\n*\t2" << true << a;
        QTest::newRow("plus sign") << "+f_a" << true << a;
        QTest::newRow("signs with a blank between") << "- -f_a" << true << a;
        QTest::newRow("minus before a negated operand") << "f_a - -f_b" << true << QStringList{"a", "b"};
        QTest::newRow("plus before a signed operand") << "f_a + +f_b" << true << QStringList{"a", "b"};
        QTest::newRow("mixed signs without blanks") << "f_a+-f_b*-+2" << true << QStringList{"a", "b"};
        QTest::newRow("each key once, in order of first use")
            << "f_b * f_a + f_b - f_c / f_a" << true << QStringList{"b", "a", "c"};
        QTest::newRow("precedence") << "1 + 2 * 3 - 4 / 8 % 3" << true << none;
        QTest::newRow("left to right") << "100 / 10 / 4 - 3 - 2 % 7 % 4" << true << none;
        QTest::newRow("sign binds before a product") << "-f_a * f_b % 3" << true << QStringList{"a", "b"};
        QTest::newRow("nested brackets") << "((f_a)) * (((2)))" << true << a;
        QTest::newRow("exponent forms") << "1e3 + 2.5E-3 + 4e+2 + 0.5e1" << true << none;
        QTest::newRow("zero literals") << "0 + 0.0 + 0.25" << true << none;
        // The prefix is taken off once: f_f_a has the key f_a. Dollar signs and underscores belong
        // to the name.
        QTest::newRow("keys with digits, underscores and dollars")
            << "f_A1 + f_a_b * f_$ - f_f_a" << true << QStringList{"A1", "a_b", "$", "f_a"};
        QTest::newRow("item id among fields") << "item_id * f_x - item_id" << true << QStringList{"x"};

        QTest::newRow("empty") << "" << false << none;
        QTest::newRow("blanks only") << "  \n\t " << false << none;
        // Comments are refused, even where they would change nothing; the accepted rows consist of
        // literals, fields, item_id, brackets, signs, the five operators and blanks.
        QTest::newRow("line comment after") << "f_a // c" << false << none;
        QTest::newRow("line comment alone") << "// f_a" << false << none;
        QTest::newRow("block comment inside") << "f_a /* c */ + 1" << false << none;
        QTest::newRow("block comment first") << "/* c */ f_a" << false << none;
        QTest::newRow("HTML-like comment") << "f_a <!-- 1" << false << none;
        // To the engine 012 is octal, the number 10, so reading it as decimal 12 would be wrong.
        QTest::newRow("octal literal") << "012" << false << none;
        QTest::newRow("hexadecimal") << "0x1F" << false << none;
        QTest::newRow("binary prefix") << "0b101" << false << none;
        QTest::newRow("octal prefix") << "0o17" << false << none;
        QTest::newRow("separated digits") << "1_000" << false << none;
        QTest::newRow("big integer") << "1n" << false << none;
        QTest::newRow("digit before a name") << "2f_a" << false << none;
        QTest::newRow("exponent without digits") << "1e + 2" << false << none;
        QTest::newRow("two points") << "1.5.3" << false << none;
        QTest::newRow("member of a literal") << "1..toString()" << false << none;
        QTest::newRow("power") << "f_a ** 2" << false << none;
        // Two equal signs written together are an increment or decrement and change a global, or
        // are an error as in f_a--f_b; the accepted rows above have a blank between equal signs.
        QTest::newRow("increment after") << "f_a++" << false << none;
        QTest::newRow("decrement after") << "f_a--" << false << none;
        QTest::newRow("increment before") << "++f_a" << false << none;
        QTest::newRow("decrement before") << "--f_a" << false << none;
        QTest::newRow("minus minus between fields") << "f_a--f_b" << false << none;
        QTest::newRow("plus plus between fields") << "f_a++f_b" << false << none;
        QTest::newRow("function call") << "Math.abs(f_a)" << false << none;
        QTest::newRow("method call") << "f_a.toFixed(2)" << false << none;
        QTest::newRow("NaN") << "NaN" << false << none;
        QTest::newRow("Infinity") << "Infinity" << false << none;
        QTest::newRow("negative Infinity") << "-Infinity" << false << none;
        QTest::newRow("string") << "'1'+2" << false << none;
        QTest::newRow("template") << "`1` * 2" << false << none;
        QTest::newRow("regular expression") << "/1/" << false << none;
        QTest::newRow("prefix alone") << "f_" << false << none;
        QTest::newRow("other name") << "x + 1" << false << none;
        QTest::newRow("longer name than item_id") << "item_id2" << false << none;
        QTest::newRow("member of this") << "this.f_a" << false << none;
        QTest::newRow("two operands") << "f_a f_b" << false << none;
        QTest::newRow("two literals") << "1 2" << false << none;
        QTest::newRow("unclosed bracket") << "(f_a" << false << none;
        QTest::newRow("unopened bracket") << "f_a)" << false << none;
        QTest::newRow("empty brackets") << "()" << false << none;
        // Here the line break does not separate statements: an opening bracket after it makes the
        // whole a call of f_a.
        QTest::newRow("call across a line break") << "f_a\n(2)" << false << none;
        QTest::newRow("call of a bracket") << "(f_a)(2)" << false << none;
        QTest::newRow("index") << "f_a[0]" << false << none;
        // Escapes spell valid names for the engine but are not resolved here, so such a script is
        // left to it.
        QTest::newRow("escaped prefix") << "f\\u005fa" << false << none;
        QTest::newRow("escaped key") << "f_\\u0061" << false << none;
        QTest::newRow("escape after a number") << "1\\u0030" << false << none;
        QTest::newRow("non-ASCII key") << QStringLiteral("f_\u00e4 + 1") << false << none;
        QTest::newRow("vertical tab") << "f_a\v+ 1" << false << none;
        QTest::newRow("no-break space") << QStringLiteral("f_a\u00a0+ 1") << false << none;
        QTest::newRow("zero with an exponent") << "0e5 + f_a" << false << none;
        QTest::newRow("non-ASCII operator") << QStringLiteral("f_a \u00d7 2") << false << none;
        QTest::newRow("no-break space") << QStringLiteral("f_a\u00a0+ 1") << false << none;
        QTest::newRow("full-width digit") << QStringLiteral("\uff11 + 1") << false << none;
        QTest::newRow("operator at the end") << "f_a *" << false << none;
        QTest::newRow("operator at the start") << "* 2" << false << none;
        QTest::newRow("sign alone") << "-" << false << none;
        QTest::newRow("assignment") << "f_a = 2" << false << none;
        QTest::newRow("compound assignment") << "f_a += 2" << false << none;
        QTest::newRow("comparison") << "f_a < 2" << false << none;
        QTest::newRow("conditional") << "f_a ? 1 : 2" << false << none;
        QTest::newRow("two statements") << "f_a; 2" << false << none;
        QTest::newRow("comma") << "f_a, 2" << false << none;
        QTest::newRow("typeof") << "typeof f_a" << false << none;
        QTest::newRow("bitwise or") << "f_a | 0" << false << none;
        QTest::newRow("bitwise not") << "~f_a" << false << none;
        QTest::newRow("logical not") << "!f_a" << false << none;
    }
    void arithmeticCompile()
    {
        QFETCH(QString, script);
        QFETCH(bool, accepted);
        QFETCH(QStringList, keys);
        CArithmeticFormula f;
        // What an earlier script compiled must not outlive a refusal.
        QVERIFY(f.compile("f_z + 1"));
        QCOMPARE(f.compile(script), accepted);
        QCOMPARE(f.isCompiled(), accepted);
        QCOMPARE(f.fieldKeys(), keys);
        // Values go by position: the first key of the row gets 3.5, the second -2. Five are
        // enough, as the row with the longest list has four keys.
        const QVector<double> values{3.5, -2.0, 10.0, 0.25, 6.0};
        double result = 0.0;
        if (!accepted) {
            QVERIFY(!f.evaluate(values.constData(), 7, &result));
            return;
        }
        // An accepted script means what it means to the engine.
        QJSEngine engine;
        for (int k = 0; k < keys.size(); ++k)
            setFieldGlobal(engine, keys.at(k), values.at(k), false);
        engine.globalObject().setProperty("item_id", QJSValue(7));
        bool decided = false;
        const QString difference = arithmeticDifference(f, values.constData(), 7, engine.evaluate(script), &decided);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // None of the accepted rows may end undecided with these values, so each has really been
        // compared with the engine.
        QVERIFY(decided);
    }

    void arithmeticLiteralsAsTheEngineReadsThem_data()
    {
        // Decimal literals the engine reads to the nearest double; a compiled formula must read
        // each the same way or refuse it.
        QTest::addColumn<QString>("literal");
        // ordinary marks literals that must be accepted. The others may be refused, but when one
        // is accepted its value has to be the engine's.
        QTest::addColumn<bool>("ordinary");
        QTest::newRow("tenth") << "0.1" << true;
        QTest::newRow("point then exponent") << "5.e-1" << true;
        QTest::newRow("point zero") << ".0" << true;
        QTest::newRow("zero point") << "0." << true;
        QTest::newRow("capital exponent with sign") << "1E+0" << true;
        // Doubles lie 2 apart here. The literal is halfway between 9007199254740992 and
        // 9007199254740994 and goes to the first, whose last bit is even; 2^53 + 3 goes up to
        // 9007199254740996 by the same rule.
        QTest::newRow("2^53 + 1 rounds to even") << "9007199254740993" << true;
        QTest::newRow("2^53 + 3 rounds to even") << "9007199254740995" << true;
        QTest::newRow("halfway above 1") << "1.00000000000000011102230246251565404236316680908203125" << false;
        // Differs from the row above just in its last digits and so must round up where that one
        // rounds down to 1; a reader that drops late digits gets it wrong.
        QTest::newRow("just above halfway above 1")
            << "1.000000000000000111022302462515654042363166809082031250000001" << false;
        QTest::newRow("thirty digits") << "123456789012345678901234567890" << false;
        QTest::newRow("four hundred digits") << QString(400, QLatin1Char('7')) << false;
        QTest::newRow("many zeros after the point") << "0." + QString(340, QLatin1Char('0')) + "1234" << false;
        QTest::newRow("long exponent") << "1e0000000000000000000005" << false;
        QTest::newRow("largest double") << "1.7976931348623157e308" << false;
        QTest::newRow("rounds to the largest double") << "1.7976931348623158e308" << false;
        QTest::newRow("rounds to infinity") << "1.7976931348623159e308" << false;
        QTest::newRow("beyond the doubles") << "1e400" << false;
        QTest::newRow("smallest normal") << "2.2250738585072014e-308" << false;
        QTest::newRow("just below the smallest normal") << "2.2250738585072011e-308" << false;
        QTest::newRow("smallest denormal") << "4.9e-324" << false;
        // The smallest denormal is about 4.94e-324. 3e-324 is more than half of it and rounds up,
        // 2e-324 in the next row is less than half and becomes 0.
        QTest::newRow("rounds to the smallest denormal") << "3e-324" << false;
        QTest::newRow("rounds to zero") << "2e-324" << false;
        QTest::newRow("far below the doubles") << "1e-400" << false;
    }
    void arithmeticLiteralsAsTheEngineReadsThem()
    {
        QFETCH(QString, literal);
        QFETCH(bool, ordinary);
        QJSEngine engine;
        engine.globalObject().setProperty("item_id", QJSValue(1));
        // The literal is tried alone, behind a sign, as a factor and as a divisor, since a
        // rounding error may show in one form and not in another.
        for (const QString &script : {literal, "-" + literal, literal + " * 3", "item_id / " + literal}) {
            CArithmeticFormula f;
            if (!f.compile(script)) {
                QVERIFY2(!ordinary, qPrintable(script));
                continue;
            }
            // These scripts name no field, so evaluate may be given null for the values.
            QVERIFY(f.fieldKeys().isEmpty());
            const QString difference = arithmeticDifference(f, nullptr, 1, engine.evaluate(script));
            QVERIFY2(difference.isEmpty(), qPrintable(script + ": " + difference));
        }
    }

    void arithmeticNesting()
    {
        // However deep the brackets and signs, an accepted formula computes what the engine
        // does, and everyday depths are accepted; far beyond them compiling stays quick.
        QJSEngine engine;
        setFieldGlobal(engine, "a", 1.25, false);
        engine.globalObject().setProperty("item_id", QJSValue(3));
        const double a = 1.25;
        // Goes to three times kMaxDepth, so it passes the limit on the way. Up to 16 levels a
        // refusal is a failure; beyond that a script may be refused, but whatever is accepted has
        // to agree with the engine.
        for (int n = 1; n <= 3 * CArithmeticFormula::kMaxDepth; ++n) {
            // Five shapes grow side by side. After two rounds they read ((f_a)), - - f_a, 2 - (1 -
            // (f_a)), ((f_a - 1) - 2) and 3 / (item_id + 2 / (item_id + f_a)), so they nest on the
            // left, on the right or in signs alone.
            QString brackets = "f_a", signs = "f_a", rightSum = "f_a", leftSum = "f_a", products = "f_a";
            for (int i = 0; i < n; ++i) {
                brackets = "(" + brackets + ")";
                signs = "- " + signs;
                rightSum = QString("%1 - (").arg(i + 1) + rightSum + ")";
                leftSum = "(" + leftSum + QString(" - %1)").arg(i + 1);
                products = QString("%1 / (item_id + ").arg(i + 2) + products + ")";
            }
            for (const QString &script : {brackets, signs, rightSum, leftSum, products}) {
                CArithmeticFormula f;
                if (!f.compile(script)) {
                    QVERIFY2(n > 16, qPrintable(QString("refused at depth %1: %2").arg(n).arg(script)));
                    continue;
                }
                const QString difference = arithmeticDifference(f, &a, 3, engine.evaluate(script));
                QVERIFY2(difference.isEmpty(), qPrintable(QString("depth %1: %2").arg(n).arg(difference)));
            }
        }
        QElapsedTimer clock;
        clock.start();
        // The scripts have 200,000 open brackets or signs. A compiler recursing without a bound
        // would run out of stack on them.
        const int huge = 200000;
        for (const QString &script : {QString(huge, '(') + "1" + QString(huge, ')'), QString("- ").repeated(huge) + "1",
                                      QString("1 + (").repeated(huge) + "1" + QString(huge, ')')}) {
            CArithmeticFormula f;
            QVERIFY(!f.compile(script));
        }
        // Only a hang fails here: a compiler gone quadratic on these would take hours.
        QVERIFY2(clock.elapsed() < kHangCeilingMs, qPrintable(QString::number(clock.elapsed())));
    }

    void numberTextMatchesEngine_data()
    {
        QTest::addColumn<double>("value");
        const double two31 = 2147483648.0, two53 = 9007199254740992.0;
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative zero") << -0.0;
        QTest::newRow("one") << 1.0;
        QTest::newRow("minus one") << -1.0;
        QTest::newRow("hundred") << 100.0;
        QTest::newRow("2^31 - 1") << two31 - 1;
        QTest::newRow("2^31") << two31;
        QTest::newRow("-2^31") << -two31;
        QTest::newRow("-2^31 - 1") << -two31 - 1;
        QTest::newRow("2^32") << 2 * two31;
        QTest::newRow("2^53 - 1") << two53 - 1;
        QTest::newRow("2^53") << two53;
        QTest::newRow("2^53 + 2") << two53 + 2;
        QTest::newRow("-2^53") << -two53;
        QTest::newRow("-(2^53 + 2)") << -(two53 + 2);
        QTest::newRow("2^53 - 0.5") << two53 / 2 - 0.5;
        QTest::newRow("2^63") << 9223372036854775808.0;
        QTest::newRow("2^64") << 18446744073709551616.0;
        QTest::newRow("1e20") << 1e20;
        // From 1e21 on the engine writes an exponent, 1e+21, while the values just below are
        // written out in full. The neighbours made by nextafter test the limit from both sides.
        QTest::newRow("1e21") << 1e21;
        QTest::newRow("-1e21") << -1e21;
        QTest::newRow("just below 1e21") << std::nextafter(1e21, 0.0);
        QTest::newRow("just above 1e21") << std::nextafter(1e21, 1e22);
        QTest::newRow("largest below 1e21 with few digits") << 999999999999999900000.0;
        QTest::newRow("1.5e21") << 1.5e21;
        QTest::newRow("123456789012345680000") << 123456789012345680000.0;
        // The lower limit: 1e-6 is written 0.000001, smaller values with an exponent, such as
        // 1e-7.
        QTest::newRow("1e-6") << 1e-6;
        QTest::newRow("just below 1e-6") << std::nextafter(1e-6, 0.0);
        QTest::newRow("just above 1e-6") << std::nextafter(1e-6, 1.0);
        QTest::newRow("1.234e-6") << 1.234e-6;
        QTest::newRow("1e-7") << 1e-7;
        QTest::newRow("just below 1e-7") << std::nextafter(1e-7, 0.0);
        QTest::newRow("just above 1e-7") << std::nextafter(1e-7, 1.0);
        QTest::newRow("-1e-7") << -1e-7;
        QTest::newRow("2^-20") << 9.5367431640625e-7;
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2;
        QTest::newRow("one third") << 1.0 / 3;
        QTest::newRow("minus two thirds") << -2.0 / 3;
        QTest::newRow("4.35") << 4.35;
        QTest::newRow("123.456") << 123.456;
        QTest::newRow("-0.5") << -0.5;
        QTest::newRow("1e100") << 1e100;
        QTest::newRow("1e-100") << 1e-100;
        QTest::newRow("smallest denormal") << 5e-324;
        QTest::newRow("minus smallest denormal") << -5e-324;
        QTest::newRow("three smallest denormals") << 1.5e-323;
        QTest::newRow("largest denormal") << DBL_MIN - 5e-324;
        QTest::newRow("smallest normal") << DBL_MIN;
        QTest::newRow("1.5 smallest normal") << 1.5 * DBL_MIN;
        QTest::newRow("largest double") << DBL_MAX;
        QTest::newRow("minus largest double") << -DBL_MAX;
        QTest::newRow("infinity") << qInf();
        QTest::newRow("minus infinity") << -qInf();
        // Sign and payload of a NaN are not part of its text; the four rows from here on give the
        // same word.
        QTest::newRow("NaN") << qQNaN();
        QTest::newRow("NaN with the sign") << -qQNaN();
        QTest::newRow("signalling NaN") << std::numeric_limits<double>::signaling_NaN();
        QTest::newRow("NaN with a payload") << fromBits(0x7ff8000000012345ULL);
    }
    void numberTextMatchesEngine()
    {
        QFETCH(double, value);
        QJSEngine engine;
        const QString text = CArithmeticFormula::numberText(value);
        // Three ways to the engine's text: QJSValue's own conversion, a value made by an engine,
        // and String called in a script.
        QCOMPARE(text, QJSValue(value).toString());
        QCOMPARE(text, engine.toScriptValue(value).toString());
        QCOMPARE(text, engine.evaluate("(function (x) { return String(x); })").call({QJSValue(value)}).toString());
    }

    void numberTextOfRandomNumbers()
    {
        QRandomGenerator random(20240611);
        QJSEngine engine;
        QJSValue toText = engine.evaluate("(function (x) { return '' + x; })");
        QVector<double> values;
        // Any bit pattern, then numbers as a person would type them, then whole numbers
        // around the limits of the plain notation.
        for (int i = 0; i < 3000; ++i)
            values << fromBits(random.generate64());
        for (int i = 0; i < 3000; ++i) {
            // One in ten texts may have up to 25 digits, more than a double can keep, the rest up
            // to 17. The exponent runs from -330 to 311, past both ends of the doubles, so zeros
            // and infinities can occur.
            const int digits = 1 + int(random.bounded(i % 10 == 0 ? 25 : 17));
            QString mantissa;
            for (int k = 0; k < digits; ++k)
                mantissa += QChar('0' + int(random.bounded(10)));
            const QString text = QString("%1%2.%3e%4")
                                     .arg(random.bounded(2) ? "-" : "")
                                     .arg(mantissa.left(1), mantissa.mid(1))
                                     .arg(int(random.bounded(-330, 312)));
            values << std::strtod(text.toLatin1().constData(), nullptr);
        }
        for (int i = 0; i < 1000; ++i) {
            // Shifting leaves 53 random bits, and ldexp scales them to a number below 2^bits, with
            // bits from 20 to 74. The largest come near 2^74, roughly 1.9e22, beyond the 1e21
            // where the notation changes.
            const int bits = int(random.bounded(20, 75));
            const double whole = std::ldexp(double(random.generate64() >> 11), bits - 53);
            // Dividing by 1e27 gives small numbers, up to about 2e-5 and so around the lower limit
            // of the plain notation; the factor 1e-6 gives numbers with a fraction.
            values << std::trunc(whole) << -std::trunc(whole) << whole / 1e27 << whole * 1e-6;
        }
        for (const double v : qAsConst(values)) {
            const QString text = CArithmeticFormula::numberText(v);
            QVERIFY2(text == QJSValue(v).toString(),
                     qPrintable(QString("%1: %2 against %3").arg(describe(v), text, QJSValue(v).toString())));
            QVERIFY2(text == toText.call({QJSValue(v)}).toString(), qPrintable(describe(v)));
        }
    }

    void arithmeticMatchesEngine()
    {
        // Random formulas, each as a script run once and as a function run again and again
        // (as a document runs a formula on every record), with fields given as a document
        // gives them: f_a a Number, f_b an Integer, f_c a Rating.
        QRandomGenerator random(1729);
        ArithmeticWriter writer(random);
        QJSEngine engine;
        int runs = 0, decided = 0;
        for (int n = 0; n < 2500; ++n) {
            const QString script = writer.expression(1 + int(random.bounded(5)));
            CArithmeticFormula f;
            QVERIFY2(f.compile(script), qPrintable(script));
            // The function reads the globals anew at each call, so it is made once and called for
            // the later sets of values.
            QJSValue function = engine.evaluate("(function () { return (" + script + "\n); })");
            QVERIFY2(function.isCallable(), qPrintable(script));
            for (int k = 0; k < 6; ++k) {
                const double a = randomNumber(random);
                const int b = randomInt(random);
                const int c = int(random.bounded(6));
                // About a quarter of the ids lie in 0 to 2, so zero often turns up as a factor or
                // divisor.
                const int id = random.bounded(4) == 0 ? int(random.bounded(3)) : int(random.bounded(INT_MAX));
                setFieldGlobal(engine, "a", a, false);
                setFieldGlobal(engine, "b", b, true);
                setFieldGlobal(engine, "c", c, true);
                engine.globalObject().setProperty("item_id", QJSValue(id));
                QVector<double> values;
                // Values go in the order of fieldKeys, which depends on where the formula first
                // uses each name. Integer and rating are passed as doubles here, although the
                // engine gets them as ints.
                for (const QString &key : f.fieldKeys())
                    values << (key == "a" ? a : key == "b" ? double(b) : double(c));
                // The first set of values is evaluated as a script, the other five through the
                // function, since the engine may take different paths for the two.
                const QJSValue r = k == 0 ? engine.evaluate(script) : function.call();
                bool ok = false;
                const QString difference = arithmeticDifference(f, values.constData(), id, r, &ok);
                QVERIFY2(difference.isEmpty(), qPrintable(QString("%1 with f_a = %2, f_b = %3, f_c = %4, item_id = %5: %6")
                                                              .arg(script, describe(a))
                                                              .arg(b)
                                                              .arg(c)
                                                              .arg(id)
                                                              .arg(difference)));
                ++runs;
                decided += ok;
            }
        }
        // Most results are ordinary numbers: a formula that leaves them all to the engine
        // would be no use.
        QVERIFY2(decided > runs / 2, qPrintable(QString("%1 of %2").arg(decided).arg(runs)));
    }

    void arithmeticLeavesToEngine_data()
    {
        // f_a is a Number, f_b an Integer. Undecided: NaN, whose bits the engine chooses, and
        // -0, which the engine's product of two ints never gives.
        QTest::addColumn<QString>("script");
        QTest::addColumn<double>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<bool>("undecided");
        // Plain doubles give 0 * -5 = -0, but the engine multiplies the two as ints and gets 0. A
        // result that could differ this way is left undecided, not guessed.
        QTest::newRow("zero times a negative literal") << "0 * -5" << 0.0 << 0 << true;
        QTest::newRow("integer zero times a negative") << "f_b * -5" << 0.0 << 0 << true;
        QTest::newRow("negative integer times zero") << "f_b * 0" << 0.0 << -3 << true;
        QTest::newRow("negated zero Number") << "-f_a" << 0.0 << 0 << true;
        QTest::newRow("negated zero Integer") << "-f_b" << 0.0 << 0 << true;
        QTest::newRow("zero divided by a negative") << "f_a / -4" << 0.0 << 0 << true;
        QTest::newRow("remainder zero of a negative") << "f_b % 2" << 0.0 << -4 << true;
        // The remainder takes the sign of the dividend, so it is -0 in doubles; in 32-bit ints the
        // operation would overflow besides.
        QTest::newRow("remainder of the least int by -1") << "f_b % -1" << 0.0 << INT_MIN << true;
        // The zero's sign is out of sight in the end result, yet it decides it: 1 / 0 is Infinity
        // for the engine's int zero, and -0 would give -Infinity. An inner -0 therefore has to be
        // noticed while computing.
        QTest::newRow("a sign that shows only in a quotient") << "1 / (f_b * -1)" << 0.0 << 0 << true;
        QTest::newRow("zero by zero") << "f_a / f_b" << 0.0 << 0 << true;
        QTest::newRow("remainder by zero") << "f_a % 0" << 3.0 << 0 << true;
        // 10 * 1e308 overflows to Infinity, and the remainder of infinity is NaN.
        QTest::newRow("remainder of infinity") << "f_a * 1e308 % 3" << 10.0 << 0 << true;
        QTest::newRow("infinity minus infinity") << "f_a * 1e308 - f_a * 1e308" << 10.0 << 0 << true;
        QTest::newRow("infinity times zero") << "1e308 * 10 * f_b" << 0.0 << 0 << true;
        QTest::newRow("NaN field") << "f_a + 1" << qQNaN() << 0 << true;

        QTest::newRow("integer divided by zero") << "1 / f_b" << 0.0 << 0 << false;
        QTest::newRow("negative divided by zero") << "-1 / f_a" << 0.0 << 0 << false;
        QTest::newRow("overflow to infinity") << "f_a * 1e308" << -10.0 << 0 << false;
        QTest::newRow("difference of equals") << "f_a - f_a" << 5.5 << 0 << false;
        QTest::newRow("negative product") << "f_b * 5" << 0.0 << -3 << false;
        QTest::newRow("negative remainder") << "f_b % 3" << 0.0 << -7 << false;
        QTest::newRow("remainder of a fraction") << "f_a % 1e300" << -0.5 << 0 << false;
        // INT_MAX + 1 is 2147483648 in a script, as ints there turn into doubles instead of
        // wrapping.
        QTest::newRow("beyond the ints") << "f_b + 1" << 0.0 << INT_MAX << false;
        QTest::newRow("square beyond the ints") << "f_b * f_b" << 0.0 << INT_MAX << false;
        QTest::newRow("least int negated") << "-f_b" << 0.0 << INT_MIN << false;
        QTest::newRow("least int by -1") << "f_b / -1" << 0.0 << INT_MIN << false;
        QTest::newRow("inexact quotient") << "f_b / 3" << 0.0 << 10 << false;
        // A field that itself holds -0 may be computed here: 1 / -0 is -Infinity on both sides.
        QTest::newRow("negative zero field") << "1 / f_a" << -0.0 << 0 << false;
    }
    void arithmeticLeavesToEngine()
    {
        QFETCH(QString, script);
        QFETCH(double, a);
        QFETCH(int, b);
        QFETCH(bool, undecided);
        CArithmeticFormula f;
        QVERIFY(f.compile(script));
        QJSEngine engine;
        setFieldGlobal(engine, "a", a, false);
        setFieldGlobal(engine, "b", b, true);
        engine.globalObject().setProperty("item_id", QJSValue(1));
        QVector<double> values;
        for (const QString &key : f.fieldKeys())
            values << (key == "a" ? a : double(b));
        bool decided = false;
        const QString difference = arithmeticDifference(f, values.constData(), 1, engine.evaluate(script), &decided);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // An empty difference alone would also come from a formula that left the result open, so
        // the rows state which of the two must happen.
        QCOMPARE(decided, !undecided);
    }

    // ---- Plain arithmetic in a document: the same as the engine computing it ----

    void nativeFormulasMatchEngine_data()
    {
        // Fields: 0 Number, 1 Integer, 2 Rating, 3 Date, 4 String, 5 Formula, 6 Formula with a
        // text result; record i runs scripts[i % size] in both Formula fields. engineRuns:
        // some record's formula is left to the engine.
        QTest::addColumn<QStringList>("scripts");
        QTest::addColumn<bool>("engineRuns");
        QTest::newRow("numbers") << QStringList{"f_f0 * 2 + 1"} << false;
        QTest::newRow("integer and rating") << QStringList{"f_f1 + f_f2 * 2 - item_id"} << false;
        QTest::newRow("fractions and remainder") << QStringList{"(f_f0 + 0.1) / 3 % 2"} << false;
        QTest::newRow("literals only") << QStringList{"6 * 7 - 0.5"} << false;
        // INT_MAX to the third power is about 9.9e27, so both sides have to leave the range of
        // ints in the same way.
        QTest::newRow("huge integer products") << QStringList{"f_f1 * f_f1 * f_f1 + 0.5"} << false;
        QTest::newRow("integer by a zero rating") << QStringList{"f_f1 / f_f2"} << false;
        QTest::newRow("one by zero") << QStringList{"1 / f_f0"} << false;
        QTest::newRow("overflow") << QStringList{"f_f0 * 1e10"} << false;
        QTest::newRow("several fields") << QStringList{"((f_f0 - f_f1) * (f_f2 + 1) + item_id + 0.5) / 7 % 3"}
                                        << false;
        // The integers are -3 in record 1 and -7 in record 4, so the product with 0 would be -0 in
        // doubles and goes to the engine.
        QTest::newRow("zero product of integers") << QStringList{"0 * f_f1"} << true;
        QTest::newRow("negated zero") << QStringList{"-f_f1"} << true;
        QTest::newRow("NaN") << QStringList{"f_f0 % f_f2"} << true;
        // In record 1 the rating is 1 and the integer -3, so 0 / -3 gives -0.
        QTest::newRow("zero divided by a negative") << QStringList{"(f_f2 - 1) / f_f1"} << true;
        QTest::newRow("date") << QStringList{"f_f3 + 1"} << true;
        QTest::newRow("string") << QStringList{"f_f4 * 2"} << true;
        QTest::newRow("unknown key") << QStringList{"f_f9 + 1"} << true;
        QTest::newRow("another Formula field") << QStringList{"f_f5 + 1"} << true;
        QTest::newRow("a different script in every record")
            << QStringList{"f_f0 + 1", "f_f4 + 1", "f_f1 * 2", "f_f3 - 0", "item_id * 0.5", "f_f9"} << true;
        // The middle script reads a field by computed name, after which the globals of unnamed
        // fields count as well; the plain formulas around it must still leave the same globals as
        // the reference.
        QTest::newRow("arithmetic after scripts that leave code")
            << QStringList{"f_f0 + 1", "f_f0 + this['f_' + 'f1']", "f_f1 * 2"} << true;
    }
    void nativeFormulasMatchEngine()
    {
        QFETCH(QStringList, scripts);
        QFETCH(bool, engineRuns);
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nzt.formula.debug=false"));
        const QList<int> types{D::FT_NUMBER, D::FT_INTEGER, D::FT_RATING, D::FT_DATE,
                               D::FT_STRING, D::FT_FORMULA, D::FT_FORMULA};
        const QStringList keys{"f0", "f1", "f2", "f3", "f4"};
        const QVector<double> numbers{2.5, 0.0, -3.75, 1e300, 0.1, 7.0};
        const QVector<int> ints{3, -3, 0, INT_MAX, -7, 100};
        const QStringList words{"word", "12.5", "", "7", "x y", "-0"};
        const int records = numbers.size();
        FormulaDoc native(types, records);
        FormulaDoc reference(types, records);
        reference.d.formulaEngine().nativeFormulas = false;
        for (FormulaDoc *f : {&native, &reference}) {
            f->d.doc.docHeader[6].flags |= D::sheaderdata::FLAG_FORMULA_AS_TEXT;
            for (int i = 0; i < records; ++i) {
                D::slinedata *r = f->rec(i);
                r->setNumberValue(0, numbers.at(i));
                r->setIntValue(1, ints.at(i), D::FT_INTEGER);
                r->setRatingValue(2, i % 6);
                r->setDateValue(3, D::sfieldDate::pack(1990 + i, 3, 9 + i));
                r->setStringValue(4, words.at(i), D::FT_STRING);
                r->setFormulaScript(5, scripts.at(i % scripts.size()));
                r->setFormulaScript(6, scripts.at(i % scripts.size()));
            }
        }
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < records; ++i) {
                const QString where = QString("round %1, record %2: ").arg(round).arg(i);
                native.d.calcFormula(native.rec(i), i);
                reference.d.calcFormula(reference.rec(i), i);
                for (int idx : {5, 6}) {
                    const QString difference = formulaDifference(native.rec(i), reference.rec(i), idx);
                    QVERIFY2(difference.isEmpty(), qPrintable(where + difference));
                }
                // Set at once: nothing else need run first.
                const QString held = heldGlobals(native.d, keys);
                // A formula computed natively still has to leave the f_ globals and item_id as the
                // engine's run would, so that a later script reading them sees the same record.
                QVERIFY2(held == heldGlobals(reference.d, keys),
                         qPrintable(where + held + "\nagainst\n" + heldGlobals(reference.d, keys)));
            }
        }
        // Only a script the engine ran is compiled.
        bool compiled = false;
        for (const QString &script : scripts)
            compiled = compiled || native.d.formulaEngine().isFormulaCompiled(script);
        // The shortcut leaves no trace in the results, so this is what shows whether the engine
        // ran one of the scripts.
        QCOMPARE(compiled, engineRuns);
        QVERIFY(reference.d.formulaEngine().isFormulaCompiled(scripts.first()));
        // Comes last, since the probe itself makes the engine hold code and would change how later
        // formulas run.
        const QString probe = probedGlobals(native.d, keys, "f4");
        QVERIFY2(!probe.contains("Error"), qPrintable(probe));
        QCOMPARE(probe, probedGlobals(reference.d, keys, "f4"));
    }

    void nativeFormulasWithSharedKeys_data()
    {
        // Two fields keyed "a": the engine is given both in structure order, the last wins.
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("engineRuns");
        // In the false rows the second field is one that plain arithmetic can read, whatever the
        // first is. With a String, Date or Text in second place the engine has to decide.
        QTest::newRow("Number, Integer") << int(D::FT_NUMBER) << int(D::FT_INTEGER) << false;
        QTest::newRow("Integer, Number") << int(D::FT_INTEGER) << int(D::FT_NUMBER) << false;
        QTest::newRow("Rating, Number") << int(D::FT_RATING) << int(D::FT_NUMBER) << false;
        QTest::newRow("Number, Rating") << int(D::FT_NUMBER) << int(D::FT_RATING) << false;
        QTest::newRow("String, Number") << int(D::FT_STRING) << int(D::FT_NUMBER) << false;
        QTest::newRow("Date, Integer") << int(D::FT_DATE) << int(D::FT_INTEGER) << false;
        QTest::newRow("Text, Number") << int(D::FT_TEXT) << int(D::FT_NUMBER) << false;
        QTest::newRow("Number, String") << int(D::FT_NUMBER) << int(D::FT_STRING) << true;
        QTest::newRow("Integer, Date") << int(D::FT_INTEGER) << int(D::FT_DATE) << true;
        QTest::newRow("Number, Text") << int(D::FT_NUMBER) << int(D::FT_TEXT) << true;
    }
    void nativeFormulasWithSharedKeys()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, engineRuns);
        // Fields: "a", "a", a String "s" holding a word, Formula, Formula with a text result.
        const QList<int> types{first, second, D::FT_STRING, D::FT_FORMULA, D::FT_FORMULA};
        const QString script = "f_a * 3 + 0.5";
        FormulaDoc native(types, 3);
        FormulaDoc reference(types, 3);
        reference.d.formulaEngine().nativeFormulas = false;
        for (FormulaDoc *f : {&native, &reference}) {
            D &d = f->d;
            d.doc.docHeader[0].key = "a";
            d.doc.docHeader[1].key = "a";
            d.doc.docHeader[2].key = "s";
            d.doc.docHeader[4].flags |= D::sheaderdata::FLAG_FORMULA_AS_TEXT;
            for (int i = 0; i < 3; ++i) {
                D::slinedata *r = f->rec(i);
                r->fields[0]->setKey("a");
                r->fields[1]->setKey("a");
                r->fields[2]->setKey("s");
                for (int idx : {0, 1}) {
                    const int type = d.doc.docHeader.at(idx).type;
                    // The two fields hold different values in each record, 2.5 + i against -1.25 -
                    // i, so taking the first instead of the last shows at once.
                    r->setNumberValue(idx, idx == 0 ? 2.5 + i : -1.25 - i);
                    r->setIntValue(idx, type == D::FT_RATING ? 4 - i : type == D::FT_DATE ? D::sfieldDate::pack(2021, 3, 9 + i)
                                                                                        : (idx == 0 ? 7 : -4) * i,
                                   type);
                    r->setStringValue(idx, idx == 0 ? "word" : "12.5", type);
                }
                r->setStringValue(2, "word", D::FT_STRING);
                r->setFormulaScript(3, script);
                r->setFormulaScript(4, script);
            }
            d.updateDocumentState();
        }
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 3; ++i) {
                native.d.calcFormula(native.rec(i), i);
                reference.d.calcFormula(reference.rec(i), i);
                for (int idx : {3, 4}) {
                    const QString difference = formulaDifference(native.rec(i), reference.rec(i), idx);
                    QVERIFY2(difference.isEmpty(), qPrintable(QString("record %1: %2").arg(i).arg(difference)));
                }
                QCOMPARE(heldGlobals(native.d, {"a"}), heldGlobals(reference.d, {"a"}));
            }
        }
        QCOMPARE(native.d.formulaEngine().isFormulaCompiled(script), engineRuns);
        const QString probe = probedGlobals(native.d, {"a"}, "s");
        QVERIFY2(!probe.contains("Error"), qPrintable(probe));
        QCOMPARE(probe, probedGlobals(reference.d, {"a"}, "s"));
    }

    void nativeFormulasAfterLoad()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nzt.formula.debug=false"));
        // Enough records that the load reads them on several threads.
        const int count = qMax(3000, 3 * D::parallelReadMinRecords);
        // Fields: 0 Number, 1 Integer, 2 Rating, 3 String, 4 Formula with a default script,
        // 5 Formula with a text result, 6 Formula that is always plain arithmetic.
        const QList<int> types{D::FT_NUMBER, D::FT_INTEGER, D::FT_RATING, D::FT_STRING,
                               D::FT_FORMULA, D::FT_FORMULA, D::FT_FORMULA};
        const QString alwaysNative = "f_f0 + f_f2 * 0.5";
        FormulaDoc source(types, count);
        D &s = source.d;
        s.initRecordFields(s.doc.templateRecord);
        // Records without a script of their own use this default; that is eight in ten, as the
        // branches below give one to those whose number ends in 3 or 7.
        s.doc.docHeader[4].values = QStringList{"f_f0 * f_f1 + f_f2 - item_id"};
        s.doc.docHeader[5].flags |= D::sheaderdata::FLAG_FORMULA_AS_TEXT;
        QRandomGenerator random(99);
        for (int i = 0; i < count; ++i) {
            D::slinedata *r = source.rec(i);
            // Every eleventh record has 0, which makes quotients and products come out as 0, -0 or
            // NaN and so sends some of the formulas to the engine.
            r->setNumberValue(0, i % 11 == 0 ? 0.0 : (int(random.bounded(2001)) - 1000) * 0.37);
            r->setIntValue(1, i % 7 - 3, D::FT_INTEGER);
            r->setRatingValue(2, i % 6);
            r->setStringValue(3, i % 5 == 0 ? QString("word") : QString::number(i * 0.5), D::FT_STRING);
            // Mostly the default script; now and then one the engine runs, named or left over.
            if (i % 10 == 3)
                r->setFormulaScript(4, "f_f3 * 2 + f_f0");
            else if (i % 10 == 7)
                r->setFormulaScript(4, "0 * f_f1");
            r->setFormulaScript(5, "f_f0 / f_f1");
            // f_f2 * 0.5 is not negative and f_f0 is finite and not -0, so the sum is neither NaN
            // nor -0 and this formula stays native for every record.
            r->setFormulaScript(6, alwaysNative);
        }
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        const QString path = folder + "coll.znt";
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QDataStream stream(&buffer);
            QVERIFY(s.save(stream, folder, path, false, true));
        }
        D native(nullptr, nullptr);
        D reference(nullptr, nullptr);
        reference.formulaEngine().nativeFormulas = false;
        for (D *d : {&native, &reference}) {
            QBuffer buffer;
            // Each document reads the same bytes through a buffer of its own, from the start. They
            // differ just in nativeFormulas, set before load because the formulas are computed
            // there.
            buffer.setData(bytes);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            QDataStream stream(&buffer);
            QCOMPARE(d->load(stream, folder, path), D::LOAD_OK);
            QCOMPARE(d->doc.records.size(), count);
        }
        for (int i = 0; i < count; ++i) {
            for (int idx : {4, 5, 6}) {
                const QString difference = formulaDifference(native.doc.records.at(i), reference.doc.records.at(i), idx);
                QVERIFY2(difference.isEmpty(), qPrintable(QString("record %1, field %2: %3").arg(i).arg(idx).arg(difference)));
            }
        }
        // The last formula of the load computed without the engine: its globals were set after it.
        const QStringList keys{"f0", "f1", "f2", "f3"};
        QCOMPARE(heldGlobals(native, keys), heldGlobals(reference, keys));
        // The same text is compiled in one document and unknown to the engine of the other, which
        // proves that the two loads took different paths to equal values.
        QVERIFY(!native.formulaEngine().isFormulaCompiled(alwaysNative));
        QVERIFY(reference.formulaEngine().isFormulaCompiled(alwaysNative));
        const QString probe = probedGlobals(native, keys, "f3");
        QVERIFY2(!probe.contains("Error"), qPrintable(probe));
        QCOMPARE(probe, probedGlobals(reference, keys, "f3"));
    }
};

ZT_TEST_GUILESS_MAIN(TestFormulas)
#include "tst_formulas.moc"
