#include <QtTest>

#include "CWebPage.h"
#include "HostileOneLiners.h"
#include "LocalHttpServer.h"
#include "MessageCollector.h"
#include "ParserHtml.h"
#include "ParserRequest.h"
#include "Script.h"
#include "WebTestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineSettings>

namespace {

QString describe(const QMap<QString, QString> &map)
{
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value();
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// What a host emitted, one line per signal; `ended` counts the runs that are over.
struct Results
{
    QStringList lines;
    int ended = 0;
    // Time a receiver of a result keeps the thread busy (as a host's handlers may).
    int busyMs = 0;

    explicit Results(ParserHtml &h)
    {
        QObject::connect(&h, &ParserHtml::finishParserCommon, &h, [this](const QList<QMap<QString, QString>> &list) {
            QStringList maps;
            for (const auto &m : list)
                maps << describe(m);
            lines << QStringLiteral("common [") + maps.join(QLatin1Char(',')) + QLatin1Char(']');
            ++ended;
            keepBusy();
        });
        QObject::connect(&h, &ParserHtml::finishParserDetail, &h, [this](const QMap<QString, QString> &map) {
            lines << QStringLiteral("detail ") + describe(map);
            ++ended;
            keepBusy();
        });
        QObject::connect(&h, &ParserHtml::finishParserNone, &h, [this] {
            lines << QStringLiteral("none");
            ++ended;
        });
    }
    void keepBusy() const
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < busyMs) {
        }
    }
    QString text() const { return lines.join(QLatin1Char('\n')); }
};

// A generic parser whose script 3 reads search pages and 5 detail pages.
CParserSet htmlSet(const QString &script)
{
    CParserSet set;
    set.entries.append(CParserEntry{QStringLiteral("Init"), {}});
    set.entries.append(CParserEntry{QStringLiteral("Shop"), {QString(), QString(), QString(), script, QString(), script}});
    return set;
}

const int kShop = 1;
const int kListScript = 3;

} // namespace

// The HTML host: a page loaded from a server the test runs, then the parser's script, whose
// result arrives as a list or as one item, or as the word that nothing came.
class TestParserHtml : public QObject
{
    Q_OBJECT

