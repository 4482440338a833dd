#include <QtTest>

#include "CDataFile.h"
#include "CInterfaceScriptDB.h"
#include "CScriptAction.h"
#include "MessageCollector.h"
#include "ParserFileWriter.h"
#include "ParserHtml.h"
#include "ParserScriptEngine.h"
#include "Script.h"
#include "ScopedVariable.h"
#include "ScriptHangCeiling.h"
#include "ScriptProcesses.h"
#include "TestTimeScale.h"
#include "XmlSaxHandler.h"
#include "ZtTestEnvironment.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

using Parsers = QList<ParserFileWriter::Parser>;

// A set as the add-on server delivers it: written to a parser file and read back.
CParserSet fixtureSet(const Parsers &parsers)
{
    QTemporaryDir dir;
    ParserFileWriter writer;
    writer.parsers = parsers;
    if (!dir.isValid() || !writer.write(dir.path()))
        return CParserSet();
    return loadParserFolder(dir.path());
}

ParserFileWriter::Parser parser(const QString &name, const QStringList &scripts)
{
    return ParserFileWriter::Parser(name, scripts);
}

QString joinMap(const QMap<QString, QString> &map)
{
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value();
    return parts.join(QLatin1Char(','));
}

// Busy for `ms` of this thread's processor time, however loaded the machine.
void spinProcessor(int ms)
{
    const qint64 end = ztThreadCpuMs() + ms;
    while (ztThreadCpuMs() < end) {
    }
}

const QString kSpinJs = QStringLiteral("function spin(ms) { var t = Date.now(); while (Date.now() - t < ms) {} }");

} // namespace

// The parser script host: which script runs when, what the scripts reach through "PTools",
// and what keeps a downloaded parser from holding or harming the program.
class TestScript : public QObject
{
    Q_OBJECT

    // The host's state a row names, as text.
    static QString probe(Script &s, const QString &what)
    {
        if (what == "urlRequest")
            return s.urlRequest;
        if (what == "urls")
            return QStringList{s.urlRequest, s.urlRequest2, s.urlRequest3}.join('|');
        if (what == "urlFields")
            return s.urlFields;
        if (what == "langs")
            return s.langList.join(',') + " / " + joinMap(s.langCodes);
        if (what == "categories")
            return s.categoryList.join(',') + " / " + joinMap(s.categoryCodes);
        if (what == "parserList")
            return s.parserList.join(',');
        if (what == "parserSel")
            return s.parserSel + " / " + s.listFields.join(',');
        if (what == "fieldInfos") {
            QStringList infos;
            for (const CParserFieldInfo &f : qAsConst(s.fieldInfos))
                infos << QStringLiteral("%1:%2:%3:%4").arg(f.name, f.idName).arg(f.isHide).arg(f.type);
            return infos.join(',');
        }
        if (what == "reg")
            return s.reg + '|' + s.reg2;
        if (what == "country")
            return s.country;
        if (what == "theme")
            return s.theme;
        if (what == "description")
            return s.description;
        if (what == "watermark")
            return s.watermark;
        if (what == "detailData")
            return joinMap(s.detailData);
        if (what == "extraKeys")
            return s.extraKeys.join(',');
        if (what == "requestDetail")
            return s.requestDetail;
        if (what == "lang")
            return s.lang;
        if (what == "aborted")
            return s.aborted ? "true" : "false";
        return "unknown probe " + what;
    }

    // Values the dialogs or earlier answers would have put in place.
    static void prepare(Script &s)
    {
        s.searchName = "Penny Black";
        s.searchCode = "SG 1";
        s.rowsData = QStringList{"r1", "r2"};
        s.resImage = "<answer/>";
        s.idType = "ASIN";
        s.itemId = "B000";
        s.login = "collector";
        s.typeCollect = "wish_list";
        s.htmlPage = "<html>page</html>";
        s.categoryCodes = {{"Stamps", "st"}};
        s.langCodes = {{"English", "en"}};
        s.setLang("English");
        s.country = "before";
        s.description = "before";
        s.watermark = "before";
        s.detailData = {{"old", "1"}};
        s.utcNow = [] { return QDateTime(QDate(2026, 12, 15), QTime(20, 33, 58), Qt::UTC); };
    }

private slots:
    // Which scripts a set runs, whatever its order and names.
    void running_data()
    {
        QTest::addColumn<Parsers>("parsers");
        // type:NAME, select:NAME, run:P:S, runName:NAME:S, fields, abort; each step's result
        // (if any) is collected.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("results");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("runsLogged");

        const auto request = [](const QString &text) { return QStringLiteral("PTools.setRequest('%1');").arg(text); };
        const Parsers stampsFirst{parser("Stamps", {request("sel0"), "PTools.setParserSel(['a', 'b']);"}),
                                  parser("Init", {request("init"), "PTools.setFieldsSetTmp([{name: 'N'}]);"})};

        QTest::newRow("first entry not Init: the named parser runs")
            << stampsFirst << QStringList{"type:Stamps", "select:Stamps", "fields"} << "NEW_SCRIPT;a;b;|N:-1"
            << "Stamps"
            << "sel0"
            << "runParserScript: Stamps script 1" << 4;
        QTest::newRow("a name missing from the set runs nothing")
            << stampsFirst << QStringList{"select:Nope", "runName:Nope:0", "type:Nope"} << "|false" << "ERROR"
            << "init"
            << "" << 1;
        QTest::newRow("the later of two entries of one name runs")
            << Parsers{parser("Init", {request("init1")}), parser("P", {request("first")}),
                       parser("Init", {request("init2")}), parser("P", {request("second")})}
            << QStringList{"type:P"} << "" << "P"
            << "second"
            << "" << 2;
        QTest::newRow("script number = count: false, nothing logged")
            << Parsers{parser("P", {request("p0"), request("p1")})} << QStringList{"run:0:2"} << "false" << ""
            << ""
            << "" << 0;
        QTest::newRow("negative numbers: false")
            << Parsers{parser("P", {request("p0")})} << QStringList{"run:-1:0", "run:0:-1", "run:1:0"}
            << "false|false|false"
            << ""
            << ""
            << "" << 0;
        QTest::newRow("the last script runs") << Parsers{parser("P", {request("p0"), request("p1")})}
                                              << QStringList{"run:0:1"} << "true" << ""
                                              << "p1"
                                              << "runParserScript: P script 1" << 1;
        QTest::newRow("a throw on line 1 still counts as run")
            << Parsers{parser("P", {"throw new Error('bad value');" + request("never")})} << QStringList{"run:0:0"}
            << "true"
            << ""
            << ""
            << "Script error: Error: bad value" << 1;
        QTest::newRow("a syntax error still counts as run")
            << Parsers{parser("P", {"var = ;"})} << QStringList{"runName:P:0"} << "true"
            << ""
            << ""
            << "Script error: SyntaxError" << 1;
        QTest::newRow("unknown type: ERROR and no script")
            << stampsFirst << QStringList{"type:Stamps", "type:Other"} << "" << "ERROR"
            << "sel0"
            << "" << 2;
        QTest::newRow("no Init: no selection")
            << Parsers{parser("Stamps", {request("sel0"), request("sel1")})} << QStringList{"select:Stamps"} << ""
            << ""
            << ""
            << "" << 0;
        QTest::newRow("Amazon's selection is its script 3, Colnect's none")
            << Parsers{parser("Init", {""}), parser("Amazon", {request("a0"), "", "", request("a3")}),
                       parser("Colnect", {request("c0"), request("c1")})}
            << QStringList{"select:Colnect", "select:Amazon"} << "|" << ""
            << "a3"
            << "runParserScript: Amazon script 3" << 2;
        QTest::newRow("abort sets the stop flag")
            << stampsFirst << QStringList{"abort", "type:Stamps"} << "" << "Stamps"
            << "sel0"
            << "" << 2;
        // A script that selects its own parser again and again is cut off, not followed down the
        // stack.
        QTest::newRow("endless nesting refused")
            << Parsers{parser("R", {"PTools.setTypeOperation('R');"})} << QStringList{"run:0:0"} << "true" << "R"
            << ""
            << "Script error: scripts nested too deeply, not run: R script 0" << Script::kMaxNesting;
    }

