#include <QtTest>

#include "CScriptAction.h"
#include "CScriptRunner.h"
#include "TestTimeScale.h"
#include "ZtTestEnvironment.h"

#include <QElapsedTimer>

#include <csignal>

// A run that ends by its limit: within the limit and the runner's margins, and far below this
// ceiling, which only a hang reaches.
const qint64 kHangCeilingMs = ztScaledMs(15000);
const int kLimitMs = 300;

// An object the scripts see as "Host".
class TestHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int answer READ answer)
    Q_PROPERTY(QString label READ label WRITE setLabel)
public:
    explicit TestHost(CScriptRunner *runner) : m_runner(runner) {}

    int answer() const { return 42; }
    QString label() const { return m_label; }
    void setLabel(const QString &label) { m_label = label; }
    Q_INVOKABLE QString bracket(const QString &t) { return QLatin1Char('[') + t + QLatin1Char(']'); }

    Q_INVOKABLE int add(int a, int b) { return a + b; }
    // Overloads chosen by the argument's type.
    Q_INVOKABLE QString kind(double) { return QStringLiteral("number"); }
    Q_INVOKABLE QString kind(const QString &) { return QStringLiteral("text"); }
    Q_INVOKABLE int count(const QVariantList &items) { return items.size(); }
    Q_INVOKABLE QVariant echo(const QVariant &v) { return v; }
    // Keeps a script function for later.
    Q_INVOKABLE void keep(const QVariant &f) { kept = f.value<CScriptCallback>(); }
    // Calls a script function back while the script waits for this call.
    Q_INVOKABLE double applyNow(const QVariant &f, double x)
    {
        return m_runner->call(f.value<CScriptCallback>(), {x}, 1000).number;
    }

    CScriptCallback kept;

signals:
    void told(const QString &text);

private:
    CScriptRunner *m_runner;
    QString m_label;
};

class TestScriptRunner : public QObject
{
    Q_OBJECT

    // One runner for the tables: its process serves every row, and a row that ends it shows
    // that the next row gets a fresh one.
    CScriptRunner m_runner;
    TestHost m_host{&m_runner};

private slots:
    void initTestCase() { m_runner.publish("Host", &m_host); }
    void cleanup() { m_runner.limits = ScriptWire::Limits(); }

