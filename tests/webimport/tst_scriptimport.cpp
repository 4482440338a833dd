#include <QtTest>

#include "CDataFile.h"
#include "CatalogueSite.h"
#include "ParserFileWriter.h"
#include "ParserRequest.h"
#include "Script.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cmath>

namespace {

using Parsers = QList<ParserFileWriter::Parser>;

CParserSet importSet(const Parsers &parsers)
{
    QTemporaryDir dir;
    ParserFileWriter writer;
    writer.parsers = parsers;
    if (!dir.isValid() || !writer.write(dir.path()))
        return CParserSet();
    return loadParserFolder(dir.path());
}

// The catalogue parser of an import: script 5 names the login's list (/import/<login>/<kind>),
// the item pages on the catalogue's site and the detail prefix `detail`; 2 reads the list's
// ids (the login "silent" reports nothing, "noids" an empty list); 3 makes the item from the
// detail's rows, with the country and themes missing when the rows begin with "page", and
// reports nothing for "silent".
Parsers importParsers(const QString &origin, const QString &detail)
{
    return {
        {"Init", {"var ORIGIN = '" + origin + "';", ""}},
        {"Colnect",
         {"throw new Error('an import runs no selection script');", "",
          "if (PTools.login == 'noids') PTools.setSearchResult([], [], []);"
          "else if (PTools.login != 'silent') {"
          "  var rows = JSON.parse(PTools.resImage);"
          "  PTools.setSearchResult(rows.map(function (r) { return r[0]; }), rows.map(function (r) { return r[1]; }),"
          "                         rows.map(function (r) { return r[2]; }));"
          "}",
          "var r = PTools.rowsData;"
          "var v = {Name: 'item ' + PTools.itemId + ' ' + r.join('|')};"
          "if (r[0] != 'page') { v.Country = 'UK'; v.Themes = 'Ships'; }"
          "if (r[0] != 'silent') PTools.setFields(v, '', '');",
          "", 
          "var c = PTools.catName;"
          "PTools.setRequest(ORIGIN + '/import/' + PTools.login + '/' + PTools.typeCollect + '?c=' + c"
          "                  + '&l=' + PTools.langCode,"
          "                  'http://' + SITE + '/' + PTools.langCode + '/' + c + '/' + c.slice(0, -1) + '/',"
          "                  ORIGIN + '" + detail + "');",
          "", ""}},
        {"Site", {"SITE = '" + QUrl(origin).authority() + "';"}},
    };
}

// What the host told the import dialog, one line per signal.
struct Heard
{
    QStringList lines;
    QList<double> values;
    int ended = 0;
    int written = 0;
    int errors = 0;

    explicit Heard(Script &s)
    {
        QObject::connect(&s, &Script::progress, &s, [this](double v, const QString &m) {
            values << v;
            lines << QStringLiteral("progress %1 %2").arg(std::isnan(v) ? QStringLiteral("nan") : QString::number(v), m);
        });
        QObject::connect(&s, &Script::decimalSpacesChanged, &s,
                         [this](int n) { lines << QStringLiteral("decimals %1").arg(n); });
        QObject::connect(&s, &Script::checkLinks, &s,
                         [this](const QStringList &ids) { lines << "checkLinks " + ids.join(','); });
        QObject::connect(&s, &Script::error, &s, [this](const QString &m) {
            ++errors;
            lines << "error " + m;
        });
        QObject::connect(&s, &Script::messageSuccessful, &s, [this](const QString &m) {
            ++ended;
            lines << "success " + m;
        });
        QObject::connect(&s, &Script::blockInterface, &s, [this, &s](bool b) {
            if (b)
                return;
            ++written;
            lines << "item " + s.itemData().fields.value("Name");
        });
    }
    QString text() const { return lines.join('\n'); }
};

const int kWaitMs = 15000;

} // namespace

// The import of a collection kept on the catalogue, against the local catalogue: the list, the
// chosen items one by one with their progress, and the links by which imported items are known.
class TestScriptImport : public QObject
{
    Q_OBJECT