    void running()
    {
        QFETCH(Parsers, parsers);
        QFETCH(QStringList, steps);
        QFETCH(QString, results);
        QFETCH(QString, current);
        QFETCH(QString, request);
        QFETCH(QString, logged);
        QFETCH(int, runsLogged);

        const CParserSet set = fixtureSet(parsers);
        QCOMPARE(set.entries.size(), parsers.size());
        Script script(nullptr);
        MessageCollector log({QtDebugMsg});
        script.setParsers(set);
        QStringList got;
        for (const QString &step : steps) {
            const QStringList p = step.split(':');
            if (p[0] == "type")
                script.setTypeOperation(p[1]);
            else if (p[0] == "select")
                got << script.parserSelection(p[1]);
            else if (p[0] == "run")
                got << (script.runParserScript(p[1].toInt(), p[2].toInt()) ? "true" : "false");
            else if (p[0] == "runName")
                got << (script.runParserScript(p[1], p[2].toInt()) ? "true" : "false");
            else if (p[0] == "fields") {
                const QList<CParserFieldInfo> infos = script.parserFields();
                got << (infos.isEmpty() ? QString() : infos.first().name + ':' + QString::number(infos.first().type));
            } else if (p[0] == "abort")
                script.abort();
        }
        QCOMPARE(got.join('|'), results);
        QCOMPARE(script.currentParserName(), current);
        QCOMPARE(script.urlRequest, request);
        if (!logged.isEmpty())
            QVERIFY2(log.text().contains(logged), qPrintable(log.text()));
        QCOMPARE(log.messages().filter("runParserScript:").size(), runsLogged);
        if (steps.contains("abort"))
            QVERIFY(script.isAborted());
        // A name asked for is not entered into the index.
        QVERIFY(!script.parserIndex.contains("Nope") && !script.parserIndex.contains("Other"));
    }

    // The field-mapping dialog's host has no page host and no document: nothing of the web
    // engine is made for it. The dialogs' host has both, the page host without a page yet.
    void constructors()
    {
        Script plain;
        QVERIFY(!plain.parent());
        QVERIFY(!plain.document());
        QVERIFY(!plain.htmlHost());
        QVERIFY(plain.xmlHost());
        QCOMPARE(plain.operation, QStringLiteral("ItemSearch"));
        QCOMPARE(plain.responseGroup, QStringLiteral("Small%2CImages"));
        QVERIFY(!plain.importMode && !plain.aborted);

        QObject parent;
        CDataFile doc(nullptr, nullptr, true);
        auto *dialogs = new Script(&doc, &parent);
        QCOMPARE(dialogs->parent(), &parent);
        QCOMPARE(dialogs->document(), &doc);
        QVERIFY(dialogs->htmlHost());
        QVERIFY(!dialogs->htmlHost()->webPage());
    }