    // One call of a built-in that runs in one native step for as long as its input makes it, or
    // takes all memory: the process is stopped (or gives up) and only that run ends; the next
    // evaluation works in a fresh process.
    void hostileBuiltInsEnd_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("includes of a huge length") << "Array.prototype.includes.call({length: 1e15}, 1)";
        QTest::newRow("copyWithin of a long array-like") << "Array.prototype.copyWithin.call({length: 1e6}, 1, 0)";
        QTest::newRow("flat of deep nesting")
            << "var a = []; for (var i = 0; i < 200000; ++i) a = [a]; a.flat(Infinity).length";
        QTest::newRow("fill of 1e8") << "new Array(1e8).fill(0).length";
        QTest::newRow("typed array of 2e9 bytes") << "new Uint8Array(2e9).length";
        QTest::newRow("eval of 8 MB") << "eval('1+'.repeat(4 * 1024 * 1024) + '1')";
        QTest::newRow("sort of 1e8 doubles") << "new Float64Array(1e8).sort().length";
        QTest::newRow("keys of 3e7") << "var o = {}; for (var i = 0; i < 3e7; ++i) o['k' + i] = i; Object.keys(o).length";
        QTest::newRow("backtracking match") << "/a*b/.test('a'.repeat(200000))";
    }
    void hostileBuiltInsEnd()
    {
        QFETCH(QString, script);
        CScriptRunner &runner = m_runner;
        QElapsedTimer clock;
        clock.start();
        const CScriptRunner::Result r = runner.evaluate(script, kLimitMs);
        QVERIFY2(clock.elapsed() < kHangCeilingMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(r.stopped || r.isError, qPrintable(r.text));
        if (r.stopped)
            QCOMPARE(r.text, CScriptRunner::stoppedText());
        const CScriptRunner::Result next = runner.evaluate("6 * 7", kLimitMs);
        QVERIFY2(!next.stopped, qPrintable(next.text));
        QCOMPARE(next.number, 42.0);
    }

    // The process keeps its globals between requests; one that ends under a script is replaced
    // and the next request starts afresh.
    void processLivesUntilStopped()
    {
        CScriptRunner runner;
        QCOMPARE(runner.evaluate("var kept = 5; kept", kLimitMs).number, 5.0);
        const qint64 first = runner.processId();
        QVERIFY(first > 0);
        QCOMPARE(runner.evaluate("kept + 1", kLimitMs).number, 6.0);
        QCOMPARE(runner.processId(), first);
        QVERIFY(runner.evaluate("for (;;) {}", kLimitMs).stopped);
        QCOMPARE(runner.evaluate("2 + 2", kLimitMs).number, 4.0);
        // A process that ends under a script (here killed from outside) ends that run only.
        ::kill(pid_t(runner.processId()), SIGKILL);
        QVERIFY(runner.evaluate("1", kLimitMs).stopped);
        const CScriptRunner::Result fresh = runner.evaluate("typeof kept", kLimitMs);
        QCOMPARE(fresh.text, QStringLiteral("undefined"));
        QVERIFY(runner.processId() != first);
    }

    // One action, one budget: a stopped run stops the action, whose later runs do not start.
    void actionBudget()
    {
        CScriptRunner runner;
        {
            CScriptAction action(300);
            QElapsedTimer clock;
            clock.start();
            QVERIFY(runner.evaluate("Array.prototype.includes.call({length: 1e15}, 1)", 5000).stopped);
            QVERIFY(runner.evaluate("1", 5000).stopped);
            QVERIFY(CScriptAction::current()->stopped);
            QVERIFY2(clock.elapsed() < kHangCeilingMs, qPrintable(QString::number(clock.elapsed())));
        }
        QCOMPARE(runner.evaluate("2", 5000).number, 2.0);
    }

    void hostCalls_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ints") << "Host.add(2, 3)" << "5";
        QTest::newRow("overload by number") << "Host.kind(1.5)" << "number";
        QTest::newRow("overload by text") << "Host.kind('x')" << "text";
        QTest::newRow("list") << "Host.count([1, 'a', [2, 3], {b: 1}])" << "4";
        QTest::newRow("value back") << "var v = Host.echo({a: [1, 'x', null]}); v.a[1] + v.a.length + v.a[2]" << "x3null";
        QTest::newRow("date back") << "Host.echo(new Date(86400000)).getTime()" << "86400000";
        QTest::newRow("call back within the call") << "Host.applyNow(function (x) { return x * 10; }, 4)" << "40";
        QTest::newRow("wrong arguments") << "try { Host.add('a'); 'no' } catch (e) { 'caught' }" << "caught";
        QTest::newRow("unknown method") << "typeof Host.deleteLater" << "undefined";
        // As the engine shows an object of the program: its properties, its signals (which a
        // script may call among the scripts), and undefined, null or extra arguments.
        QTest::newRow("property read") << "Host.answer" << "42";
        QTest::newRow("property written") << "Host.label = 'x'; Host.label" << "x";
        QTest::newRow("read-only property kept") << "Host.answer = 7; Host.answer" << "42";
        QTest::newRow("signal seen") << "typeof Host.told" << "function";
        QTest::newRow("signal called among the scripts") << "Host.told('x'); 'ok'" << "ok";
        QTest::newRow("undefined for a text") << "Host.bracket(undefined) + Host.bracket(null)" << "[][]";
        QTest::newRow("extra arguments left out") << "Host.add(2, 3, 4)" << "5";
    }

    // A script that connects a function to a signal is refused, also when it catches the
    // guards' error and goes on.
    void connectionRefused()
    {
        const CScriptRunner::Result r = m_runner.evaluate("try { Host.told.connect(function () {}); } catch (e) {} 1", 2000);
        QVERIFY(r.refused);
        QCOMPARE(r.text, CScriptRunner::connectRefusedText());
        QCOMPARE(m_runner.evaluate("2", 2000).number, 2.0);
    }
    void hostCalls()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        const CScriptRunner::Result r = m_runner.evaluate(script, 2000);
        QVERIFY2(!r.stopped && !r.refused && !r.isError, qPrintable(r.text));
        QCOMPARE(r.text, expected);
    }

    // A function handed to the host is called later, in a request of its own; it is gone with
    // the process that kept it.
    void callbackLater()
    {
        CScriptRunner runner;
        TestHost host(&runner);
        runner.publish("Host", &host);
        QVERIFY(!runner.evaluate("var seen = 0; Host.keep(function (a, b) { seen += a; return a * b; })", 2000).stopped);
        QVERIFY(host.kept.isValid());
        const CScriptRunner::Result r = runner.call(host.kept, {6, 7}, 2000, true);
        QCOMPARE(r.number, 42.0);
        QCOMPARE(r.value.toDouble(), 42.0);
        QCOMPARE(runner.evaluate("seen", 2000).number, 6.0);
        runner.restart();
        QVERIFY(runner.call(host.kept, {1, 1}, 2000).stopped);
    }

    // Values too large for the program are refused before anything is allocated, and the run
    // ends there (the script cannot catch it and go on); the next run works.
    void oversizedValuesRefused_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("programMaxChars");
        QTest::newRow("sparse list of 2^32-1") << "try { Host.count(new Array(4294967295)); } catch (e) {} 'went on'" << -1;
        QTest::newRow("dense list of 2e6") << "Host.count(new Array(2e6).fill(1))" << -1;
        QTest::newRow("deep nesting") << "var a = []; for (var i = 0; i < 100; ++i) a = [a]; Host.count(a)" << -1;
        QTest::newRow("text longer than the program takes") << "Host.echo('x'.repeat(1000))" << 100;
    }
    void oversizedValuesRefused()
    {
        QFETCH(QString, script);
        QFETCH(int, programMaxChars);
        CScriptRunner &runner = m_runner;
        if (programMaxChars > 0)
            runner.limits.maxTextChars = programMaxChars;
        QElapsedTimer clock;
        clock.start();
        const CScriptRunner::Result r = runner.evaluate(script, 5000);
        QVERIFY2(clock.elapsed() < kHangCeilingMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(r.refused, qPrintable(r.text));
        QVERIFY(r.text != "went on");
        QCOMPARE(runner.evaluate("Host.add(1, 1)", 2000).number, 2.0);
    }

    // Many evaluations in one message, each with its globals.
    void batch()
    {
        CScriptRunner runner;
        CScriptRunner::Batch b;
        b.names = QStringList{"f_a", "item_id"};
        b.scripts = QStringList{"f_a * 2", "for (;;) {}", "item_id"};
        for (int i = 0; i < 5; ++i) {
            CScriptRunner::Job j;
            j.script = i == 2 ? 1 : (i == 4 ? 2 : 0);
            j.globals = {{0, QVariant(double(i))}, {1, QVariant(i)}};
            j.compile = true;
            j.asFunction = true;
            b.jobs.append(j);
        }
        b.limitMs = 200;
        const QVector<CScriptRunner::JobResult> r = runner.run(b);
        QCOMPARE(r.size(), 5);
        QCOMPARE(r.at(0).outcome, CScriptRunner::Ran);
        QCOMPARE(r.at(0).number, 0.0);
        QVERIFY(r.at(0).compiledNow && r.at(0).callable);
        QCOMPARE(r.at(1).text, QStringLiteral("2"));
        QCOMPARE(r.at(2).outcome, CScriptRunner::Stopped);
        QCOMPARE(r.at(3).number, 6.0);
        QCOMPARE(r.at(4).number, 4.0);

        // A job the process dies on is stopped, and the batch goes on after it in a fresh process.
        b.scripts[1] = "Array.prototype.includes.call({length: 1e15}, 1)";
        const QVector<CScriptRunner::JobResult> killed = runner.run(b);
        QCOMPARE(killed.at(1).outcome, CScriptRunner::Ran);
        QCOMPARE(killed.at(2).outcome, CScriptRunner::Stopped);
        QCOMPARE(killed.at(3).outcome, CScriptRunner::Ran);
        QCOMPARE(killed.at(3).number, 6.0);
        QCOMPARE(killed.at(4).number, 4.0);
    }

    // Messages larger than one read of the pipe (a long script, a batch with a long text)
    // arrive whole, and so do the short ones that follow them.
    void largeMessages()
    {
        CScriptRunner runner;
        const QString longText(300000, QLatin1Char('y'));
        QCOMPARE(runner.evaluate("'" + longText + "'.length", 5000).number, 300000.0);
        CScriptRunner::Batch b;
        b.names = QStringList{"t"};
        b.scripts = QStringList{"t.length"};
        for (int i = 0; i < 3; ++i) {
            CScriptRunner::Job j;
            j.globals = {{0, QVariant(QString(i == 1 ? 200000 : 3, QLatin1Char('x')))}};
            b.jobs.append(j);
        }
        const QVector<CScriptRunner::JobResult> r = runner.run(b);
        QCOMPARE(r.size(), 3);
        QCOMPARE(r.at(0).number, 3.0);
        QCOMPARE(r.at(1).number, 200000.0);
        QCOMPARE(r.at(2).number, 3.0);
        QCOMPARE(runner.evaluate("1 + 1", 2000).number, 2.0);
    }

    // A job's globals reach the script under any name, set in order, each one even when the
    // setter of another throws; jobs with other names in another order get theirs.
    void batchGlobalNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "f_price";
        QTest::newRow("quote and backslash") << "f_a\"b\\c'd";
        QTest::newRow("line breaks") << QString("f_a\nb\rc") + QChar(0x2028) + "d";
        QTest::newRow("letters beyond ASCII") << QString("f_prix_") + QChar(0xe9) + QChar(0x20ac);
        QTest::newRow("an index") << "0";
        QTest::newRow("code in the name") << "x\"] = 1; throw 1; //";
        QTest::newRow("empty") << "";
    }
    void batchGlobalNames()
    {
        QFETCH(QString, name);
        CScriptRunner runner;
        QVERIFY(!runner
                     .evaluate("Object.defineProperty(this, 'f_bad', { set: function () { throw new Error('no'); },"
                               " get: function () { return 'kept'; } })",
                               2000)
                     .stopped);
        CScriptRunner::Batch b;
        b.names = QStringList{"key", "f_bad", name, "item_id"};
        b.scripts = QStringList{"[this[key], f_bad, item_id].join('|')"};
        for (int i = 0; i < 4; ++i) {
            CScriptRunner::Job j;
            const QVector<QPair<int, QVariant>> globals{
                {0, QVariant(name)}, {1, QVariant(i)}, {2, QVariant(QString("v%1").arg(i))}, {3, QVariant(i)}};
            // The last job sets them in another order.
            j.globals = i < 3 ? globals : QVector<QPair<int, QVariant>>{globals.at(3), globals.at(2), globals.at(0)};
            b.jobs.append(j);
        }
        const QVector<CScriptRunner::JobResult> r = runner.run(b);
        QCOMPARE(r.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(r.at(i).outcome, CScriptRunner::Ran);
            QCOMPARE(r.at(i).text, QString("v%1|kept|%1").arg(i));
        }
    }

    // A job that reads only the number gets a number back without its text; any other result
    // keeps its text, and the conversions that run the script's own code still run.
    void batchNumberOnly()
    {
        CScriptRunner runner;
        QVERIFY(!runner.evaluate("var converted = 0", 2000).stopped);
        CScriptRunner::Batch b;
        b.names = QStringList{"item_id"};
        b.scripts = QStringList{"item_id * 2", "'t' + item_id",
                                "({ valueOf: function () { return 7; }, toString: function () { ++converted; return 'seven'; } })",
                                "converted"};
        const struct
        {
            int script;
            bool numberOnly;
        } jobs[] = {{0, true}, {0, false}, {1, true}, {2, true}, {3, true}};
        for (const auto &job : jobs) {
            CScriptRunner::Job j;
            j.script = job.script;
            j.numberOnly = job.numberOnly;
            j.globals = {{0, QVariant(b.jobs.size() + 1)}};
            b.jobs.append(j);
        }
        const QVector<CScriptRunner::JobResult> r = runner.run(b);
        QCOMPARE(r.size(), 5);
        QCOMPARE(r.at(0).number, 2.0);
        QCOMPARE(r.at(0).text, QString());
        QCOMPARE(r.at(1).number, 4.0);
        QCOMPARE(r.at(1).text, QStringLiteral("4"));
        QVERIFY(qIsNaN(r.at(2).number));
        QCOMPARE(r.at(2).text, QStringLiteral("t3"));
        QCOMPARE(r.at(3).number, 7.0);
        QCOMPARE(r.at(3).text, QStringLiteral("seven"));
        QCOMPARE(r.at(4).number, 1.0);
    }
};

ZT_TEST_GUILESS_MAIN(TestScriptRunner)
#include "tst_scriptrunner.moc"
