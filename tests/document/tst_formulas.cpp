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
