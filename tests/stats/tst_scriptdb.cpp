#include "ZtTestEnvironment.h"

#include "CDataFile.h"
#include "CInterfaceScriptDB.h"
#include "HostileOneLiners.h"
#include "MessageCollector.h"
#include "ScopedVariable.h"
#include "ScriptProcesses.h"
#include "TestTimeScale.h"

#include <QElapsedTimer>
#include <QJSEngine>
#include <QMetaMethod>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

using D = CDataFile;

// One field of every type; a String comes first, so that a key read as field 0 shows.
struct FieldSpec
{
    int type;
    const char *key;
};
const FieldSpec kFields[] = {
    {D::FT_STRING, "title"},      {D::FT_NUMBER, "num"},
    {D::FT_INTEGER, "qty"},       {D::FT_DATE, "issued"},
    {D::FT_STRING, "country"},    {D::FT_TEXT, "notes"},
    {D::FT_NONE5, "none"},        {D::FT_IMAGELIST, "images"},
    {D::FT_CATEGORY, "theme"},    {D::FT_FIXEDCATEGORY, "condition"},
    {D::FT_TAGS, "tags"},         {D::FT_RATING, "rating"},
    {D::FT_ICON, "thumb"},        {D::FT_12, "twelve"},
    {D::FT_AUTHORS, "designers"}, {D::FT_FORMULA, "value"},
    {D::FT_LOCATION, "place"},    {D::FT_TIME, "time"},
};
constexpr int kItems = 3;
// Generous: a test run shares the machine; only the stopping runs use a short limit.
constexpr int kShortLimitMs = 100;
constexpr int kNormalLimitMs = 60000;

struct Run
{
    double value = 0.0;
    bool error = false;
    QString text;
};

Run run(CInterfaceScriptDB &db, const QString &script)
{
    Run r;
    r.value = db.runScript(script, &r.error, &r.text);
    return r;
}

// A document of kFields with kItems items (none when empty); every String is "Item n". With
// the object under test, at a limit no script of these tests reaches unless it is endless.
struct ScriptDoc
{
    D d{nullptr, nullptr};
    CInterfaceScriptDB db{&d};

    explicit ScriptDoc(bool empty = false)
    {
        for (const FieldSpec &f : kFields) {
            D::sheaderdata h;
            h.type = f.type;
            h.key = QString::fromLatin1(f.key);
            h.caption = h.key;
            d.doc.docHeader.append(h);
        }
        for (int i = 0; i < (empty ? 0 : kItems); ++i) {
            auto *r = new D::slinedata;
            d.initRecordFields(r);
            r->setStringValue(0, QStringLiteral("Item %1").arg(i), D::FT_STRING);
            d.doc.records.append(r);
        }
        d.updateDocumentState();
        db.timeLimitMs = kNormalLimitMs;
    }
    Run run(const QString &script) { return ::run(db, script); }
    int position(const QString &key) const { return headerIndexByKeyInList(d.doc.docHeader, key); }

    // Stores `value` in field `key` of item `item` by the setter of the field's type.
    void set(int item, const QString &key, const QVariant &value)
    {
        const int p = position(key);
        QVERIFY2(p >= 0, qPrintable(key));
        D::slinedata *r = d.doc.records.at(item);
        const int type = d.doc.docHeader.at(p).type;
        switch (type) {
        case D::FT_NUMBER:
            r->setNumberValue(p, value.toDouble());
            break;
        case D::FT_INTEGER:
        case D::FT_DATE:
        case D::FT_RATING:
        case D::FT_TIME:
            r->setIntValue(p, value.toInt(), type);
            break;
        case D::FT_FORMULA:
            r->findFieldAs<D::sfieldFormula>(p, D::FT_FORMULA)->value = value.toDouble();
            break;
        default:
            r->setStringValue(p, value.toString(), type);
        }
    }

    // Removes field `key` from the structure and from every item.
    void removeField(const QString &key)
    {
        const int p = position(key);
        for (D::slinedata *r : d.doc.records) {
            r->freeFieldAt(p);
            r->fields.removeAt(p);
        }
        d.doc.docHeader.removeAt(p);
        d.updateDocumentState();
    }
};

int packedDate(int y, int m, int d)
{
    return D::sfieldDate::pack(y, m, d);
}
int packedTime(int h, int m, int s)
{
    return D::sfieldTime::pack(h, m, s);
}

} // namespace

class TestScriptDB : public QObject
{
    Q_OBJECT

private slots:
    // What a script sees of the collection and what a run reports, one script each.
    void runs_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QVariantMap>("values"); // field key -> values of items 0, 1, 2
        QTest::addColumn<QString>("script");
        QTest::addColumn<double>("result");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");

