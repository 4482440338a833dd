/*
 * Drives a Script through whole look-ups (search, detail, field list, item page, rating, picture)
 * against a local CatalogueSite. A test turns JavaScript snippets into a parser set with
 * fixtureSet, gives it to a Script, and compares two records: the signals noted by a Told and the
 * paths the site was asked for. The parsers must be set before a look-up starts, and the Told must
 * exist by then, or its first signals are lost. The site and the document are shared by the tests,
 * so init() empties the request record before each row. Process-wide settings a test changes, such
 * as the name resolver, are put back by scope guards.
 */
#include <QtTest>

#include "BoundedRegExp.h"
#include "CDataFile.h"
#include "CatalogueSite.h"
#include "MessageCollector.h"
#include "ParserFileWriter.h"
#include "ParserHtml.h"
#include "ParserReply.h"
#include "ParserRequest.h"
#include "ParserScriptEngine.h"
#include "Script.h"
#include "XmlSaxHandler.h"
#include "TestTimeScale.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QTemporaryDir>

namespace {

using Parsers = QList<ParserFileWriter::Parser>;

// Writes the parsers out as a folder and loads that folder again, so the snippets pass through the
// real file format. The folder goes away with the QTemporaryDir on return, so the set may not rely
// on the files afterwards. When the folder cannot be made or written, the caller gets an empty set
// and no failure is recorded here; it shows up later, in the test's own comparisons.
CParserSet fixtureSet(const Parsers &parsers)
{
    QTemporaryDir dir;
    ParserFileWriter writer;
    writer.parsers = parsers;
    if (!dir.isValid() || !writer.write(dir.path()))
        return CParserSet();
    return loadParserFolder(dir.path());
}

// The catalogue road: script 1 asks for /colnect/list/<search text> (a text beginning with "/"
// is the path itself), script 2 reads the JSON-like list, 3 the detail rows, 4 names the field
// list, 6 reads the item page, 7 leaves the field list as it came.
Parsers colnectParsers(const QString &origin)
{
    // The position in the list is the script's number, and only a comma separates two scripts:
    // adjacent literals join into one, so a lost comma shifts all later numbers. Text "ok" asks
    // for /colnect/list/ok, "/slow" for /slow itself; "silent" and "spin" also fetch the "ok"
    // list, so that script 2 fails and not the site. The four backslashes in Year reach JavaScript
    // as two and leave one in the value. Tests replace scripts by position: "Colnect" must stay
    // second and "Other" last.
    return {
        {"Init", {"var ORIGIN = '" + origin + "';", ""}},
        {"Colnect",
         {"",
          "var n = PTools.searchName;"
          "if (n == 'throw') throw new Error('no address today');"
          "if (n == 'file') PTools.setRequest('file:///etc/hostname');"
          "else if (n != 'empty address')"
          "  PTools.setRequest(ORIGIN + (n.charAt(0) == '/' ? n : '/colnect/list/' + (n == 'silent' || n == 'spin' ? 'ok' : n)),"
          "                    ORIGIN + '/page/',"
          "                    ORIGIN + '/colnect/item/');",
          "if (PTools.searchName == 'spin') for (;;) {}"
          "if (PTools.searchName != 'silent') {"
          "  var rows = JSON.parse(PTools.resImage);"
          "  PTools.setSearchResult(rows.map(function (r) { return r[0]; }), rows.map(function (r) { return r[1]; }),"
          "                         rows.map(function (r) { return r[2]; }));"
          "}",
          "var r = PTools.rowsData;"
          "if (r[0] != 'silent') PTools.setFields({Name: r.join('|'), Year: 'in\\\\n 1840', Country: 'UK'},"
          "                                      ORIGIN + '/img/stamp.png', ORIGIN + '/img/giant.png');",
          "PTools.setFieldsRequest(ORIGIN + '/colnect/fields/' + PTools.catName);",
          "",
          "var p = PTools.getHtmlPage(); var m = /<country>(.*?)<\\/country>/.exec(p);"
          "if (m) PTools.setCountry(m[1]);"
          "m = /<theme>(.*?)<\\/theme>/.exec(p); if (m) PTools.setTheme([m[1]]);"
          "m = /<desc>(.*?)<\\/desc>/.exec(p); if (m) PTools.setDescription([m[1]]);",
          ""}},
        {"Other", {"PTools.setReg('Rating: [0-9.]+', '[0-9.]+');"}},
    };
}

// The shop road: XML answers read by "ParserXml"; script 1 searches by text, 2 by code or for a
// detail, 4 adds to the detail.
Parsers amazonParsers(const QString &origin)
{
    // Script 0 of "ParserXml" serves searches and picks three elements by name; script 1 serves
    // details and stores each element under its own name. Script 2 of "Amazon" chooses the path by
    // idType: ISBN "978-3" becomes /amazon/list?isbn=978-3, any other type becomes
    // /amazon/item?asin= with the id. Tests overwrite parsers[1] and parsers.last(), so
    // "ParserXml" must stay second and "Amazon" last.
    return {
        {"Init", {"var ORIGIN = '" + origin + "';", ""}},
        {"ParserXml",
         {"var e = PTools.nameXml(0);"
          "if (e == 'Title') PTools.addData('name', PTools.currentData);"
          "if (e == 'Image') PTools.addData('image', PTools.currentData);"
          "if (e == 'ASIN') PTools.addData('id', PTools.currentData);",
          "PTools.addData(PTools.nameXml(0), PTools.currentData);"}},
        {"Amazon",
         {"",
          "var n = PTools.searchName; PTools.setRequestAmazonCommon(ORIGIN + (n.charAt(0) == '/' ? n : '/amazon/list'));",
          "PTools.setRequestAmazonDetail(ORIGIN + (PTools.idType == 'ISBN' ? '/amazon/list?isbn=' + PTools.itemId"
          "                                                              : '/amazon/item?asin=' + PTools.itemId));",
          "",
          "PTools.detailData = {Added: 'by script 4'};"}},
    };
}

// What the host told the dialog, one line per signal.
struct Told
{
    // Kept in order of arrival, so comparing text() checks the sequence of the signals as well as
    // their content. The counters beside it serve as conditions to wait on.
    QStringList lines;
    int statuses = 0;
    int results = 0;
    int fieldLists = 0;
    // Counts only the signals that free the interface. A detail ends with one whether it worked or
    // failed, which makes this the condition for "the detail is over".
    int unblocked = 0;