    CatalogueSite m_site;
    CDataFile m_doc{nullptr, nullptr, true};

    // A host ready to import from the local catalogue, its category "Stamps" coded "stamps".
    void prepare(Script &script, const QString &detail = "/import/item?id=")
    {
        script.setParsers(importSet(importParsers(m_site.origin(), detail)));
        script.runParserScript("Site", 0);
        script.categoryCodes = {{"Stamps", "stamps"}};
        script.langCodes = {{"English", "en"}};
    }

    // Starts the import of alice's collection and waits for its list.
    bool listed(Script &script)
    {
        QSignalSpy ids(&script, &Script::checkLinks);
        script.importCollection("Colnect", "Stamps", "English", "alice", false);
        return ZtWait::until([&] { return !ids.isEmpty(); }, kWaitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_site.isListening());
        m_site.setFile("/import/alice/collection", "application/json",
                       "[[\"i\",\"Penny Black\",\"11\"],[\"i\",\"Two Pence Blue\",\"12\"],[\"i\",\"Mauritius\",\"13\"]]");
        m_site.setFile("/import/alice/wish_list", "application/json", "[[\"i\",\"Inverted Jenny\",\"21\"]]");
        m_site.setFile("/import/silent/collection", "application/json", "[[\"i\",\"x\",\"1\"]]");
        m_site.setFile("/import/noids/collection", "application/json", "[[\"i\",\"x\",\"1\"]]");
        m_site.setFile("/import/bob/collection", "application/json", "[]");
        m_site.setFile("/import/nobody/collection", "text/plain", "Collector Not Found: nobody");
        m_site.setFile("/import/item", "application/json", "[\"a\",\"b\"]");
        m_site.setFile("/import/pageitem", "application/json", "[\"page\"]");
        LocalHttpServer::Answer late;
        late.contentType = "application/json";
        late.body = "[\"late\"]";
        late.delayMs = 3500;
        m_site.setAnswer("/import/late", late);
        LocalHttpServer::Answer soon = late;
        soon.body = "[\"soon\"]";
        soon.delayMs = 1500;
        m_site.setAnswer("/import/soon", soon);
        LocalHttpServer::Answer slowPage;
        slowPage.contentType = "text/html";
        slowPage.body = "<html>slow</html>";
        slowPage.delayMs = 1500;
        m_site.setAnswer("/slowpage", slowPage);
        Script::setColnectSiteHost(QUrl(m_site.origin()).authority());
    }

    void init() { m_site.clearRequests(); }

