#include <QtTest>

#include "CParserTools.h"
#include "HostileOneLiners.h"
#include "MessageCollector.h"
#include "ParserHostLimits.h"
#include "ParserFileWriter.h"
#include "ParserScriptEngine.h"
#include "ScriptHangCeiling.h"
#include "Script.h"
#include "TestTimeScale.h"
#include "XmlSaxHandler.h"
#include "ZtTestEnvironment.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using Parsers = QList<ParserFileWriter::Parser>;

// The script limit of these runs: short, so that the table stays quick. Each row burns it whole
// and starts a fresh process after it, which a busy machine stretches many times on the clock.
const int kLimitMs = 250;
// What a script's calls of the program may cost the window's thread before they are refused: the
// processor time of the thread. What the calls may take is bounded in characters, which no load
// changes, but copying them costs more when other programs share the memory: the bound is the
// margin of a hang (calls answered until the script's own limit of 2 s ends them), not of a
// typical run (a few hundred milliseconds).
const int kWindowCpuMs = ParserScriptEngine::kScriptLimitMs;

CParserSet fixtureSet(const Parsers &parsers)
{
    QTemporaryDir dir;
    ParserFileWriter writer;
    writer.parsers = parsers;
    if (!dir.isValid() || !writer.write(dir.path()))
        return CParserSet();
    return loadParserFolder(dir.path());
}

// A parser whose field list is the word "ok": what a second action asks for.
const ParserFileWriter::Parser kCheck{QStringLiteral("Check"), {QString(), QStringLiteral("PTools.setParserSel(['ok']);")}};
const QString kChecked = QStringLiteral("NEW_SCRIPT;ok;");

} // namespace

// Each line is a single call of a built-in that the engine runs natively, so the watchdog
// cannot stop it between steps. Wherever a parser file's script runs (the file's Init, a later
// script of a parser, the tools engine, the XML host), such a line is stopped (by its processor
// time, or by the program's backstop on the clock), the program goes on, and the next action
// works. It ends stopped, with the stopped
// text; or, where the engine itself refuses the memory asked for at once (the typed arrays,
// within the script process's address space), as a script that failed.
class TestHostileBuiltins : public QObject
{
    Q_OBJECT

private slots:
    void initScript_data() { addHostileOneLiners(); }
    void initScript()
    {
        QFETCH(QString, js);
        Script script;
        script.scriptLimitMs = kLimitMs;
        MessageCollector log({QtDebugMsg});
        QElapsedTimer clock;
        clock.start();
        script.setParsers(fixtureSet({{"Init", {js + "PTools.setParserSel(['went on']);"}}, kCheck}));
        QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(kLimitMs), qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(log.text().contains("Script error:"), qPrintable(log.text().left(2000)));
        if (script.scriptStopped())
            QCOMPARE(script.stopMessage(), Script::scriptStoppedMessage());
        else
            QVERIFY2(log.text().contains("out of memory"), qPrintable(log.text().left(2000)));

        QCOMPARE(script.parserSelection("Check"), kChecked);
    }

    void laterScript_data() { addHostileOneLiners(); }
    void laterScript()
    {
        QFETCH(QString, js);
        CDataFile doc(nullptr, nullptr, true);
        Script script(&doc);
        script.scriptLimitMs = kLimitMs;
        script.setParsers(fixtureSet({{"Init", {"var key = 'k';"}},
                                      {"Shop", {"", "", js}},
                                      {"Keyed", {"", "PTools.setParserSel([key]);"}}}));
        QVERIFY(!script.scriptStopped());
        QSignalSpy told(&script, &Script::statusMes);
        QElapsedTimer clock;
        clock.start();
        // The search's address script.
        script.search("Penny", QString(), "Shop", QString(), QString());
        QVERIFY2(told.count() == 1 || told.wait(ztScriptHangCeilingMs(kLimitMs)), "the search did not end");
        QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(kLimitMs), qPrintable(QString::number(clock.elapsed())));
        // A failed address script leaves no address.
        const QString message = told.first().first().toString();
        QVERIFY2(message == Script::scriptStoppedMessage() || message == QStringLiteral("The parser gave no address."),
                 qPrintable(message));

