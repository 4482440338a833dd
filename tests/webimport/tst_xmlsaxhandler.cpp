#include <QtTest>

#include "MessageCollector.h"
#include "ScopedVariable.h"
#include "ScriptHangCeiling.h"
#include "XmlSaxHandler.h"
#include "ZtTestEnvironment.h"

#include <QElapsedTimer>

namespace {

QString describe(const QMap<QString, QString> &map)
{
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value();
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// What a handler emitted, in one line per signal.
struct Results
{
    QStringList lines;

    explicit Results(XmlSaxHandler &h)
    {
        QObject::connect(&h, &XmlSaxHandler::finishParserCommon, &h, [this](const QList<QMap<QString, QString>> &list) {
            QStringList maps;
            for (const auto &m : list)
                maps << describe(m);
            lines << QStringLiteral("common [") + maps.join(QLatin1Char(',')) + QLatin1Char(']');
        });
        QObject::connect(&h, &XmlSaxHandler::finishParserDetail, &h, [this](const QMap<QString, QString> &map) {
            lines << QStringLiteral("detail ") + describe(map);
        });
    }
    QString text() const { return lines.join(QLatin1Char('\n')); }
};

CParserSet xmlSet(const QStringList &scripts)
{
    CParserSet set;
    set.entries.append(CParserEntry{QStringLiteral("Init"), {QStringLiteral("")}});
    set.entries.append(CParserEntry{QStringLiteral("ParserXml"), scripts});
    return set;
}

QStringList both(const QString &script)
{
    return {script, script};
}

// Stores the text of every element by the element's name.
const QString kByName = QStringLiteral("PTools.addData(PTools.nameXml(0), PTools.currentData);");

QByteArray billionLaughs()
{
    QByteArray doc = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        doc += "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            doc += "&lol" + QByteArray::number(i - 1) + ";";
        doc += "\">";
    }
    return doc + "]><lolz>&lol9;</lolz>";
}

} // namespace

