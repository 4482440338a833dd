/*
 * Runs the collector's look-up commands and checks which addresses reach the browser and which
 * message boxes appear. A typical test builds a Collection, selects rows, creates a Captured and
 * then calls a command; Captured replaces the installed URL and box handlers until it goes out of
 * scope, so no browser or dialog opens. Slots ending in _data supply rows, and the slot of the
 * same name runs once per row, mostly comparing whole encoded addresses. eBay addresses end in
 * random numbers, which are either cut off before comparing or replayed from an equal seed. The
 * last test instead checks that building a controller passes the stored catalogue hosts on to
 * Script.
 */
#include <QtTest>

#include "ControllerTestSetup.h"
#include "CAppSettings.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "GridCollection.h"
#include "GridRoles.h"
#include "LookUpRandom.h"
#include "ModalSeam.h"
#include "Script.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QMenu>
#include <QRandomGenerator>

using D = CDataFile;

namespace {

// The addresses handed to the browser, and the boxes shown.
struct Captured
{
    // Filled in the order the pages are requested, including requests that desktopTakesIt then
    // reports as failed.
    QList<QUrl> opened;
    QStringList boxes;
    // The handler's return value. Setting it to false plays a desktop that cannot open the page.
    bool desktopTakesIt = true;
    // The handlers found at construction. The destructor puts them back, so nested captures must
    // end in reverse order of creation.
    UrlOpener::Handler previousUrls;
    ModalSeam::Handler previousBoxes;
    Captured()
    {
        // The lambda holds this object's address, so a Captured must stay in place, uncopied,
        // while it is installed.
        previousUrls = UrlOpener::install([this](const QUrl &u) {
            opened << u;
            return desktopTakesIt;
        });
        // Each box is answered at once, so no test waits for a user. Title and text are joined
        // with "|", the form failuresAndNothingSelected compares against.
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
        // The encoded form shows the escapes that are really sent; a display form could hide the
        // difference between "%2B" and "+".
        QStringList out;
        for (const QUrl &u : opened)
            out << QString::fromUtf8(u.toEncoded());
        return out;
    }
};

// Which of the two search fields the collection has.
enum class Keys { IdAndTitle, TitleOnly, Neither };

// One item per search text (and category). The search text sits in the "id" field, or in
// "title" when there is no "id"; with both, "title" comes first and holds another text, so
// only the key can make "id" win. Rows are in item order.
struct Collection
{
    CCollector c{nullptr};
    explicit Collection(const QStringList &texts, const QStringList &categories = {}, Keys keys = Keys::IdAndTitle)
    {
        makeListedCollection(*c.datafile, {D::FT_STRING, D::FT_STRING, D::FT_STRING, D::FT_STRING});
        // The header needs its four columns before the keys are set here. With TitleOnly the keys
        // become order, other, title, cat; with Neither they are order, other, name, cat, so the
        // text is present but under a key that is not searched.
        QList<D::sheaderdata> &h = c.datafile->doc.docHeader;
        h[0].key = "order";
        h[1].key = keys == Keys::IdAndTitle ? "title" : "other";
        h[2].key = keys == Keys::IdAndTitle ? "id" : keys == Keys::TitleOnly ? "title" : "name";
        h[3].key = "cat";
        c.datafile->updateDocumentState();
        for (int i = 0; i < texts.size(); ++i) {
            D::slinedata *r = appendRecord(*c.datafile);
            // Two digits keep text order equal to item order: "02" sorts before "10", while a bare
            // "2" would sort after it. This holds for up to 100 items.
            r->setStringValue(0, QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), D::FT_STRING);
            r->setStringValue(1, QStringLiteral("Not this"), D::FT_STRING);
            r->setStringValue(2, texts.at(i), D::FT_STRING);
            // value() gives an empty string past the end of the list, so a short or omitted
            // category list means items without a category.
            r->setStringValue(3, categories.value(i), D::FT_STRING);
        }
        c.datafile->updateDocumentState();
        c.refillViews(false, false, QString());
        // After this sort, grid row n shows texts.at(n), which the row numbers given to select()
        // rely on.
        c.listWidget->dataGrid->sortItems(0, Qt::AscendingOrder);
        // Each site gets its own host, so an address tells which command opened it. The eBay
        // setting already ends in the query key and gets words appended directly; for the other
        // two, the command adds the path and key.
        c.settings->setAddress(CAppSettings::kEBayComAddress, "https://e.test/sch/i.html?_nkw=");
        c.settings->setAddress(CAppSettings::kDelcampeAddress, "https://d.test/en");
        c.settings->setAddress(CAppSettings::kBidStartAddress, "https://b.test");
    }
    // Selects the rows (column 0 only, as a click on the row does for the look-ups); the first
    // becomes the current row.
    void select(const QList<int> &rows)
    {
        CDataGrid *g = c.listWidget->dataGrid;
        g->clearSelection();
        for (int row : rows)
            g->item(row, 0)->setSelected(true);
        // NoUpdate moves the current cell without touching the selection just made. For {3, 1},
        // rows 1 and 3 are selected and row 3 is current. With no rows, the current cell stays
        // where it was.
        if (!rows.isEmpty())
            g->setCurrentCell(rows.first(), 0, QItemSelectionModel::NoUpdate);
    }
};