        const QVariantMap none;
        const QString types = "[typeof f_num, f_num, typeof f_country, f_country, typeof f_images, f_images,"
                              " typeof f_issued, f_issued, db_total].join()";
        QTest::newRow("empty collection: every global 0, no key")
            << true << none << types << 0.0 << false << "number,0,number,0,number,0,number,0,0";
        QTest::newRow("db_total is an integer")
            << false << none << "DB.outRes(Number.isInteger(db_total) ? db_total : -1)" << 3.0 << false << "";
        QTest::newRow("empty strings give the number 0") << false << QVariantMap{{"country", QVariantList{"", "", ""}}}
                                                         << "typeof f_country + f_country" << 0.0 << false << "number0";
        QTest::newRow("numbers add") << false << QVariantMap{{"num", QVariantList{2.5, 4, 0}}} << "DB.outRes(f_num)"
                                     << 6.5 << false << "";
        QTest::newRow("negative numbers add")
            << false << QVariantMap{{"num", QVariantList{-3, 5, 0}}} << "DB.outRes(f_num)" << 2.0 << false << "";
        QTest::newRow("seven digits count whole") << false << QVariantMap{{"num", QVariantList{1234567, 0, 0}}}
                                                  << "DB.outRes(f_num)" << 1234567.0 << false << "";
        QTest::newRow("integers add") << false << QVariantMap{{"qty", QVariantList{-3, 5, 1000000}}}
                                      << "DB.outRes(f_qty)" << 1000002.0 << false << "";
        QTest::newRow("ratings add") << false << QVariantMap{{"rating", QVariantList{3, 5, 0}}} << "DB.outRes(f_rating)"
                                     << 8.0 << false << "";
        QTest::newRow("texts join") << false << QVariantMap{{"notes", QVariantList{"ab", "", "cd"}}} << "f_notes" << 0.0
                                    << false << "abcd";
        QTest::newRow("categories join") << false << QVariantMap{{"theme", QVariantList{"Birds", "Ships", ""}}}
                                         << "f_theme" << 0.0 << false << "BirdsShips";
        QTest::newRow("unsupported types give their key")
            << false << none << "[f_none, f_images, f_condition, f_tags, f_value, f_time].join()" << 0.0 << false
            << "none,images,condition,tags,value,time";
        QTest::newRow("valid dates add, others not")
            << false << QVariantMap{{"issued", QVariantList{packedDate(2021, 2, 3), 0, packedDate(2021, 13, 1)}}}
            << "DB.outRes(f_issued)" << double(2021 * 65536 + 2 * 256 + 3) << false << "";

        QTest::newRow("outRes gives the result, no text") << false << none << "DB.outRes(7)" << 7.0 << false << "";
        QTest::newRow("no outRes gives 0") << false << none << "1 + 1" << 0.0 << false << "";
        QTest::newRow("letters are the text") << false << none << "DB.outRes(2); 'abc'" << 2.0 << false << "abc";
        QTest::newRow("undefined is no text") << false << none << "undefined" << 0.0 << false << "";
        QTest::newRow("error after outRes keeps the result")
            << false << none << "DB.outRes(3); throw new Error('boom')" << 3.0 << true << "Error: boom";
        QTest::newRow("syntax error") << false << none << "1 +* 2" << 0.0 << true
                                      << "SyntaxError: Unexpected token `*'";
        QTest::newRow("thrown value is no error") << false << none << "throw 'plain'" << 0.0 << false << "plain";
        QTest::newRow("lines count from 1")
            << false << none << "\n\ntry { nope } catch (e) { DB.outRes(e.lineNumber) }" << 3.0 << false << "";