    LocalHttpServer m_server;
    QString m_refused; // an address where nothing listens

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        // The local catalogue is the configured one: parser requests may reach it.
        Script::setColnectSiteHost(QUrl(m_server.origin()).authority());
        m_server.setFile("/page.html", "text/html", "<html><head><title>shop</title></head><body>x</body></html>");
        LocalHttpServer::Answer hang;
        hang.hang = true;
        m_server.setAnswer("/never.html", hang);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        m_refused = QStringLiteral("http://127.0.0.1:%1/page.html").arg(closed.serverPort());
    }

    void init() { m_server.clearRequests(); }

    void run_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("emitted");
        QTest::addColumn<QString>("logged");

        const QString page = m_server.url("/page.html");
        QTest::newRow("list of two objects")
            << 0 << page << "PTools.setRequest([{a: 'x', n: 5}, {b: 'y', f: 1.5}]);"
            << "common [{a=x,n=5},{b=y,f=1.5}]" << "value: ";
        QTest::newRow("one object in detail mode") << 1 << page << "PTools.setRequest({k: 'v', n: 5, t: true});"
                                                   << "detail {k=v,n=5,t=true}" << "";
        QTest::newRow("one object in mode 0") << 0 << page << "PTools.setRequest({k: 'v'});" << "common []" << "";
        QTest::newRow("a list in detail mode") << 2 << page << "PTools.setRequest([{k: 'v'}]);" << "detail {}" << "";
        QTest::newRow("a text") << 0 << page << "PTools.setRequest('text');" << "common []" << "";
        QTest::newRow("two results") << 1 << page << "PTools.setRequest({a: 1}); PTools.setRequest({b: 2});"
                                     << "detail {a=1}\ndetail {b=2}" << "";
        QTest::newRow("failed load runs the script")
            << 1 << m_refused << "PTools.setRequest({ran: 'yes'});" << "detail {ran=yes}" << "finish:  false";
        QTest::newRow("thrown script") << 1 << page << "throw new Error('no luck');" << "none"
                                       << "Script error: Error: no luck";
        QTest::newRow("result, then a throw") << 1 << page << "PTools.setRequest({a: 1}); null.x;"
                                              << "detail {a=1}" << "Script error: TypeError";
        QTest::newRow("no result") << 1 << page << "var quiet = 1;" << "none" << "";
        QTest::newRow("file: address") << 1 << "file:///etc/passwd" << "PTools.setRequest({ran: 'yes'});" << "none"
                                       << "address refused";
        QTest::newRow("data: address") << 1 << "data:text/html,<p>x</p>" << "PTools.setRequest({ran: 'yes'});"
                                       << "none" << "address refused";
        QTest::newRow("element queries")
            << 1 << page
            << "PTools.setRequest({f: PTools.findAllElements('a'), g: PTools.getElements(1, 2, 'a', 'b').length,"
               " h: PTools.findAllElements(1, 2, 'a', 'b', 'c'), at: PTools.getAtribute(1, 2, 'a', 'b')});"
               " PTools.arrRemoveLast();"
            << "detail {at=,f=0,g=0,h=0}"
            << "qt5 not support ParserHtml::findAllElements(int id, int subId, QString tag, QString atr, QString atrValue)";
        // "PTools" is the script interface, not the host: its slots and loads are out of reach, and
        // the engine has no requests of its own.
        QTest::newRow("PTools is the script interface only")
            << 1 << page
            << "PTools.setRequest({finish: typeof PTools.loadFinish, load: typeof PTools.loadPage,"
               " mode: typeof PTools.setMode, xhr: typeof XMLHttpRequest});"
            << "detail {finish=undefined,load=undefined,mode=undefined,xhr=undefined}" << "";
    }

    void run()
    {
        QFETCH(int, mode);
        QFETCH(QString, address);
        QFETCH(QString, script);
        QFETCH(QString, emitted);
        QFETCH(QString, logged);

        ParserHtml host;
        Results results(host);
        MessageCollector log({QtDebugMsg});
        host.setMode(mode);
        host.loadPage(address, htmlSet(script), kShop, mode == 0 ? kListScript : 5);
        const int expectedRuns = emitted.count(QLatin1Char('\n')) + 1;
        ZT_WAIT_FOR(results.ended >= expectedRuns, "the end of the run", WebTest::ceilingMs);
        // Whatever else would come, comes with the next round of events.
        QCoreApplication::processEvents();
        QCOMPARE(results.text(), emitted);
        if (!logged.isEmpty())
            QVERIFY2(log.text().contains(logged), qPrintable(log.text()));
    }

    // Before any mode is set nothing loads, and no web engine starts for a host that never loads.
    void noModeNoLoad()
    {
        ParserHtml host;
        Results results(host);
        host.loadPage(m_server.url("/page.html"), htmlSet("PTools.setRequest({a: 1});"), kShop, 5);
        QVERIFY(!host.webPage());
        QCoreApplication::processEvents();
        QVERIFY(results.lines.isEmpty());
        QVERIFY(m_server.requests().filter("/page.html").isEmpty());
    }

    // The page runs with the program's settings, plug-ins and clipboard off.
    void pageSettings()
    {
        ParserHtml host;
        Results results(host);
        host.setMode(1);
        host.loadPage(m_server.url("/page.html"), htmlSet("PTools.setRequest({a: 1});"), kShop, 5);
        QVERIFY(host.webPage());
        ZT_WAIT_FOR(results.ended == 1, "the result", WebTest::ceilingMs);
        QWebEngineSettings *s = host.webPage()->settings();
        QVERIFY(!s->testAttribute(QWebEngineSettings::PluginsEnabled));
        QVERIFY(!s->testAttribute(QWebEngineSettings::JavascriptCanAccessClipboard));
        QVERIFY(!s->testAttribute(QWebEngineSettings::JavascriptCanPaste));
        QVERIFY(!s->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));
        QVERIFY(!s->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
        // The page is asked for as every request of the parsers is.
        bool asked = false;
        for (const LocalHttpServer::Request &r : m_server.requestDetails()) {
            if (r.path != "/page.html")
                continue;
            asked = true;
            QCOMPARE(r.header("User-Agent"), QByteArray(ParserRequest::kUserAgent));
            QCOMPARE(r.header("Accept"), QByteArray(ParserRequest::kAccept));
        }
        QVERIFY(asked);
    }

    // A new load drops the one under way: the older page's end runs nothing, and stop() ends a
    // load without a word.
    void newerLoadDropsOlder()
    {
        LocalHttpServer::Answer late;
        late.contentType = "text/html";
        late.body = "<html>late</html>";
        late.delayMs = 1500;
        m_server.setAnswer("/late.html", late);
        ParserHtml host;
        Results results(host);
        host.setMode(1);
        host.loadPage(m_server.url("/late.html"), htmlSet("PTools.setRequest({page: 'older'});"), kShop, 5);
        ZT_WAIT_FOR(m_server.requests().contains("/late.html"), "the older page's request", WebTest::ceilingMs);
        host.loadPage(m_server.url("/page.html"), htmlSet("PTools.setRequest({page: 'newer'});"), kShop, 5);
        ZT_WAIT_FOR(results.ended == 1, "the newer page's run", WebTest::ceilingMs);
        host.loadPage(m_server.url("/late.html"), htmlSet("PTools.setRequest({page: 'stopped'});"), kShop, 5);
        host.stop();
        QVERIFY(!QSignalSpy(&host, &ParserHtml::finishParserDetail).wait(late.delayMs + 1000));
        QCOMPARE(results.text(), QStringLiteral("detail {page=newer}"));
    }

    // A page that never finishes is given up after the guard; the script runs as after a
    // failed load, and the host loads again afterwards.
    void neverFinishingPage()
    {
        ParserHtml host;
        host.loadGuardMs = 1500;
        QCOMPARE(ParserHtml().loadGuardMs, 30000);
        Results results(host);
        MessageCollector log({QtDebugMsg});
        host.setMode(1);
        QElapsedTimer clock;
        clock.start();
        host.loadPage(m_server.url("/never.html"), htmlSet("PTools.setRequest({ran: 'yes'});"), kShop, 5);
        ZT_WAIT_FOR(results.ended == 1, "the script after the guard", WebTest::ceilingMs);
        QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(results.text(), QStringLiteral("detail {ran=yes}"));
        QVERIFY2(log.text().contains("finish:  false"), qPrintable(log.text()));

        host.loadPage(m_server.url("/page.html"), htmlSet("PTools.setRequest({again: 'yes'});"), kShop, 5);
        ZT_WAIT_FOR(results.ended == 2, "the second run", WebTest::ceilingMs);
        QCoreApplication::processEvents();
        QCOMPARE(results.lines, (QStringList{"detail {ran=yes}", "detail {again=yes}"}));
    }

    // The engine's globals survive from one load to the next. A script that never ends is
    // stopped and the host says so; the next load runs (in a fresh engine when the one that ran
    // it had to be ended, which is why the globals are not looked at after it).
    void endlessScriptAndGlobals()
    {
        ParserHtml host;
        QCOMPARE(host.scriptLimitMs, 2000);
        host.scriptLimitMs = 200;
        Results results(host);
        MessageCollector log({QtDebugMsg});
        host.setMode(1);
        const QString page = m_server.url("/page.html");
        host.loadPage(page, htmlSet("loads = 1; PTools.setRequest({loads: loads});"), kShop, 5);
        ZT_WAIT_FOR(results.ended == 1, "the first run", WebTest::ceilingMs);
        host.loadPage(page, htmlSet("PTools.setRequest({loads: ++loads});"), kShop, 5);
        ZT_WAIT_FOR(results.ended == 2, "the second run", WebTest::ceilingMs);
        QCOMPARE(results.lines, (QStringList{"detail {loads=1}", "detail {loads=2}"}));
        host.loadPage(page, htmlSet("for (;;) {}"), kShop, 5);
        ZT_WAIT_FOR(results.ended == 3, "the end of the stopped run", WebTest::ceilingMs);
        QCOMPARE(results.lines.last(), QStringLiteral("none"));
        QVERIFY(host.scriptStopped());
        QVERIFY2(log.text().contains("Script error: the script ran too long and was stopped"), qPrintable(log.text()));
        host.loadPage(page, htmlSet("PTools.setRequest({next: 'yes'});"), kShop, 5);
        ZT_WAIT_FOR(results.ended == 4, "the run after the stop", WebTest::ceilingMs);
        QCOMPARE(results.lines.last(), QStringLiteral("detail {next=yes}"));
    }

    // One call of a built-in that runs natively past any limit, or overruns memory or the
    // stack: the run ends within its limit (stopped, or failed where the engine refuses the
    // memory at once), nothing after it runs, and the next load runs.
    void hostileBuiltins_data() { addHostileOneLiners(); }
    void hostileBuiltins()
    {
        QFETCH(QString, js);
        ParserHtml host;
        host.scriptLimitMs = 500;
        Results results(host);
        MessageCollector log({QtDebugMsg});
        host.setMode(1);
        const QString page = m_server.url("/page.html");
        host.loadPage(page, htmlSet(js + "PTools.setRequest({after: 'yes'});"), kShop, 5);
        ZT_WAIT_FOR(results.ended == 1, "the end of the stopped run", WebTest::ceilingMs);
        QCOMPARE(results.text(), QStringLiteral("none"));
        QVERIFY2(host.scriptStopped() || log.text().contains("out of memory"), qPrintable(log.text().left(2000)));
        host.loadPage(page, htmlSet("PTools.setRequest({next: 'yes'});"), kShop, 5);
        ZT_WAIT_FOR(results.ended == 2, "the next run", WebTest::ceilingMs);
        QCOMPARE(results.lines.last(), QStringLiteral("detail {next=yes}"));
    }

    // The time the receivers of a result take is not the script's.
    void receiversDoNotCount()
    {
        ParserHtml host;
        host.scriptLimitMs = 300;
        Results results(host);
        results.busyMs = 400;
        host.setMode(1);
        host.loadPage(m_server.url("/page.html"), htmlSet("PTools.setRequest({a: 1}); PTools.setRequest({b: 2});"),
                      kShop, 5);
        ZT_WAIT_FOR(results.ended == 2, "both results", WebTest::ceilingMs);
        QCoreApplication::processEvents();
        QCOMPARE(results.lines, (QStringList{"detail {a=1}", "detail {b=2}"}));
    }

    // The fetched page loads what it names only within the parsers' reach: from its own host
    // (the configured catalogue here), never from another service of the local network, named
    // by its address or by a name; and no script of the page runs to open connections itself.
    void pageReachesNoLocalService()
    {
        LocalHttpServer other;
        QVERIFY(other.isListening());
        const QString o = other.origin();
        const QString named = QString(o).replace("127.0.0.1", "localhost");
        const QString ws = QString(o).replace("http:", "ws:");
        const QString html =
            "<html><head><link rel=\"stylesheet\" href=\"" + o + "/css\">"
            "<meta http-equiv=\"refresh\" content=\"0;url=" + o + "/refresh\"></head><body>"
            "<img src=\"/own.png\"><img src=\"" + o + "/img\"><img src=\"" + named + "/named\">"
            "<iframe src=\"" + o + "/frame\"></iframe><object data=\"" + o + "/object\"></object>"
            "<script>try { new WebSocket('" + ws + "/ws'); } catch (e) {}"
            " fetch('" + o + "/fetch', {mode: 'no-cors'}).catch(function() {});"
            " var x = new XMLHttpRequest(); x.open('GET', '" + o + "/xhr'); x.send();"
            " var f = document.createElement('iframe'); f.src = '" + o + "/scripted-frame'; document.body.appendChild(f);"
            "</script></body></html>";
        m_server.setFile("/reaching.html", "text/html", html.toUtf8());
        m_server.setFile("/own.png", "image/png", LocalHttpServer::png(4, 4));

        ParserHtml host;
        Results results(host);
        host.setMode(1);
        host.loadPage(m_server.url("/reaching.html"), htmlSet("PTools.setRequest({ran: 'yes'});"), kShop, 5);
        QVERIFY(host.webPage());
        QSignalSpy loaded(host.webPage(), &QWebEnginePage::loadFinished);
        ZT_WAIT_FOR(results.ended >= 1, "the end of the run", WebTest::ceilingMs);
        QCOMPARE(results.text(), QStringLiteral("detail {ran=yes}"));
        QVERIFY2(loaded.count() > 0 || loaded.wait(WebTest::ceilingMs), "the page never finished loading");
        // The page's own host is within reach: its picture is asked for.
        ZT_WAIT_FOR(m_server.requests().contains("/own.png"), "the page's picture from its own host",
                    WebTest::ceilingMs);
        // The refresh, the scripts and the frames would have come by now.
        QTest::qWait(1000);
        QCOMPARE(other.requests(), QStringList());
        QCOMPARE(other.connectionCount(), 0);
    }
};

ZT_TEST_WEBENGINE_MAIN(TestParserHtml)
#include "tstx_parserhtml.moc"
