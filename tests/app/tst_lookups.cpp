#include <QtTest>

#include "ControllerTestSetup.h"
#include "CAppSettings.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "GridCollection.h"
#include "ModalSeam.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QMenu>

using D = CDataFile;

namespace {

// The addresses handed to the browser, and the boxes shown.
struct Captured
{
    QList<QUrl> opened;
    QStringList boxes;
    bool desktopTakesIt = true;
    UrlOpener::Handler previousUrls;
    ModalSeam::Handler previousBoxes;
    Captured()
    {
        previousUrls = UrlOpener::install([this](const QUrl &u) {
            opened << u;
            return desktopTakesIt;
        });
        previousBoxes = ModalSeam::install([this](const ModalSeam::Request &r) {
            boxes << r.title + "|" + r.text;
            ModalSeam::Answer a;
            a.answered = true;
            return a;
        });
    }
    ~Captured()
    {
        UrlOpener::install(previousUrls);
        ModalSeam::install(previousBoxes);
    }
    QStringList addresses() const
    {
        QStringList out;
        for (const QUrl &u : opened)
            out << QString::fromUtf8(u.toEncoded());
        return out;
    }
};

// Items with the given search texts (and categories), keyed as the look-ups read them: "id"
// unless `titleOnly`, then "title"; "cat" for the category.
struct Collection
{
    CCollector c{nullptr};
    explicit Collection(const QStringList &texts, const QStringList &categories = {}, bool titleOnly = false)
    {
        makeListedCollection(*c.datafile, {D::FT_STRING, D::FT_STRING, D::FT_STRING});
        QList<D::sheaderdata> &h = c.datafile->doc.docHeader;
        h[0].key = titleOnly ? "title" : "id";
        h[1].key = titleOnly ? "other" : "title";
        h[2].key = "cat";
        c.datafile->updateDocumentState();
        for (int i = 0; i < texts.size(); ++i) {
            D::slinedata *r = appendRecord(*c.datafile);
            r->setStringValue(0, texts.at(i), D::FT_STRING);
            r->setStringValue(1, QStringLiteral("title %1").arg(i, 2, 10, QLatin1Char('0')), D::FT_STRING);
            r->setStringValue(2, categories.value(i), D::FT_STRING);
        }
        c.datafile->updateDocumentState();
        c.refillViews(false, false, QString());
        // Rows in record order, by the titles "title 00", "title 01", ...
        c.listWidget->dataGrid->sortItems(1, Qt::AscendingOrder);
        c.settings->setAddress(CAppSettings::kEBayComAddress, "https://e.test/sch/i.html?_nkw=");
        c.settings->setAddress(CAppSettings::kDelcampeAddress, "https://d.test/en");
        c.settings->setAddress(CAppSettings::kBidStartAddress, "https://b.test");
    }
    void select(const QList<int> &rows)
    {
        CDataGrid *g = c.listWidget->dataGrid;
        g->clearSelection();
        for (int row : rows)
            g->item(row, 0)->setSelected(true);
        if (!rows.isEmpty())
            g->setCurrentCell(rows.first(), 0, QItemSelectionModel::NoUpdate);
    }
};

// The eBay address without its random tracking part.
QString withoutTracking(const QString &address)
{
    return address.left(address.indexOf("&_trksid=p"));
}

} // namespace

class TestLookups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath())); }

    void eBay_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("expected");
        const QString base = "https://e.test/sch/i.html?_nkw=stamps";
        QTest::newRow("words and category") << QStringList{"a1  Penny Black"} << QStringList{"GB 1840"}
                                            << QList<int>{0}
                                            << QStringList{base + "+a1+Penny+Black+GB+1840&_sacat=See-All-Categories"};
        QTest::newRow("an empty text stops at its row")
            << QStringList{"one", "", "three"} << QStringList() << QList<int>{0, 1, 2}
            << QStringList{base + "+one&_sacat=See-All-Categories"};
        QTest::newRow("a word stays one word") << QStringList{"a&b#c"} << QStringList() << QList<int>{0}
                                               << QStringList{base + "+a%26b%23c&_sacat=See-All-Categories"};
        QStringList fifteen;
        QStringList ten;
        for (int i = 0; i < 15; ++i) {
            fifteen << QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'));
            if (i < 10)
                ten << base + "+" + fifteen.last() + "&_sacat=See-All-Categories";
        }
        QList<int> all;
        for (int i = 0; i < 15; ++i)
            all << i;
        QTest::newRow("ten pages at most") << fifteen << QStringList() << all << ten;
    }

    void eBay()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, categories);
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, expected);
        Collection f(texts, categories);
        f.select(selected);
        Captured captured;
        f.c.OnLookEBayCom();
        QStringList got;
        for (const QString &a : captured.addresses()) {
            QVERIFY2(QRegularExpression("&_trksid=p\\d+\\.c0\\.m\\d+\\.l\\d+$").match(a).hasMatch(), qPrintable(a));
            got << withoutTracking(a);
        }
        QCOMPARE(got, expected);
        QVERIFY(captured.boxes.isEmpty());
    }

    void delcampe_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("runs of spaces stay") << QStringList{"Penny  Black"} << QStringList{"GB"}
                                            << QStringList{"https://d.test/en/items?searchString=Penny++Black+GB"};
        QTest::newRow("an empty text searches the category")
            << QStringList{""} << QStringList{"GB"} << QStringList{"https://d.test/en/items?searchString=+GB"};
    }

    void delcampe()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, expected);
        Collection f(texts, categories);
        f.select({0});
        Captured captured;
        f.c.OnLookDelcampe();
        QCOMPARE(captured.addresses(), expected);
    }

    // The current row on BidStart; the title stands in for a missing "id".
    void bidStart()
    {
        Collection f({"Penny Black"}, {"GB"}, true);
        f.select({0});
        Captured captured;
        f.c.OnLookSW();
        QCOMPARE(captured.addresses(),
                 QStringList{"https://b.test/search_results.php?keywords=Penny+Black+GB&category=1&advsrc=&submitsearch="});
    }

    // A page nothing opens is told of once; nothing selected opens nothing.
    void failuresAndNothingSelected()
    {
        Collection f({"a", "b"});
        f.select({0, 1});
        Captured captured;
        captured.desktopTakesIt = false;
        f.c.OnLookDelcampe();
        QCOMPARE(captured.opened.size(), 1);
        QCOMPARE(captured.boxes.size(), 1);
        QVERIFY(captured.boxes.first().startsWith("Message|Nothing on this system could open"));
        f.select({});
        captured.opened.clear();
        f.c.OnLookEBayCom();
        QVERIFY(captured.opened.isEmpty());
    }

    // The item menu reaches the look-ups; the image-search application is not for this system.
    void itemMenuEntries()
    {
        Collection f({"Penny"});
        f.select({0});
        Captured captured;
        QAction *trovix = nullptr;
        for (QAction *a : f.c.itemMenu->actions()) {
            if (a->text() == "Find on Delcampe")
                a->trigger();
            if (a->text() == "Trovix")
                trovix = a;
        }
        QCOMPARE(captured.opened.size(), 1);
        QVERIFY(trovix && !trovix->isEnabled());
        QCOMPARE(trovix->toolTip(), QString("Trovix is not available on this system"));
    }
};

ZT_TEST_WIDGETS_MAIN(TestLookups)
#include "tst_lookups.moc"