        QTest::newRow("number of an item") << false << QVariantMap{{"num", QVariantList{1.5, -2.25, 0}}}
                                           << "DB.outRes(DB.getItemNumber('num', 1))" << -2.25 << false << "";
        QTest::newRow("integer of an item") << false << QVariantMap{{"qty", QVariantList{0, 0, -17}}}
                                            << "DB.outRes(DB.getItemNumber('qty', 2))" << -17.0 << false << "";
        QTest::newRow("formula of an item") << false << QVariantMap{{"value", QVariantList{12.5, 0, 0}}}
                                            << "DB.outRes(DB.getItemNumber('value', 0))" << 12.5 << false << "";
        QTest::newRow("time of day in seconds")
            << false << QVariantMap{{"time", QVariantList{packedTime(1, 2, 3), 0, 0}}}
            << "DB.outRes(DB.getItemNumber('time', 0))" << 3723.0 << false << "";
        QTest::newRow("unreadable time gives 0") << false << QVariantMap{{"time", QVariantList{-65793, 0, 0}}}
                                                 << "DB.outRes(DB.getItemNumber('time', 0))" << 0.0 << false << "";
        QTest::newRow("hour 24 is no time of day")
            << false << QVariantMap{{"time", QVariantList{packedTime(24, 0, 0), 0, 0}}}
            << "DB.outRes(DB.getItemNumber('time', 0))" << 0.0 << false << "";
        QTest::newRow("rating and date read 0")
            << false << QVariantMap{{"rating", QVariantList{4, 0, 0}}}
            << "DB.outRes(DB.getItemNumber('rating', 0) + DB.getItemNumber('issued', 0) + 1)" << 1.0 << false << "";
        QTest::newRow("index outside the items reads 0")
            << false << QVariantMap{{"num", QVariantList{5, 5, 5}}}
            << "DB.outRes(DB.getItemNumber('num', -1) + DB.getItemNumber('num', 3) + 1)" << 1.0 << false << "";
        QTest::newRow("unknown key reads nothing, not the first field")
            << false << none
            << "DB.outRes(DB.getItemNumber('nosuch', 0) + 1); '[' + DB.getItemString('nosuch', 0) + ']'" << 1.0 << false
            << "[]";
        QTest::newRow("string of an item") << false << QVariantMap{{"country", QVariantList{"", "Peru", ""}}}
                                           << "DB.getItemString('country', 1)" << 0.0 << false << "Peru";
        QTest::newRow("category and fixed category of an item")
            << false
            << QVariantMap{{"theme", QVariantList{"Birds", "", ""}}, {"condition", QVariantList{"Mint", "", ""}}}
            << "DB.getItemString('theme', 0) + DB.getItemString('condition', 0)" << 0.0 << false << "BirdsMint";
        QTest::newRow("text of an item is not read")
            << false << QVariantMap{{"notes", QVariantList{"long", "", ""}}}
            << "'[' + DB.getItemString('notes', 0) + ']'" << 0.0 << false << "[]";
        QTest::newRow("string index outside the items")
            << false << QVariantMap{{"country", QVariantList{"Peru", "Peru", "Peru"}}}
            << "'[' + DB.getItemString('country', 3) + DB.getItemString('country', -1) + ']'" << 0.0 << false << "[]";
    }
    void runs()
    {
        QFETCH(bool, empty);
        QFETCH(QVariantMap, values);
        QFETCH(QString, script);
        QFETCH(double, result);
        QFETCH(bool, error);
        QFETCH(QString, text);

        ScriptDoc f(empty);
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            const QVariantList list = it.value().toList();
            for (int i = 0; i < list.size(); ++i)
                f.set(i, it.key(), list.at(i));
        }
        const Run r = f.run(script);
        QCOMPARE(r.text, text);
        QCOMPARE(r.error, error);
        QCOMPARE(r.value, result);
        // Callers take the value's text from the object rather than converting the value again.
        if (!error && !text.isEmpty())
            QCOMPARE(f.db.lastValueText(), text);
    }

    void textPointerMayBeNull()
    {
        ScriptDoc f;
        bool error = true;
        QCOMPARE(f.db.runScript("DB.outRes(4); 42", &error, nullptr), 4.0);
        QVERIFY(!error);
        QCOMPARE(f.db.lastValueText(), QString("42"));
    }

    // A missing node, or one of another type than its field, holds no value.
    void itemWithoutItsNode()
    {
        ScriptDoc f;
        for (int i = 0; i < kItems; ++i) {
            f.set(i, "num", 10);
            f.set(i, "country", "x");
            f.set(i, "time", packedTime(0, 0, 5));
        }
        D::slinedata *r = f.d.doc.records.at(1);
        r->freeFieldAt(f.position("num"));
        const int country = f.position("country");
        r->freeFieldAt(country);
        const int time = f.position("time");
        r->freeFieldAt(time);
        r->fields[time] = D::createField(D::FT_STRING, "time");
        // An item with fewer nodes than fields: none from "country" on.
        D::slinedata *last = f.d.doc.records.at(2);
        while (last->fields.size() > country) {
            last->freeFieldAt(last->fields.size() - 1);
            last->fields.removeLast();
        }

        const Run sums = f.run("[f_num, f_country, DB.getItemNumber('num', 1), DB.getItemNumber('time', 1),"
                               " DB.getItemNumber('time', 2), '[' + DB.getItemString('country', 1) + ']'].join()");
        QCOMPARE(sums.text, QString("20,x,0,0,0,[]"));
        QVERIFY(!sums.error);
        QCOMPARE(f.db.getItemNumber("time", 0), 5.0);
    }

    // Nothing of one run carries into the next but globals a script defined itself.
    void eachRunStartsClean()
    {
        ScriptDoc f;
        f.set(0, "num", 9);
        QCOMPARE(f.run("DB.outRes(5); mine = 1").value, 5.0);
        QCOMPARE(f.run("1").value, 0.0);

        f.removeField("num");
        f.set(0, "qty", 4);
        const Run after = f.run("[typeof f_num, typeof mine, f_qty, DB.getItemNumber('num', 0)].join()");
        QCOMPARE(after.text, QString("undefined,number,4,0"));

        // "DB" and the globals are set again even when a script replaced them.
        QVERIFY(!f.run("DB = 0; db_total = 'x'; f_qty = null").error);
        QCOMPARE(f.run("DB.outRes(db_total + f_qty)").value, 7.0);
    }

    // Calls made outside a run, after the structure changed, never read a field by a stale key.
    void readersAfterTheStructureChanged()
    {
        ScriptDoc f;
        f.set(0, "time", packedTime(0, 1, 0));
        f.set(0, "num", 9);
        f.set(0, "qty", 4);
        f.set(0, "theme", "Birds");
        f.set(0, "condition", "Mint");
        QCOMPARE(f.run("DB.outRes(DB.getItemNumber('time', 0))").value, 60.0);

        // The last field removed: its position now lies past the list.
        f.removeField("time");
        QCOMPARE(f.db.getItemNumber("time", 0), 0.0);
        // The first field removed: every old position is now the next field's.
        f.removeField("title");
        QCOMPARE(f.db.getItemNumber("num", 0), 0.0);
        QCOMPARE(f.db.getItemString("theme", 0), QString(""));
        // The next run reads them where they are now.
        QCOMPARE(f.run("DB.outRes(DB.getItemNumber('num', 0)); DB.getItemString('theme', 0)").text, QString("Birds"));
        QCOMPARE(f.db.getItemNumber("num", 0), 9.0);
    }

    // The engine offers the standard objects and the collection, nothing of Qt or the system.
    void reachesOnlyTheCollection_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("no host objects")
            << "[typeof Qt, typeof console, typeof print, typeof XMLHttpRequest, typeof require, typeof gc].join()"
            << false << "undefined,undefined,undefined,undefined,undefined,undefined";
        QTest::newRow("no module import")
            << "import('/etc/passwd')" << true << "SyntaxError: Unexpected token `import'";
        QTest::newRow("no static import")
            << "import x from '/etc/passwd'" << true << "SyntaxError: Unexpected token `import'";
        QTest::newRow("no item ids") << "typeof item_id + '|'" << false << "undefined|";
    }
    void reachesOnlyTheCollection()
    {
        QFETCH(QString, script);
        QFETCH(bool, error);
        QFETCH(QString, text);
        ScriptDoc f;
        const Run r = f.run(script);
        QCOMPARE(r.error, error);
        QCOMPARE(r.text, text);
    }

    void globalsAreAFreshEnginesAndTheCollections()
    {
        ScriptDoc f;
        const QString names = "Object.getOwnPropertyNames(this).sort().join()";
        QStringList seen = f.run(names).text.split(',');
        QVERIFY(seen.removeAll("DB") == 1);
        QVERIFY(seen.removeAll("db_total") == 1);
        QStringList fieldGlobals;
        for (const QString &n : qAsConst(seen))
            if (n.startsWith("f_"))
                fieldGlobals << n;
        for (const QString &n : qAsConst(fieldGlobals))
            seen.removeAll(n);
        QCOMPARE(fieldGlobals.size(), int(sizeof kFields / sizeof kFields[0]));

        QJSEngine fresh;
        QCOMPARE(seen, fresh.evaluate(names).toString().split(','));
    }

    void objectShowsOnlyItsOperations()
    {
        ScriptDoc f;
        const QSet<QString> allowed{"objectName", "objectNameChanged", "outRes", "getItemNumber", "getItemString"};
        const QStringList own = f.run("Object.getOwnPropertyNames(DB).join()").text.split(',');
        for (const QString &n : own)
            QVERIFY2(allowed.contains(n), qPrintable(n));
        QVERIFY(own.contains("outRes") && own.contains("getItemNumber") && own.contains("getItemString"));

        QStringList order;
        const QMetaObject *mo = f.db.metaObject();
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            order << QString::fromLatin1(mo->method(i).name());
        QCOMPARE(order, (QStringList{"outRes", "getItemNumber", "getItemString"}));
    }

    // A script cannot delete the object under its owner; the owner then deletes it once.
    void destroyIsRefused_data()
    {
        QTest::addColumn<bool>("parented");
        QTest::newRow("owned by a parent") << true;
        QTest::newRow("owned by its maker") << false;
    }
    void destroyIsRefused()
    {
        QFETCH(bool, parented);
        ScriptDoc f;
        auto owner = std::make_unique<QObject>();
        QPointer<CInterfaceScriptDB> db = new CInterfaceScriptDB(&f.d, parented ? owner.get() : nullptr);
        db->timeLimitMs = kNormalLimitMs;
        const Run destroyed = run(*db, "DB.outRes(1); DB.destroy(); DB.outRes(2)");
        QVERIFY(destroyed.error);
        QCOMPARE(destroyed.text, QString("Error: Invalid attempt to destroy() an indestructible object"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!db.isNull());
        QCOMPARE(run(*db, "DB.outRes(db_total)").value, 3.0);
        if (parented)
            owner.reset();
        else
            delete db.data();
        QVERIFY(db.isNull());
    }

    // Each script ends by itself or is stopped; a stopped text is not run again, and the
    // next script runs as if nothing had happened.
    void stoppedRuns_data()
    {
        QTest::addColumn<QString>("before"); // an earlier script, run normally
        QTest::addColumn<QString>("script");
        QTest::addColumn<double>("result");
        QTest::newRow("endless loop") << ""
                                      << "DB.outRes(1); for (;;) {}" << 1.0;
        QTest::newRow("endless reader loop")
            << ""
            << "DB.outRes(1); for (var i = 0;; ++i) DB.getItemNumber('num', i % 3)" << 1.0;
        QTest::newRow("looping setter on a global")
            << "Object.defineProperty(this, 'db_total', { set: function (v) { for (;;) {} },"
               " get: function () { return 0; } }); 0"
            << "DB.outRes(1)" << 0.0;
        QTest::newRow("looping toString of the value")
            << ""
            << "DB.outRes(1); ({ toString: function () { for (;;) {} } })" << 1.0;
        QTest::newRow("looping toString left behind") << "Array.prototype.toString = function () { for (;;) {} }; 0"
                                                      << "DB.outRes(1); [1, 2]" << 1.0;
        // Run within the run, not later from the event loop.
        QTest::newRow("looping promise reaction")
            << "" << "DB.outRes(1); Promise.resolve().then(function () { for (;;) {} }); 5" << 1.0;
    }
    void stoppedRuns()
    {
        QFETCH(QString, before);
        QFETCH(QString, script);
        QFETCH(double, result);
        ScriptDoc f;
        if (!before.isEmpty())
            QVERIFY(!f.run(before).error);

        f.db.timeLimitMs = kShortLimitMs;
        const Run stopped = f.run(script);
        QCOMPARE(stopped.value, result);
        QVERIFY(stopped.error);
        QCOMPARE(stopped.text, CInterfaceScriptDB::stoppedText());
        QCOMPARE(f.db.lastValueText(), CInterfaceScriptDB::stoppedText());
        QVERIFY(f.db.isScriptStopped(script));

        f.db.timeLimitMs = kNormalLimitMs;
        const Run next = f.run("DB.outRes(db_total); [db_total, typeof DB.getItemNumber].join()");
        QVERIFY(!next.error);
        QCOMPARE(next.value, 3.0);
        QCOMPARE(next.text, QString("3,function"));

        // Not run again: its outRes would have given 1.
        const Run again = f.run(script);
        QCOMPARE(again.value, 0.0);
        QVERIFY(again.error);
        QCOMPARE(again.text, CInterfaceScriptDB::stoppedText());

        // A fresh object runs it.
        CInterfaceScriptDB fresh(&f.d);
        fresh.timeLimitMs = kShortLimitMs;
        QCOMPARE(run(fresh, script).value, 1.0);
    }

    // A run the clock's backstop ended (a process given no processor time: the backstop set
    // short here) says it was stopped, but the script is not held against: the next run
    // runs it.
    void clockStopIsNotTheScripts()
    {
        ScopedVariable backstop("ZT_SCRIPT_CLOCK_BACKSTOP_MS", "1000");
        ScriptDoc f;
        const QString script = "DB.outRes(1); var s = 0, n = DB.getItemNumber('num', 0);"
                               " for (var k = 0; k < n; ++k) s += k; 'done'";
        f.set(0, "num", 1e10);
        const Run stopped = f.run(script);
        QVERIFY(stopped.error);
        QCOMPARE(stopped.text, CInterfaceScriptDB::stoppedText());
        QVERIFY(!f.db.isScriptStopped(script));
        f.set(0, "num", 10);
        const Run again = f.run(script);
        QVERIFY2(!again.error, qPrintable(again.text));
        QCOMPARE(again.text, QString("done"));
    }

    // A text field's joined text longer than 16 M characters reaches the script whole.
    void longJoinedTextWhole()
    {
        ScriptDoc f;
        const int count = 35000, each = 480;
        for (int i = kItems; i < count; ++i) {
            auto *r = new D::slinedata;
            f.d.initRecordFields(r);
            f.d.doc.records.append(r);
        }
        const int title = f.position("title");
        for (int i = 0; i < count; ++i)
            f.d.doc.records.at(i)->setStringValue(title, QString(each, QChar('a' + i % 26)), D::FT_STRING);
        const Run r = f.run("DB.outRes(f_title.length); f_title.charAt(f_title.length - 1)");
        QVERIFY2(!r.error, qPrintable(r.text));
        QCOMPARE(r.value, double(count) * each);
        QCOMPARE(r.text, QString(QChar('a' + (count - 1) % 26)));
    }

    // A joined text is handed over whole however long it is within the script process's
    // bound, at the program's own limit and at one far shorter than copying it takes: neither
    // the program's joining of the items' texts nor the copying (however slow a busy machine's
    // shared memory makes it) is the script's time. One past the bound ends the run with the
    // error that names it, and none of them is held against the script. The longest within the
    // bound is read several times in a row, each time whole.
    void longJoinedTextAtTheLimit_data()
    {
        QTest::addColumn<int>("each");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<int>("times");
        const int count = 35000;
        const int limit = CInterfaceScriptDB::kDefaultTimeLimitMs;
        QTest::newRow("16.8 M characters") << 480 << limit << true << 1;
        QTest::newRow("40 M characters") << 40 * 1000 * 1000 / count << limit << true << 1;
        QTest::newRow("63 M characters, ten times") << 63 * 1000 * 1000 / count << limit << true << 10;
        QTest::newRow("16.8 M characters in 20 ms") << 480 << 20 << true << 1;
        QTest::newRow("past the process's bound") << 70 * 1000 * 1000 / count << limit << false << 1;
    }
    void longJoinedTextAtTheLimit()
    {
        QFETCH(int, each);
        QFETCH(int, limitMs);
        QFETCH(bool, fits);
        QFETCH(int, times);
        ScriptDoc f;
        const int count = 35000;
        for (int i = kItems; i < count; ++i) {
            auto *r = new D::slinedata;
            f.d.initRecordFields(r);
            f.d.doc.records.append(r);
        }
        const int title = f.position("title");
        for (int i = 0; i < count; ++i)
            f.d.doc.records.at(i)->setStringValue(title, QString(each, QChar('a' + i % 26)), D::FT_STRING);
        f.db.timeLimitMs = limitMs;
        const QString script = "DB.outRes(f_title.length); f_title.charAt(f_title.length - 1)";
        for (int time = 1; time <= times; ++time) {
            const Run r = f.run(script);
            QVERIFY(!f.db.isScriptStopped(script));
            if (fits) {
                QVERIFY2(!r.error, qPrintable(QString("run %1: %2").arg(time).arg(r.text)));
                QCOMPARE(r.value, double(count) * each);
                QCOMPARE(r.text, QString(QChar('a' + (count - 1) % 26)));
            } else {
                // Said by the field the script read, not by the program's inner names.
                QVERIFY(r.error);
                QVERIFY2(r.text.contains(QString::number(ScriptWire::Limits().maxTextChars)), qPrintable(r.text));
                QVERIFY2(r.text.contains("\"title\"") && r.text.contains("f_title"), qPrintable(r.text));
                QVERIFY2(!r.text.contains("ZtStatisticHost"), qPrintable(r.text));
            }
        }
        // The next run gets its value.
        f.db.timeLimitMs = kNormalLimitMs;
        const Run next = f.run("DB.outRes(db_total); 'next'");
        QVERIFY2(!next.error, qPrintable(next.text));
        QCOMPARE(next.value, double(count));
    }

    // A collection's statistics and formulas run in script processes of the collection's own:
    // a statistic object made for each run (the script editor's Run) takes the process the one
    // before left, and every process of the collection ends when it is closed; the next run
    // starts a fresh one.
    void processesEndWithTheCollection()
    {
        ScriptDoc f;
        f.set(0, "num", 4);
        const QSet<qint64> before = scriptProcesses();
        QVERIFY(!f.run("DB.outRes(1); 'view'").error);
        QString script = "Math.max(f_num, 1) * 2";
        bool isError = true;
        QCOMPARE(f.d.calcFormula(f.d.doc.records.at(0), script, kItems, isError, 0, true, nullptr), 8.0);
        QVERIFY(!isError);
        for (int press = 0; press < 2; ++press) {
            CInterfaceScriptDB editor(&f.d);
            const Run r = run(editor, "DB.outRes(db_total); 'editor'");
            QVERIFY2(!r.error, qPrintable(r.text));
        }
        const QSet<qint64> collection = scriptProcesses() - before;
        QVERIFY2(collection.size() == 3, qPrintable(QString("%1 processes for the view, the formulas and the editor's runs")
                                                        .arg(collection.size())));

        f.d.clear();
        for (const qint64 pid : collection)
            QVERIFY2(!isLiveChild(pid), qPrintable(QString("process %1 outlived its collection").arg(pid)));
        const Run next = f.run("DB.outRes(db_total); 'f_num: ' + typeof f_num");
        QVERIFY2(!next.error, qPrintable(next.text));
        QCOMPARE(next.text, QString("f_num: undefined"));
        const QSet<qint64> fresh = scriptProcesses() - before;
        QCOMPARE(fresh.size(), 1);
        QVERIFY(!collection.contains(*fresh.cbegin()));
    }

    // An item whose text is past what the process takes ends the run that reads it with an
    // error naming the item and the field; the items beside it are read as ever.
    void itemPastTheBoundRefusedByName()
    {
        ScriptDoc f;
        const int title = f.position("title");
        const int past = ScriptWire::Limits().maxTextChars + 1;
        f.d.doc.records.at(1)->setStringValue(title, QString(past, QChar('x')), D::FT_STRING);
        const Run beside = f.run("DB.getItemString('title', 0) + DB.getItemString('title', 2)");
        QVERIFY2(!beside.error, qPrintable(beside.text));
        QCOMPARE(beside.text, QString("Item 0Item 2"));
        const Run read = f.run("DB.getItemString('title', 1).length");
        QVERIFY(read.error);
        QVERIFY2(read.text.contains("Item 1") && read.text.contains("\"title\"") && read.text.contains(QString::number(past)),
                 qPrintable(read.text));
        QVERIFY2(!read.text.contains("ZtStatisticHost"), qPrintable(read.text));
    }

    // A process past its retirement (set low by the variable, below what each run uses) is
    // replaced before a run: the run after it, and every later one, gets its value and its "DB".
    void runAfterARetirement()
    {
        ScopedVariable retire("ZT_SCRIPT_RETIRE_CPU_MS", "100");
        MessageCollector said({QtDebugMsg});
        ScriptDoc f;
        f.set(0, "num", 2.5);
        for (int i = 0; i < 4; ++i) {
            const QString script = "var end = Date.now() + 150; while (Date.now() < end) {}"
                                   " DB.outRes(DB.getItemNumber('num', 0) + db_total); typeof DB";
            const Run r = f.run(script);
            QVERIFY2(!r.error, qPrintable(QString("run %1: %2").arg(i).arg(r.text)));
            QCOMPARE(r.value, 5.5);
            QCOMPARE(r.text, QString("object"));
            QVERIFY(!f.db.isScriptStopped(script));
        }
        QVERIFY2(said.text().contains("reached its retirement"), "no process was retired");
    }

    // Built-ins that run in one native step for as long as their input makes them, or crash
    // the engine: the script's process ends, the run reports the stopped text with the result
    // it had handed over, and the next run works in a fresh process.
    void hostileBuiltins_data() { addHostileOneLiners(); }
    void hostileBuiltins()
    {
        QFETCH(QString, js);
        ScriptDoc f;
        f.set(1, "num", 2.5);
        f.db.timeLimitMs = 300;
        QElapsedTimer clock;
        clock.start();
        const Run r = f.run("DB.outRes(1); " + js);
        QVERIFY2(clock.elapsed() < ztScaledMs(20000), qPrintable(QString::number(clock.elapsed())));
        QVERIFY(r.error);
        // The address-space limit makes the largest typed arrays fail at once instead.
        if (r.text != CInterfaceScriptDB::stoppedText())
            QCOMPARE(r.text, QString("RangeError: ArrayBuffer: out of memory"));
        QCOMPARE(r.value, 1.0);

        f.db.timeLimitMs = kNormalLimitMs;
        const Run next = f.run("DB.outRes(db_total + DB.getItemNumber('num', 1)); typeof f_title");
        QVERIFY(!next.error);
        QCOMPARE(next.value, 5.5);
        QCOMPARE(next.text, QString("string"));
    }

    // The process reads items a block at a time: every item of a collection larger than a
    // block is read right, in any order, and an edit between runs is seen by the next run.
    void readsEveryItemOfManyBlocks()
    {
        ScriptDoc f;
        const int count = 2 * CInterfaceScriptDB::kBlockItems + 5;
        const int num = f.position("num"), country = f.position("country");
        for (int i = kItems; i < count; ++i) {
            auto *r = new D::slinedata;
            f.d.initRecordFields(r);
            f.d.doc.records.append(r);
        }
        double expected = 0;
        for (int i = 0; i < count; ++i) {
            f.d.doc.records.at(i)->setNumberValue(num, i % 7);
            f.d.doc.records.at(i)->setStringValue(country, QString::number(i % 3), D::FT_STRING);
            expected += i % 7;
        }
        const QString sum = "var s = 0, t = ''; for (var i = db_total - 1; i >= 0; --i) {"
                            " s += DB.getItemNumber('num', i); t += DB.getItemString('country', i); }"
                            " DB.outRes(s); t.length + ':' + t.slice(-4)";
        const Run r = f.run(sum);
        QVERIFY2(!r.error, qPrintable(r.text));
        QCOMPARE(r.value, expected);
        QCOMPARE(r.text, QString("%1:0210").arg(count));

        f.d.doc.records.at(count - 1)->setNumberValue(num, 1000);
        QCOMPARE(f.run(sum).value, expected - (count - 1) % 7 + 1000);

        // Texts longer than a message carries at once, read from the last item to the first
        // and back.
        for (int i = 0; i < 4; ++i)
            f.d.doc.records.at(i)->setStringValue(country, QString(700000 + i, QChar('a' + i)), D::FT_STRING);
        const Run texts = f.run("var seen = []; for (var i = 3; i >= 0; --i) seen.push(DB.getItemString('country', i));"
                                " for (i = 0; i < 4; ++i) seen.push(DB.getItemString('country', i));"
                                " seen.map(function (t) { return t.length + t.charAt(t.length - 1); }).join()");
        QCOMPARE(texts.text, QString("700003d,700002c,700001b,700000a,700000a,700001b,700002c,700003d"));
    }

    // Reading an item converts its arguments as calls into the program always did.
    void argumentsConvertAsBefore_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("index as a 32-bit integer")
            << "[DB.getItemNumber('num', 1.9), DB.getItemNumber('num', '1'), DB.getItemNumber('num', 2 ** 32 + 1),"
               " DB.getItemNumber('num', NaN)].join()"
            << false << "2,2,2,1" << 0.0;
        QTest::newRow("key as text") << "DB.getItemString({ toString: function () { return 'country'; } }, 1)"
                                     << false << "Peru" << 0.0;
        QTest::newRow("too few arguments")
            << "DB.getItemNumber('num')" << true << "Error: Insufficient arguments" << 0.0;
        QTest::newRow("outRes without a value") << "DB.outRes()" << true << "Error: Insufficient arguments" << 0.0;
        QTest::newRow("outRes of a text") << "DB.outRes('4.5')" << false << "" << 4.5;
        QTest::newRow("outRes of an object")
            << "DB.outRes({ valueOf: function () { return 6; } })" << false << "" << 6.0;
        QTest::newRow("the object cannot be changed")
            << "DB.getItemNumber = function () { return 9; }" << true
            << "TypeError: Cannot assign to read-only property \"getItemNumber\"" << 0.0;
    }
    void argumentsConvertAsBefore()
    {
        QFETCH(QString, script);
        QFETCH(bool, error);
        QFETCH(QString, text);
        QFETCH(double, value);
        ScriptDoc f;
        f.set(0, "num", 1);
        f.set(1, "num", 2);
        f.set(1, "country", "Peru");
        const Run r = f.run(script);
        QCOMPARE(r.text, text);
        QCOMPARE(r.error, error);
        QCOMPARE(r.value, value);
    }
};

ZT_TEST_GUILESS_MAIN(TestScriptDB)
#include "tst_scriptdb.moc"