// The XML host: the "ParserXml" scripts see each piece of text where it stands, and an answer
// either arrives whole, as one signal, or not at all.
class TestXmlSaxHandler : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        // Scripts 0 and 1 of "ParserXml", one for each mode; most cases give both the same.
        QTest::addColumn<QStringList>("scripts");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("readToEnd");
        QTest::addColumn<QString>("emitted");
        QTest::addColumn<QString>("logged");

        const QString onlyT = QStringLiteral("if (PTools.nameXml(0) == 't') PTools.addData('t', PTools.currentData);");
        const QByteArray twoItems = "<r><Item><t>A</t></Item>\n<Item><t>B</t></Item></r>";

        QTest::newRow("two items") << both(onlyT) << 0 << twoItems << true << "common [{t=A},{t=B}]" << "";
        QTest::newRow("detail mode: Item closes nothing")
            << both(kByName) << 1 << QByteArray("<r><Item><a>1</a></Item><Item><b>2</b></Item></r>") << true
            << "detail {a=1,b=2}" << "";
        QTest::newRow("a key used again replaces") << both(onlyT) << 1 << twoItems << true << "detail {t=B}" << "";
        QTest::newRow("values after the last Item")
            << both(onlyT) << 0 << QByteArray("<r><Item><t>A</t></Item><t>late</t></r>") << true << "common [{t=A}]" << "";
        QTest::newRow("no items") << both(onlyT) << 0 << QByteArray("<r/>") << true << "common []" << "";
        QTest::newRow("nameXml 0/1/2/-1")
            << both("if (PTools.currentData == 'x') { for (var i = -1; i <= 2; ++i) PTools.addData(String(i), "
                    "PTools.nameXml(i)); }")
            << 1 << QByteArray("<a><b>x</b></a>") << true << "detail {-1=,0=b,1=a,2=}" << "";
        QTest::newRow("attributes by local name")
            << both("PTools.addData('name', PTools.nameXml(0));"
                    "PTools.addData('code', PTools.attrXmlValue(0, 'code'));"
                    "PTools.addData('plain', PTools.attrXmlValue(0, 'plain'));"
                    "PTools.addData('prefixed', PTools.attrXmlValue(0, 'p:code'));"
                    "PTools.addData('parent', PTools.attrXmlValue(1, 'id'));"
                    "PTools.addData('outside', PTools.attrXmlValue(2, 'id') + PTools.attrXmlValue(-1, 'code'));")
            << 1 << QByteArray("<r id='9' xmlns:p='urn:x'><p:e p:code='7' plain='8'>x</p:e></r>") << true
            << "detail {code=7,name=p:e,outside=,parent=9,plain=8,prefixed=}" << "";
        // White space between elements and CDATA are pieces of text like any other.
        QTest::newRow("every text piece")
            << both("pieces = (typeof pieces === 'undefined' ? '' : pieces) + '[' + PTools.currentData + ']';"
                    "PTools.addData('pieces', pieces);")
            << 1 << QByteArray("<r> <t>a&amp;b</t><![CDATA[<c>]]></r>") << true << "detail {pieces=[ ][a&b][<c>]}"
            << "";
        // Every piece runs as the global code would (after the first, through a function compiled
        // once): plain code keeps its globals from piece to piece and has its `let` anew; strict
        // code stays strict, an undeclared name an error and a plain call's `this` undefined.
        const QByteArray threePieces = "<r><a>1</a><b>2</b><c>3</c></r>";
        QTest::newRow("plain code: globals kept, let anew")
            << both("var seen = (typeof seen === 'number' ? seen : 0) + 1; let piece = PTools.currentData;"
                    "PTools.addData('seen' + piece, String(seen));")
            << 1 << threePieces << true << "detail {seen1=1,seen2=2,seen3=3}" << "";
        QTest::newRow("strict code stays strict")
            << both("'use strict'; var mine = (typeof mine === 'number' ? mine : 0) + 1, piece = PTools.currentData;"
                    "try { leaked = piece; } catch (e) { PTools.addData('assign' + piece, e.name); }"
                    "PTools.addData('this' + piece, (function () { return typeof this; })());"
                    "PTools.addData('mine' + piece, String(mine)); PTools.addData('leaked', typeof leaked);")
            << 1 << threePieces << true
            << "detail {assign1=ReferenceError,assign2=ReferenceError,assign3=ReferenceError,leaked=undefined,"
               "mine1=1,mine2=1,mine3=1,this1=undefined,this2=undefined,this3=undefined}"
            << "";
        QTest::newRow("a throwing script does not stop the answer")
            << both("if (PTools.currentData == 'A') throw new Error('bad piece');" + onlyT) << 0 << twoItems << true
            << "common [{},{t=B}]"
            << "Script error: Error: bad piece";
        QTest::newRow("no script for the mode") << QStringList{onlyT} << 1 << twoItems << true << "detail {}" << "";
        QTest::newRow("block name stored, Item still closes")
            << both("PTools.setBlockItem('Entry');" + onlyT) << 0
            << QByteArray("<r><Entry><t>A</t></Entry><Item><t>B</t></Item><Entry><t>C</t></Entry></r>") << true
            << "common [{t=B}]" << "";
        QTest::newRow("isIsbn whatever the code")
            << both("PTools.setCurrentIsbn('x'); PTools.addData('isbn', String(PTools.isIsbn()));") << 1
            << QByteArray("<r>1</r>") << true << "detail {isbn=true}" << "";
        QTest::newRow("scriptLog") << both("PTools.scriptLog({k: 'logged value'});") << 1 << QByteArray("<r>1</r>") << true
                                   << "detail {}" << "logged value";
        // "PTools" offers the script interface, not the host: no parse, no signals, no deletion;
        // and the engine has no requests of its own.
        QTest::newRow("PTools is the script interface only")
            << both("PTools.addData('parse', typeof PTools.parse);"
                    "PTools.addData('signal', typeof PTools.finishParserDetail);"
                    "try { PTools.destroy(); PTools.addData('destroy', 'done'); }"
                    " catch (e) { PTools.addData('destroy', 'refused'); }"
                    "PTools.addData('after', PTools.currentData);"
                    "PTools.addData('xhr', typeof XMLHttpRequest);")
            << 1 << QByteArray("<r>1</r>") << true << "detail {after=1,destroy=refused,parse=undefined,signal=undefined,xhr=undefined}"
            << "";
        QTest::newRow("truncated answer") << both(onlyT) << 0 << twoItems.left(twoItems.size() - 6) << false << ""
                                          << "Premature end of document";
        QTest::newRow("trailing garbage") << both(onlyT) << 0 << twoItems + "<x>" << false << ""
                                          << "Extra content at end of document";
        QTest::newRow("undeclared entity") << both(onlyT) << 1 << QByteArray("<r><t>&nope;</t></r>") << false << "" << "";
        QTest::newRow("billion laughs") << both(onlyT) << 1 << billionLaughs() << false << "" << "entity expansion limit";
        QTest::newRow("empty answer") << both(onlyT) << 0 << QByteArray() << false << "" << "";
    }

    void parse()
    {
        QFETCH(QStringList, scripts);
        QFETCH(int, mode);
        QFETCH(QByteArray, answer);
        QFETCH(bool, readToEnd);
        QFETCH(QString, emitted);
        QFETCH(QString, logged);

        XmlSaxHandler handler;
        handler.setParsers(xmlSet(scripts), 1);
        Results results(handler);
        MessageCollector log({QtDebugMsg});
        QCOMPARE(handler.parse(answer, mode), readToEnd);
        QCOMPARE(results.text(), emitted);
        if (!logged.isEmpty())
            QVERIFY2(log.text().contains(logged), qPrintable(log.text()));
    }

    // The engine's globals last from one answer to the next; the open elements and the values
    // of an answer that broke off do not.
    void betweenAnswers()
    {
        XmlSaxHandler handler;
        handler.setParsers(xmlSet({QStringLiteral("n = (typeof n === 'undefined' ? 0 : n) + 1;"
                                                  "PTools.addData('n', String(n));"
                                                  "PTools.addData('outer', PTools.nameXml(2));")}),
                           1);
        Results results(handler);
        QVERIFY(!handler.parse("<a><b>x</b>", 0));
        QVERIFY(results.lines.isEmpty());
        QVERIFY(handler.parse("<c><Item>y</Item></c>", 0));
        QCOMPARE(results.text(), QStringLiteral("common [{n=2,outer=}]"));
    }

    // Without "ParserXml" nothing is read; with an index outside the set the answer is read
    // but no script runs.
    void parserIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("readToEnd");
        QTest::addColumn<QString>("emitted");
        QTest::newRow("none") << -1 << false << "";
        QTest::newRow("outside the set") << 5 << true << "detail {}";
        QTest::newRow("Init") << 0 << true << "detail {}";
    }

    void parserIndex()
    {
        QFETCH(int, index);
        QFETCH(bool, readToEnd);
        QFETCH(QString, emitted);
        XmlSaxHandler handler;
        handler.setParsers(xmlSet({kByName, kByName}), index);
        Results results(handler);
        QCOMPARE(handler.parse("<r><t>1</t></r>", 1), readToEnd);
        QCOMPARE(results.text(), emitted);
    }

    void limits()
    {
        XmlSaxHandler handler;
        QCOMPARE(handler.scriptLimitMs, 2000);
        QCOMPARE(handler.answerLimitMs, 10000);
    }

    // A piece whose script never ends is stopped, and with it the answer's scripts: the answer
    // is given up as stopped, the next piece runs nothing.
    void endlessPieceStopped()
    {
        XmlSaxHandler handler;
        handler.scriptLimitMs = 150;
        handler.setParsers(
            xmlSet({QString(), QStringLiteral("PTools.scriptLog('piece ' + PTools.currentData);"
                                              "if (PTools.currentData == 'spin') for (;;) {}")
                                   + kByName}),
            1);
        Results results(handler);
        MessageCollector log({QtDebugMsg});
        QVERIFY(!handler.parse("<r><s>spin</s><t>after</t></r>", 1));
        QVERIFY(handler.scriptStopped());
        QVERIFY(results.lines.isEmpty());
        QVERIFY2(log.text().contains("Script error: the script ran too long and was stopped"), qPrintable(log.text()));
        QVERIFY2(!log.text().contains("piece after"), qPrintable(log.text()));
        // The engine runs again after the stop.
        QVERIFY(handler.parse("<r><t>again</t></r>", 1));
        QVERIFY(!handler.scriptStopped());
        QCOMPARE(results.lines.last(), QStringLiteral("detail {t=again}"));
    }

    // All pieces of one answer share one budget: once it is used up the answer is given up.
    void answerBudgetEndsTheAnswer()
    {
        XmlSaxHandler handler;
        handler.scriptLimitMs = 100;
        handler.answerLimitMs = 350;
        handler.setParsers(xmlSet({QStringLiteral("for (;;) {}")}), 1);
        Results results(handler);
        QByteArray answer = "<r>";
        for (int i = 0; i < 40; ++i)
            answer += "<i>" + QByteArray::number(i) + "</i>";
        answer += "</r>";
        MessageCollector log({QtDebugMsg});
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!handler.parse(answer, 0));
        QVERIFY(results.lines.isEmpty());
        const int stops = log.messages().filter(QStringLiteral("Script error:")).size();
        // 350 ms of pieces stopped at 100 ms each: four at most, however slow the machine.
        QVERIFY2(stops >= 1 && stops <= 4, qPrintable(log.text()));
        QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(handler.scriptLimitMs), qPrintable(QString::number(clock.elapsed())));
    }

    // However short each piece's run, the pieces of one answer add up to its bound on the
    // clock: an answer of 100,000 one-character pieces ends within a second of it, given up.
    void manyTinyPiecesKeepTheAnswerBound()
    {
        XmlSaxHandler handler;
        handler.answerLimitMs = 300;
        handler.setParsers(xmlSet({QStringLiteral("n = (typeof n === 'undefined' ? 0 : n) + 1;")}), 1);
        Results results(handler);
        QByteArray answer = "<r>";
        for (int i = 0; i < 100000; ++i)
            answer += "x<b/>";
        answer += "</r>";
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!handler.parse(answer, 0));
        const qint64 took = clock.elapsed();
        QVERIFY(handler.scriptStopped());
        QVERIFY(results.lines.isEmpty());
        // Stopped by the answer's bound, not by reaching its end (which takes longer than the
        // bound even on a quiet machine); on the clock, only that it did not hang: a busy
        // machine stretches the run that passes the bound many times.
        QVERIFY2(took < ztScriptHangCeilingMs(handler.answerLimitMs), qPrintable(QString::number(took)));
    }

    // A result list of 2,000 indented items (every white space between its elements a piece
    // too), read whole: every item with its values, the attributes and names of where each
    // piece stands, across the many batches the pieces go in; also when the script process is
    // retired and replaced between them (its retirement set low), even where the set-up of the
    // pieces alone takes it past its retirement.
    void longIndentedList_data()
    {
        QTest::addColumn<QByteArray>("retireCpuMs");
        QTest::newRow("one process") << QByteArray();
        QTest::newRow("processes retired between batches") << QByteArray("30");
        // Past its retirement as soon as the pieces' set-up has run: it is kept for their run.
        QTest::newRow("processes due right after each set-up") << QByteArray("1");
    }
    void longIndentedList()
    {
        QFETCH(QByteArray, retireCpuMs);
        ScopedVariable retire("ZT_SCRIPT_RETIRE_CPU_MS", retireCpuMs);
        MessageCollector log({QtDebugMsg});
        XmlSaxHandler handler;
        // The answer's bound is time on the clock, which a busy machine stretches many times
        // (the scripts of this list take about 0.2 s of processor time): the values are what
        // this is about.
        handler.answerLimitMs = int(ztScriptHangCeilingMs(handler.answerLimitMs));
        handler.setParsers(xmlSet({QStringLiteral("if (PTools.nameXml(1) == 'Item') PTools.addData(PTools.nameXml(0),"
                                                  " PTools.currentData + '@' + PTools.attrXmlValue(1, 'n'));"
                                                  "else if (PTools.nameXml(0) == 'Item' && PTools.currentData.trim())"
                                                  " PTools.addData('loose', PTools.currentData);")}),
                           1);
        QList<QMap<QString, QString>> got;
        connect(&handler, &XmlSaxHandler::finishParserCommon, this,
                [&](const QList<QMap<QString, QString>> &items) { got = items; });
        const int count = 2000;
        QByteArray answer = "<?xml version=\"1.0\"?>\n<Items>\n";
        for (int i = 0; i < count; ++i) {
            const QByteArray n = QByteArray::number(i);
            answer += "  <Item n=\"" + n + "\">\n    <ASIN>B" + n + "</ASIN>\n    <Title>Stamp &amp; number " + n
                      + "</Title>\n    <Price>1.50</Price>\n    <Year>19" + QByteArray::number(10 + i % 90)
                      + "</Year>\n  </Item>\n";
        }
        answer += "</Items>\n";
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(handler.parse(answer, 0),
                 qPrintable(QString("%1 ms: %2").arg(clock.elapsed()).arg(log.text().right(1000))));
        QCOMPARE(got.size(), count);
        for (int i = 0; i < count; ++i) {
            const QString n = QString::number(i);
            QMap<QString, QString> expected;
            expected.insert("ASIN", "B" + n + "@" + n);
            expected.insert("Title", "Stamp & number " + n + "@" + n);
            expected.insert("Price", "1.50@" + n);
            expected.insert("Year", "19" + QString::number(10 + i % 90) + "@" + n);
            QCOMPARE(describe(got.at(i)), describe(expected));
        }
        if (!retireCpuMs.isEmpty())
            QVERIFY2(log.text().contains("reached its retirement"), "no process was retired");
    }
};

ZT_TEST_GUILESS_MAIN(TestXmlSaxHandler)
#include "tst_xmlsaxhandler.moc"