    // The lambdas hold `this` and stay connected as long as the Script lives, so a Told may not be
    // copied or moved and has to exist while signals can still come. Create it after its Script
    // and before the action under test.
    explicit Told(Script &s)
    {
        QObject::connect(&s, &Script::searchResult, &s,
                         [this](const QStringList &images, const QStringList &names, const QStringList &ids) {
                             ++results;
                             // The names and ids go in through one arg() call, which fills both
                             // places in a single pass. With chained calls, a "%3" inside a name
                             // would be replaced by the ids. Two items give "result 2 [Penny
                             // Black,Two Pence Blue] [101,102]".
                             lines << QStringLiteral("result %1 [%2] [%3]")
                                          .arg(images.size())
                                          .arg(names.join(','), ids.join(','));
                         });
        QObject::connect(&s, &Script::statusMes, &s, [this](const QString &m) {
            ++statuses;
            // A search that succeeds ends with an empty message, so its last line is "status "
            // with the trailing space. The expected texts contain that space.
            lines << "status " + m;
        });
        QObject::connect(&s, &Script::blockInterface, &s, [this](bool b) {
            lines << (b ? "block" : "unblock");
            unblocked += b ? 0 : 1;
        });
        QObject::connect(&s, &Script::fieldsClose, &s, [this] { lines << "fieldsClose"; });
        QObject::connect(&s, &Script::finishParserFieldColnect, &s, [this] {
            ++fieldLists;
            lines << "fieldList";
        });
    }
    QString text() const { return lines.join('\n'); }
};

// Upper limit for events that should happen. Tests which check that something does not happen use
// waits of their own, since those always last their full length.
const int kWaitMs = 15000;

} // namespace

// The look-up roads against the local catalogue: searches, details, field lists, item pages,
// ratings and pictures, and every way a site can fail them.
class TestScriptRoads : public QObject
{
    Q_OBJECT

    CatalogueSite m_site;
    // Passing this document is what makes a Script take search answers; ownerAndAbort builds one
    // without it and expects no signal at all. It is shared by the tests, so nothing here may
    // depend on it being fresh.
    CDataFile m_doc{nullptr, nullptr, true};

    // Looks at each request the site has on record, so it passes when there was none. A QCOMPARE
    // that fails here leaves only this helper: the test is marked as failed, but the caller goes
    // on with its next line.
    void checkHeaders()
    {
        for (const LocalHttpServer::Request &r : m_site.requestDetails()) {
            QCOMPARE(r.header("User-Agent"), QByteArray(ParserRequest::kUserAgent));
            QCOMPARE(r.header("Accept"), QByteArray(ParserRequest::kAccept));
        }
    }

    // A search whose address script names `address`: what the host told, once the search ended
    // (a failed wait leaves the test failed and an empty text).
    QString searchAt(const QString &address)
    {
        // Works on its own copy of the parsers and swaps only the address script. The address
        // lands inside a JavaScript string in single quotes, so it may not contain a quote or a
        // backslash. The fixed text "ok" matters to script 2, which reads the rows for any name
        // but "silent" and "spin".
        Parsers parsers = colnectParsers(m_site.origin());
        for (ParserFileWriter::Parser &p : parsers) {
            if (p.first == "Colnect")
                p.second[1] = "PTools.setRequest('" + address + "');";
        }
        Script script(&m_doc);
        script.setParsers(fixtureSet(parsers));
        Told result(script);
        script.search("ok", QString(), "Colnect", "Stamps", "English");
        // The status is the last thing a search tells, after its result line, so one status means
        // the text is complete. On a time-out the returned text equals none of the expected ones,
        // and the caller's comparison fails too.
        if (!ZtWait::until([&] { return result.statuses == 1; }, kWaitMs))
            return QStringLiteral("<the search did not end within %1 ms>").arg(kWaitMs);
        return result.text();
    }