using Command = void (CCollector::*)();

// The eBay address without its random tracking part.
QString withoutTracking(const QString &address)
{
    // If the marker is missing, indexOf gives -1 and left(-1) returns the whole address. A missing
    // tracking part therefore goes unnoticed here; eBayTracking is the test that requires it.
    return address.left(address.indexOf("&_trksid=p"));
}

// The raw value of `key` in the address's query, split at "+", each piece decoded.
QStringList decodedPieces(const QUrl &url, const QString &key)
{
    // Splitting has to come before decoding. The word "1+1" travels as "1%2B1", so it survives the
    // split as one piece and only then becomes "1+1" again.
    const QString query = QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded));
    // Matches "?key=", so the key must be the first parameter of the query. The 2 skips the "?"
    // and the "=": for "_nkw" the value starts 6 characters after the match.
    const int start = query.indexOf(QLatin1Char('?') + key + QLatin1Char('=')) + key.size() + 2;
    int end = query.indexOf(QLatin1Char('&'), start);
    // No further parameter follows, as in a Delcampe address, so the value runs to the end.
    if (end < 0)
        end = query.size();
    QStringList pieces;
    for (const QString &raw : query.mid(start, end - start).split(QLatin1Char('+')))
        pieces << QUrl::fromPercentEncoding(raw.toUtf8());
    return pieces;
}

// Gives rows 0 to count - 1, so rowsUpTo(3) is 0, 1, 2.
QList<int> rowsUpTo(int count)
{
    QList<int> rows;
    for (int i = 0; i < count; ++i)
        rows << i;
    return rows;
}

} // namespace