    // "ParserXml" goes to the XML host with its position; its scripts read the answers there.
    void parserXmlHandedOver()
    {
        Script script;
        script.setParsers(fixtureSet({parser("Init", {""}), parser("Other", {""}),
                                      parser("ParserXml", {"PTools.addData('t', PTools.currentData);"})}));
        QList<QMap<QString, QString>> items;
        connect(script.xmlHost(), &XmlSaxHandler::finishParserCommon, this,
                [&items](const QList<QMap<QString, QString>> &list) { items = list; });
        QVERIFY(script.xmlHost()->parse("<r><Item>x</Item></r>", 0));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().value("t"), QStringLiteral("x"));
    }

    // A script process serves one origin: those that ran a parser file's scripts (the host's
    // and its XML host's) go with the host, and a statistic of a collection, the one the parser
    // served or another, runs in a process of the collection's own, which nothing the parser's
    // scripts did reached.
    void parserProcessesGoWithTheHost_data()
    {
        QTest::addColumn<bool>("sameCollection");
        QTest::newRow("another collection") << false;
        QTest::newRow("the collection the parser served") << true;
    }
    void parserProcessesGoWithTheHost()
    {
        QFETCH(bool, sameCollection);
        CDataFile served(nullptr, nullptr), other(nullptr, nullptr);
        const QSet<qint64> before = scriptProcesses();
        QSet<qint64> parserProcesses;
        {
            Script host(&served, nullptr);
            host.setParsers(fixtureSet({parser("Init", {"var leftBehind = 'parser code'; Object.prototype.planted = 1;"}),
                                        parser("ParserXml", {"PTools.addData('t', PTools.currentData);"})}));
            QVERIFY(host.xmlHost()->parse("<r><Item>x</Item></r>", 0));
            parserProcesses = scriptProcesses() - before;
            QCOMPARE(parserProcesses.size(), 2);
        }
        for (const qint64 pid : qAsConst(parserProcesses))
            QVERIFY2(!isLiveChild(pid), qPrintable(QString("process %1 outlived its parser host").arg(pid)));

        CInterfaceScriptDB statistic(sameCollection ? &served : &other);
        bool isError = true;
        QString text;
        QCOMPARE(statistic.runScript("DB.outRes(5); typeof leftBehind + ' ' + typeof ({}).planted", &isError, &text), 5.0);
        QVERIFY2(!isError, qPrintable(text));
        QCOMPARE(text, QString("undefined undefined"));
        const QSet<qint64> statisticProcesses = scriptProcesses() - before;
        QCOMPARE(statisticProcesses.size(), 1);
        QVERIFY(!parserProcesses.contains(*statisticProcesses.cbegin()));
    }

    // Every invokable and property of "PTools", called the way a parser file calls it.
    void interface_data()
    {
        QTest::addColumn<QString>("js");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");

        // Results of the interface come back through setRequest.
        const auto out = [](const QString &expr) { return QStringLiteral("PTools.setRequest(%1);").arg(expr); };

        // Expected signatures from Python's hmac and base64 modules.
        QTest::newRow("HMAC-SHA256")
            << out("PTools.cryptoHMacSHA256('GET\\nwebservices.example\\n/onca/xml\\nOperation=ItemSearch', "
                   "'secret-key')")
            << "urlRequest"
            << "j2jyQEHZtAZ%2BFzqVty6LmKN4nxKn9YcZ8UR7jqQjOYA%3D";
        QTest::newRow("HMAC: + and / escaped") << out("PTools.cryptoHMacSHA256('n1', 'k')") << "urlRequest"
                                               << "vDmRwAFVgIDnKYChNA%2F4NMnXCP0ZcDwa%2BzpvO4EScBQ%3D";
        QTest::newRow("HMAC: texts as UTF-8") << out("PTools.cryptoHMacSHA256('Grüße', 'ключ')") << "urlRequest"
                                              << "zZM8TGE1qHXWpXMFsGU1%2Bf2H4U%2BEhjvnDZfzs1MtRJY%3D";
        QTest::newRow("HMAC: 64-byte key used as it is")
            << out("PTools.cryptoHMacSHA256('base', Array(65).join('k'))") << "urlRequest"
            << "V%2B1TMIL5rt7v1MQpshYZ6yv8Mj8obWSdCJ2bwHWquuA%3D";
        // The same value as with the key's 32-byte SHA-256 digest as key.
        QTest::newRow("HMAC: 65-byte key hashed first")
            << out("PTools.cryptoHMacSHA256('base', Array(66).join('k'))") << "urlRequest"
            << "PSmElh4abwlmZXKWcENsqHypjpHlS%2BLXkDuW5SbBUz0%3D";
        QTest::newRow("HMAC: empty texts") << out("PTools.cryptoHMacSHA256('', '')") << "urlRequest"
                                           << "thNnmggU2ex3L5XXeMNfxf8Wl8STcVZTxscSFEKSxa0%3D";
        QTest::newRow("utf16ToString") << out("PTools.utf16ToString('Gr\\\\u00fc\\\\u00DFe \\\\u0041')") << "urlRequest"
                                       << "Grüße A";
        QTest::newRow("toBase64 00ff") << out("PTools.toBase64('00ff')") << "urlRequest"
                                       << "AP8%3D";
        QTest::newRow("toBase64 + and /") << out("PTools.toBase64('fbff')") << "urlRequest"
                                          << "%2B%2F8%3D";

        QTest::newRow("setParserLangColnect: first in front")
            << "PTools.setParserLangColnect({Deutsch: 'de'}, {French: 'fr', English: 'en2'});"
            << "langs"
            << "Deutsch,English,French / Deutsch=de,English=en2,French=fr";
        QTest::newRow("setParserLangColnect: first of two entries not put in front")
            << "PTools.setParserLangColnect({Deutsch: 'de', Dansk: 'da'}, {French: 'fr'});"
            << "langs"
            << "French / English=en,French=fr";
        QTest::newRow("setParserLangColnect: older codes kept")
            << "PTools.setParserLangColnect({}, {A: 'a'}); PTools.setParserLangColnect({}, {B: 'b'});"
            << "langs"
            << "B / A=a,B=b,English=en";
        QTest::newRow("setParserLangColnect: not maps") << "PTools.setParserLangColnect('x', ['y']);"
                                                        << "langs"
                                                        << " / English=en";
        QTest::newRow("setParserLangAmazon clears")
            << "PTools.setParserLangColnect({}, {A: 'a'}); PTools.setParserLangAmazon({Zulu: 'zu', Cy: 7});"
            << "langs"
            << "Cy,Zulu / Cy=7,Zulu=zu";
        QTest::newRow("setParserLang: maps reversed") << "PTools.setParserLang({French: 'fr'}, {Deutsch: 'de'});"
                                                      << "langs"
                                                      << "Deutsch,French / Deutsch=de,English=en,French=fr";
        QTest::newRow("setParserLang: first left out") << "PTools.setParserLang({French: 'fr'});"
                                                       << "langs"
                                                       << "French / English=en,French=fr";
        QTest::newRow("setParserList") << "PTools.setParserList(['Colnect', 'Amazon']);"
                                       << "parserList"
                                       << "Colnect,Amazon";
        QTest::newRow("setParserIndex") << "PTools.setParserIndex({Stamps: 'st'}); PTools.setParserIndex({b: '2', a: 1});"
                                        << "categories"
                                        << "a,b / a=1,b=2";
        QTest::newRow("setParserListColnect") << "PTools.setParserListColnect({Coins: 'co'});"
                                              << "categories"
                                              << "Coins / Coins=co";
        QTest::newRow("setParserListAmazon") << "PTools.setParserListAmazon({Books: 'bk', Music: 'mu'});"
                                             << "categories"
                                             << "Books,Music / Books=bk,Music=mu";
        QTest::newRow("setRequest: three") << "PTools.setRequest('a', 'b', 'c');"
                                           << "urls"
                                           << "a|b|c";
        QTest::newRow("setRequest: two") << "PTools.setRequest('a', 'b', 'c'); PTools.setRequest('x', 'y');"
                                         << "urls"
                                         << "x|y|";
        QTest::newRow("setRequest: one") << "PTools.setRequest('a', 'b', 'c'); PTools.setRequest('z');"
                                         << "urls"
                                         << "z||";
        QTest::newRow("setRequestAmazonCommon") << "PTools.setRequestAmazonCommon('https://a.example/x?k=1');"
                                                << "urlRequest"
                                                << "https://a.example/x?k=1";
        QTest::newRow("setRequestAmazonDetail") << "PTools.setRequestAmazonDetail('https://a.example/d?k=2');"
                                                << "urlRequest"
                                                << "https://a.example/d?k=2";
        QTest::newRow("setParserSel") << "PTools.extraKeys = ['x']; PTools.setParserSel(['Name', 'Year']);"
                                      << "parserSel"
                                      << "NEW_SCRIPT;Name;Year; / Name,Year";
        QTest::newRow("setParserSel: Colnect's extra keys")
            << "PTools.setTypeOperation('Colnect'); PTools.extraKeys = ['Year', 'Id', 'Name', 'NEW_SCRIPT'];"
               "PTools.setParserSel(['Name', 'Year']);"
            << "parserSel"
            << "NEW_SCRIPT;Name;Year;Id;NEW_SCRIPT; / Name,Year";
        QTest::newRow("setFieldsSetTmp")
            << "var types = ['TYPE_NUMBER', 'TYPE_RATING', 'TYPE_STRING', 'TYPE_IMAGE', 'TYPE_STRING_LIST',"
               "'TYPE_CATEGORY', 'TYPE_YEAR', 'TYPE_DATE', 'TYPE_OTHER'];"
               "PTools.setFieldsSetTmp([{name: 'old'}]);"
               "PTools.setFieldsSetTmp(types.map(function (t, i) {"
               "  return {name: 'n' + i, idName: 'k' + i, isHide: i == 1, type: t}; }));"
            << "fieldInfos"
            << "n0:k0:0:0,n1:k1:1:1,n2:k2:0:2,n3:k3:0:3,n4:k4:0:4,n5:k5:0:5,n6:k6:0:0,n7:k7:0:7,n8:k8:0:-1";
        QTest::newRow("setFieldsSetTmp: missing keys") << "PTools.setFieldsSetTmp([{}, 'x']);"
                                                       << "fieldInfos"
                                                       << "::0:-1,::0:-1";
        QTest::newRow("setReg") << "PTools.setReg('rating: (\\\\d)', 'of (\\\\d)');"
                                << "reg"
                                << "rating: (\\d)|of (\\d)";
        QTest::newRow("getHtmlPage") << out("PTools.getHtmlPage()") << "urlRequest"
                                     << "<html>page</html>";
        QTest::newRow("setCountry: markup read as text") << "PTools.setCountry('<b>Fr&amp;ance</b>&nbsp;');"
                                                         << "country"
                                                         << "Fr&ance ";
        // A page's style sheet link names a local file: it is not read (a FIFO would hang).
        QTest::newRow("setCountry: linked style sheet not read")
            << "PTools.setCountry('<p>Chile</p><link rel=\"stylesheet\" type=\"text/css\" href=\"/dev/zero\">');"
            << "country"
            << "Chile";
        QTest::newRow("setTheme: two texts") << "PTools.setTheme(['<i>Birds</i>', 'Ships &amp; Boats']);"
                                             << "theme"
                                             << "Birds, Ships & Boats";
        QTest::newRow("setDescription")
            << "PTools.setDescription(['<dd>Line one<br />Line\\n two<br />three</dd>', 'not read']);"
            << "description"
            << "Line one\nLine two\nthree";
        QTest::newRow("setDescription: empty list") << "PTools.setDescription([]);"
                                                    << "description"
                                                    << "before";
        QTest::newRow("setDescription: nothing") << "PTools.setDescription(undefined);"
                                                 << "description"
                                                 << "before";
        QTest::newRow("setWatermark") << "PTools.setWatermark(['<dd>Crown<br />CA</dd>']);"
                                      << "watermark"
                                      << "Crown\nCA";
        QTest::newRow("setWatermark: empty list") << "PTools.setWatermark([]);"
                                                  << "watermark"
                                                  << "before";
        QTest::newRow("setFieldsRequest") << "PTools.setFieldsRequest('https://c.example/fields/st');"
                                          << "urlFields"
                                          << "https://c.example/fields/st";

        QTest::newRow("properties of the search")
            << out("[PTools.searchName, PTools.searchCode, PTools.rowsData.join('+'), PTools.resImage,"
                   "PTools.idType, PTools.itemId, PTools.login, PTools.typeCollect].join('|')")
            << "urlRequest"
            << "Penny Black|SG 1|r1+r2|<answer/>|ASIN|B000|collector|wish_list";
        QTest::newRow("fixed properties")
            << out("[PTools.operation, PTools.responseGroup, PTools.service, PTools.version, PTools.signature].join('|')")
            << "urlRequest"
            << "ItemSearch|Small%2CImages|||";
        QTest::newRow("catName and its twin") << out("[PTools.searchIndex, PTools.catName, PTools.catNameAmazon].join('|')")
                                              << "urlRequest"
                                              << "Stamps|st|st";
        QTest::newRow("catName missing") << "PTools.setParserIndex({Coins: 'co'});" + out("'[' + PTools.catName + ']'")
                                         << "urlRequest"
                                         << "[]";
        QTest::newRow("langCode and its twins")
            << out("[PTools.langCode, PTools.langCodeColnect, PTools.langCodeAmazon].join('|')") << "urlRequest"
            << "en|en|en";
        QTest::newRow("langCode missing") << "PTools.setLang('Klingon');" + out("'[' + PTools.langCode + ']'")
                                          << "urlRequest"
                                          << "[]";
        QTest::newRow("timestamp") << out("PTools.timestamp") << "urlRequest"
                                   << "2026-12-15T20%3A33%3A58Z";
        QTest::newRow("detailData read") << out("PTools.detailData.old") << "urlRequest"
                                         << "1";
        QTest::newRow("detailData written") << "PTools.detailData = {b: 'x', a: 5};"
                                            << "detailData"
                                            << "a=5,b=x";
        QTest::newRow("detailData: null ignored") << "PTools.detailData = null;"
                                                  << "detailData"
                                                  << "old=1";
        QTest::newRow("detailData: undefined ignored") << "PTools.detailData = undefined;"
                                                       << "detailData"
                                                       << "old=1";
        QTest::newRow("listFields") << "PTools.listFields = ['a', 'b'];" + out("PTools.listFields.join('+')")
                                    << "urlRequest"
                                    << "a+b";
        QTest::newRow("extraKeys") << "PTools.extraKeys = ['e1', 'e2'];"
                                   << "extraKeys"
                                   << "e1,e2";
        QTest::newRow("requestDetail") << "PTools.requestDetail = 'https://d.example/1';"
                                       << "requestDetail"
                                       << "https://d.example/1";
        QTest::newRow("setLang slot") << "PTools.setLang('Deutsch');"
                                      << "lang"
                                      << "Deutsch";
        QTest::newRow("abort slot") << "PTools.abort();"
                                    << "aborted"
                                    << "true";
        // What the host keeps to itself.
        QTest::newRow("no more than the interface")
            << out("[typeof PTools.setParsers, typeof PTools.runParserScript, typeof PTools.parserSelection,"
                   "typeof PTools.itemData, typeof PTools.getImagePixmap, typeof XMLHttpRequest, typeof Qt,"
                   "typeof PTools.statusMes, typeof PTools.setFields, typeof PTools.setSearchResult].join(',')")
            << "urlRequest"
            << "undefined,undefined,undefined,undefined,undefined,undefined,undefined,function,function,function";
    }

    void interface()
    {
        QFETCH(QString, js);
        QFETCH(QString, what);
        QFETCH(QString, expected);

        Script script(nullptr);
        script.setParsers(fixtureSet({parser("Init", {""}), parser("Colnect", {""}), parser("T", {js})}));
        prepare(script);
        script.setSearchIndex("Stamps");
        MessageCollector log({QtDebugMsg});
        QVERIFY(script.runParserScript("T", 0));
        QVERIFY2(!log.text().contains("Script error:"), qPrintable(log.text()));
        QCOMPARE(probe(script, what), expected);
    }

    // Markup that a text document reads in time growing with the square of its elements (open
    // at once, listed together, or under a style sheet's rules) is read in one pass: one call
    // costs the window's thread a fraction of a second, and the text is still there.
    void markupReadInTime_data()
    {
        QTest::addColumn<QString>("js");
        QTest::addColumn<QString>("expected");
        QTest::newRow("italics never closed") << "PTools.setCountry('<i>'.repeat(20000) + 'Chile');" << "Chile";
        QTest::newRow("divisions nested and closed")
            << "PTools.setCountry('<div>'.repeat(5000) + 'Peru' + '</div>'.repeat(5000));" << "Peru";
        QTest::newRow("a long list") << "PTools.setCountry('<ul>' + '<li>x</li>'.repeat(6000) + '</ul>');"
                                     << QStringList(QVector<QString>(6000, "x").toList()).join('\n');
        QTest::newRow("style rules over nested elements")
            << "PTools.setCountry('<style>' + 'b b b b b b b b b b b b {}'.repeat(2000) + '</style>' + '<b>'.repeat(30)"
               " + 'Fr&amp;ance<!-- <i> -->&nbsp;');"
            << "Fr&ance";
        QTest::newRow("themes of many lists")
            << "PTools.setTheme(['<ol>' + '<li>Birds'.repeat(3000), 'Ships &lt;3']);"
            << QStringList(QVector<QString>(3000, "Birds").toList()).join('\n') + ", Ships <3";
    }
    void markupReadInTime()
    {
        QFETCH(QString, js);
        QFETCH(QString, expected);
        Script script(nullptr);
        script.setParsers(fixtureSet({parser("Init", {""}), parser("T", {js})}));
        MessageCollector log({QtDebugMsg});
        const qint64 before = ztThreadCpuMs();
        QVERIFY(script.runParserScript("T", 0));
        const qint64 used = ztThreadCpuMs() - before;
        QVERIFY2(!log.text().contains("Script error:"), qPrintable(log.text().left(2000)));
        QCOMPARE(js.contains("setTheme") ? script.theme : script.country, expected);
        QVERIFY2(used < ztScaledMs(500), qPrintable(QString("the window's thread spent %1 ms").arg(used)));
    }

    // The scripts' debug lines: what they log, and the setRequestAmazon lines.
    void logging_data()
    {
        QTest::addColumn<QString>("js");
        QTest::addColumn<QString>("logged");
        QTest::newRow("scriptLog") << "PTools.scriptLog({k: 'logged value'});"
                                   << "logged value";
        QTest::newRow("setRequestAmazonCommon without query")
            << "PTools.setRequestAmazonCommon('https://a.example/onca/xml?Signature=s3cr3t');"
            << "setRequestAmazonCommon:  https://a.example/onca/xml";
        QTest::newRow("setRequestAmazonDetail without query")
            << "PTools.setRequestAmazonDetail('https://a.example/d#k?x=s3cr3t');"
            << "setRequestAmazonDetail:  https://a.example/d";
        QTest::newRow("setParserSel") << "PTools.setParserSel(['a']);"
                                      << "Parser Sel: NEW_SCRIPT;a;";
        QTest::newRow("setLang") << "PTools.setLang('Deutsch');"
                                 << "setLang:  Deutsch";
    }

    void logging()
    {
        QFETCH(QString, js);
        QFETCH(QString, logged);
        Script script;
        script.setParsers(fixtureSet({parser("T", {js})}));
        MessageCollector log({QtDebugMsg});
        QVERIFY(script.runParserScript(0, 0));
        QVERIFY2(log.text().contains(logged), qPrintable(log.text()));
        QVERIFY2(!log.text().contains("s3cr3t"), qPrintable(log.text()));
    }

    // Parser files carry the services' keys: no script text reaches the debug output, and the
    // host's lines stay off where the program switches its categories off.
    void scriptTextNeverLogged()
    {
        const QString marker = QStringLiteral("MARKER-7f3a");
        const Parsers parsers{
            parser("Init", {"// key " + marker + "\nvar key = '" + marker + "';",
                            "PTools.setFieldsSetTmp([{name: 'x', idName: '" + marker + "'}]);"}),
            parser("Amazon", {"PTools.setRequestAmazonCommon('https://a.example/x?AWSAccessKeyId=' + key);",
                              "PTools.setRequestAmazonDetail('https://a.example/d?Signature=' + "
                              "PTools.cryptoHMacSHA256('x', key) + '&k=' + key);",
                              "PTools.setRequest('https://a.example/?k=' + key, key, key); PTools.detailData = {k: key};"
                              "'" + marker + "';",
                              "var = '" + marker + "';", "throw new Error('failed');", "for (;;) { /* " + marker + " */ }"}),
        };
        Script script;
        script.scriptLimitMs = 100;
        MessageCollector log({QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg});
        script.setParsers(fixtureSet(parsers));
        script.parserFields();
        for (int i = 0; i < 6; ++i)
            QVERIFY(script.runParserScript("Amazon", i));
        QVERIFY2(log.text().contains("runParserScript: Amazon script 5"), qPrintable(log.text()));
        QVERIFY2(!log.text().contains(marker), qPrintable(log.text()));

        // As the program starts: the debug categories of its own are off.
        log.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false"));
        script.runParserScript("Amazon", 0);
        script.runParserScript("Amazon", 4);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY2(log.isEmpty(), qPrintable(log.text()));
    }

    // What "Init" set up is there for every later script, however soon the script process
    // reaches its retirement: a process due goes before the script's run (and "Init" runs again
    // in the fresh one), never at its start.
    void initGlobalsOutliveRetirement()
    {
        ScopedVariable retire("ZT_SCRIPT_RETIRE_CPU_MS", "1");
        Script script;
        script.setParsers(fixtureSet({parser("Init", {"var key = 'k1'; for (var i = 0; i < 300000; ++i) {}"}),
                                      parser("P", {"PTools.setRequest('https://a.example/?k=' + key);"})}));
        for (int i = 0; i < 3; ++i) {
            script.urlRequest.clear();
            QVERIFY(script.runParserScript("P", 0));
            QCOMPARE(script.urlRequest, QStringLiteral("https://a.example/?k=k1"));
        }
    }

    // An endless "Init" no longer holds the program inside setParsers; the set is taken.
    void endlessInitStopped()
    {
        Script script;
        script.scriptLimitMs = 200;
        MessageCollector log({QtDebugMsg});
        QElapsedTimer clock;
        clock.start();
        script.setParsers(fixtureSet({parser("Init", {"for (;;) {}"}), parser("P", {"PTools.setRequest('p');"})}));
        QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(script.scriptLimitMs), qPrintable(QString::number(clock.elapsed())));
        QVERIFY(script.scriptStopped());
        QVERIFY2(log.text().contains("Script error: the script ran too long and was stopped"), qPrintable(log.text()));
        QCOMPARE(Script::scriptStoppedMessage(), QStringLiteral("The parser script ran too long and was stopped."));

        // The engine runs the next script; the stop stays remembered until cleared.
        script.setTypeOperation("P");
        QCOMPARE(script.urlRequest, QStringLiteral("p"));
        QVERIFY(script.scriptStopped());
        script.clearScriptStopped();
        script.setTypeOperation("P");
        QVERIFY(!script.scriptStopped());
    }

    // The host's waits inside a result invokable (its downloads, which take no processor
    // time) are not the script's time, but its own processor work on the call is; a script that
    // spends the time itself is stopped; a script run inside that work spends the outer one's.
    void budget_data()
    {
        QTest::addColumn<QString>("js");
        QTest::addColumn<int>("hostWorkMs"); // below zero: busy, above: waiting
        QTest::addColumn<bool>("nested");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<bool>("nestedDone");
        const int limit = 300;
        QTest::newRow("setSearchResult waits") << "PTools.setSearchResult([], [], []);" << limit * 3 << false << false
                                               << false;
        QTest::newRow("setFields waits") << "PTools.setFields({}, '', '');" << limit * 3 << false << false << false;
        QTest::newRow("setSearchResult busy") << "PTools.setSearchResult([], [], []);" << -limit * 3 << false << true << false;
        QTest::newRow("setFields busy") << "PTools.setFields({}, '', '');" << -limit * 3 << false << true << false;
        // Stopped however busy the machine: the limit counts the thread's processor time.
        QTest::newRow("the script's own time") << "for (;;) {}" << 0 << false << true << false;
        QTest::newRow("its own time after a wait") << "PTools.setFields({}, '', ''); for (;;) {}" << limit * 3 << false
                                                   << true << false;
        // The nested script spins 200 ms.
        QTest::newRow("a nested script within the outer one's time")
            << "PTools.setFields({}, '', '');" << 0 << true << false << true;

    }

    void budget()
    {
        QFETCH(QString, js);
        QFETCH(int, hostWorkMs);
        QFETCH(bool, nested);
        QFETCH(bool, stopped);
        QFETCH(bool, nestedDone);

        Script script;
        script.scriptLimitMs = 300;
        script.setParsers(fixtureSet({parser("T", {kSpinJs + js + "PTools.setRequest('done');"}),
                                      parser("Detail", {kSpinJs + "spin(200); PTools.setFieldsRequest('nested');"})}));
        script.resultWorkSeam = [&] {
            if (hostWorkMs < 0)
                spinProcessor(-hostWorkMs);
            else
                QThread::msleep(hostWorkMs);
            if (nested)
                script.runParserScript("Detail", 0);
        };
        QVERIFY(script.runParserScript("T", 0));
        QCOMPARE(script.scriptStopped(), stopped);
        QCOMPARE(script.urlRequest, stopped ? QString() : QStringLiteral("done"));
        QCOMPARE(script.urlFields, nestedDone ? QStringLiteral("nested") : QString());
    }

    // One search starts a chain of scripts: a script that selects a looping parser again and
    // again, or waits on one, is stopped with the whole chain within one script's time, and the
    // search ends with the message.
    void chainStopped_data()
    {
        QTest::addColumn<QString>("outer");
        QTest::newRow("re-runs a looping parser") << "for (;;) PTools.setTypeOperation('Inner');";
        QTest::newRow("catches the inner stop")
            << "for (;;) { try { PTools.setTypeOperation('Inner'); } catch (e) {} }";
        QTest::newRow("runs a looping parser once") << "PTools.setTypeOperation('Inner'); for (;;) {}";
        QTest::newRow("goes on after it") << "PTools.setTypeOperation('Inner'); PTools.setRequest('http://x.example/');";
        // Each run of the inner parser ends by itself; their time is the outer one's.
        QTest::newRow("re-runs a parser that ends") << "for (;;) PTools.setTypeOperation('Short');";
    }

    void chainStopped()
    {
        QFETCH(QString, outer);
        CDataFile doc(nullptr, nullptr, true);
        Script script(&doc);
        script.scriptLimitMs = 300;
        script.setParsers(fixtureSet({parser("Init", {""}), parser("Inner", {"for (;;) {}"}),
                                      parser("Short", {"for (var i = 0; i < 200000; ++i) {}"}),
                                      parser("Outer", {"", "", outer})}));
        QSignalSpy told(&script, &Script::statusMes);
        QElapsedTimer clock;
        clock.start();
        script.search("Penny", QString(), "Outer", QString(), QString());
        QVERIFY2(told.count() == 1 || told.wait(ztScriptHangCeilingMs(script.scriptLimitMs)), "the search did not end");
        QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(script.scriptLimitMs), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(told.first().first().toString(), Script::scriptStoppedMessage());
        QCOMPARE(script.urlRequest, QString());
    }

    // The promise reactions a script leaves queued run within its run: their results count,
    // and one that does not end is stopped with the script, instead of running later from the
    // event loop with nothing to stop it.
    void promiseReactions()
    {
        Script script;
        script.scriptLimitMs = 300;
        script.setParsers(fixtureSet({parser("T", {"Promise.resolve('then').then(function (v) { PTools.setRequest(v); });",
                                                   "Promise.resolve(1).then(function () { for (;;) {} });"})}));
        QVERIFY(script.runParserScript(0, 0));
        QCOMPARE(script.urlRequest, QStringLiteral("then"));
        QVERIFY(!script.scriptStopped());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(script.runParserScript(0, 1));
        QVERIFY(script.scriptStopped());
        QCOMPARE(script.stopMessage(), Script::scriptStoppedMessage());
        // Nothing is left for the event loop.
        QTest::qWait(100);
        QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(script.scriptLimitMs), qPrintable(QString::number(clock.elapsed())));
    }

    // One thing the user did is one action: the set-up scripts of a dialog (the file's Init, the
    // parser's selection, its field list) have one script time between them. Three that loop
    // are stopped together within it, not one after the other.
    void actionStoppedTogether()
    {
        const int limit = 300;
        CDataFile doc(nullptr, nullptr, true);
        Script script(&doc);
        script.scriptLimitMs = limit;
        const qint64 start = ztThreadCpuMs();
        {
            const CScriptAction opening;
            script.setParsers(fixtureSet({parser("Init", {"for (;;) {}"}),
                                          parser("Colnect", {"for (;;) {}", "", "", "", "for (;;) {}"})}));
            script.setTypeOperation("Colnect");
            script.setFieldsColnect("Stamps");
        }
        const qint64 used = ztThreadCpuMs() - start;
        QVERIFY(script.scriptStopped());
        QVERIFY2(used < 2 * limit, qPrintable(QString::number(used)));
        // The next action runs again.
        QVERIFY(script.runParserScript("Init", 0));
    }

    // A sort of two million numbers, one call of a built-in, is stopped within the script's
    // limit like any script.
    void longSortStopped()
    {
        Script script;
        script.setParsers(fixtureSet({parser(
            "T", {"var a = new Array(2000000); for (var i = 0; i < a.length; ++i) a[i] = (i * 7919) % 2000003;",
                  "a.sort(); PTools.setRequest('sorted');"})}));
        script.scriptLimitMs = 60000;
        QVERIFY(script.runParserScript(0, 0));
        QVERIFY(!script.scriptStopped());
        script.scriptLimitMs = ParserScriptEngine::kScriptLimitMs;
        const qint64 start = ztThreadCpuMs();
        QVERIFY(script.runParserScript(0, 1));
        const qint64 used = ztThreadCpuMs() - start;
        QVERIFY(script.scriptStopped());
        QCOMPARE(script.urlRequest, QString());
        QVERIFY2(used < ParserScriptEngine::kScriptLimitMs + 1000, qPrintable(QString::number(used)));
    }

    // A script too large to compile within a script's time is not compiled: refused at once,
    // with the parser named, also when it is an address script of a search.
    void tooLargeScriptRefused()
    {
        // One expression of 30 MB.
        const QString huge = "var x = [" + QStringLiteral("1,").repeated(15 * 1024 * 1024) + "1];";
        const CParserSet set = fixtureSet({parser("Init", {huge}), parser("Shop", {"", "", huge})});
        QCOMPARE(set.entries.size(), 2);
        CDataFile doc(nullptr, nullptr, true);
        Script script(&doc);
        MessageCollector log({QtDebugMsg});
        QElapsedTimer clock;
        clock.start();
        script.setParsers(set);
        QVERIFY2(clock.elapsed() < ztScaledMs(5000), qPrintable(QString::number(clock.elapsed())));
        QVERIFY(script.scriptStopped());
        QCOMPARE(script.stopMessage(), QStringLiteral("The parser \"Init\" was not run: its script is too large."));
        QVERIFY2(log.text().contains("Script error: the script is too large to run"), qPrintable(log.text().left(500)));

        QSignalSpy told(&script, &Script::statusMes);
        clock.restart();
        script.search("Penny", QString(), "Shop", QString(), QString());
        QVERIFY2(told.count() == 1 || told.wait(ztScaledMs(5000)), "the search did not end");
        QVERIFY2(clock.elapsed() < ztScaledMs(5000), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(told.first().first().toString(),
                 QStringLiteral("The parser \"Shop\" was not run: its script is too large."));

        // A script of the largest size that runs still runs.
        const QString largest = "PTools.setRequest('ok');" + QString(ParserScriptEngine::kMaxScriptChars - 24, ' ');
        script.setParsers(fixtureSet({parser("Init", {largest})}));
        QCOMPARE(script.urlRequest, QStringLiteral("ok"));
    }

    // "PTools" belongs to the host: a script cannot delete it, and the host and the next
    // scripts go on.
    void deletionRefused_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("destroy") << "PTools.destroy();";
        QTest::newRow("deleteLater") << "PTools.deleteLater();";
    }

    void deletionRefused()
    {
        QFETCH(QString, call);
        QObject dialog;
        QPointer<Script> script = new Script(nullptr, &dialog);
        script->setParsers(fixtureSet({parser("T", {call + "PTools.setRequest('after');", "PTools.setRequest('alive');"})}));
        MessageCollector log({QtDebugMsg});
        QVERIFY(script->runParserScript(0, 0));
        QVERIFY2(log.text().contains("Script error:"), qPrintable(log.text()));
        QCOMPARE(script->urlRequest, QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(script);
        QVERIFY(script->findChild<QObject *>());
        QVERIFY(script->runParserScript(0, 1));
        QCOMPARE(script->urlRequest, QStringLiteral("alive"));
    }

    // A list or map a host call takes is sized before anything of it is taken: one far longer
    // than a result can be (a sparse array's length alone, which a conversion would walk), or
    // nested deeper than a result can be, is refused at once with the reason; the script's run
    // ends there (no catch goes on after it), the host says which parser was stopped, nothing of
    // the value has effect, and the next script runs.
    void oversizedValuesRefused_data()
    {
        QTest::addColumn<QString>("js");
        QTest::addColumn<QString>("why");
        const QString sparse = "var huge = []; huge.length = 4294967295;";
        const QString tooLong = "A list handed to the program is too long";
        QTest::newRow("result lists") << sparse + "PTools.setSearchResult(huge, huge, huge);" << tooLong;
        QTest::newRow("result ids only") << sparse + "PTools.setSearchResult([], [], huge);" << tooLong;
        QTest::newRow("selection") << sparse + "PTools.setParserSel(huge);" << tooLong;
        QTest::newRow("listFields written") << sparse + "PTools.listFields = huge;" << tooLong;
        QTest::newRow("inside a map of values") << sparse + "PTools.setFields({Title: 'x', more: huge}, '', '');"
                                                << tooLong;
        QTest::newRow("200,000 nested arrays")
            << "var deep = []; for (var i = 0; i < 200000; ++i) deep = [deep]; PTools.scriptLog(deep);"
            << "A value handed to the program is nested too deeply";
    }

    void oversizedValuesRefused()
    {
        QFETCH(QString, js);
        QFETCH(QString, why);
        Script script;
        script.setParsers(fixtureSet({parser("T", {"try { " + js + " } catch (e) { PTools.setRequest(e.name); }"
                                                   "PTools.setRequest('went on');"}),
                                      parser("Check", {"PTools.setSearchResult(['i'], ['n'], ['1']); "
                                                       "PTools.setParserSel(['a']);"})}));
        QSignalSpy results(&script, &Script::searchResult);
        MessageCollector log({QtDebugMsg});
        QElapsedTimer clock;
        clock.start();
        QVERIFY(script.runParserScript("T", 0));
        QVERIFY2(clock.elapsed() < ztScriptHangCeilingMs(script.scriptLimitMs), qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(log.text().contains("Script error: the host refused a value: " + why), qPrintable(log.text()));
        QVERIFY(script.scriptStopped());
        QCOMPARE(script.stopMessage(),
                 QStringLiteral("The parser \"T\" was stopped: it handed over a value larger than the program takes."));
        QCOMPARE(script.urlRequest, QString());
        QCOMPARE(results.count(), 0);
        QCOMPARE(script.parserSel, QString());
        QVERIFY(script.listFields.isEmpty());
        QVERIFY(script.item.fields.isEmpty());

        // The host takes what is within bounds as before.
        QVERIFY(script.runParserScript("Check", 0));
        QCOMPARE(results.count(), 1);
        QCOMPARE(script.parserSel, QStringLiteral("NEW_SCRIPT;a;"));
    }

    // The host's signals are visible to the scripts, and a script's emission of one stays with
    // the scripts; but a script cannot connect a function to one, which would run whenever the
    // host emits it, outside any script's run and limit. The attempt stops the script and the
    // host names its parser.
    void signalsNotConnectable()
    {
        Script script;
        script.setParsers(fixtureSet({parser(
            "T", {"PTools.setRequest(typeof PTools.statusMes);", "PTools.statusMes('from script');",
                  "PTools.statusMes.connect(function (m) { PTools.setRequest(m); }); PTools.setRequest('after');"})}));
        QSignalSpy hostStatus(&script, &Script::statusMes);
        QVERIFY(script.runParserScript(0, 0));
        QCOMPARE(script.urlRequest, QStringLiteral("function"));
        QVERIFY(script.runParserScript(0, 1));
        QCOMPARE(hostStatus.size(), 0);
        QVERIFY(!script.scriptStopped());
        QVERIFY(script.runParserScript(0, 2));
        QCOMPARE(script.urlRequest, QStringLiteral("function"));
        QVERIFY(script.scriptStopped());
        QCOMPARE(script.stopMessage(), Script::refusedMessage("T"));
        emit script.statusMes("Not found");
        QCOMPARE(script.urlRequest, QStringLiteral("function"));
    }

    // Two reads of the time stamp in different seconds differ, each stored as handed out.
    void timestampPerRead()
    {
        Script script;
        QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
        script.utcNow = [&now] {
            now = now.addSecs(1);
            return now;
        };
        script.setParsers(fixtureSet({parser("T", {"PTools.setRequest(PTools.timestamp, PTools.timestamp);"})}));
        QVERIFY(script.runParserScript(0, 0));
        QCOMPARE(script.urlRequest, QStringLiteral("2026-01-02T03%3A04%3A06Z"));
        QCOMPARE(script.urlRequest2, QStringLiteral("2026-01-02T03%3A04%3A07Z"));
        QCOMPARE(script.timestamp, script.urlRequest2);
        // The real clock gives the same form.
        Script real;
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d%3A\\d\\d%3A\\d\\dZ$").match(real.readTimestamp()).hasMatch());
    }
};

ZT_TEST_GUI_MAIN(TestScript)
#include "tst_script.moc"