    // The paths the site was asked for since the test began. The pictures of a site that never
    // answers (detailPicturesBounded) may reach it late, while a later test runs: they are
    // that test's, not the later one's.
    QStringList siteRequests() const
    {
        // Because the hanging pictures are left out here, detailPicturesBounded has to count them
        // through m_site.requests() directly.
        QStringList paths = m_site.requests();
        paths.removeAll(QStringLiteral("/hang.png"));
        return paths;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_site.isListening());
        // The local catalogue is the configured one: parser requests may reach it.
        Script::setColnectSiteHost(QUrl(m_site.origin()).authority());
    }

    // Qt Test calls this before each test function and again before each data row, so the recorded
    // paths belong to one row.
    void init() { m_site.clearRequests(); }

    // Each row names the search text, the full text of the signals, the paths the site should have
    // seen, and whether the server should note a broken-off transfer. A failed search still tells
    // an empty result before its status, so the dialog loses the old list. An empty path list
    // means the search was given up before anything was sent.
    void colnectSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("cutShort");

        const QString unreachable = "The site could not be reached.";
        QTest::newRow("two stamps") << "ok"
                                    << "result 2 [Penny Black,Two Pence Blue] [101,102]\nstatus "
                                    << QStringList{"/colnect/list/ok"} << false;
        QTest::newRow("[]") << "empty"
                            << "result 0 [] []\nstatus Not found" << QStringList{"/colnect/list/empty"} << false;
        QTest::newRow("begins with No") << "no"
                                        << "result 0 [] []\nstatus Not found" << QStringList{"/colnect/list/no"} << false;
        QTest::newRow("Collector Not Found") << "gone"
                                             << "result 0 [] []\nstatus Not found" << QStringList{"/colnect/list/gone"}
                                             << false;
        QTest::newRow("404") << "/status/404"
                             << "result 0 [] []\nstatus " + unreachable << QStringList{"/status/404"} << false;
        QTest::newRow("500") << "/status/500"
                             << "result 0 [] []\nstatus " + unreachable << QStringList{"/status/500"} << false;
        // The path list holds "/redirect" alone: a request to the target would add a second entry
        // and fail the row even if the message stayed the same.
        QTest::newRow("redirect not followed") << "/redirect"
                                               << "result 0 [] []\nstatus " + unreachable << QStringList{"/redirect"}
                                               << false;
        QTest::newRow("time-out") << "/slow"
                                  << "result 0 [] []\nstatus " + unreachable << QStringList{"/slow"} << false;
        // This body has no end, so the transfer can stop only when the host breaks it off. That
        // makes it the one row where the server's note of an aborted transfer can be demanded.
        QTest::newRow("endless body") << "/endless"
                                      << "result 0 [] []\nstatus The answer was too large." << QStringList{"/endless"}
                                      << true;
        // Qt's network thread may have taken the whole body by the time the limit acts: only an
        // endless one is sure to be cut short.
        QTest::newRow("oversized body") << "/oversized"
                                        << "result 0 [] []\nstatus The answer was too large."
                                        << QStringList{"/oversized"} << false;
        QTest::newRow("announced too large") << "/announced"
                                             << "result 0 [] []\nstatus The answer was too large."
                                             << QStringList{"/announced"} << false;
        QTest::newRow("file: address") << "file"
                                       << "result 0 [] []\nstatus The address was refused: only http and https "
                                          "addresses are used."
                                       << QStringList{} << false;
        QTest::newRow("no address") << "empty address"
                                    << "result 0 [] []\nstatus The parser gave no address." << QStringList{} << false;
        QTest::newRow("address script throws") << "throw"
                                               << "result 0 [] []\nstatus The parser gave no address." << QStringList{}
                                               << false;
        // The page is fetched normally here, as the path shows; what is missing is a call to
        // setSearchResult. This has to be told apart from an answer that was read and held
        // nothing, which says "Not found".
        QTest::newRow("result script reports nothing") << "silent"
                                                       << "result 0 [] []\nstatus The answer could not be read."
                                                       << QStringList{"/colnect/list/ok"} << false;
        QTest::newRow("result script stopped")
            << "spin"
            << "result 0 [] []\nstatus The parser script ran too long and was stopped."
            << QStringList{"/colnect/list/ok"} << false;
    }

    void colnectSearch()
    {
        QFETCH(QString, text);
        QFETCH(QString, told);
        QFETCH(QStringList, requests);
        QFETCH(bool, cutShort);

        Script script(&m_doc);
        // Short so that the "spin" row ends quickly. It holds for the other rows as well, so the
        // ordinary fixture scripts have to finish within 300 ms.
        script.scriptLimitMs = 300;
        // Shortened only where it is what the row is about: a busy machine may take long to
        // answer the others.
        if (text == "/slow")
            script.requestTimeoutMs = CatalogueSite::kSlowMs / 3;
        script.setParsers(fixtureSet(colnectParsers(m_site.origin())));
        Told result(script);
        script.search(text, QString(), "Colnect", "Stamps", "English");
        // Waits for the status and not for the result, because the result line comes first and the
        // text would otherwise be compared half finished.
        ZT_WAIT_FOR(result.statuses == 1, "the search's end", kWaitMs);
        QCOMPARE(result.text(), told);
        QCOMPARE(siteRequests(), requests);
        checkHeaders();
        // The client reports the end as soon as it gives up, while the server learns of the closed
        // connection a little later. The list is therefore waited for and not compared at once.
        if (cutShort)
            ZT_WAIT_COMPARE(m_site.cutShort(), requests, "the server's note of the aborted transfer", kWaitMs);
    }

    // A parser's requests reach no host of the local network, whether named by its address or
    // by a name that leads there, and nothing is sent to it; the configured catalogue, local
    // here, still answers, also under a name of its address. (Every address here is of this
    // machine: were one let through, nothing would leave it.)
    void localNetworkRefused_data()
    {
        // The ports are known only when the servers run, so the rows carry the marks OTHER and
        // SITE and the test puts the numbers in. OTHER rows try different spellings of this
        // machine; SITE rows show that the permission needs both the catalogue's address and its
        // port.
        QTest::addColumn<QString>("address"); // OTHER: the port of a local server that is not the catalogue
        QTest::addColumn<bool>("reached");
        QTest::newRow("loopback") << "http://127.0.0.1:OTHER/colnect/list/ok" << false;
        QTest::newRow("loopback, another form") << "http://127.1:OTHER/colnect/list/ok" << false;
        QTest::newRow("IPv4 inside IPv6") << "http://[::ffff:127.0.0.1]:OTHER/colnect/list/ok" << false;
        QTest::newRow("localhost") << "http://localhost:OTHER/colnect/list/ok" << false;
        QTest::newRow("a name that leads home") << "http://rebind.example:OTHER/colnect/list/ok" << false;
        // The name leads to one local and one public address. A single local address is enough to
        // refuse the whole name; picking out the public one would leave it open which of them a
        // later connection uses.
        QTest::newRow("a name with one such address") << "http://mixed.example:OTHER/colnect/list/ok" << false;
        QTest::newRow("the catalogue's port, other host") << "http://127.0.0.2:SITE/colnect/list/ok" << false;
        QTest::newRow("the catalogue") << "http://127.0.0.1:SITE/colnect/list/ok" << true;
        QTest::newRow("a name of the catalogue's address") << "http://shop.example:SITE/colnect/list/ok" << true;
    }

    void localNetworkRefused()
    {
        QFETCH(QString, address);
        QFETCH(bool, reached);
        LocalHttpServer other;
        QVERIFY(other.isListening());
        // The second server has a proper list to give. A request let through would therefore
        // succeed and show "Local" in the text, instead of failing in a way that resembles a
        // refusal.
        other.setFile("/colnect/list/ok", "application/json", "[[\"\",\"Local\",\"1\"]]");
        address.replace("OTHER", QString::number(QUrl(other.origin()).port()));
        address.replace("SITE", QString::number(QUrl(m_site.origin()).port()));
        // Names answered here, as a name server would; none of them is asked for real.
        ParserReply::resolverForTests = [](const QString &name) -> QList<QHostAddress> {
            if (name == "rebind.example")
                return {QHostAddress::LocalHost};
            // The machine's own address first: were the check to fail, this one is taken.
            if (name == "mixed.example")
                return {QHostAddress::LocalHost, QHostAddress("198.51.100.7")};
            if (name == "shop.example")
                return {QHostAddress::LocalHost};
            // Names of the machine itself: the machine's own answer.
            return QHostInfo::fromName(name).addresses();
        };
        // A failed QCOMPARE returns from the test at once, so the resolver is reset by a guard;
        // left in place, it would answer for the tests that follow.
        auto restore = qScopeGuard([] { ParserReply::resolverForTests = nullptr; });

        QCOMPARE(searchAt(address), reached ? QStringLiteral("result 2 [Penny Black,Two Pence Blue] [101,102]\nstatus ")
                                        : QStringLiteral("result 0 [] []\nstatus The address was refused: it "
                                                         "belongs to the local network."));
        // The message alone would not prove that nothing was sent, so the other server's own
        // record has to be empty too.
        QCOMPARE(other.requests(), QStringList());
        QCOMPARE(siteRequests(), reached ? QStringList{"/colnect/list/ok"} : QStringList());
        // The connection goes to the checked address, but the Host header must still carry the
        // name from the URL, for example "shop.example:" and the port; a site that serves several
        // names depends on it.
        if (reached)
            QCOMPARE(m_site.requestDetails().last().header("Host"), QUrl(address).authority().toUtf8());
    }

    // Over https a request goes to the address its name was checked for, and the certificate is
    // checked against the name: a server whose certificate names only "shop.example" answers
    // when asked by that name, and is refused when asked by its address.
    void httpsToTheCheckedAddress_data()
    {
        // Both rows reach the same server with the same certificate; only the name in the URL
        // differs. The pair shows that the certificate is compared with that name and not with the
        // address the connection really uses.
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("reached");
        QTest::newRow("by its name") << "shop.example" << true;
        QTest::newRow("by its address") << "127.0.0.1" << false;
    }

    void httpsToTheCheckedAddress()
    {
        QFETCH(QString, host);
        QFETCH(bool, reached);
        QTemporaryDir dir;
        LocalHttpServer secure;
        QVERIFY2(secure.useHttps(dir.path(), "shop.example"), qPrintable(secure.httpsError()));
        secure.setFile("/colnect/list/ok", "application/json", "[[\"\",\"Secure\",\"5\"]]");
        const QString port = QString::number(QUrl(secure.origin()).port());
        // The test server's certificate is signed by an authority the system does not know, so
        // that authority is added to the default configuration for this test. The old
        // configuration is kept for the guard below; without the addition the "by its name" row
        // would fail as well.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificates(secure.caCertificates());
        QSslConfiguration::setDefaultConfiguration(trusting);
        // The server listens on this machine, so its address must be the configured catalogue for
        // the time of the test. Otherwise the local network check would refuse both rows before
        // any certificate is looked at.
        Script::setColnectSiteHost("127.0.0.1:" + port);
        ParserReply::resolverForTests = [](const QString &name) -> QList<QHostAddress> {
            return name == "shop.example" ? QList<QHostAddress>{QHostAddress::LocalHost} : QList<QHostAddress>{};
        };
        // Declared after `before`, which it holds by reference, so it runs while that
        // configuration still exists. It restores three process-wide settings, also when a
        // comparison fails and leaves the test early.
        auto restore = qScopeGuard([&] {
            ParserReply::resolverForTests = nullptr;
            QSslConfiguration::setDefaultConfiguration(before);
            Script::setColnectSiteHost(QUrl(m_site.origin()).authority());
        });

        QCOMPARE(searchAt("https://" + host + ":" + port + "/colnect/list/ok"), reached ? QStringLiteral("result 1 [Secure] [5]\nstatus ")
                                        : QStringLiteral("result 0 [] []\nstatus The site could not be reached."));
        // In the refused row the TLS handshake fails, and no HTTP request is sent before the
        // handshake is complete, so the server's record stays empty.
        QCOMPARE(secure.requests(), reached ? QStringList{"/colnect/list/ok"} : QStringList());
        if (reached)
            QCOMPARE(secure.requestDetails().last().header("Host"), ("shop.example:" + port).toUtf8());
    }

    // Which addresses are of the local network (no request is made here).
    void localAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("local");
        for (const char *a : {"127.0.0.1", "127.255.0.9", "10.1.2.3", "172.16.0.1", "172.31.255.254", "192.168.1.1",
                              "169.254.169.254", "100.64.0.1", "0.0.0.0", "::1", "::", "fe80::1", "fc00::1", "fd12::3",
                              "fec0::1", "::ffff:10.0.0.1", "::ffff:127.0.0.1"})
            QTest::newRow(a) << QString(a) << true;
        for (const char *a : {"8.8.8.8", "172.32.0.1", "172.15.255.255", "192.169.0.1", "100.128.0.1", "93.184.216.34",
                              "2001:db8::1", "2a00:1450::1"})
            QTest::newRow(a) << QString(a) << false;
    }

    void localAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, local);
        QCOMPARE(ParserRequest::isLocalAddress(QHostAddress(address)), local);
    }

    // A failing address script does not send the previous search again.
    void previousAddressNotResent()
    {
        // Both searches use the same Script, because what is tested is state left over from the
        // first one. If the old address were still used, "/colnect/list/ok" would stand twice in
        // the site's record and the second status would be empty.
        Script script(&m_doc);
        script.setParsers(fixtureSet(colnectParsers(m_site.origin())));
        Told result(script);
        script.search("ok", QString(), "Colnect", "Stamps", "English");
        ZT_WAIT_FOR(result.statuses == 1, "the first search's end", kWaitMs);
        script.search("throw", QString(), "Colnect", "Stamps", "English");
        ZT_WAIT_FOR(result.statuses == 2, "the second search's end", kWaitMs);
        QCOMPARE(siteRequests(), QStringList{"/colnect/list/ok"});
        QCOMPARE(result.lines.last(), QStringLiteral("status The parser gave no address."));
    }

    // The answer of an older search that comes after a newer search started is not taken.
    void staleAnswerIgnored()
    {
        Script script(&m_doc);
        script.setParsers(fixtureSet(colnectParsers(m_site.origin())));
        Told result(script);
        script.search("/slow", QString(), "Colnect", "Stamps", "English");
        // The second search may start only once the first request has reached the site. Started
        // earlier, the first might never be sent, and there would be no late answer to ignore.
        ZT_WAIT_FOR(siteRequests().size() == 1, "the first search's request", kWaitMs);
        script.search("ok", QString(), "Colnect", "Stamps", "English");
        ZT_WAIT_FOR(result.statuses == 1, "the second search's end", kWaitMs);
        // The spy is made after the second search has ended, so it sees only signals that come
        // later. The wait is a second longer than the site's delay for "/slow", and has to run out
        // without a signal.
        QSignalSpy late(&script, &Script::searchResult);
        QVERIFY(!late.wait(CatalogueSite::kSlowMs + 1000));
        QCOMPARE(result.text(), QStringLiteral("result 2 [Penny Black,Two Pence Blue] [101,102]\nstatus "));
    }

    // The field-mapping dialog's host (no document) ignores search answers; a search clears a
    // stop asked for before it.
    void ownerAndAbort()
    {
        // The stop is asked for first and the flag is read right after search() returns, so it is
        // the call itself that clears it. Waiting for the request proves that the search really
        // ran; without that, a Script that did nothing would pass too.
        Script plain;
        plain.setParsers(fixtureSet(colnectParsers(m_site.origin())));
        Told ignored(plain);
        plain.abort();
        plain.search("ok", QString(), "Colnect", "Stamps", "English");
        QVERIFY(!plain.isAborted());
        ZT_WAIT_FOR(siteRequests().size() == 1, "the request", kWaitMs);
        QSignalSpy none(&plain, &Script::searchResult);
        QVERIFY(!none.wait(500));
        // The spy covers only searchResult from the moment it was made. The Told was connected
        // before the search, so its empty list also rules out earlier signals and the other kinds.
        QVERIFY(ignored.lines.isEmpty());
    }

    void amazonSearch_data()
    {
        // The first row has neither text nor code: the fixture's script 1 then asks for the
        // default list. A row with a code and no text goes through script 2 instead, which its
        // path with "?isbn=" shows.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("by text: script 1")
            << "" << "" << "result 2 [Stamps of the World,Postal History] [B01,B02]\nstatus " << QStringList{"/amazon/list"};
        QTest::newRow("by code: ISBN, script 2")
            << "" << "978-3" << "result 2 [Stamps of the World,Postal History] [B01,B02]\nstatus "
            << QStringList{"/amazon/list?isbn=978-3"};
        QTest::newRow("malformed XML") << "/xml/malformed" << ""
                                       << "result 0 [] []\nstatus The answer could not be read."
                                       << QStringList{"/xml/malformed"};
        // A small document whose nested entities would expand to an enormous text. It has to end
        // as an unreadable answer, like malformed XML, and not be expanded in memory.
        QTest::newRow("billion laughs") << "/xml/laughs" << ""
                                        << "result 0 [] []\nstatus The answer could not be read."
                                        << QStringList{"/xml/laughs"};
    }

    void amazonSearch()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, told);
        QFETCH(QStringList, requests);
        Script script(&m_doc);
        script.setParsers(fixtureSet(amazonParsers(m_site.origin())));
        Told result(script);
        script.search(text, code, "Amazon", "Books", "English");
        ZT_WAIT_FOR(result.statuses == 1, "the search's end", kWaitMs);
        QCOMPARE(result.text(), told);
        QCOMPARE(siteRequests(), requests);
        checkHeaders();
        // Script 2 reads both values through PTools to build its address, so a search by code must
        // set them before it runs that script.
        if (!code.isEmpty()) {
            QCOMPARE(script.idType, QStringLiteral("ISBN"));
            QCOMPARE(script.itemId, code);
        }
    }

    // A generic parser's search stops before the page host when its script gives nothing to
    // load: a search by code alone searches the code.
    void genericSearchWithoutPage_data()
    {
        // The column "searched" is the value searchName should have afterwards: "SG 1" for a code
        // alone, but "Penny" when a text is given as well, so the code only stands in for an empty
        // text.
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("searched");
        QTest::addColumn<QString>("told");
        const QString noAddress = "result 0 [] []\nstatus The parser gave no address.";
        QTest::newRow("code only") << "Shop" << "" << "SG 1" << "SG 1" << noAddress;
        QTest::newRow("text and code") << "Shop" << "Penny" << "SG 1" << "Penny" << noAddress;
        QTest::newRow("file: address") << "Shop" << "file" << ""
                                       << "file"
                                       << "result 0 [] []\nstatus The address was refused: only http and https "
                                          "addresses are used.";
        QTest::newRow("parser not in the set") << "Nope" << "Penny" << "" << "Penny" << noAddress;
    }

    void genericSearchWithoutPage()
    {
        QFETCH(QString, parser);
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, searched);
        QFETCH(QString, told);
        Script script(&m_doc);
        // For a generic parser, script 2 gives the address of the search. This one sets none
        // except for the text "file", so the rows end either with no address or with a refused
        // one.
        script.setParsers(fixtureSet(
            {{"Init", {""}},
             {"Shop", {"", "", "if (PTools.searchName == 'file') PTools.setRequest('file:///etc/hostname');"}}}));
        Told result(script);
        script.search(text, code, parser, "Stamps", "English");
        // Compared without waiting: with nothing to load, the search tells its failure before
        // search() returns. The check below that no web page was created shows it stopped ahead of
        // the page host.
        QCOMPARE(result.text(), told);
        QCOMPARE(script.searchName, searched);
        QVERIFY(!script.htmlHost()->webPage());
    }

    // The catalogue's detail: rows cut apart, values through setFields, the item page through
    // its one hop, pictures fetched (a picture claiming too many pixels is none).
    void colnectDetail_data()
    {
        // The item's address is this prefix plus the id, so "/page/rel?" and "7" give
        // "/page/rel?7". When the Location is usable, "/target/7" follows and its theme becomes
        // "Birds". Otherwise the themes stay empty, but the detail goes on and the pictures are
        // still fetched. Country is "UK" in all rows because the script's own value wins over the
        // page's.
        QTest::addColumn<QString>("pagePrefix"); // urlRequest2's path
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("themes");
        QTest::addColumn<QStringList>("requests");
        const QStringList detail{"/colnect/item/7"};
        QTest::newRow("absolute Location") << "/page/" << "UK"
                                           << "Birds" << detail + QStringList{"/page/7", "/target/7", "/img/stamp.png",
                                                                              "/img/giant.png"};
        QTest::newRow("relative Location") << "/page/rel?" << "UK"
                                           << "Birds" << detail + QStringList{"/page/rel?7", "/target/7",
                                                                              "/img/stamp.png", "/img/giant.png"};
        QTest::newRow("Location to file:") << "/page/file?" << "UK"
                                           << "" << detail + QStringList{"/page/file?7", "/img/stamp.png",
                                                                         "/img/giant.png"};
        QTest::newRow("no Location") << "/page/none?" << "UK"
                                     << "" << detail + QStringList{"/page/none?7", "/img/stamp.png", "/img/giant.png"};
    }

    void colnectDetail()
    {
        QFETCH(QString, pagePrefix);
        QFETCH(QString, country);
        QFETCH(QString, themes);
        QFETCH(QStringList, requests);
        Script script(&m_doc);
        script.setParsers(fixtureSet(colnectParsers(m_site.origin())));
        Told result(script);
        // No search runs here, so the test sets by hand what a search would have left behind. The
        // detail address, the third argument of setRequest, must be in place before addWebId,
        // which appends the id to it and starts the download.
        script.setTypeOperation("Colnect");
        script.searchIndex = "Stamps";
        script.lang = "English";
        script.searchType = "Colnect";
        script.setRequest(QString(), m_site.origin() + pagePrefix, m_site.origin() + "/colnect/item/");
        script.addWebId("7");
        ZT_WAIT_FOR(result.unblocked == 1, "the detail's end", kWaitMs);
        QCOMPARE(result.text(), QStringLiteral("block\nunblock"));
        // Empty cells have to keep their place, since scripts address the rows by position. Script
        // 3 joins them with "|", so the two empty cells show up in Name as "a|b||c||d|e".
        QCOMPARE(script.rowsData, (QStringList{"a", "b", "", "c", "", "d", "e"}));
        const CParserItemData item = script.itemData();
        QCOMPARE(item.fields.value("Name"), QStringLiteral("a|b||c||d|e"));
        // The backslash goes, the letter after it stays.
        QCOMPARE(item.fields.value("Year"), QStringLiteral("inn 1840"));
        QCOMPARE(item.fields.value("Country"), country);
        // value() gives an empty string for a missing key too, so the presence of Themes is
        // checked on its own; in the rows without an item page it must be there and empty.
        QVERIFY(item.fields.contains("Themes"));
        QCOMPARE(item.fields.value("Themes"), themes);
        QCOMPARE(item.fields.value("Links"), "Colnect(Stamps)(English):" + m_site.origin() + pagePrefix + "7");
        // Both pictures were requested, as the paths below show, but the giant one is dropped
        // after the download. The size of 7 by 5 identifies the one kept as the stamp.
        QCOMPARE(item.images.size(), 1);
        QCOMPARE(item.images.first().size(), QSize(7, 5));
        QCOMPARE(siteRequests(), requests);
        checkHeaders();
    }

    void detailFailures_data()
    {
        // Prefix and id together form the address, so "/status/" and "404" ask for the 404 page.
        // In each row "unblock" comes last: a failed detail must also free the interface, or the
        // dialog would stay locked.
        QTest::addColumn<QString>("detailPrefix");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("told");
        QTest::newRow("404") << "/status/" << "404" << "block\nstatus The site could not be reached.\nunblock";
        QTest::newRow("detail script reports nothing") << "/colnect/item/" << "silent"
                                                       << "block\nstatus The answer could not be read.\nunblock";
        QTest::newRow("address the host cannot make") << "/colnect/item/" << "a b%zz"
                                                      << "block\nstatus The address was refused: only http and https "
                                                         "addresses are used.\nunblock";
        QTest::newRow("no detail address") << "" << "7" << "block\nstatus The parser gave no address.\nunblock";
    }

    void detailFailures()
    {
        QFETCH(QString, detailPrefix);
        QFETCH(QString, id);
        QFETCH(QString, told);
        Script script(&m_doc);
        script.setParsers(fixtureSet(colnectParsers(m_site.origin())));
        Told result(script);
        script.setTypeOperation("Colnect");
        // For the row without a detail address the argument must be really empty. The origin
        // joined with an empty prefix would still be a valid address, and the row would test a
        // download instead.
        script.setRequest(QString(), m_site.origin() + "/page/",
                          detailPrefix.isEmpty() ? QString() : m_site.origin() + detailPrefix);
        script.addWebId(id);
        ZT_WAIT_FOR(result.unblocked == 1, "the detail's end", kWaitMs);
        QCOMPARE(result.text(), told);
    }

    // setFields fetches the item page only when a value is missing or asks for it.
    void itemPageWhenNeeded_data()
    {
        // The column "fields" is the JavaScript object given to setFields. A key with an empty
        // value asks for that value from the page, whereas a missing Country or Themes causes the
        // fetch by itself. A missing Description does not, as the first row shows.
        QTest::addColumn<QString>("fields");
        QTest::addColumn<bool>("pageFetched");
        QTest::addColumn<QString>("expected");
        QTest::newRow("country and themes given") << "{Country: 'UK', Themes: 'Ships'}" << false
                                                  << "Country=UK,Links=L,Themes=Ships";
        QTest::newRow("themes missing") << "{Country: 'UK'}" << true << "Country=UK,Links=L,Themes=Birds";
        QTest::newRow("description asked for")
            << "{Country: 'UK', Themes: 'Ships', Description: ''}" << true
            << "Country=UK,Description=First\nSecond,Links=L,Themes=Ships";
        QTest::newRow("watermark asked for, none on the page")
            << "{Country: 'UK', Themes: 'Ships', Watermark: ''}" << true << "Country=UK,Links=L,Themes=Ships,Watermark=";
        QTest::newRow("nothing given") << "{}" << true << "Country=Chile,Links=L,Themes=Birds";
    }

    void itemPageWhenNeeded()
    {
        QFETCH(QString, fields);
        QFETCH(bool, pageFetched);
        QFETCH(QString, expected);
        Script script(&m_doc);
        Parsers parsers = colnectParsers(m_site.origin());
        // The extra parser has setFields as its script 0, so it can be run directly, without a
        // search or a detail download. The two empty strings stand for the pictures, which keeps
        // picture requests out of the record.
        parsers.append({"T", {"PTools.setFields(" + fields + ", '', '');"}});
        script.setParsers(fixtureSet(parsers));
        script.itemId = "7";
        script.setRequest(QString(), m_site.origin() + "/page/");
        QVERIFY(script.runParserScript("T", 0));
        QStringList got;
        const CParserItemData item = script.itemData();
        // The fields are a map sorted by key, which fixes the order of the joined text. Links
        // holds the server's changing port, so a plain "L" takes its place.
        for (auto it = item.fields.cbegin(); it != item.fields.cend(); ++it)
            got << it.key() + '=' + (it.key() == "Links" ? QString("L") : it.value());
        QCOMPARE(got.join(','), expected);
        QCOMPARE(siteRequests().contains("/page/7"), pageFetched);
    }

    // A page's country stays until a page gives another.
    void pageCountryPersists()
    {
        // The three calls share one Script. The second page has no text, so htmlPage becomes empty
        // while the country stays "Chile"; the third call has no address and must not send a
        // request, which the count before and after shows.
        Script script(&m_doc);
        script.setParsers(fixtureSet(colnectParsers(m_site.origin())));
        script.fetchItemPage(m_site.origin() + "/page/7");
        QCOMPARE(script.country, QStringLiteral("Chile"));
        script.fetchItemPage(m_site.origin() + "/page/none");
        QCOMPARE(script.htmlPage, QString());
        QCOMPARE(script.country, QStringLiteral("Chile"));
        const int before = siteRequests().size();
        script.fetchItemPage(QString());
        QCOMPARE(siteRequests().size(), before);
    }

    void fieldList_data()
    {
        // The expected parserSel is "NEW_SCRIPT", the site's fields, then the extra keys not yet
        // among them: of "Id" and "Year" only "Id" is added, because the list already has "Year".
        // "Name En" stands twice in the site's list, and a language other than English drops just
        // the first one.
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("lists");
        QTest::addColumn<QString>("parserSel");
        QTest::newRow("English keeps Name En") << "st" << "English" << 1 << "NEW_SCRIPT;Name;Name En;Year;Name En;Id;";
        QTest::newRow("no language keeps it") << "st" << "" << 1 << "NEW_SCRIPT;Name;Name En;Year;Name En;Id;";
        QTest::newRow("another language drops the first") << "st" << "Deutsch" << 1 << "NEW_SCRIPT;Name;Year;Name En;Id;";
        QTest::newRow("[]: nothing") << "tiny" << "English" << 0 << "";
        QTest::newRow("missing list: nothing") << "none" << "English" << 0 << "";
    }

    void fieldList()
    {
        QFETCH(QString, category);
        QFETCH(QString, lang);
        QFETCH(int, lists);
        QFETCH(QString, parserSel);
        Script script(&m_doc);
        script.setParsers(fixtureSet(colnectParsers(m_site.origin())));
        script.setTypeOperation("Colnect");
        script.extraKeys = QStringList{"Id", "Year"};
        script.categoryCodes = {{category, category}};
        script.lang = lang;
        Told result(script);
        script.setFieldsColnect(category);
        ZT_WAIT_FOR(siteRequests().size() == 1, "the field list's request", kWaitMs);
        // With no signal to wait for, half a second must pass in silence. The comparison of the
        // count below also catches a signal that came before this spy was made.
        if (lists)
            ZT_WAIT_FOR(result.fieldLists == 1, "the field list", kWaitMs);
        else
            QVERIFY(!QSignalSpy(&script, &Script::finishParserFieldColnect).wait(500));
        QCOMPARE(result.fieldLists, lists);
        QCOMPARE(script.parserSel, parserSel);
        checkHeaders();
    }

    // A field list whose answer asks for the field list again: the answers belong to the action
    // that asked first, so the requests end (bounded in number, or with the action's script
    // time when the answer's script also spins), and nothing runs after a stop.
    void fieldListAskingAgain_data()
    {
        // In the second row the first answer's script asks once more and then spins until it is
        // stopped. The script time of the whole action is then used up, so the second answer may
        // run nothing and two requests are the most.
        QTest::addColumn<QString>("answerScript");
        QTest::addColumn<int>("mostRequests");
        QTest::newRow("asks again") << "PTools.setFieldsColnect(PTools.searchIndex);"
                                    << ParserScriptEngine::kActionRequests;
        QTest::newRow("asks again and spins") << "PTools.setFieldsColnect(PTools.searchIndex); for (;;) {}" << 2;
    }

    void fieldListAskingAgain()
    {
        QFETCH(QString, answerScript);
        QFETCH(int, mostRequests);
        Parsers parsers = colnectParsers(m_site.origin());
        // Script 7 runs when a field list has arrived; in the fixture it is empty. Here it starts
        // the next request, which would make an endless chain without the limit on one action.
        parsers[1].second[7] = answerScript;
        Script script(&m_doc);
        script.scriptLimitMs = 300;
        script.setParsers(fixtureSet(parsers));
        script.setTypeOperation("Colnect");
        script.categoryCodes = {{"st", "st"}};
        // Processor time of this thread is measured, not time on the clock, because waiting for
        // the site and a busy machine would otherwise count as script time. With a limit of 300 ms
        // the check at the end allows 2 * 300 + 1000 = 1600 ms.
        const qint64 start = ztThreadCpuMs();
        script.setFieldsColnect("st");
        // Until the site has heard nothing new for a second.
        QElapsedTimer clock;
        clock.start();
        int heard = -1;
        // The count starts at -1, so at least one full second passes before the loop can end. It
        // also ends when the time is up, which is why the count is compared once more afterwards:
        // only an unchanged number means that the requests stopped.
        while (heard != siteRequests().size() && clock.elapsed() < ztScaledMs(30000)) {
            heard = siteRequests().size();
            QTest::qWait(1000);
        }
        QVERIFY2(heard == siteRequests().size(), "the requests did not end");
        QVERIFY2(heard >= 1 && heard <= mostRequests, qPrintable(QString::number(heard)));
        QVERIFY2(ztThreadCpuMs() - start < 2 * script.scriptLimitMs + 1000,
                 qPrintable(QString::number(ztThreadCpuMs() - start)));
    }

    // An XML answer whose script does not end: the answer's scripts are stopped within one
    // script's time, and the search says so.
    void xmlScriptStopped()
    {
        // Index 1 is "ParserXml", whose script 0 runs for the elements of a search answer. Its
        // limit is set on xmlHost(), which has a scriptLimitMs of its own.
        Parsers parsers = amazonParsers(m_site.origin());
        parsers[1].second[0] = "for (;;) {}";
        Script script(&m_doc);
        script.setParsers(fixtureSet(parsers));
        script.xmlHost()->scriptLimitMs = 300;
        Told result(script);
        const qint64 start = ztThreadCpuMs();
        script.search("", "", "Amazon", "Books", "English");
        ZT_WAIT_FOR(result.statuses == 1, "the search's end", kWaitMs);
        QCOMPARE(result.text(), "result 0 [] []\nstatus " + Script::scriptStoppedMessage());
        // The limit has to cover the whole answer and not each run of the script: six elements at
        // 300 ms each would already take 1800 ms, more than the 1600 ms allowed here.
        QVERIFY2(ztThreadCpuMs() - start < 2 * 300 + 1000, qPrintable(QString::number(ztThreadCpuMs() - start)));
    }

    // A new language fetches the chosen category's field list again, in that language.
    void languageRefetches()
    {
        // The category is chosen before the language, since setLang fetches the list of the
        // category already chosen. categoryCodes turns "Stamps" into "st" for the path. The exact
        // comparison of the paths also shows that both calls together cost one request.
        Script script(&m_doc);
        script.setParsers(fixtureSet(colnectParsers(m_site.origin())));
        script.setTypeOperation("Colnect");
        script.categoryCodes = {{"Stamps", "st"}};
        Told result(script);
        script.setSearchIndex("Stamps");
        script.setLang("Deutsch");
        ZT_WAIT_FOR(result.fieldLists == 1, "the field list", kWaitMs);
        QCOMPARE(siteRequests(), QStringList{"/colnect/fields/st"});
        QCOMPARE(script.listFields, (QStringList{"Name", "Year", "Name En"}));
    }

    // The shop's detail: script 4's values kept, links cut at "%3F", pictures by key order,
    // the description's markup read as text, the rating from the review page.
    // A detail answer that lists picture after picture on a site that never answers: their
    // downloads have a total, and the detail ends.
    void detailPicturesBounded()
    {
        LocalHttpServer::Answer hang;
        hang.hang = true;
        m_site.setAnswer("/hang.png", hang);
        QByteArray xml = "<?xml version=\"1.0\"?><Detail><Title>Many</Title>";
        // Forty pictures with a time-out of 300 ms each would take 12 seconds one after another,
        // beyond the 8 seconds checked below. With 1000 ms for all of them together, about four
        // downloads fit, and the test accepts at most five.
        for (int i = 0; i < 40; ++i)
            xml += "<imgUrl" + QByteArray::number(i) + ">" + m_site.url("/hang.png").toUtf8() + "</imgUrl"
                   + QByteArray::number(i) + ">";
        m_site.setFile("/amazon/manypictures", "text/xml", xml + "</Detail>");
        // The limit is static and holds for later tests too, so the guard puts the normal value
        // back even if a check fails.
        ParserScriptEngine::setChainWaitLimitMs(1000);
        auto restore = qScopeGuard([] { ParserScriptEngine::setChainWaitLimitMs(ParserScriptEngine::kChainWaitMs); });

        Parsers parsers = amazonParsers(m_site.origin());
        parsers.last().second[2] = "PTools.setRequestAmazonDetail(ORIGIN + '/amazon/manypictures');";
        Script script(&m_doc);
        script.requestTimeoutMs = 300;
        script.setParsers(fixtureSet(parsers));
        Told result(script);
        script.setTypeOperation("Amazon");
        QElapsedTimer clock;
        clock.start();
        script.addWebId("B01");
        ZT_WAIT_FOR(result.unblocked == 1, "the detail's end", kWaitMs);
        QVERIFY2(clock.elapsed() < ztScaledMs(8000), qPrintable(QString::number(clock.elapsed())));
        // Giving up on the pictures must not cost the rest of the item: the values read from the
        // answer are still there.
        QCOMPARE(script.itemData().fields.value("Title"), QStringLiteral("Many"));
        QVERIFY2(m_site.requests().count("/hang.png") <= 5, qPrintable(m_site.requests().join(", ")));
    }

    void amazonDetail_data()
    {
        // The link text names the category in brackets only when there is one to name: both "All"
        // and an empty category leave the part out.
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("links");
        QTest::newRow("a category") << "Books" << "Amazon(Books)(English):https://shop.example/dp/B01";
        QTest::newRow("All") << "All" << "Amazon(English):https://shop.example/dp/B01";
        QTest::newRow("none") << "" << "Amazon(English):https://shop.example/dp/B01";
    }

    void amazonDetail()
    {
        QFETCH(QString, category);
        QFETCH(QString, links);
        Script script(&m_doc);
        script.setParsers(fixtureSet(amazonParsers(m_site.origin())));
        Told result(script);
        script.setTypeOperation("Amazon");
        script.searchIndex = category;
        script.lang = "English";
        script.addWebId("B01");
        ZT_WAIT_FOR(result.unblocked == 1, "the detail's end", kWaitMs);
        QCOMPARE(result.text(), QStringLiteral("block\nunblock\nfieldsClose"));
        // addWebId sets this type, and the fixture's script 2 depends on it: anything but "ISBN"
        // leads to /amazon/item?asin=B01.
        QCOMPARE(script.idType, QStringLiteral("ASIN"));
        const CParserItemData item = script.itemData();
        QCOMPARE(item.fields.value("Links"), links);
        QCOMPARE(item.fields.value("Added"), QStringLiteral("by script 4"));
        QCOMPARE(item.fields.value("Description"), QStringLiteral("Big book"));
        // Keys that were used as pictures must not remain as text fields. They are taken in text
        // order, where "1" sorts before "2"; the two sizes below prove which picture came first.
        QVERIFY(!item.fields.contains("imgUrl2") && !item.fields.contains("imgUrl10"));
        // "imgUrl10" comes before "imgUrl2".
        QCOMPARE(item.images.size(), 2);
        QCOMPARE(item.images.at(0).size(), QSize(7, 5));
        QCOMPARE(item.images.at(1).size(), QSize(3, 3));
        QCOMPARE(siteRequests(), (QStringList{"/amazon/item?asin=B01", "/img/stamp.png", "/img/other.png"}));
        checkHeaders();
    }

    // The two patterns are the script's, in Qt's default syntax: its alternatives take the
    // longest match. One that would backtrack for hours is stopped as a script is, by what it
    // used of the script's limit, and is the script's error, not a page without a rating (an
    // empty rating).
    void rating_data()
    {
        // The patterns pass through a C++ and a JavaScript string, so four backslashes here are
        // one in the pattern. For "3|3\.5" the longest match takes "3.5", which rounds to 4; the
        // first alternative alone would give 3. No match for the first pattern gives "1", for the
        // second "0". The costly pattern needs its run of "a" to end the text, but a "!" follows,
        // so it tries one split after another.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reg");
        QTest::addColumn<QString>("reg2");
        QTest::addColumn<QString>("rating");
        const QString first = "Rating: [0-9.]+";
        QTest::newRow("3.5 rounds up") << "/reviews/35" << first << "[0-9.]+" << "4";
        QTest::newRow("3.49 rounds down") << "/reviews/349" << first << "[0-9.]+" << "3";
        QTest::newRow("no match") << "/reviews/none" << first << "[0-9.]+" << "1";
        QTest::newRow("second pattern no match") << "/reviews/35" << first << "x+" << "0";
        QTest::newRow("longest alternative") << "/reviews/35" << first << "3|3\\\\.5" << "4";
        QTest::newRow("page missing") << "/status/404" << first << "[0-9.]+" << "1";
        QTest::newRow("no address") << "" << first << "[0-9.]+" << "1";
        QTest::newRow("catastrophic first pattern") << "/reviews/long" << "(a+)\\\\1\\\\1\\\\1$" << "[0-9.]+" << "";
        QTest::newRow("catastrophic second pattern") << "/reviews/long" << "a+!" << "(a+)\\\\1\\\\1\\\\1$" << "";
    }

    void rating()
    {
        QFETCH(QString, path);
        QFETCH(QString, reg);
        QFETCH(QString, reg2);
        QFETCH(QString, rating);
        m_site.setFile("/reviews/long", "text/html", QByteArray(20000, 'a') + "!");
        Script script(&m_doc);
        script.scriptLimitMs = 300;
        Parsers parsers = colnectParsers(m_site.origin());
        // "Other" is the last parser of the fixture, and its single script hands over the two
        // patterns. The row's patterns replace it before the set is loaded.
        parsers.last().second = QStringList{"PTools.setReg('" + reg + "', '" + reg2 + "');"};
        script.setParsers(fixtureSet(parsers));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(script.ratingFromReviews(path.isEmpty() ? QString() : m_site.origin() + path), rating);
        // An empty rating is reserved for a stopped pattern. Cases without a usable page or match
        // give "1" or "0" and must leave the Script unstopped.
        QCOMPARE(script.scriptStopped(), rating.isEmpty());
        if (rating.isEmpty())
            QCOMPARE(script.stopMessage(), Script::patternStoppedMessage());
        // Two patterns, each ended at the latest by the backstop on the clock, and the page.
        const int bound = 2 * BoundedRegExp::wallLimitMs(script.scriptLimitMs) + 5000;
        QVERIFY2(clock.elapsed() < ztScaledMs(bound), qPrintable(QString::number(clock.elapsed())));
    }

    // A rating pattern stopped on the shop's detail ends the detail with the stop: no item with
    // a rating the pattern never found.
    void ratingStoppedEndsTheDetail()
    {
        m_site.setFile("/reviews/long", "text/html", QByteArray(20000, 'a') + "!");
        Parsers parsers = amazonParsers(m_site.origin());
        // The shop fixture has no "Other" parser, and the patterns come from there, so one is
        // added with a first pattern that cannot finish on the long page.
        parsers.append(ParserFileWriter::Parser{"Other", {"PTools.setReg('(a+)\\\\1\\\\1\\\\1$', '[0-9.]+');"}});
        Script script(&m_doc);
        script.scriptLimitMs = 300;
        script.setParsers(fixtureSet(parsers));
        script.setTypeOperation("Amazon");
        Told result(script);
        // Starts where a downloaded detail has already been read, so no "block" comes first. The
        // text must also lack "fieldsClose", the signal that ends a successful detail, and the
        // item must have no fields.
        script.finishParserDetail({{"Title", "Big book"}, {"HasReviews", "true"},
                                   {"IFrameURL", m_site.origin() + "/reviews/long"}});
        QCOMPARE(result.text(), "status " + Script::patternStoppedMessage() + "\nunblock");
        QVERIFY(script.itemData().fields.isEmpty());
    }

    // The generic detail: only the key "imgUrl" is a picture.
    void genericDetail()
    {
        Script script(&m_doc);
        // Script 6 works on the finished detail of a generic parser, hence the six empty scripts
        // before it. It replaces detailData as a whole, so "Dropped" disappears because the new
        // object does not name it.
        script.setParsers(fixtureSet({{"Init", {""}}, {"Shop", {"", "", "", "", "", "", "PTools.detailData = {imgUrl: "
                                                                                       "PTools.detailData.imgUrl, "
                                                                                       "imgUrlBig: 'x', Name: 'n'};"}}}));
        script.setTypeOperation("Shop");
        Told result(script);
        script.finishParserDetail({{"imgUrl", m_site.origin() + "/img/stamp.png"}, {"Dropped", "by script 6"}});
        QCOMPARE(result.text(), QStringLiteral("unblock\nfieldsClose"));
        const CParserItemData item = script.itemData();
        // Compares the complete map, so a leftover "Dropped" or "imgUrl" would fail. "imgUrlBig"
        // stays a text field here, unlike the numbered picture keys of the shop's detail.
        QCOMPARE(item.fields, (QMap<QString, QString>{{"imgUrlBig", "x"}, {"Name", "n"}}));
        QCOMPARE(item.images.size(), 1);
    }

    // Pictures: "\/" is a "-", local and oversized ones are none.
    void fetchImage_data()
    {
        // The paths tell two kinds of refusal apart: a file address or an empty one is turned down
        // before anything is sent, while the giant picture is fetched and then dropped. The
        // escaped slash turns "/img\/stamp.png" into "/img-stamp.png", for which the site has no
        // picture.
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("images");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("escaped slashes") << "SERVER/img\\/stamp.png" << 0 << QStringList{"/img-stamp.png"};
        QTest::newRow("picture") << "SERVER/img/stamp.png" << 1 << QStringList{"/img/stamp.png"};
        QTest::newRow("too many pixels") << "SERVER/img/giant.png" << 0 << QStringList{"/img/giant.png"};
        QTest::newRow("file") << "file:///etc/hostname" << 0 << QStringList{};
        QTest::newRow("empty") << "" << 0 << QStringList{};
    }

    void fetchImage()
    {
        QFETCH(QString, address);
        QFETCH(int, images);
        QFETCH(QStringList, requests);
        Script script(&m_doc);
        script.fetchImage(address.replace("SERVER", m_site.origin()));
        QCOMPARE(script.itemData().images.size(), images);
        QCOMPARE(siteRequests(), requests);
    }
};

// The test class with its Q_OBJECT is defined in this source file and not in a header, so the
// generated moc code has to be included after it; without that the test slots could not be found
// at run time.
ZT_TEST_GUI_MAIN(TestScriptRoads)
#include "tst_scriptroads.moc"
