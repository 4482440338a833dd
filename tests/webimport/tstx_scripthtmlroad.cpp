/*
 * Runs Script's two flows, a search and the fetching of one item, with small parser scripts
 * written on the spot and pages served by the local site. Each test hands the parsers to a fresh
 * Script, starts the flow and appends what its signals bring to one list, so a single joined text
 * checks both content and order of arrival. The server and the document are shared by the whole
 * run, which is why the server's request log is emptied between tests.
 */
#include <QtTest>

#include "CDataFile.h"
#include "CatalogueSite.h"
#include "ParserFileWriter.h"
#include "ParserRequest.h"
#include "Script.h"
#include "WaitFor.h"
#include "WebTestSupport.h"

#include <QTemporaryDir>

namespace {

// A generic web shop: script 2 names the list page, 3 reads it (in the page host), 4 names an
// item's page, 5 reads it, 6 adds to its values.
CParserSet shopSet(const QString &origin, const QString &listScript, const QString &itemScript)
{
    // The folder is removed when this function returns, so the set returned below is used after
    // its files are gone.
    QTemporaryDir dir;
    ParserFileWriter writer;
    writer.add("Init", {""});
    // An entry's place in the list, counted from 0, is its script number; 0 and 1 stay empty. With
    // the search text "penny" script 2 asks for origin + "/html/list?q=penny", with "/slow" for
    // origin + "/slow", and with "file" for a file: address. The texts are pasted into
    // single-quoted script strings, so an origin must hold no quote.
    writer.add("Shop", {"", "",
                        "var n = PTools.searchName;"
                        "PTools.setRequest(n == 'file' ? 'file:///etc/hostname'"
                        " : '" + origin + "' + (n.charAt(0) == '/' ? n : '/html/list?q=' + n));",
                        listScript, "PTools.requestDetail = '" + origin + "/html/item?id=' + PTools.itemId;",
                        itemScript, "var d = PTools.detailData; d.Seen = 'by script 6'; PTools.detailData = d;"});
    // QVERIFY returns without a value when it fails and so cannot stand in a function that returns
    // one; a failure is passed on as a default-built set.
    if (!dir.isValid() || !writer.write(dir.path()))
        return CParserSet();
    return loadParserFolder(dir.path());
}

} // namespace

// The generic parsers' road: pages loaded and read in the page host, the result list and the
// item's values handed back to the host, and a run that reports nothing ending with a message.
class TestScriptHtmlRoad : public QObject
{
    Q_OBJECT

    CatalogueSite m_site;
    // A member, so that it outlives the Script objects of the tests, which are given its address.
    CDataFile m_doc{nullptr, nullptr, true};

    // The page host's requests carry the parsers' headers, as every other request does.
    void checkHeaders(const QString &path)
    {
        // A path that was never requested passes unnoticed, so callers first make sure that the
        // request arrived. Every request for the path is checked, not just the first.
        for (const LocalHttpServer::Request &r : m_site.requestDetails()) {
            if (r.path != path)
                continue;
            QCOMPARE(r.header("User-Agent"), QByteArray(ParserRequest::kUserAgent));
            QCOMPARE(r.header("Accept"), QByteArray(ParserRequest::kAccept));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_site.isListening());
        // The local catalogue is the configured one: parser requests may reach it.
        Script::setColnectSiteHost(QUrl(m_site.origin()).authority());
    }