    // The list phase: the login's ids handed to the dialog, or the reason there are none.
    void list_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("wishList");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QStringList>("requests");
        const QString query = "?c=stamps&l=en";
        QTest::newRow("collection") << "alice" << false << "progress 0 0/3\ncheckLinks 11,12,13"
                                    << QStringList{"/import/alice/collection" + query};
        QTest::newRow("wish list") << "alice" << true << "progress 0 0/1\ncheckLinks 21"
                                   << QStringList{"/import/alice/wish_list" + query};
        QTest::newRow("[]: the list is empty") << "bob" << false << "error List is empty"
                                               << QStringList{"/import/bob/collection" + query};
        QTest::newRow("Collector Not Found: wrong login") << "nobody" << false << "error Wrong login"
                                                          << QStringList{"/import/nobody/collection" + query};
        QTest::newRow("unknown path: not reached") << "carol" << false << "error The site could not be reached."
                                                   << QStringList{"/import/carol/collection" + query};
        QTest::newRow("script reports no ids") << "noids" << false << "error List is empty"
                                               << QStringList{"/import/noids/collection" + query};
        QTest::newRow("script reports nothing") << "silent" << false << "error The answer could not be read."
                                                << QStringList{"/import/silent/collection" + query};
    }

    void list()
    {
        QFETCH(QString, login);
        QFETCH(bool, wishList);
        QFETCH(QString, heard);
        QFETCH(QStringList, requests);
        Script script(&m_doc);
        prepare(script);
        Heard told(script);
        QSignalSpy statuses(&script, &Script::statusMes);
        script.importCollection("Colnect", "Stamps", "English", login, wishList);
        QCOMPARE(script.currentParserName(), QStringLiteral("Colnect"));
        QCOMPARE(script.typeCollect, wishList ? QStringLiteral("wish_list") : QStringLiteral("collection"));
        ZT_WAIT_FOR(!told.lines.isEmpty() && (told.errors || told.text().contains("checkLinks")), "the list's end",
                    kWaitMs);
        QCOMPARE(told.text(), heard);
        QCOMPARE(m_site.requests(), requests);
        // Empty lists and failures also say so on the status line, as a search does.
        if (told.errors) {
            QCOMPARE(statuses.size(), 1);
            if (heard.contains("List is empty") || heard.contains("Wrong login"))
                QCOMPARE(statuses.first().first().toString(), QStringLiteral("Not found"));
        } else {
            QCOMPARE(script.totalCount, requests.isEmpty() ? 0 : heard.count(',') + 1);
            QCOMPARE(statuses.size(), 0);
        }
        for (const LocalHttpServer::Request &r : m_site.requestDetails()) {
            QCOMPARE(r.header("User-Agent"), QByteArray(ParserRequest::kUserAgent));
            QCOMPARE(r.header("Accept"), QByteArray(ParserRequest::kAccept));
        }
    }

    // A stop asked for before an import stays (only a search clears it).
    void abortSurvivesImport()
    {
        Script script(&m_doc);
        prepare(script);
        script.abort();
        script.importCollection("Colnect", "Stamps", "English", "alice", false);
        QVERIFY(script.isAborted());
        script.search("x", QString(), "Colnect", "Stamps", "English");
        QVERIFY(!script.isAborted());
    }

    void decimalPlaces_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("places");
        QTest::newRow("100") << 100 << 0;
        QTest::newRow("101") << 101 << 1;
        QTest::newRow("1,000") << 1000 << 1;
        QTest::newRow("1,001") << 1001 << 2;
        QTest::newRow("10,001") << 10001 << 3;
        QTest::newRow("none") << 0 << 0;
    }

    void decimalPlaces()
    {
        QFETCH(int, count);
        QFETCH(int, places);
        QCOMPARE(Script::decimalPlacesFor(count), places);
    }

    // The chosen items fetched one by one: the progress of each, the end, and what a stop does.
    void fetchItems_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("abortAtItem"); // 0: none; n: while the n-th item's detail is asked for
        QTest::addColumn<QString>("heard");
        QTest::addColumn<int>("requested");
        // A stop asked for earlier stays: nothing at all is fetched.
        QTest::newRow("250 of 1,000, stopped before the first")
            << 1000 << 250 << -1
            << "decimals 1\nprogress 75 750/1000\nprogress 100 1000/1000\n"
               "success Synchronization was successful"
            << 0;
        QTest::newRow("the last item reaches 100: no progress of its own")
            << 4 << 2 << 0
            << "decimals 0\nprogress 50 2/4\nitem item 1 a|b\nprogress 75 3/4\nitem item 2 a|b\n"
               "progress 100 4/4\nsuccess Synchronization was successful"
            << 2;
        // The request under way goes with the stop: the third item never comes.
        QTest::newRow("stopped during the third item")
            << 4 << 4 << 3
            << "decimals 0\nprogress 0 0/4\nitem item 1 a|b\nprogress 25 1/4\nitem item 2 a|b\nprogress 50 2/4\n"
               "progress 100 4/4\nsuccess Synchronization was successful"
            << 3;
    }

    void fetchItems()
    {
        QFETCH(int, total);
        QFETCH(int, chosen);
        QFETCH(int, abortAtItem);
        QFETCH(QString, heard);
        QFETCH(int, requested);
        Script script(&m_doc);
        prepare(script);
        QVERIFY2(listed(script), "the list did not arrive");
        script.totalCount = total;
        if (abortAtItem < 0)
            script.abort();
        m_site.clearRequests();
        Heard told(script);
        QStringList ids;
        for (int i = 1; i <= chosen; ++i)
            ids << QString::number(i);
        int asked = 0;
        m_site.onRequest = [&](const QString &) {
            if (++asked == abortAtItem)
                script.abort();
        };
        script.setCheckedLink(ids);
        m_site.onRequest = nullptr;
        QCOMPARE(told.text(), heard);
        QCOMPARE(m_site.requests().size(), requested);
        if (requested)
            QCOMPARE(m_site.requests().first(), QStringLiteral("/import/item?id=1"));
        QCOMPARE(script.failedItems(), 0);
    }

    // The import the list starts (as the dialog starts it, on checkLinks) runs after the list's
    // script: each item's script has a script's time of its own, whatever the items take together.
    void itemsAfterTheListScript()
    {
        Script script(&m_doc);
        script.scriptLimitMs = 300;
        Parsers parsers = importParsers(m_site.origin(), "/import/item?id=");
        for (ParserFileWriter::Parser &p : parsers) {
            if (p.first == "Colnect")
                p.second[3] = "var t = Date.now(); while (Date.now() - t < 150) {}" + p.second[3];
        }
        script.setParsers(importSet(parsers));
        script.runParserScript("Site", 0);
        script.categoryCodes = {{"Stamps", "stamps"}};
        script.langCodes = {{"English", "en"}};
        Heard told(script);
        connect(&script, &Script::checkLinks, &script, [&script](const QStringList &ids) { script.setCheckedLink(ids); });
        script.importCollection("Colnect", "Stamps", "English", "alice", false);
        ZT_WAIT_FOR(told.ended == 1, "the import's end", kWaitMs);
        QCOMPARE(told.written, 3);
        QCOMPARE(script.failedItems(), 0);
        QVERIFY(!script.scriptStopped());
    }

    // With no list the step is infinite: the first value is not a number, none follows but the end.
    void nothingListed()
    {
        Script script(&m_doc);
        prepare(script);
        QVERIFY2(listed(script), "the list did not arrive");
        script.totalCount = 0;
        Heard told(script);
        script.setCheckedLink(QStringList());
        QCOMPARE(told.text(), QStringLiteral("decimals 0\nprogress nan 0/0\nprogress 100 0/0\n"
                                             "success Synchronization was successful"));
    }

    // An item whose detail has not come when its wait ends is dropped and counted; its late
    // answer fills nothing, nor ends the next item's wait. One whose answer is being handled (its
    // item page still awaited) completes. The host's own failures end the item at once.
    void itemWaits_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<int>("failed");
        const QString end = "progress 100 2/2\nsuccess Synchronization was successful";
        // The first answer comes a second after its wait, in the middle of the second's.
        QTest::newRow("detail late: dropped, the next untouched")
            << "/import/" << QStringList{"late", "soon"} << 2500
            << "decimals 0\nprogress 0 0/2\nprogress 50 1/2\nitem item soon soon\n" + end << 1;
        QTest::newRow("item page late: completes")
            << "/import/pageitem?id=" << QStringList{"1", "2"} << 300
            << "decimals 0\nprogress 0 0/2\nitem item 1 page\nprogress 50 1/2\nitem item 2 page\n" + end << 0;
        QTest::newRow("detail missing: failed at once")
            << "/status/404?id=" << QStringList{"1", "2"} << 30000
            << "decimals 0\nprogress 0 0/2\nprogress 50 1/2\n" + end << 2;
        QTest::newRow("detail script reports nothing: failed at once")
            << "/colnect/item/silent?id=" << QStringList{"1", "2"} << 30000
            << "decimals 0\nprogress 0 0/2\nprogress 50 1/2\n" + end << 2;
        QTest::newRow("detail address refused: failed at once")
            << "/import/item?id=" << QStringList{"a b%zz", "1"} << 30000
            << "decimals 0\nprogress 0 0/2\nprogress 50 1/2\nitem item 1 a|b\n" + end << 1;
    }

    void itemWaits()
    {
        QFETCH(QString, detail);
        QFETCH(QStringList, ids);
        QFETCH(int, waitMs);
        QFETCH(QString, heard);
        QFETCH(int, failed);
        Script script(&m_doc);
        prepare(script, detail);
        QVERIFY2(listed(script), "the list did not arrive");
        // The item pages answer only after the item's wait has ended.
        script.urlRequest2 = m_site.origin() + "/slowpage?";
        script.totalCount = ids.size();
        script.importItemWaitMs = waitMs;
        Heard told(script);
        QElapsedTimer clock;
        clock.start();
        script.setCheckedLink(ids);
        if (waitMs == 30000)
            QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        // A late answer of a dropped item would come meanwhile.
        QTest::qWait(ids.contains("late") ? 2000 : 100);
        QCOMPARE(told.text(), heard);
        QCOMPARE(script.failedItems(), failed);
    }

    // The link an imported item carries gives its number back: secure addresses first, then
    // plain ones; a category without a code recognises nothing.
    void idFromLink_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("id");
        const QString site = QUrl(m_site.origin()).authority();
        QTest::newRow("secure") << "Stamps" << "Colnect(Stamps)(English):https://" + site + "/en/stamps/stamp/123"
                                << "123";
        QTest::newRow("plain") << "Stamps" << "Colnect(Stamps)(English):http://" + site + "/en/stamps/stamp/45-x"
                               << "45";
        QTest::newRow("plain only after secure failed")
            << "Stamps" << "http://" + site + "/en/stamps/stamp/5 https://" + site + "/de/stamps/stamp/6" << "6";
        QTest::newRow("another site") << "Stamps" << "https://elsewhere.example/en/stamps/stamp/7" << "";
        QTest::newRow("another category") << "Stamps" << "https://" + site + "/en/coins/coin/8" << "";
        QTest::newRow("category without a code") << "Coins" << "https://" + site + "/en/stamps/stamp/9" << "";
        QTest::newRow("case matters") << "Stamps" << "https://" + site + "/en/Stamps/Stamp/10" << "";
        QTest::newRow("no number") << "Stamps" << "https://" + site + "/en/stamps/stamp/" << "";
    }

    void idFromLink()
    {
        QFETCH(QString, category);
        QFETCH(QString, link);
        QFETCH(QString, id);
        Script script(&m_doc);
        prepare(script);
        script.setSearchIndex(category);
        QCOMPARE(script.colnectIdFromLink(link), id);
    }

    // The site is a host: a scheme or a trailing slash given with it is dropped.
    void siteHostForms()
    {
        const QString before = Script::colnectSiteHost();
        Script::setColnectSiteHost("https://colnect.example/");
        QCOMPARE(Script::colnectSiteHost(), QStringLiteral("colnect.example"));
        Script::setColnectSiteHost("colnect.example:8080");
        QCOMPARE(Script::colnectSiteHost(), QStringLiteral("colnect.example:8080"));
        Script::setColnectSiteHost(before);
    }

    // An import through the parser asks for each item at the detail prefix, and the items'
    // links are recognised as the items of the list.
    void importedLinksRecognised()
    {
        Script script(&m_doc);
        prepare(script);
        QStringList listed;
        connect(&script, &Script::checkLinks, this, [&listed](const QStringList &ids) { listed = ids; });
        QStringList recognised;
        connect(&script, &Script::blockInterface, this, [&](bool b) {
            if (!b)
                recognised << script.colnectIdFromLink(script.itemData().fields.value("Links"));
        });
        script.importCollection("Colnect", "Stamps", "English", "alice", false);
        ZT_WAIT_FOR(!listed.isEmpty(), "the list", kWaitMs);
        m_site.clearRequests();
        script.setCheckedLink(listed);
        QCOMPARE(recognised, listed);
        QCOMPARE(m_site.requests(),
                 (QStringList{"/import/item?id=11", "/import/item?id=12", "/import/item?id=13"}));
        QCOMPARE(script.failedItems(), 0);
    }

    // The test parser file's list script against the local catalogue: a collector's numbers in
    // the list's order, or why there are none.
    void fixtureList_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("wishList");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QString>("path");
        const QString alice = CatalogueSite::catalogueCollectionIds("alice", false).join(',');
        QTest::newRow("a collection") << "alice" << false
                                      << "progress 0 0/4\ncheckLinks " + alice << "/en/api/stamps/collection/alice";
        QTest::newRow("a wish list") << "alice" << true
                                     << "progress 0 0/2\ncheckLinks "
                                            + CatalogueSite::catalogueCollectionIds("alice", true).join(',')
                                     << "/en/api/stamps/wish_list/alice";
        QTest::newRow("a login to encode") << "Zo\u00eb M." << false
                                           << "progress 0 0/1\ncheckLinks "
                                                  + CatalogueSite::catalogueCollectionIds("Zo\u00eb M.", false).join(',')
                                           << "/en/api/stamps/collection/Zo%C3%AB%20M.";
        QTest::newRow("an empty collection") << "bob" << false << "error List is empty"
                                             << "/en/api/stamps/collection/bob";
        QTest::newRow("an unknown login") << "mallory" << false << "error Wrong login"
                                          << "/en/api/stamps/collection/mallory";
    }

    void fixtureList()
    {
        QFETCH(QString, login);
        QFETCH(bool, wishList);
        QFETCH(QString, heard);
        QFETCH(QString, path);
        Script script(&m_doc);
        script.setParsers(m_site.catalogueParsers());
        Heard told(script);
        script.importCollection("Colnect", "Stamps", "English", login, wishList);
        ZT_WAIT_FOR(told.errors || told.text().contains("checkLinks"), "the list's end", kWaitMs);
        QCOMPARE(told.text(), heard);
        QCOMPARE(m_site.requests(), QStringList{path});
    }

    // An import through the test parser file asks for each chosen item at its detail prefix,
    // and the items' links are known again as the list's items.
    void fixtureImport()
    {
        Script script(&m_doc);
        script.setParsers(m_site.catalogueParsers());
        QStringList listed;
        connect(&script, &Script::checkLinks, this, [&listed](const QStringList &ids) { listed = ids; });
        QStringList recognised;
        connect(&script, &Script::blockInterface, this, [&](bool b) {
            if (!b)
                recognised << script.colnectIdFromLink(script.itemData().fields.value("Links"));
        });
        // As the import dialog leaves it: the catalogue chosen, its field list fetched.
        QSignalSpy fieldList(&script, &Script::finishParserFieldColnect);
        script.setTypeOperation("Colnect");
        script.setLang("English");
        script.setFieldsColnect("Stamps");
        ZT_WAIT_FOR(fieldList.size() == 1, "the field list", kWaitMs);
        script.importCollection("Colnect", "Stamps", "English", "alice", false);
        ZT_WAIT_FOR(!listed.isEmpty(), "the list", kWaitMs);
        QCOMPARE(listed, CatalogueSite::catalogueCollectionIds("alice", false));
        m_site.clearRequests();
        script.setCheckedLink(listed);
        QStringList details;
        for (const QString &id : listed)
            details << "/en/api/stamps/item/" + id;
        QCOMPARE(m_site.requests().filter("/api/"), details);
        QCOMPARE(recognised, listed);
        QCOMPARE(script.failedItems(), 0);
        QCOMPARE(script.itemData().fields.value("Links"),
                 "Colnect(Stamps)(English):" + m_site.catalogueItemPage(*CatalogueSite::catalogueStamp(listed.last()), "en"));
    }

    void onSyncColnectOnlyLogs()
    {
        Script script(&m_doc);
        QSignalSpy any(&script, &Script::error);
        script.onSyncColnect(nullptr);
        QCOMPARE(any.size(), 0);
    }
};

ZT_TEST_GUI_MAIN(TestScriptImport)
#include "tst_scriptimport.moc"
