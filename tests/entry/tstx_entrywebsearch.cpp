#include "WebSearchFixture.h"

using namespace WebSearchTest;

// The entry form's web-search page against a server of the test's own on 127.0.0.1: the
// requests to the three sites and the table of result pictures.
class TestEntryWebSearch : public QObject
{
    Q_OBJECT

    LocalHttpServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        serveFixedPages(m_server);
    }

    void init()
    {
        serveEmptyResults(m_server);
    }

    // The request line of each site: words percent-encoded and joined with "+", an empty word
    // left out; the search buttons are off while it runs.
    void requestLines_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("pattern");
        const QString trk = "&_sacat=See-All-Categories&_trksid=p\\d{1,4}\\.c0\\.m\\d{1,3}\\.l\\d{1,4}$";
        QTest::newRow("eBay, marks") << "eBay" << "Block #5 & pair"
                                     << "^/sch/i\\.html\\?_nkw=Block\\+%235\\+%26\\+pair" + trk;
        QTest::newRow("eBay, marks in the first word") << "eBay" << "#5&6  pair"
                                                       << "^/sch/i\\.html\\?_nkw=%235%266\\+pair" + trk;
        QTest::newRow("eBay, double blank") << "eBay" << "Penny  Black" << "^/sch/i\\.html\\?_nkw=Penny\\+Black" + trk;
        QTest::newRow("eBay, plus and accent") << "eBay" << "Sévres 1+2"
                                               << "^/sch/i\\.html\\?_nkw=S%C3%A9vres\\+1%2B2" + trk;
        QTest::newRow("Amazon, marks")
            << "Amazon" << "Block #5 & pair"
            << "^/s/ref=nb_sb_noss\\?url=search-alias%3Daps&field-keywords=Block\\+%235\\+%26\\+pair$";
        QTest::newRow("Delcampe, double blank") << "Delcampe" << "Penny  Black"
                                                << "^/items\\?searchString=Penny\\+Black$";
        QTest::newRow("Delcampe, leading blank") << "Delcampe" << " Black" << "^/items\\?searchString=\\+Black$";
    }

    void requestLines()
    {
        QFETCH(QString, site);
        QFETCH(QString, phrase);
        QFETCH(QString, pattern);
        SearchFixture f;
        SearchForm w(f, m_server.origin());
        w.form->phraseEdit->setText(phrase);
        w.site(site)->click();
        QCOMPARE(w.buttonsEnabled(), kDuringRequest);
        QTRY_VERIFY_WITH_TIMEOUT(!m_server.requests().isEmpty(), WebTest::ceilingMs);
        const QString line = m_server.requests().first();
        QVERIFY2(QRegularExpression(pattern).match(line).hasMatch(), qPrintable(line));
        QTRY_COMPARE_WITH_TIMEOUT(w.buttonsEnabled(), kAllEnabled, WebTest::ceilingMs);
        QVERIFY(qFuzzyCompare(w.form->webView()->zoomFactor(), w.form->webView()->baseZoom * CEntryDlg::searchZoom));
        QCOMPARE(w.form->webView()->webPage()->clickMode(), 1);
    }

    // Two eBay requests for one phrase differ in the tracking numbers at most.
    void trackingNumbersOnly()
    {
        const QString site = "http://127.0.0.1:1";
        const QString a = CEntryDlg::searchAddress(CEntryDlg::eBayKind, site, "Penny Black");
        const QString b = CEntryDlg::searchAddress(CEntryDlg::eBayKind, site, "Penny Black");
        const QRegularExpression trk("_trksid=p\\d+\\.c0\\.m\\d+\\.l\\d+$");
        QVERIFY(trk.match(a).hasMatch() && trk.match(b).hasMatch());
        QCOMPARE(QString(a).remove(trk), QString(b).remove(trk));
    }

    // An empty phrase sends nothing and leaves the buttons on; the view says what is missing.
    void emptyPhraseSendsNothing()
    {
        SearchFixture f;
        SearchForm w(f, m_server.origin());
        w.form->phraseEdit->clear();
        for (const QString site : {"eBay", "Amazon", "Delcampe"}) {
            w.site(site)->click();
            QCOMPARE(w.buttonsEnabled(), kAllEnabled);
        }
        ZT_WAIT_COMPARE(w.viewText(), QString("Type a search phrase to search for."), "the missing phrase's page",
                        WebTest::ceilingMs);
        QTest::qWait(300);
        QCOMPARE(m_server.requests(), QStringList());
    }

    // A view that was asked for nothing is never a blank page: a notice over it says what fills
    // it, until a search or Open URL; with nothing to open the view says so.
    void blankViewSaysWhy()
    {
        SearchFixture f;
        SearchForm w(f, m_server.origin());
        QLabel *notice = w.form->webNoticeLabel;
        QVERIFY(notice);
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), WebTest::ceilingMs);
        QVERIFY(notice->text().contains("Open URL"));
        QVERIFY(w.form->graphicsView->geometry().contains(notice->geometry()));

        f.env.settings.setAddress(CAppSettings::kSearchEngineHomeAddress, QString());
        w.form->addressEdit->clear();
        w.form->openUrlButton->click();
        QVERIFY(!notice->isVisible());
        ZT_WAIT_COMPARE(w.viewText(), QString("There is no address to open."), "the nothing-to-open page",
                        WebTest::ceilingMs);

        // Filled for an item again, the view is empty again, and the notice back.
        w.form->updateLayout(&f.doc, f.record, false, 1, false, false, true);
        QVERIFY(!notice->isHidden());
    }

    // The waiting page shows the phrase as text; a page that never answers or cannot be
    // reached ends in "Unable to complete request!" with the buttons on again.
    void failedRequests_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("time-out") << false;
        QTest::newRow("connection refused") << true;
    }

    void failedRequests()
    {
        QFETCH(bool, refused);
        SearchFixture f;
        SearchForm w(f, m_server.origin());
        LocalHttpServer::Answer hang;
        hang.hang = true;
        m_server.setAnswer(kEBayPath, hang);
        QString closedOrigin;
        if (refused) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            closedOrigin = QString("http://127.0.0.1:%1").arg(closed.serverPort());
            closed.close();
            f.env.settings.setAddress(CAppSettings::kFormEBayAddress, closedOrigin);
        }
        w.form->requestTimeoutMs = 2 * WebTest::ceilingMs;
        w.form->phraseEdit->setText("<b>Block</b>");
        w.form->ebayButton->click();
        QCOMPARE(w.buttonsEnabled(), kDuringRequest);
        QCOMPARE(w.form->requestTimer->remainingTime() > WebTest::ceilingMs, true);
        if (!refused) {
            ZT_WAIT_COMPARE(w.viewText(), QString("Processing request: \"<b>Block</b>\""), "the waiting page",
                            WebTest::ceilingMs);
            QTRY_VERIFY_WITH_TIMEOUT(m_server.requests().size() == 1, WebTest::ceilingMs);
            // The limit, shortened now that the request is known to hang.
            w.form->requestTimer->start(1);
        }
        ZT_WAIT_COMPARE(w.viewText(), QString("Unable to complete request!"), "the failure page", WebTest::ceilingMs);
        QCOMPARE(w.buttonsEnabled(), kAllEnabled);
        QVERIFY(!w.form->requestTimer->isActive());
        QCOMPARE(m_server.requests().size(), refused ? 0 : 1);
    }

    // The site's script picks its results out of the page, which loads without its pictures;
    // the view shows them 4 to a row, at most 30, in n rounded up to 5 cells.
    void resultTable_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("eBay, 7") << "eBay" << 7 << QList<int>{4, 4, 2};
        QTest::newRow("eBay, 45") << "eBay" << 45 << QList<int>{4, 4, 4, 4, 4, 4, 4, 2};
        // No picture: the view says so instead of showing an empty table.
        QTest::newRow("eBay, none") << "eBay" << 0 << QList<int>{};
        QTest::newRow("Amazon, 3") << "Amazon" << 3 << QList<int>{4, 1};
        QTest::newRow("Delcampe, 5") << "Delcampe" << 5 << QList<int>{4, 1};
    }

    void resultTable()
    {
        QFETCH(QString, site);
        QFETCH(int, count);
        QFETCH(QList<int>, rows);
        QStringList pictures;
        m_server.setFile(sitePath(site), "text/html", resultPage(site, count, m_server.origin(), pictures));
        SearchFixture f;
        SearchForm w(f, m_server.origin());
        QStringList requestsAtLoad;
        connect(w.form->hiddenPage, &QWebEnginePage::loadFinished, this,
                [&] { requestsAtLoad = m_server.requests(); });
        w.form->phraseEdit->setText("Penny Black");
        w.site(site)->click();
        if (count == 0) {
            ZT_WAIT_COMPARE(w.viewText(), QString("No pictures were found for this search."), "the empty result's page",
                            WebTest::ceilingMs);
            QCOMPARE(w.form->searchResultImages, QStringList());
            return;
        }
        ZT_WAIT_FOR(w.tableReady(), "the instrumented image table", WebTest::ceilingMs);

        QVERIFY(requestsAtLoad.first().startsWith(sitePath(site) + "?"));
        // A browser's own asks (the site's icon) aside, nothing but the result page.
        QCOMPARE(requestsAtLoad.filter(QRegularExpression("^/(thumbs|amz|pics|dc)/")), QStringList());
        QCOMPARE(w.form->searchResultImages, pictures);
        if (site == "eBay") {
            QCOMPARE(w.form->searchResultLinks.size(), count);
            QCOMPARE(w.form->searchResultTexts.size(), count);
            if (count > 0) {
                QCOMPARE(w.form->searchResultLinks.first(), m_server.url("/itm/0"));
                QCOMPARE(w.form->searchResultTexts.first(), QString("Item <b>0</b>"));
            }
        }
        const QString shape = WebTest::evalJs(w.viewPage(), "JSON.stringify(Array.from(document.querySelectorAll('tr'))"
                                                            ".map(function(r) { return r.cells.length; }))")
                                  .toString();
        QStringList expected;
        for (int r : rows)
            expected << QString::number(r);
        QCOMPARE(shape, "[" + expected.join(',') + "]");
        const QStringList shown =
            WebTest::evalJs(w.viewPage(), "Array.from(document.querySelectorAll('img.img_click_really_catch'))"
                                          ".map(function(i) { return i.getAttribute('src'); })")
                .toStringList();
        QCOMPARE(shown, pictures.mid(0, CEntryDlg::mostTableCells));
    }

    // An address from a result page stays an attribute value: it can close neither the
    // attribute nor the element.
    void tableKeepsAddressesInTheirAttribute()
    {
        const QString crafted = "x\" onerror=\"document.title='hit'\"><b id=\"inj\">&amp;</b><img src=\"y";
        CWView view(nullptr);
        view.resize(400, 300);
        view.show();
        view.setHtml(CEntryDlg::imageTableHtml({crafted, "plain.png"}));
        ZT_WAIT_COMPARE(WebTest::evalJs(view.webPage(), "document.querySelectorAll('img').length").toInt(), 2,
                        "the table's two pictures", WebTest::ceilingMs);
        QCOMPARE(WebTest::evalJs(view.webPage(), "document.querySelector('img').getAttribute('src')").toString(),
                 crafted);
        QCOMPARE(WebTest::evalJs(view.webPage(), "document.getElementById('inj') === null").toBool(), true);
        QCOMPARE(WebTest::evalJs(view.webPage(), "document.title").toString(), QString());
    }


    // The web view is repainted on its timer only while it can be seen: on another page of the
    // form, or in a hidden form (the embedded one is kept hidden), it is left alone.
    void viewRepaintedOnlyWhileSeen()
    {
        SearchFixture f;
        SearchForm w(f, m_server.origin());
        QTRY_VERIFY2_WITH_TIMEOUT(w.form->graphicsView->isVisible(), "the web-search page never showed",
                                  WebTest::ceilingMs);
        QVERIFY(w.form->webUpdateTimer->isActive());
        w.form->tabList->setCurrentRow(0);
        QTRY_VERIFY2_WITH_TIMEOUT(!w.form->graphicsView->isVisible(), "the first page never showed", WebTest::ceilingMs);
        QVERIFY2(!w.form->webUpdateTimer->isActive(), "the view was repainted on another page");
        w.form->tabList->setCurrentRow(w.form->pageWidgets.size() - 2);
        QTRY_VERIFY2_WITH_TIMEOUT(w.form->webUpdateTimer->isActive(), "the view shown again was not repainted",
                                  WebTest::ceilingMs);
        w.win->hide();
        QVERIFY2(!w.form->webUpdateTimer->isActive(), "the view of a hidden form was repainted");

        CEntryDlgWin hidden(nullptr, &f.env.store, &f.env.settings, false);
        hidden.body->buildPages(&f.doc, true);
        QVERIFY(hidden.body->webUpdateTimer);
        QVERIFY2(!hidden.body->webUpdateTimer->isActive(), "a form built hidden repaints its view");
    }
};

ZT_TEST_WEBENGINE_MAIN(TestEntryWebSearch)
#include "tstx_entrywebsearch.moc"