    // Qt Test calls this before every data row, so the request counts of one row never include
    // those of another.
    void init() { m_site.clearRequests(); }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("listScript");
        QTest::addColumn<QString>("told");
        // The text before " / " is the number of images, then names and ids; after it comes the
        // status message, empty here. The second result has no image, yet the number is 2: a
        // missing image still takes its place, which keeps the three lists in step.
        QTest::newRow("two results")
            << "penny"
            << "PTools.setRequest([{image: 'i1', name: 'Penny Black', id: '1'}, {name: 'Blue', id: '2'}]);"
            << "2 [Penny Black,Blue] [1,2] / ";
        // An empty list is an answer and gives "Not found"; the next row's script makes no
        // setRequest call at all, which counts as an unreadable answer.
        QTest::newRow("empty list") << "none" << "PTools.setRequest([]);"
                                    << "0 [] [] / Not found";
        QTest::newRow("script reports nothing") << "quiet" << "var quiet = 1;"
                                                << "0 [] [] / The answer could not be read.";
        // The list script would report a result named "never", so the count of 0 shows that
        // nothing of it was taken.
        QTest::newRow("file: address refused")
            << "file" << "PTools.setRequest([{name: 'never'}]);"
            << "0 [] [] / The address was refused: only http and https addresses are used.";
        // The script runs after a failed load as after a good one; when it reports nothing, the
        // load's failure is the message.
        QTest::newRow("page missing, script silent") << "/status/404" << "var quiet = 1;"
                                                     << "0 [] [] / The site could not be reached.";
        // With the same missing page as the row above, a reported result replaces the failure: the
        // message is empty.
        QTest::newRow("page missing, script reports")
            << "/status/404" << "PTools.setRequest([{name: 'Anyway', id: '3'}]);" << "1 [Anyway] [3] / ";
        QTest::newRow("page too large") << "/oversized" << "var quiet = 1;"
                                        << "0 [] [] / The answer was too large.";
        QTest::newRow("redirect not followed") << "/redirect" << "var quiet = 1;"
                                               << "0 [] [] / The site could not be reached.";
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, listScript);
        QFETCH(QString, told);
        Script script(&m_doc);
        script.setParsers(shopSet(m_site.origin(), listScript, QString()));
        QStringList got;
        connect(&script, &Script::searchResult, this,
                [&got](const QStringList &images, const QStringList &names, const QStringList &ids) {
                    got << QStringLiteral("%1 [%2] [%3]").arg(images.size()).arg(names.join(','), ids.join(','));
                });
        connect(&script, &Script::statusMes, this, [&got](const QString &m) { got << m; });
        script.search(text, QString(), "Shop", "Stamps", "English");
        // Each search must end with one searchResult and one statusMes, so two entries mark its
        // end; the comparison then also fixes that the result comes before the message.
        ZT_WAIT_FOR(got.size() == 2, "the search's end", WebTest::ceilingMs);
        QCOMPARE(got.join(" / "), told);
        // A refused address must not reach the server at all, and there is no page whose headers
        // could be checked.
        if (text == "file") {
            QVERIFY(m_site.requests().isEmpty());
            return;
        }
        const QString path = text.startsWith('/') ? text : "/html/list?q=" + text;
        // filter() keeps the requests that contain the path; exactly one means the page was loaded
        // once.
        QCOMPARE(m_site.requests().filter(path).size(), 1);
        checkHeaders(path);
    }

    // The page of an older search that comes after a newer search started is not taken, whether
    // the newer one loads a page too or ends at once.
    void staleAnswerIgnored_data()
    {
        QTest::addColumn<QString>("newer");
        QTest::addColumn<QString>("told");
        QTest::newRow("a newer page") << "penny" << "1 [Found] [2] / ";
        QTest::newRow("a newer search without address") << "file"
                                                        << "0 [] [] / The address was refused: only http and "
                                                           "https addresses are used.";
    }

    // Both searches run the same list script, so with the newer page a stale answer would show as
    // extra entries in the list rather than as a different text.
    void staleAnswerIgnored()
    {
        QFETCH(QString, newer);
        QFETCH(QString, told);
        Script script(&m_doc);
        script.setParsers(shopSet(m_site.origin(),
                                  "PTools.setRequest([{name: 'Found', id: '2'}]);",
                                  QString()));
        QStringList got;
        connect(&script, &Script::searchResult, this,
                [&got](const QStringList &images, const QStringList &names, const QStringList &ids) {
                    got << QStringLiteral("%1 [%2] [%3]").arg(images.size()).arg(names.join(','), ids.join(','));
                });
        connect(&script, &Script::statusMes, this, [&got](const QString &m) { got << m; });
        script.search("/slow", QString(), "Shop", "Stamps", "English");
        // The older request must have reached the server before the newer search starts; otherwise
        // there might be no late page to ignore.
        ZT_WAIT_FOR(m_site.requests().contains("/slow"), "the older search's request", WebTest::ceilingMs);
        script.search(newer, QString(), "Shop", "Stamps", "English");
        ZT_WAIT_FOR(got.size() == 2, "the newer search's end", WebTest::ceilingMs);
        QSignalSpy late(&script, &Script::searchResult);
        // wait() returns false when no signal came, so a passing run spends the whole time here:
        // the server's delay for the slow page and a second more.
        QVERIFY(!late.wait(CatalogueSite::kSlowMs + 1000));
        // Compared only after that wait, so a late status message would lengthen the text and fail
        // as well.
        QCOMPARE(got.join(" / "), told);
    }

    void detail_data()
    {
        QTest::addColumn<QString>("itemScript");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<int>("images");
        // imgUrl becomes the one image and leaves the fields, while imgUrlSmall stays an ordinary
        // field. "Seen" shows that script 6 ran on the values script 5 had reported; in the next
        // row, without such values, it is absent.
        QTest::newRow("values and the picture")
            << "PTools.setRequest({Name: 'Penny Black', imgUrl: '" + m_site.origin()
                   + "/img/stamp.png', imgUrlSmall: 'kept'});"
            << "unblock fieldsClose"
            << "Name=Penny Black,Seen=by script 6,imgUrlSmall=kept" << 1;
        QTest::newRow("script reports nothing") << "var quiet = 1;"
                                                << "status The answer could not be read. unblock" << "" << 0;
    }

    void detail()
    {
        QFETCH(QString, itemScript);
        QFETCH(QString, told);
        QFETCH(QString, fields);
        QFETCH(int, images);
        Script script(&m_doc);
        script.setParsers(shopSet(m_site.origin(), QString(), itemScript));
        // addWebId() is given only the id, so the parser is named beforehand.
        script.setTypeOperation("Shop");
        QStringList got;
        connect(&script, &Script::statusMes, this, [&got](const QString &m) { got << "status " + m; });
        // Both states are recorded, so a "block" would fail the comparison: the expected texts
        // hold only "unblock".
        connect(&script, &Script::blockInterface, this, [&got](bool b) { got << (b ? "block" : "unblock"); });
        connect(&script, &Script::fieldsClose, this, [&got] { got << "fieldsClose"; });
        script.addWebId("7");
        ZT_WAIT_FOR(got.contains("unblock"), "the detail's end", WebTest::ceilingMs);
        // fieldsClose is expected after "unblock", the entry that ends the wait, so events still
        // pending get their turn before the comparison.
        QCoreApplication::processEvents();
        QCOMPARE(got.join(' '), told);
        QStringList values;
        const CParserItemData item = script.itemData();
        for (auto it = item.fields.cbegin(); it != item.fields.cend(); ++it)
            values << it.key() + '=' + it.value();
        QCOMPARE(values.join(','), fields);
        QCOMPARE(item.images.size(), images);
        // The id given to addWebId() ends up in script 4's address: "7" gives "/html/item?id=7".
        QVERIFY(m_site.requests().contains("/html/item?id=7"));
        checkHeaders("/html/item?id=7");
    }
};

ZT_TEST_WEBENGINE_MAIN(TestScriptHtmlRoad)
#include "tstx_scripthtmlroad.moc"