// Qt Test runs each private slot as a test, apart from the _data slots and initTestCase, which
// runs before the others.
class TestLookups : public QObject
{
    Q_OBJECT

private slots:
    // If this fails, the remaining tests are skipped. The message shows the home directory in use.
    void initTestCase() { QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath())); }

    void eBay_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("expected");
        const QString base = "https://e.test/sch/i.html?_nkw=stamps";
        // The expected addresses stop here because eBay() removes the tracking part before
        // comparing.
        const QString tail = "&_sacat=See-All-Categories";
        // Leading, trailing and doubled spaces leave no empty words, so there is no "++" in the
        // result.
        QTest::newRow("words split at spaces, category appended")
            << QStringList{" Penny  Black "} << QStringList{"GB  1840"} << QList<int>{0}
            << QStringList{base + "+Penny+Black+GB+1840" + tail};
        // Selecting {3, 1} makes row 3 current, yet "b" from row 1 must open before "d".
        QTest::newRow("selected rows from the top, whatever the current row")
            << QStringList{"a", "b", "c", "d"} << QStringList() << QList<int>{3, 1}
            << QStringList{base + "+b" + tail, base + "+d" + tail};
        // Row 2 still has the category "GB", but that is not enough for a search, and "four" below
        // it is not reached. Delcampe differs here, see delcampe_data.
        QTest::newRow("an empty text stops at its row")
            << QStringList{"one", "two", "", "four"} << QStringList{"GB", "GB", "GB", "GB"} << rowsUpTo(4)
            << QStringList{base + "+one+GB" + tail, base + "+two+GB" + tail};
        QTest::newRow("only spaces stop like an empty text")
            << QStringList{"   ", "two"} << QStringList() << rowsUpTo(2) << QStringList();
        QStringList fifteen;
        QStringList ten;
        // Selects s00 to s14 and expects pages for s00 to s09 only.
        for (int i = 0; i < 15; ++i) {
            fifteen << QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'));
            if (i < 10)
                ten << base + "+" + fifteen.last() + tail;
        }
        QTest::newRow("ten pages at most, the first ten from the top") << fifteen << QStringList() << rowsUpTo(15) << ten;
    }

    void eBay()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, categories);
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, expected);
        Collection f(texts, categories);
        f.select(selected);
        // Created after the Collection, so setting up adds nothing to the record, and destroyed
        // before it, so the old handlers are back when the controller goes.
        Captured captured;
        f.c.OnLookEBayCom();
        QStringList got;
        for (const QString &a : captured.addresses())
            got << withoutTracking(a);
        QCOMPARE(got, expected);
        // Stopping at an empty text or at the tenth page is silent.
        QVERIFY(captured.boxes.isEmpty());
    }

    // Each of the six sites passes its own address; the one setting changed shows in its page.
    void eBaySites_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("entry");
        QTest::newRow("com") << CAppSettings::kEBayComAddress << "eBay.com";
        QTest::newRow("co.uk") << CAppSettings::kEBayCoUkAddress << "eBay.co.uk";
        QTest::newRow("fr") << CAppSettings::kEBayFrAddress << "eBay.fr";
        QTest::newRow("de") << CAppSettings::kEBayDeAddress << "eBay.de";
        QTest::newRow("es") << CAppSettings::kEBayEsAddress << "eBay.es";
        QTest::newRow("it") << CAppSettings::kEBayItAddress << "eBay.it";
    }

    void eBaySites()
    {
        QFETCH(QString, setting);
        QFETCH(QString, entry);
        Collection f({"Penny"});
        // Checks that the stored address ends in the query key, since the replacement below is
        // given the same form and words are appended straight to it.
        QVERIFY2(f.c.settings->address(setting).endsWith("?_nkw="), qPrintable(f.c.settings->address(setting)));
        // The entry's name in the path reveals which setting the menu action read; an action wired
        // to another site would open a different address.
        f.c.settings->setAddress(setting, "https://test.invalid/" + entry + "?_nkw=");
        f.select({0});
        Captured captured;
        QAction *action = nullptr;
        for (QAction *a : f.c.ebayMenu->actions())
            if (a->text() == entry)
                action = a;
        // Stops the test when the menu has no such entry, before the null pointer would be used.
        QVERIFY2(action, qPrintable(entry));
        action->trigger();
        QCOMPARE(captured.opened.size(), 1);
        QVERIFY2(captured.addresses().first().startsWith("https://test.invalid/" + entry + "?_nkw=stamps+Penny&"),
                 qPrintable(captured.addresses().first()));
    }

    // The tracking numbers r1 < 9999, r2 < 999, r3 < 9999 are drawn in that order for each
    // page and written r3, r2, r1.
    void eBayTracking()
    {
        Collection f({"a", "b", "c"});
        f.select(rowsUpTo(3));
        // Two generators with the same seed yield the same sequence: the commands draw from one,
        // and the other replays the draws for comparison. One extra draw, or a different bound or
        // order, would shift the numbers that follow.
        QRandomGenerator seeded(20261215);
        QRandomGenerator same(20261215);
        QRandomGenerator *const previous = installLookUpRandom(&seeded);
        Captured captured;
        f.c.OnLookEBayCom();
        // Put back before any check, because a failing QCOMPARE returns at once and would leave a
        // pointer to the local generator installed.
        installLookUpRandom(previous);
        QCOMPARE(captured.opened.size(), 3);
        // The "$" requires the tracking part to be the last thing in the address.
        const QRegularExpression form("&_trksid=p(\\d+)\\.c0\\.m(\\d+)\\.l(\\d+)$");
        for (const QString &address : captured.addresses()) {
            const QRegularExpressionMatch m = form.match(address);
            QVERIFY2(m.hasMatch(), qPrintable(address));
            // These three draws must stay in this order. The first one, r1, is compared with the
            // last number in the address.
            const quint32 r1 = same.bounded(9999);
            const quint32 r2 = same.bounded(999);
            const quint32 r3 = same.bounded(9999);
            QCOMPARE(m.captured(1).toUInt(), r3);
            QCOMPARE(m.captured(2).toUInt(), r2);
            QCOMPARE(m.captured(3).toUInt(), r1);
        }
        // The process's own generator keeps the numbers inside their bounds too.
        captured.opened.clear();
        for (int run = 0; run < 20; ++run)
            f.c.OnLookEBayCom();
        // 20 runs over 3 selected rows give 60 pages.
        QCOMPARE(captured.opened.size(), 60);
        for (const QString &address : captured.addresses()) {
            const QRegularExpressionMatch m = form.match(address);
            QVERIFY2(m.hasMatch(), qPrintable(address));
            // bounded(n) gives 0 to n - 1, so the bound itself must not appear.
            QVERIFY2(m.captured(1).toUInt() < 9999 && m.captured(2).toUInt() < 999 && m.captured(3).toUInt() < 9999,
                     qPrintable(address));
        }
    }

    void delcampe_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("expected");
        const QString base = "https://d.test/en/items?searchString=";
        // Each space becomes its own "+", so the two spaces in "Penny  Black" give "++", where
        // eBay and BidStart would give a single one.
        QTest::newRow("runs of spaces stay runs of +")
            << QStringList{"Penny  Black"} << QStringList{"GB 1840"} << QStringList{base + "Penny++Black+GB+1840"};
        QTest::newRow("no category, nothing appended") << QStringList{"Penny"} << QStringList() << QStringList{base + "Penny"};
        // Row 2 opens a page for "+GB", an empty text joined to its category, and the walk
        // continues to "four". On eBay the same rows end after "two".
        QTest::newRow("an empty text goes on with the category")
            << QStringList{"one", "two", "", "four"} << QStringList{"GB", "GB", "GB", "GB"}
            << QStringList{base + "one+GB", base + "two+GB", base + "+GB", base + "four+GB"};
        QStringList fifteen;
        QStringList ten;
        for (int i = 0; i < 15; ++i) {
            fifteen << QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'));
            if (i < 10)
                ten << base + fifteen.last();
        }
        QTest::newRow("ten pages at most") << fifteen << QStringList() << ten;
    }

    void delcampe()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, expected);
        Collection f(texts, categories);
        f.select(rowsUpTo(texts.size()));
        Captured captured;
        f.c.OnLookDelcampe();
        QCOMPARE(captured.addresses(), expected);
    }

    void bidStart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("expected");
        const QString base = "https://b.test/search_results.php?keywords=";
        const QString tail = "&category=1&advsrc=&submitsearch=";
        QTest::newRow("words split at spaces, category appended")
            << "Penny  Black" << "GB 1840" << QStringList{base + "Penny+Black+GB+1840" + tail};
        // A text of spaces counts as empty, and the category alone does not start a search.
        QTest::newRow("an empty text opens nothing") << " " << "GB" << QStringList();
    }

    void bidStart()
    {
        QFETCH(QString, text);
        QFETCH(QString, category);
        QFETCH(QStringList, expected);
        // The tested text sits in row 1, so a command that read the first row would search for
        // "other" and fail.
        Collection f({"other", text}, {"", category});
        f.select({1});
        Captured captured;
        f.c.OnLookSW();
        QCOMPARE(captured.addresses(), expected);
    }

    // "id" is searched when the collection has it, else "title"; with neither nothing opens.
    void searchTextSource_data()
    {
        // The enum travels as an int and is cast back to Keys in the test.
        QTest::addColumn<int>("keys");
        QTest::addColumn<bool>("opens");
        QTest::newRow("id before title") << int(Keys::IdAndTitle) << true;
        QTest::newRow("title without id") << int(Keys::TitleOnly) << true;
        QTest::newRow("neither") << int(Keys::Neither) << false;
    }

    void searchTextSource()
    {
        QFETCH(int, keys);
        QFETCH(bool, opens);
        Collection f({"Penny"}, {}, Keys(keys));
        f.select({0});
        Captured captured;
        for (Command command : {&CCollector::OnLookSW, &CCollector::OnLookEBayCom, &CCollector::OnLookDelcampe})
            (f.c.*command)();
        // One selected row and three commands give three pages, or none when no search field
        // exists.
        QCOMPARE(captured.opened.size(), opens ? 3 : 0);
        for (const QString &address : captured.addresses()) {
            // One form per site: BidStart has "=Penny&", eBay has "+Penny&" after "stamps", and
            // Delcampe ends in "=Penny".
            QVERIFY2(address.contains("=Penny&") || address.contains("+Penny&") || address.endsWith("=Penny"),
                     qPrintable(address));
            // "Not this" fills column 1, which is "title" beside an "id" and "other" without one.
            // Seeing it means the wrong field was read.
            QVERIFY2(!address.contains("Not"), qPrintable(address));
        }
    }

    // Only String fields are read: a "cat" (or "id") of another type gives no text, not the
    // text of the next String field, as with the stamp template's catalogue category.
    void fieldsOfOtherTypes_data()
    {
        QTest::addColumn<QString>("categoryKeyed");
        QTest::addColumn<QStringList>("expected");
        const QString tail = "&_sacat=See-All-Categories";
        // Neither the category's "Gibbons" nor the size text may appear in the address.
        QTest::newRow("cat a category") << "cat" << QStringList{"https://e.test/sch/i.html?_nkw=stamps+SG+12" + tail};
        // Here "title" holds "SG 12", but an "id" field of the wrong type does not make the search
        // fall back to it.
        QTest::newRow("id a category: no search text") << "id" << QStringList();
    }

    void fieldsOfOtherTypes()
    {
        QFETCH(QString, categoryKeyed);
        QFETCH(QStringList, expected);
        Collection f({"SG 12"});
        CDataFile &d = *f.c.datafile;
        makeListedCollection(d, {D::FT_STRING, D::FT_STRING, D::FT_CATEGORY, D::FT_STRING});
        // Gives order, id, cat, size for the first data row and order, title, id, size for the
        // second. The keyed category is column 2 both times.
        const QStringList keys{"order", categoryKeyed == "id" ? "title" : "id", categoryKeyed, "size"};
        for (int i = 0; i < keys.size(); ++i)
            d.doc.docHeader[i].key = keys.at(i);
        d.updateDocumentState();
        D::slinedata *r = appendRecord(d);
        r->setStringValue(0, "00", D::FT_STRING);
        r->setStringValue(1, "SG 12", D::FT_STRING);
        r->setCategoryValue(2, "Gibbons");
        // The String field right after the category. Its text would show up in the address if the
        // reader skipped ahead to the next String field.
        r->setStringValue(3, "24 x 30 mm", D::FT_STRING);
        d.updateDocumentState();
        f.c.refillViews(false, false, QString());
        f.select({0});
        Captured captured;
        f.c.OnLookEBayCom();
        QStringList got;
        for (const QString &a : captured.addresses())
            got << withoutTracking(a);
        QCOMPARE(got, expected);
    }

    // A word is data: split at "+" and decoded, the query gives the words back, whatever
    // characters they hold.
    void wordsStayWords_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("leading");
        // The number indexes the commands array in wordsStayWords, so both lists must keep the
        // same order.
        QTest::newRow("BidStart") << 0 << "keywords" << QStringList();
        // eBay searches start with the fixed word "stamps", which comes before the item's own
        // words.
        QTest::newRow("eBay") << 1 << "_nkw" << QStringList{"stamps"};
        QTest::newRow("Delcampe") << 2 << "searchString" << QStringList();
    }

    void wordsStayWords()
    {
        QFETCH(int, command);
        QFETCH(QString, key);
        QFETCH(QStringList, leading);
        // Each word holds a character that has a meaning in an address or lies outside ASCII. None
        // contains a space, because spaces separate the words once they are joined.
        const QStringList words{"A&B", "#3", "1+1", QString::fromUtf8("Réunion"), "50%", "x=y", "a/b?c"};
        const QStringList categoryWords{QString::fromUtf8("Océanie"), "&submitsearch=1"};
        Collection f({words.join(' ')}, {categoryWords.join(' ')});
        f.select({0});
        Captured captured;
        const Command commands[] = {&CCollector::OnLookSW, &CCollector::OnLookEBayCom, &CCollector::OnLookDelcampe};
        (f.c.*commands[command])();
        QCOMPARE(captured.opened.size(), 1);
        const QUrl url = captured.opened.first();
        QCOMPARE(decodedPieces(url, key), leading + words + categoryWords);
        // Nothing of the words leaks into the rest of the query.
        const QUrlQuery query(url);
        QCOMPARE(query.queryItems().first().first, key);
        // Left unencoded, the category word "&submitsearch=1" would add a parameter of its own.
        // BidStart has a submitsearch parameter anyway, so there the value must still be empty.
        QVERIFY2(!query.hasQueryItem("submitsearch") || command == 0, qPrintable(url.toString()));
        if (command == 0)
            QCOMPARE(query.queryItemValue("submitsearch"), QString());
        // An unencoded "#3" would start a fragment and cut the query short.
        QVERIFY2(url.fragment().isEmpty(), qPrintable(url.toString()));
    }

    // The current row must name an item: an id that is no number, or names no item, opens nothing.
    void unusableRows_data()
    {
        QTest::addColumn<QVariant>("id");
        QTest::newRow("not a number") << QVariant(QStringLiteral("x"));
        QTest::newRow("no such item") << QVariant(987654);
    }

    void unusableRows()
    {
        QFETCH(QVariant, id);
        Collection f({"one", "two"});
        // Only row 0 is spoiled. Row 1 still names a real item, so the second half can show that
        // the walk ends before reaching it.
        f.c.listWidget->dataGrid->item(0, 0)->setData(GridRoles::ItemId, id);
        Captured captured;
        f.select({0});
        f.c.OnLookSW();
        QVERIFY(captured.opened.isEmpty());
        // For the selected rows it stops the walk: the row below is not searched by either site.
        f.select({0, 1});
        f.c.OnLookEBayCom();
        f.c.OnLookDelcampe();
        QVERIFY(captured.opened.isEmpty());
        // Rows that name no item are passed over without a message.
        QVERIFY(captured.boxes.isEmpty());
    }

    // A page nothing opens is told of once; nothing selected opens nothing.
    void failuresAndNothingSelected()
    {
        Collection f({"a", "b"});
        f.select({0, 1});
        Captured captured;
        captured.desktopTakesIt = false;
        f.c.OnLookDelcampe();
        // Two rows are selected but one address is recorded: the failed page ends the walk, so the
        // user sees one box and not one per row.
        QCOMPARE(captured.opened.size(), 1);
        QCOMPARE(captured.boxes.size(), 1);
        QVERIFY(captured.boxes.first().startsWith("Message|Nothing on this system could open"));
        // Clears the selection but leaves the current cell on row 0, so these two commands must go
        // by the selection and not by the current row.
        f.select({});
        captured.opened.clear();
        f.c.OnLookEBayCom();
        f.c.OnLookDelcampe();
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
            if (a->text() == "Find on Delcampe" || a->text() == "Find on SW")
                a->trigger();
            if (a->text() == "Trovix")
                trovix = a;
        }
        // The addresses come in menu order, which places the Delcampe entry before the SW one.
        QCOMPARE(captured.addresses(),
                 QStringList({"https://d.test/en/items?searchString=Penny",
                              "https://b.test/search_results.php?keywords=Penny&category=1&advsrc=&submitsearch="}));
        QVERIFY(trovix && !trovix->isEnabled());
        QCOMPARE(trovix->toolTip(), QString("Trovix is not available on this system"));
        // A QMenu hides its actions' tooltips by default, so without this the reason for the
        // disabled entry would not be seen.
        QVERIFY(f.c.itemMenu->toolTipsVisible());
    }

    // The catalogue's site and picture host the parsers use are the settings the controller
    // starts with: the public hosts, or the ones a user (or a test) stored.
    void catalogueHostsForTheParsers_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("images");
        QTest::addColumn<QString>("siteHost");
        QTest::newRow("public hosts") << "" << "" << "colnect.com";
        // The site host is expected without its scheme but with its port, while the image host is
        // compared as the full address with scheme.
        QTest::newRow("a local catalogue") << "http://127.0.0.1:8080" << "http://127.0.0.1:8081" << "127.0.0.1:8080";
    }

    void catalogueHostsForTheParsers()
    {
        QFETCH(QString, site);
        QFETCH(QString, images);
        QFETCH(QString, siteHost);
        {
            // The settings must be saved before the controller below is built, because it picks up
            // the hosts as it starts.
            CAppSettings stored;
            stored.loadSettings();
            stored.setAddress(CAppSettings::kColnectSiteAddress,
                              site.isEmpty() ? CAppSettings::defaultAddress(CAppSettings::kColnectSiteAddress) : site);
            stored.setAddress(CAppSettings::kColnectImageAddress,
                              images.isEmpty() ? CAppSettings::defaultAddress(CAppSettings::kColnectImageAddress)
                                               : images);
            QVERIFY(stored.saveSettings());
        }
        // Clears what an earlier controller may have left in Script, so the values compared below
        // must come from building c.
        Script::setColnectSiteHost(QString());
        Script::setColnectImageHost(QString());
        CCollector c(nullptr);
        QCOMPARE(Script::colnectSiteHost(), siteHost);
        QCOMPARE(Script::colnectImageHost(), images.isEmpty() ? QStringLiteral("https://i.colnect.net") : images);
        // Public hosts are not written into the settings file.
        QCOMPARE(c.settings->storedAnswers.contains(QString(CAppSettings::kAddressKeyPrefix)
                                                     + CAppSettings::kColnectSiteAddress),
                 !site.isEmpty());
        // Writes the default hosts back, so controllers built later do not start with the local
        // catalogue.
        CAppSettings reset;
        reset.loadSettings();
        reset.setAddress(CAppSettings::kColnectSiteAddress, CAppSettings::defaultAddress(CAppSettings::kColnectSiteAddress));
        reset.setAddress(CAppSettings::kColnectImageAddress,
                         CAppSettings::defaultAddress(CAppSettings::kColnectImageAddress));
        QVERIFY(reset.saveSettings());
    }
};

// The moc file included below is needed because a class with Q_OBJECT is defined in this .cpp and
// not in a header.
ZT_TEST_WIDGETS_MAIN(TestLookups)
#include "tst_lookups.moc"
