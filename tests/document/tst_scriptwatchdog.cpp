#include <QtTest>

#include "CScriptAction.h"
#include "CScriptWatchdog.h"
#include "ScriptGuards.h"
#include "TestTimeScale.h"
#include "ZtTestEnvironment.h"

#include <QElapsedTimer>
#include <QJSEngine>
#include <QTimer>

// Far above any real run on a loaded machine: only a hang exceeds it.
const qint64 kHangCeilingMs = ztScaledMs(20000);

// A fresh engine under its watchdog, as every engine of the program is.
struct Watched
{
    QJSEngine engine;
    CScriptWatchdog watchdog{&engine};

    // Runs `script` and what it leaves queued under `limitMs`; `stopped` tells whether the
    // watchdog had to stop it.
    QJSValue run(const QString &script, int limitMs, bool *stopped = nullptr)
    {
        watchdog.arm(limitMs);
        const QJSValue result = engine.evaluate(script);
        watchdog.settle();
        const bool fired = watchdog.disarm();
        if (stopped)
            *stopped = fired;
        return result;
    }
};

// Lets the event loop run for `ms`: it delivers what the engine queued for later.
void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class TestScriptWatchdog : public QObject
{
    Q_OBJECT

private slots:
    // A promise reaction is queued for later; the event loop delivers it after the run ended.
    // It meets an interrupted engine there and ends at once, looping or not.
    void lateReactionEndsAtOnce()
    {
        Watched w;
        w.watchdog.arm(1000);
        w.engine.evaluate("Promise.resolve(1).then(function () { for (;;) {} });");
        QVERIFY(!w.watchdog.disarm());
        QElapsedTimer clock;
        clock.start();
        runEventLoop(200);
        QVERIFY2(clock.elapsed() < kHangCeilingMs, qPrintable(QString::number(clock.elapsed())));
        // The next run works as ever.
        QCOMPARE(w.run("6 * 7", 1000).toInt(), 42);
    }

    // The reactions a script queues run within its run, under its limit: a reaction that does
    // not end is stopped like the script would be.
    void reactionsRunInTheRun()
    {
        Watched w;
        bool stopped = true;
        w.run("var seen = []; Promise.resolve(2).then(function (v) { seen.push(v); return v + 1; })"
              ".then(function (v) { seen.push(v); });"
              "new Promise(function (r) { r({ then: function (ok) { ok(9); } }); }).then(function (v) { seen.push(v); });",
              1000, &stopped);
        QVERIFY(!stopped);
        QCOMPARE(w.engine.globalObject().property("seen").toVariant().toList(), (QVariantList{2, 3, 9}));

        QElapsedTimer clock;
        clock.start();
        w.run("Promise.resolve(1).then(function () { for (;;) {} });", 200, &stopped);
        QVERIFY(stopped);
        QVERIFY2(clock.elapsed() < kHangCeilingMs, qPrintable(QString::number(clock.elapsed())));
        // Also when the constructor was reached by a computed name, in a fresh engine.
        Watched other;
        other.run("this['Pro' + 'mise'].resolve(1).then(function () { for (;;) {} });", 200, &stopped);
        QVERIFY(stopped);
        // A chain that queues its next link forever is stopped too.
        w.run("(function next() { Promise.resolve().then(next); })();", 200, &stopped);
        QVERIFY(stopped);
        QVERIFY2(clock.elapsed() < 2 * kHangCeilingMs, qPrintable(QString::number(clock.elapsed())));
    }

    // A function connected to a signal would run whenever the signal comes, outside any run:
    // the connection is refused, in whatever way the script reaches `connect`.
    void connectionsRefused_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("connect") << "host.objectNameChanged.connect(function () { for (;;) {} });";
        QTest::newRow("connect with a receiver") << "host.objectNameChanged.connect(this, function () { for (;;) {} });";
        QTest::newRow("through the prototype")
            << "Object.getPrototypeOf(host.objectNameChanged).connect.call(host.objectNameChanged, function () {});";
        QTest::newRow("disconnect") << "host.objectNameChanged.disconnect(function () {});";
    }

    void connectionsRefused()
    {
        QFETCH(QString, script);
        Watched w;
        QObject host;
        w.engine.globalObject().setProperty("host", w.engine.newQObject(&host));
        const QJSValue result = w.run(script, 1000);
        QVERIFY2(result.isError() && result.errorType() == QJSValue::TypeError, qPrintable(result.toString()));
        QCOMPARE(w.watchdog.refusals(), 1);
        QElapsedTimer clock;
        clock.start();
        host.setObjectName("changed");
        QVERIFY2(clock.elapsed() < kHangCeilingMs, qPrintable(QString::number(clock.elapsed())));
    }

    // One call of a built-in that runs long on a large input: the engine's own replacements are
    // stopped within the limit, the others refuse inputs they would take long over.
    void longBuiltInsBounded_data()
    {
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QString>("call");
        const QString numbers = "var a = new Array(2000000); for (var i = 0; i < a.length; ++i) a[i] = (i * 7919) % 2000003;";
        // 8 Mi characters, 4 Mi of them commas.
        const QString text = "var s = 'a,'; while (s.length < 8000000) s += s; s = s.slice(0);";
        QTest::newRow("sort of 2,000,000 numbers") << numbers << "a.sort();";
        QTest::newRow("sort with a comparison") << numbers << "a.sort(function (x, y) { return x - y; });";
        QTest::newRow("JSON of a shared structure")
            << "var o = [1]; for (var i = 0; i < 30; ++i) o = [o, o];" << "JSON.stringify(o);";
        QTest::newRow("split of a long text") << text << "s.split(',');";
        QTest::newRow("split into characters") << text << "s.split('');";
        QTest::newRow("split by a pattern") << text << "s.split(/,/);";
        QTest::newRow("replace by a function") << text << "s.replace(/a/g, function (m) { return m; });";
        QTest::newRow("global replace") << text << "s.replace(/a/g, 'b');";
        QTest::newRow("global match") << text << "s.match(/a/g);";
        QTest::newRow("pattern's own replace") << text << "/a/g[Symbol.replace](s, 'b');";
        QTest::newRow("pattern's own split") << text << "/,/[Symbol.split](s);";
        QTest::newRow("JSON.parse") << "var s = '[' + new Array(1500000).join('\"x\",') + '\"x\"]';"
                                    << "JSON.parse(s);";
        QTest::newRow("encodeURIComponent") << text << "encodeURIComponent(s + s);";
        QTest::newRow("repeat") << "" << "'abc'.repeat(300000000);";
        QTest::newRow("padEnd") << "" << "'x'.padEnd(1 << 30);";
    }

    void longBuiltInsBounded()
    {
        QFETCH(QString, prepare);
        QFETCH(QString, call);
        Watched w;
        if (!prepare.isEmpty()) {
            bool slow = false;
            w.run(prepare, 60000, &slow);
            QVERIFY(!slow);
        }
        bool stopped = false;
        const qint64 start = ztThreadCpuMs();
        const QJSValue result = w.run(call, 300, &stopped);
        const qint64 took = ztThreadCpuMs() - start;
        // Either stopped by the watchdog or refused by the guard, in about the limit.
        QVERIFY2(stopped || (result.isError() && result.errorType() == QJSValue::RangeError),
                 qPrintable(result.toString().left(200)));
        QVERIFY2(took < ztScaledMs(1000), qPrintable(QString::number(took)));
    }

    // The replacements give what the built-ins give. (Where the engine's own departs from the
    // standard, the replacements keep to the standard: their sort is stable, and JSON.stringify
    // heeds a list of property names.)
    void replacementsAgree_data()
    {
        QTest::addColumn<QString>("expression");
        for (const char *e : {
                 "[10, 9, 1, 100, -2, 0.5].sort().join()",
                 "['b', 'a', undefined, 'c', , 'a'].sort().map(String).join() + ':' + [, 1].sort().length",
                 "var o = {length: 4, 0: 'd', 2: 'b', 3: undefined}; Array.prototype.sort.call(o); JSON.stringify(o)",
                 "[3, 1, 2].sort(function (a, b) { return b - a; }).join()",
                 "[2, 1].sort(function () { return NaN; }).join()",
                 "var r; try { [1].sort(5); } catch (e) { r = e.name; } r",
                 "Array.prototype.sort.name + Array.prototype.sort.length",
                 "JSON.stringify({a: [1, 'x', null, true, undefined, function () {}], b: {c: NaN, d: -0}})",
                 "JSON.stringify({a: 1, b: [1, {c: 2}]}, null, 2)",
                 "JSON.stringify({a: 1, b: 'x'}, function (k, v) { return typeof v === 'number' ? v * 2 : v; })",
                 "JSON.stringify({d: new Date(0), t: {toJSON: function (k) { return 'key ' + k; }}})",
                 "JSON.stringify([new Number(3), new String('s'), new Boolean(false)], null, new Number(1))",
                 "JSON.stringify('a\"\\\\\\n\\u2028') + JSON.stringify(undefined) + JSON.stringify(function () {})",
                 "var c = []; c.push(c); var r; try { JSON.stringify(c); } catch (e) { r = e.name; } r",
                 "JSON.stringify.name + JSON.stringify.length",
                 "'a,b,,c'.split(',').join('|') + 'abc'.split('').join('|') + 'abc'.split().length",
                 "'a,b,c'.split(',', 2).join('|') + 'a,b'.split(',', 0).length + 'ab'.split('', 1).join()",
                 "'a1b22c'.split(/\\d+/).join('|') + 'a1b'.split(/(\\d)/).join('|')",
                 "'aXbxc'.replace(/x/gi, function (m) { return '[' + m + ']'; }) + 'aa'.replace('a', 'b')",
                 "'a1b2'.match(/\\d/g).join() + 'a1'.match(/\\d/).index",
                 "encodeURIComponent('a b&ü') + decodeURIComponent('%C3%BC') + escape('ü ') + unescape('%FC')",
                 "'ab'.repeat(3) + 'x'.padStart(4, '-') + 'x'.padEnd(3, '+')",
                 "JSON.parse('{\"a\": [1, 2, {\"b\": null}]}', function (k, v) { return v; }).a.length",
             })
            QTest::newRow(e) << QString::fromUtf8(e);
    }

    void replacementsAgree()
    {
        QFETCH(QString, expression);
        QJSEngine plain;
        Watched w;
        QCOMPARE(w.run(expression, 5000).toString(), plain.evaluate(expression).toString());
    }

    // What a script replaces after the guards were installed neither changes them nor reaches
    // the built-ins they guard.
    void guardsKeepTheirBuiltIns()
    {
        Watched w;
        const QJSValue result =
            w.run("var leaked = null;"
                  "Function.prototype.apply = function (self, args) { leaked = this; };"
                  "Function.prototype.call = function (self) { leaked = this; };"
                  "String.prototype.indexOf = function () { return -1; };"
                  "Array.prototype.join = function () { return 'joined'; };"
                  "var s = 'a,'; while (s.length < 1000000) s += s;"
                  "var r = [];"
                  "try { s.replace(/a/g, 'b'); } catch (e) { r.push(e.name); }"
                  "r.push('a,b'.split(',').length, JSON.stringify([1, 2]), leaked === null);"
                  "r[0] + ' ' + r[1] + ' ' + r[2] + ' ' + r[3]",
                  5000);
        QCOMPARE(result.toString(), QStringLiteral("RangeError 2 [1,2] true"));
    }

    // The time between pause() and resume() (the script process handing a value across) is
    // let off the run up to the bound resume() is given: the run is not stopped meanwhile, and
    // what is let off never passes the bound.
    void pausedTimeIsLetOff_data()
    {
        QTest::addColumn<int>("mostMs");
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("a hand-over let off whole") << 5000 << "6 * 7" << false;
        QTest::newRow("let off no more than its bound") << 50 << "for (;;) {}" << true;
    }
    void pausedTimeIsLetOff()
    {
        QFETCH(int, mostMs);
        QFETCH(QString, script);
        QFETCH(bool, stopped);
        const int limitMs = 100, handOverMs = 300;
        Watched w;
        w.watchdog.arm(limitMs);
        w.watchdog.pause();
        // At least handOverMs of this thread's processor time (readings are whole milliseconds).
        const qint64 end = ztThreadCpuMs() + handOverMs + 1;
        while (ztThreadCpuMs() < end) {
        }
        const qint64 letOffMs = w.watchdog.resume(qint64(mostMs) * 1000000) / 1000000;
        QElapsedTimer clock;
        clock.start();
        w.engine.evaluate(script);
        QCOMPARE(w.watchdog.disarm(), stopped);
        QVERIFY2(clock.elapsed() < kHangCeilingMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(letOffMs >= qMin(mostMs, handOverMs) && letOffMs <= mostMs, qPrintable(QString::number(letOffMs)));
    }

    // Within an action, runs share its one limit, and once one was stopped the next ones are
    // stopped at once.
    void actionSharesItsLimit()
    {
        Watched a;
        Watched b;
        const CScriptAction action(300);
        bool stopped = false;
        QElapsedTimer clock;
        clock.start();
        a.run("for (;;) {}", 300, &stopped);
        QVERIFY(stopped);
        QVERIFY(CScriptAction::current()->stopped);
        b.run("var x = 1; for (;;) {}", 300, &stopped);
        QVERIFY(stopped);
        QVERIFY2(clock.elapsed() < kHangCeilingMs, qPrintable(QString::number(clock.elapsed())));
    }
};

ZT_TEST_GUILESS_MAIN(TestScriptWatchdog)
#include "tst_scriptwatchdog.moc"