        // The file's globals are there for the next action, in a fresh process too (the Init
        // runs there again first).
        QCOMPARE(script.parserSelection("Keyed"), QStringLiteral("NEW_SCRIPT;k;"));
    }

    void toolsEngine_data() { addHostileOneLiners(); }
    void toolsEngine()
    {
        QFETCH(QString, js);
        CParserTools tools;
        QElapsedTimer clock;
        clock.start();
        const ParserScriptEngine::Outcome outcome = tools.engine.run(js + "PTools.strSave(2, 'went on');", kLimitMs);
        QVERIFY2(outcome == ParserScriptEngine::Stopped || outcome == ParserScriptEngine::Threw, qPrintable(QString::number(outcome)));
        QVERIFY(tools.savedStrings.isEmpty());
        QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(kLimitMs), qPrintable(QString::number(clock.elapsed())));

        QCOMPARE(tools.engine.run("PTools.strSave(1, 'ok');", kLimitMs), ParserScriptEngine::Finished);
        QCOMPARE(tools.savedStrings.value(1), QStringLiteral("ok"));
    }

    // Calls of "PTools" that would hold the window or fill its memory: megabytes handed over
    // in a loop, a result of billions of characters, lists grown without end. Each ends the
    // script at once with a refusal that names the call; the program goes on, and the next
    // action works. `call` is the refused call.
    void initHostCalls_data()
    {
        QTest::addColumn<QString>("js");
        QTest::addColumn<QString>("call");
        QTest::newRow("setCountry of 2 MB of markup, in a loop")
            << "var s = '<b>x</b>'.repeat(250000); for (;;) PTools.setCountry(s);" << "setCountry";
        QTest::newRow("setTheme of long markup")
            << "var s = '<i>t</i>'.repeat(10000); for (;;) PTools.setTheme([s, s]);" << "setTheme";
        QTest::newRow("setRequest of 4 MB, in a loop")
            << "var s = 'x'.repeat(4000000); for (;;) PTools.setRequest(s);" << "setRequest";
        QTest::newRow("utf16ToString of 4 MB, in a loop")
            << "var s = 'x'.repeat(4000000); for (;;) PTools.utf16ToString(s);" << "utf16ToString";
        QTest::newRow("languages piling up")
            << "for (var i = 0;; ++i) { var m = {}; for (var k = 0; k < 30000; ++k) m[i + '_' + k] = 'x';"
               " PTools.setParserLangColnect({}, m); }"
            << "setParserLangColnect";
        QTest::newRow("toBase64 of 16 MB of digits") << "PTools.toBase64('ff'.repeat(8000000));" << "toBase64";
    }
    void initHostCalls()
    {
        QFETCH(QString, js);
        QFETCH(QString, call);
        Script script;
        const CParserSet set = fixtureSet({{"Init", {js + "PTools.setParserSel(['went on']);"}}, kCheck});
        MessageCollector log({QtDebugMsg});
        QElapsedTimer clock;
        clock.start();
        const qint64 windowCpu = ztThreadCpuMs();
        script.setParsers(set);
        QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(script.scriptLimitMs), qPrintable(QString::number(clock.elapsed())));
        // What answering the calls cost the window's thread.
        QVERIFY2(ztThreadCpuMs() - windowCpu < ztScaledMs(kWindowCpuMs), qPrintable(QString::number(ztThreadCpuMs() - windowCpu)));
        QVERIFY2(log.text().contains("Script error: the host refused a value: PTools." + call + " refused"),
                 qPrintable(log.text().left(2000)));
        QVERIFY(script.scriptStopped());
        QCOMPARE(script.stopMessage(), Script::oversizedMessage("Init"));

        QCOMPARE(script.parserSelection("Check"), kChecked);
    }

    void toolsHostCalls_data()
    {
        QTest::addColumn<QString>("js");
        QTest::addColumn<QString>("call");
        QTest::newRow("splitSize of 2 MB, in a loop")
            << "var s = 'x'.repeat(2000000); for (;;) PTools.splitSize('x', s);" << "splitSize";
        QTest::newRow("strNumOnly of 8 MB, in a loop")
            << "var s = 'a'.repeat(8000000); for (;;) PTools.strNumOnly(s);" << "strNumOnly";
        QTest::newRow("appendToAhref of 1 MB, in a loop")
            << "var s = 'x'.repeat(1000000); for (;;) PTools.appendToAhref(s);" << "appendToAhref";
        QTest::newRow("strSave of 1 MB under ever new numbers")
            << "var s = 'x'.repeat(1000000); for (var i = 0;; ++i) PTools.strSave(i, s);" << "strSave";
        QTest::newRow("replace making 3e9 characters")
            << "PTools.replace('x'.repeat(3000000), 'x', 'y'.repeat(1000));" << "replace";
        QTest::newRow("replace of nothing before every character")
            << "PTools.replace('x'.repeat(3000000), '', 'y'.repeat(10));" << "replace";
        QTest::newRow("setTitle of 4 MB, in a loop")
            << "var s = 'x'.repeat(4000000); for (;;) PTools.setTitle(s);" << "setTitle";
    }
    void toolsHostCalls()
    {
        QFETCH(QString, js);
        QFETCH(QString, call);
        CParserTools tools;
        MessageCollector log({QtDebugMsg});
        QElapsedTimer clock;
        clock.start();
        const qint64 windowCpu = ztThreadCpuMs();
        const ParserScriptEngine::Outcome outcome =
            tools.engine.run(js + "PTools.strSave(-1, 'went on');", ParserScriptEngine::kScriptLimitMs);
        QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(ParserScriptEngine::kScriptLimitMs),
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(ztThreadCpuMs() - windowCpu < ztScaledMs(kWindowCpuMs), qPrintable(QString::number(ztThreadCpuMs() - windowCpu)));
        QCOMPARE(outcome, ParserScriptEngine::Oversized);
        QVERIFY2(log.text().contains("Script error: the host refused a value: PTools." + call + " refused"),
                 qPrintable(log.text().left(2000)));
        QVERIFY(!tools.savedStrings.contains(-1));
        // What the refused action left behind is within what an action may keep.
        qint64 kept = ParserHostLimits::charsOf(tools.ahref);
        for (const QString &saved : qAsConst(tools.savedStrings))
            kept += saved.size();
        for (const QString &value : qAsConst(tools.itemData.fields))
            kept += value.size();
        QVERIFY2(kept <= ParserHostLimits::kActionKeptChars, qPrintable(QString::number(kept)));

        QCOMPARE(tools.engine.run("PTools.strSave(1, 'ok');", kLimitMs), ParserScriptEngine::Finished);
        QCOMPARE(tools.savedStrings.value(1), QStringLiteral("ok"));
    }

    // The XML host's values: what the scripts of one answer keep has the action's bound, and
    // the answer is given up when they pass it.
    void xmlHostKeepsBounded()
    {
        XmlSaxHandler handler;
        CParserSet set;
        set.entries.append(CParserEntry{QStringLiteral("ParserXml"),
                                        {"var s = 'x'.repeat(1000000); for (var i = 0;; ++i) PTools.addData('k' + i, s);",
                                         QString()}});
        handler.setParsers(set, 0);
        // What is checked is the bound on what is kept, reached after 32 MB of text, which the
        // script engine copies slowly: a busy machine must not stop the run first.
        handler.scriptLimitMs = 4 * ParserScriptEngine::kScriptLimitMs;
        handler.answerLimitMs = 60000;
        MessageCollector log({QtDebugMsg});
        QVERIFY(!handler.parse("<Items><Item><Name>Penny</Name></Item></Items>", 0));
        QVERIFY(handler.scriptStopped());
        QVERIFY2(log.text().contains("PTools.addData refused"), qPrintable(log.text().left(2000)));
    }

    void xmlHost_data() { addHostileOneLiners(); }
    void xmlHost()
    {
        QFETCH(QString, js);
        XmlSaxHandler handler;
        handler.scriptLimitMs = kLimitMs;
        CParserSet set;
        set.entries.append(CParserEntry{QStringLiteral("ParserXml"), {js, js}});
        handler.setParsers(set, 0);
        QList<QMap<QString, QString>> items;
        connect(&handler, &XmlSaxHandler::finishParserCommon, this,
                [&](const QList<QMap<QString, QString>> &list) { items = list; });
        QElapsedTimer clock;
        clock.start();
        // Stopped: the answer is given up. Failed: each piece of text fails the same way.
        const bool read = handler.parse("<Items><Item><Name>Penny</Name></Item></Items>", 0);
        QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(kLimitMs), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(read, !handler.scriptStopped());
        QVERIFY(items.isEmpty() || items.first().isEmpty());

        set.entries[0].scripts = QStringList{QStringLiteral("if (PTools.nameXml(0) == 'Name') PTools.addData('n', PTools.currentData);"),
                                             QString()};
        handler.setParsers(set, 0);
        QVERIFY(handler.parse("<Items><Item><Name>Penny</Name></Item></Items>", 0));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().value("n"), QStringLiteral("Penny"));
    }
};

ZT_TEST_WIDGETS_MAIN(TestHostileBuiltins)
#include "tst_hostilebuiltins.moc"
