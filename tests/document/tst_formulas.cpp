#include <QtTest>

#include "CDataFile.h"
#include "DocumentFixture.h"
#include "ZtTestEnvironment.h"

#include <QElapsedTimer>
#include <QLocale>

#include <climits>
#include <cmath>

using D = CDataFile;

// A document with fields of the given types (keys "f0", "f1", ...) and `records` records.
struct FormulaDoc
{
    D d{nullptr, nullptr};

    FormulaDoc(const QList<int> &types, int records = 1)
    {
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
        d.doc.docHeader[idx].flags |= D::sheaderdata::FLAG_FORMULA_AS_TEXT;
        rec(record)->setFormulaScript(idx, script);
        d.calcFormula(rec(record), idx, rec(record)->id);
        return rec(record)->formulaField(idx).textValue;
    }
};

class TestFormulas : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Every form announces itself on the debug stream; only the tests below look at that.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    // ---- First form: a script evaluated for a record ----

    void stringFieldSwitchesToTextMode_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("textIfNotConvertible");
        QTest::addColumn<double>("result");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isError");
        QTest::newRow("C-locale number") << "12.5" << true << 25.0 << "" << false;
        QTest::newRow("empty") << "" << true << 0.0 << "" << false;
        QTest::newRow("comma decimal: text mode") << "12,5" << true << 0.0 << "NaN" << false;
        QTest::newRow("word: text mode") << "abc" << true << 0.0 << "NaN" << false;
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
        f.d.doc.docHeader[0].key = "price";
        f.rec()->fields[0]->setKey("price");
        f.d.updateDocumentState();
        f.rec()->setStringValue(0, value, D::FT_STRING);
        bool err = true;
        QString got;
        QCOMPARE(f.eval("f_price * 2", &err, &got, 0, 7, textIfNotConvertible), result);
        QCOMPARE(got, text);
        QCOMPARE(err, isError);
    }

    void fieldValuesAsGlobals_data()
    {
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
        r->setDateValue(0, QTest::currentDataTag() == QLatin1String("incomplete date is invalid")
                               ? D::sfieldDate::pack(2021, 0, 9)
                               : D::sfieldDate::pack(2021, 3, 9));
        r->setStringValue(1, "word", D::FT_STRING);
        QString text;
        bool err = true;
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
        QCOMPARE(f.eval("typeof this['db_' + 'total'] === 'undefined' ? 1 : 0"), 1.0);
        QCOMPARE(f.eval("db_total"), 3.0);

        // A global stays from one evaluation to the next until overwritten.
        QCOMPARE(f.eval("f_f0"), 3.0);
        QCOMPARE(f.eval("this['f_' + 'f0']", nullptr, nullptr, 1), 3.0);
        QCOMPARE(f.eval("f_f0", nullptr, nullptr, 1), 8.0);
    }

    void numericResults_data()
    {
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
        QCOMPARE(f.textOf(1, "typeof db_total"), QString("undefined"));
    }

    void scriptRunsTwice()
    {
        FormulaDoc f({D::FT_FORMULA});
        D::slinedata *r = f.rec();
        r->setFormulaScript(0, "runs = (typeof runs === 'undefined' ? 0 : runs) + 1");
        f.d.calcFormula(r, 0, r->id);
        QCOMPARE(r->formulaField(0).value, 1.0);
        QCOMPARE(r->formulaField(0).resultText, QString(""));
        QCOMPARE(f.eval("runs"), 2.0);
    }

    void formulaValueRefusals()
    {
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA});
        D::slinedata *r = f.rec();
        r->setFormulaScript(1, "5");
        f.d.calcFormula(r, 0, r->id);  // not a Formula field
        f.d.calcFormula(r, 2, r->id);  // beyond the structure
        f.d.calcFormula(r, -1, r->id);
        QCOMPARE(r->formulaField(1).value, 0.0);

        ScopedRecord shortRecord;
        shortRecord->appendField(D::createField(D::FT_NUMBER, "f0"), "f0");
        f.d.calcFormula(shortRecord.get(), 1, 0); // fewer slots than fields

        D::sfielddata *node = r->fields[1];
        r->fields[1] = nullptr;
        f.d.calcFormula(r, 1, r->id); // null slot
        r->fields[1] = node;
        QCOMPARE(r->formulaField(1).value, 0.0);
    }

    void everyFormulaOfRecord()
    {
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

    // ---- Whole-field form ----

    void wholeField_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QList<double>>("expected");
        const QList<double> kept{1, 1, 1};
        QTest::newRow("rating above 5") << int(D::FT_RATING) << "7.9" << QList<double>{5, 5, 5};
        QTest::newRow("rating below 0") << int(D::FT_RATING) << "-2" << QList<double>{0, 0, 0};
        QTest::newRow("rating truncated") << int(D::FT_RATING) << "3.7" << QList<double>{3, 3, 3};
        QTest::newRow("integer toward zero") << int(D::FT_INTEGER) << "-2.5" << QList<double>{-2, -2, -2};
        QTest::newRow("integer infinite") << int(D::FT_INTEGER) << "1/0"
                                          << QList<double>{INT_MAX, INT_MAX, INT_MAX};
        QTest::newRow("integer huge negative") << int(D::FT_INTEGER) << "-1e300"
                                               << QList<double>{INT_MIN, INT_MIN, INT_MIN};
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
        QLoggingCategory::setFilterRules(QString());
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA});
        QTest::ignoreMessage(QtDebugMsg,
                             "CDataFile::calcFormula(CDataFile::slinedata *ld, QString &script, int size, bool "
                             "&isError, int id, bool textIfNotConvertible, QString* stringResultValue )");
        f.eval("1");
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
        QCOMPARE(f.d.formulaTimeLimitMs, D::kDefaultFormulaTimeLimitMs);
        QElapsedTimer clock;
        clock.start();
        bool err = false;
        QVERIFY(std::isnan(f.eval(script, &err)));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(err);
        QVERIFY(f.d.isFormulaStopped(script));

        // Not run again: the same error at once.
        clock.restart();
        err = false;
        QVERIFY(std::isnan(f.eval(script, &err)));
        QVERIFY(err);
        QVERIFY(clock.elapsed() < 250);

        // The engine itself works on.
        QCOMPARE(f.eval("6 * 7", &err), 42.0);
        QVERIFY(!err);
    }

    void stoppedScriptInTextMode()
    {
        FormulaDoc f({D::FT_STRING});
        f.d.formulaTimeLimitMs = 100;
        f.rec()->setStringValue(0, "word", D::FT_STRING);
        bool err = false;
        QString text;
        QCOMPARE(f.eval("for (;;) {} f_f0", &err, &text), 0.0);
        QVERIFY(err);
        QCOMPARE(text, QString("Error: the formula ran too long and was stopped"));
    }

    void stoppedFormulaValues()
    {
        FormulaDoc f({D::FT_FORMULA, D::FT_FORMULA});
        f.d.formulaTimeLimitMs = 100;
        D::slinedata *r = f.rec();
        r->setFormulaScript(0, "for (;;) {}");
        f.d.calcFormula(r, 0, r->id);
        QVERIFY(std::isnan(r->formulaField(0).value));
        QCOMPARE(r->formulaField(0).resultText, QString("Error: the formula ran too long and was stopped"));
        QCOMPARE(f.textOf(1, "({ toString: function () { for (;;) {} } })"),
                 QString("Error: the formula ran too long and was stopped"));
    }

    void trapOnAFieldGlobalIsStopped()
    {
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA});
        f.d.formulaTimeLimitMs = 100;
        // An earlier script may leave a setter on a name the next evaluation assigns.
        QCOMPARE(f.eval("Object.defineProperty(this, 'f_f0', { set: function (v) { for (;;) {} } }); 1"), 1.0);
        f.rec()->setFormulaScript(1, "2");
        QElapsedTimer clock;
        clock.start();
        f.d.calcFormula(f.rec(), 1, 0);
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(std::isnan(f.rec()->formulaField(1).value));
    }

    void collectionOfEndlessFormulasFinishes()
    {
        // As a collection is read: every Formula field of every record, record by record.
        const int count = 300;
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA, D::FT_FORMULA, D::FT_FORMULA}, count);
        for (D::slinedata *r : f.d.doc.records) {
            r->setNumberValue(0, r->id);
            r->setFormulaScript(1, "while (true) {}");
            r->setFormulaScript(2, "f_f0 * 2");
            r->setFormulaScript(3, "for (;;) { f_f0++; }");
        }
        QElapsedTimer clock;
        clock.start();
        for (D::slinedata *r : f.d.doc.records)
            f.d.calcFormula(r, r->id);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        for (const D::slinedata *r : f.d.doc.records) {
            QVERIFY(std::isnan(r->formulaField(1).value));
            QCOMPARE(r->formulaField(2).value, 2.0 * r->id);
            QVERIFY(std::isnan(r->formulaField(3).value));
        }

        // The whole-field form as well; records keep their values.
        f.d.calcFormulaField("while (true) {}", "f0");
        QCOMPARE(f.rec(count - 1)->numberValue(0), double(f.rec(count - 1)->id));
    }

    void stoppedScriptRunsAgainAfterClearing()
    {
        FormulaDoc f({D::FT_NUMBER});
        f.d.formulaTimeLimitMs = 100;
        const QString script = "while (f_f0 > 0) {} 5";
        f.rec()->setNumberValue(0, 1.0);
        bool err = false;
        f.eval(script, &err);
        QVERIFY(err);
        f.rec()->setNumberValue(0, 0.0);
        f.eval(script, &err);
        QVERIFY(err);
        f.d.clearStoppedFormulas();
        QVERIFY(!f.d.isFormulaStopped(script));
        QCOMPARE(f.eval(script, &err), 5.0);
        QVERIFY(!err);
    }

    void quickScriptsNearTheLimitAreNotStopped()
    {
        // Short evaluations for several limits' worth of time: none may be hit by a
        // deadline left over from an earlier one.
        FormulaDoc f({D::FT_NUMBER});
        f.d.formulaTimeLimitMs = 200;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; clock.elapsed() < 3 * f.d.formulaTimeLimitMs; ++i) {
            bool err = true;
            QCOMPARE(f.eval("item_id + 1", &err, nullptr, 0, i), double(i + 1));
            QVERIFY(!err);
        }
    }

    // ---- Compiled scripts: the same results as evaluating them anew ----

    void compiledMatchesEvaluated_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("compiled");
        QTest::newRow("number") << "6 * 7" << true;
        QTest::newRow("field") << "f_f0 * 2" << true;
        QTest::newRow("string") << "'n=' + f_f1" << true;
        QTest::newRow("numeric text") << "'12'" << true;
        QTest::newRow("item id") << "item_id + 1" << true;
        QTest::newRow("date") << "f_f2.getFullYear() * 100 + f_f2.getDate()" << true;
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
        QTest::newRow("this is the global object") << "this.f_f0 + (this === globalThis ? 1 : 0)" << true;
        QTest::newRow("called function sees the global this") << "(function () { return typeof this; })()" << true;
        QTest::newRow("assignment leaves a global") << "made = f_f0 * 3" << true;
        QTest::newRow("reference error") << "nope + f_f0" << true;
        QTest::newRow("thrown error") << "(function () { throw new Error('x' + f_f0); })()" << true;
        QTest::newRow("thrown number") << "(function () { throw f_f0; })()" << true;
        QTest::newRow("directive alone") << "'use strict'" << true;
        QTest::newRow("statements") << "var a = f_f0; a * 2" << false;
        QTest::newRow("statements by line") << "f_f0\nf_f0 * 5" << false;
        QTest::newRow("declared function") << "function g() { return f_f0; } g()" << false;
        QTest::newRow("function declaration alone") << "function g() { return 1; }" << false;
        QTest::newRow("class declaration") << "class K {}" << false;
        QTest::newRow("block, not an object") << "{}" << false;
        QTest::newRow("labelled statement in a block") << "{ a: f_f0 }" << false;
        QTest::newRow("let declaration") << "let q = f_f0; q" << false;
        QTest::newRow("syntax error") << "1 +* 2" << false;
        QTest::newRow("brackets closed early") << "1) + (2" << false;
        QTest::newRow("escape from the function") << "1); (2" << false;
        QTest::newRow("return at the top") << "return f_f0" << false;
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
        plain.d.compileFormulas = false;
        fast.d.doc.docHeader[5].flags |= D::sheaderdata::FLAG_FORMULA_AS_TEXT;
        plain.d.doc.docHeader[5].flags |= D::sheaderdata::FLAG_FORMULA_AS_TEXT;
        const QStringList words{"word", ")(", "12.5"};
        for (FormulaDoc *f : {&fast, &plain}) {
            for (int i = 0; i < 3; ++i) {
                D::slinedata *r = f->rec(i);
                r->setNumberValue(0, 1.5 * i + 1);
                r->setStringValue(1, words.at(i), D::FT_STRING);
                r->setDateValue(2, D::sfieldDate::pack(1990 + i, 3, 9 + i));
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
        fast.eval(probe + " // f_f1", nullptr, &fastGlobals);
        plain.eval(probe + " // f_f1", nullptr, &plainGlobals);
        QCOMPARE(fastGlobals, plainGlobals);
        QCOMPARE(fast.d.isFormulaCompiled(script), compiled);
        QVERIFY(!plain.d.isFormulaCompiled(script));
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
        QTest::newRow("eval of a built name") << QStringList{"f_f0", "eval('f_' + 'f3') + f_f0"} << none << none;
        QTest::newRow("eval first, named after it")
            << QStringList{"eval('f_' + 'f3')", "f_f0"} << "f_f0 + 1" << none;
        QTest::newRow("computed member of this") << QStringList{"f_f0", "this['f_f' + '3'] * 3"} << none << none;
        QTest::newRow("member of globalThis") << QStringList{"f_f1", "globalThis.f_f3"} << none << none;
        QTest::newRow("Function") << QStringList{"f_f0", "Function('return f_' + 'f3')()"} << none << none;
        QTest::newRow("constructor of a number")
            << QStringList{"f_f0", "1..constructor.constructor('return f_' + 'f3')()"} << none << none;
        QTest::newRow("with") << QStringList{"f_f0", "(function () { with (globalThis) return f_f3; })()"}
                              << none << none;
        QTest::newRow("escaped name") << QStringList{"f_f0", "f\\u005ff3 + 1"} << none << none;
        QTest::newRow("field named in a string or comment")
            << QStringList{"'f_f3' + f_f0", "f_f0 /* f_f3 */ + 1"} << none << none;
        QTest::newRow("regular expression") << QStringList{"f_f0", "/f_f3/.test('f_f3') ? f_f0 : 1"} << none << none;
        QTest::newRow("Math and number methods")
            << QStringList{"Math.max(f_f0, f_f3).toFixed(2)", "Math.round(f_f0 * 10) / 10"} << none << none;
        QTest::newRow("function left behind reads a field")
            << QStringList{"function g() { return f_f3; } 0", "f_f0 + g()"} << none << none;
        QTest::newRow("method replaced on a prototype")
            << QStringList{"f_f0.toFixed(1)", "f_f0"}
            << "Number.prototype.toFixed = function () { return 'x' + eval('f_' + 'f3'); }, 0" << none;
        QTest::newRow("date method replaced") << QStringList{"f_f2.getFullYear() + f_f0"}
                                              << "Date.prototype.getFullYear = function () { return f_f3; }, 0"
                                              << none;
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
        all.d.narrowFormulaGlobals = false;
        const QStringList words{"word", "12.5", "", "7", "x y"};
        for (FormulaDoc *f : {&narrow, &all}) {
            f->d.doc.docHeader[5].flags |= D::sheaderdata::FLAG_FORMULA_AS_TEXT;
            for (int i = 0; i < records; ++i) {
                D::slinedata *r = f->rec(i);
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
        QCOMPARE(f.rec()->formulaField(2).value, 1.0);
        // The first form sets only the globals its script names.
        QCOMPARE(f.eval("this['f_' + 'f1'] === undefined ? 1 : 2"), 1.0);
        // That script may have read anything: from now on every field's global is set.
        f.rec()->setNumberValue(0, 2.0);
        f.d.calcFormula(f.rec(), 2, 0);
        QCOMPARE(f.eval("this['f_' + 'f1'] + f_f0"), 7.0);
    }

    void compiledScriptIsStillStopped()
    {
        FormulaDoc f({D::FT_NUMBER, D::FT_FORMULA});
        const QString script = "f_f0 > 0 ? (function () { for (;;) {} })() : 1";
        f.rec()->setFormulaScript(1, script);
        f.d.calcFormula(f.rec(), 1, 0);
        QCOMPARE(f.rec()->formulaField(1).value, 1.0);
        QVERIFY(f.d.isFormulaCompiled(script));

        f.rec()->setNumberValue(0, 1.0);
        QElapsedTimer clock;
        clock.start();
        f.d.calcFormula(f.rec(), 1, 0);
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(std::isnan(f.rec()->formulaField(1).value));
        QCOMPARE(f.rec()->formulaField(1).resultText, QString("Error: the formula ran too long and was stopped"));
        QVERIFY(f.d.isFormulaStopped(script));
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
        QCOMPARE(D::parseLocaleNumber("16777217.25"), 16777217.25);
        FormulaDoc f({D::FT_STRING, D::FT_CATEGORY, D::FT_FORMULA});
        f.rec()->setStringValue(0, "16777217.25", D::FT_STRING);
        f.rec()->setCategoryValue(1, "98765432.99");
        QCOMPARE(f.eval("f_f0 + f_f1"), 16777217.25 + 98765432.99);
        f.rec()->setFormulaScript(2, "f_f0 * 4");
        f.d.calcFormula(f.rec(), 2, 0);
        QCOMPARE(f.rec()->formulaField(2).value, 67108869.0);
    }
};

ZT_TEST_GUILESS_MAIN(TestFormulas)
#include "tst_formulas.moc"
