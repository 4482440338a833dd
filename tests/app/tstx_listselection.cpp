#include <QtTest>

#include "../document/DocumentFixture.h"
#include "AweasomeAction.h"
#include "CCategoryList.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CTreeWidget.h"
#include "GridCollection.h"
#include "GridRoles.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QSplitter>

#include <memory>

// Which item is current, highlighted and previewed after a search, a filter, the tags or the
// category tree changed what the grid lists; and the tree's choice when the tree goes out of
// sight.

using D = CDataFile;

namespace {

// Sorted by title: Basel Dove, Blue Mauritius, Inverted Jenny, Penny Black, Penny Red,
// Treskilling Yellow. Every second one is French.
const QStringList kTitles{"Penny Black", "Penny Red", "Blue Mauritius", "Inverted Jenny", "Basel Dove",
                          "Treskilling Yellow"};
const QString kBritain = QStringLiteral("Britain");
const QString kFrance = QStringLiteral("France");

// Every dialog the commands open is closed at once; what they change is set beforehand.
class Unanswered
{
public:
    Unanswered()
    {
        m_previous = ModalSeam::install([](const ModalSeam::Request &) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = -1;
            return a;
        });
    }
    ~Unanswered() { ModalSeam::install(m_previous); }

private:
    ModalSeam::Handler m_previous;
};

} // namespace

class TestListSelection : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCollector> m_collector;

    CCollector &c() { return *m_collector; }
    D &doc() { return *m_collector->datafile; }
    CDataGrid *grid() { return m_collector->listWidget->dataGrid; }

    void makeCollection()
    {
        makeListedCollection(doc(), {D::FT_STRING, D::FT_CATEGORY});
        doc().doc.docHeader[1].key = QStringLiteral("country");
        doc().doc.docHeader[1].values = QStringList{kBritain, kFrance};
        for (int i = 0; i < kTitles.size(); ++i) {
            D::slinedata *r = appendRecord(doc());
            r->setStringValue(0, kTitles.at(i), D::FT_STRING);
            r->setSearchText(0, kTitles.at(i), D::FT_STRING);
            r->setCategoryValue(1, i % 2 ? kFrance : kBritain);
        }
        D::sFilter french;
        french.name = QStringLiteral("French");
        french.conditions = {filterCondition(D::FL_OR, 1, D::FO_EQUAL, kFrance)};
        doc().doc.filters = {french};
        doc().updateDocumentState();
    }

    int rowOf(const QString &title)
    {
        for (int row = 0; row < grid()->rowCount(); ++row) {
            if (grid()->item(row, 0)->text() == title)
                return row;
        }
        return -1;
    }

    // The title of the current row when that row is the one highlighted and its item the one
    // previewed; what is wrong otherwise.
    QString currentShown()
    {
        const int row = grid()->currentRow();
        if (row < 0)
            return QStringLiteral("no current row");
        const QModelIndexList rows = grid()->selectionModel()->selectedRows();
        if (rows.size() != 1 || rows.first().row() != row)
            return QStringLiteral("row %1 current, %2 rows highlighted").arg(row).arg(rows.size());
        const int id = grid()->item(row, 0)->data(GridRoles::ItemId).toInt();
        D::slinedata *record = doc().doc.records.value(doc().recordIndexById(id));
        if (c().itemPreview->shownRecord() != record || c().itemPreview->showsWelcome())
            return QStringLiteral("%1 current, another previewed").arg(grid()->item(row, 0)->text());
        return grid()->item(row, 0)->text();
    }

    void makeCurrent(const QString &title)
    {
        if (title.isEmpty()) {
            grid()->setCurrentCell(-1, -1);
            grid()->clearSelection();
            c().showCurrentItem(false);
            return;
        }
        const int row = rowOf(title);
        QVERIFY2(row >= 0, qPrintable(title));
        grid()->setCurrentCell(row, 0);
        emit grid()->itemClicked(grid()->item(row, 0));
        QCOMPARE(currentShown(), title);
    }

    void search(const QString &text)
    {
        c().slotOnSearch(text);
        QVERIFY2(QTest::qWaitFor([&] { return c().searchTimerId == -1; }, 10000), "the search never refilled");
    }

    QTreeWidgetItem *group(const QString &value)
    {
        QTreeWidgetItem *all = c().catList->tree->topLevelItem(0);
        for (int i = 0; all && i < all->childCount(); ++i) {
            if (all->child(i)->text(3) == value)
                return all->child(i);
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath()));
        CCollector::setDeferredStartEnabled(false);
        m_collector = std::make_unique<CCollector>(nullptr);
        // Shown and active, as in use: a grid that takes the focus with no row current makes
        // one current by itself.
        c().resize(1000, 700);
        c().addWidgetRedesignContentLayput(c().outerSplitter);
        c().show();
        c().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&c()));
    }

    void init()
    {
        makeCollection();
        doc().filterId = 0;
        doc().doc.categorySelectionOn = false;
        c().catList->OnItemChanged(nullptr, 0);
        c().catList->buildCategoryMenu(&doc());
        c().layoutActions.at(0)->trigger();
        c().refillViews(false, false, QString());
        // By title, A to Z: "first" below means first in this order.
        grid()->sortByColumn(0, Qt::AscendingOrder);
        c().updateControlStatus(false, false);
    }

    // The current item stays current while it is listed; otherwise the first listed item
    // becomes current. Either way its row is the one highlighted and it is previewed.
    void oneRuleAfterTheListChanged_data()
    {
        QTest::addColumn<QString>("start");   // the current item before, "" for none
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("current"); // after
        QTest::addColumn<int>("rows");

        QTest::newRow("search still lists it") << "Penny Red" << "search" << "Penny Red" << 2;
        QTest::newRow("search leaves it out") << "Basel Dove" << "search" << "Penny Black" << 2;
        QTest::newRow("search cleared, it stays") << "Penny Red" << "search, then clear" << "Penny Red" << 6;
        QTest::newRow("search cleared after it left")
            << "Basel Dove" << "search, then clear" << "Penny Black" << 6;
        QTest::newRow("filter still lists it") << "Penny Red" << "filter" << "Penny Red" << 3;
        QTest::newRow("filter leaves it out") << "Basel Dove" << "filter" << "Inverted Jenny" << 3;
        QTest::newRow("tags still list it") << "Blue Mauritius" << "tags" << "Blue Mauritius" << 3;
        QTest::newRow("tags leave it out") << "Penny Red" << "tags" << "Basel Dove" << 3;
        QTest::newRow("tags cleared, none current") << "" << "tags cleared" << "Basel Dove" << 6;
        QTest::newRow("tree group still lists it") << "Treskilling Yellow" << "tree" << "Treskilling Yellow" << 3;
        QTest::newRow("tree group leaves it out") << "Penny Black" << "tree" << "Inverted Jenny" << 3;
        QTest::newRow("tree back to all") << "" << "tree, then all" << "Inverted Jenny" << 6;
    }

    void oneRuleAfterTheListChanged()
    {
        QFETCH(QString, start);
        QFETCH(QString, command);
        QFETCH(QString, current);
        QFETCH(int, rows);
        makeCurrent(start);
        Unanswered seam;

        if (command.startsWith("search")) {
            search(QStringLiteral("Penny"));
            if (command.endsWith("clear"))
                search(QString(""));
        } else if (command == "filter") {
            // The editor opens on the document's filter and leaves it chosen.
            doc().filterId = 2;
            c().OnFilter();
        } else if (command.startsWith("tags")) {
            D::sheaderdata &country = doc().doc.docHeader[1];
            country.inSelection = 1;
            country.selectedValues = QStringList{kBritain};
            doc().doc.categorySelectionOn = true;
            if (command == "tags cleared") {
                c().OnTagsTrig();
                makeCurrent(QString());
                doc().doc.categorySelectionOn = false;
            }
            c().OnTagsTrig();
        } else {
            QTreeWidgetItem *french = group(kFrance);
            QVERIFY(french);
            c().catList->OnItemChanged(french, 0);
            if (command.endsWith("all"))
                c().catList->OnItemChanged(c().catList->tree->topLevelItem(0), 0);
        }
        QCOMPARE(grid()->rowCount(), rows);
        QCOMPARE(currentShown(), current);
    }

    // A tree that a layout change or a drag hides gives up its choice: every item is listed
    // again and the current item stays. A layout that shows the tree keeps the choice.
    void hiddenTreeListsEverything_data()
    {
        QTest::addColumn<QString>("hiding");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Vertical") << "layout 2" << false;
        QTest::newRow("Horizontal") << "layout 3" << false;
        QTest::newRow("Combined layout") << "layout 1" << true;
        QTest::newRow("dragged shut") << "drag" << false;
    }

    void hiddenTreeListsEverything()
    {
        QFETCH(QString, hiding);
        QFETCH(bool, kept);
        QTreeWidgetItem *french = group(kFrance);
        QVERIFY(french);
        c().catList->tree->setCurrentItem(french);
        c().catList->OnItemChanged(french, 0);
        makeCurrent(QStringLiteral("Penny Red"));
        QCOMPARE(grid()->rowCount(), 3);

        if (hiding == "drag") {
            QSplitter *outer = c().outerSplitter;
            const int all = outer->sizes().value(0) + outer->sizes().value(1);
            outer->setSizes({0, all});
            emit outer->splitterMoved(0, 1);
        } else {
            c().layoutActions.at(hiding.mid(7).toInt())->trigger();
        }
        QCOMPARE(grid()->rowCount(), kept ? 3 : 6);
        QCOMPARE(c().catList->selectedFieldIndex(), kept ? 1 : -1);
        QCOMPARE(c().catList->tree->currentItem() != nullptr, kept);
        QCOMPARE(currentShown(), QString("Penny Red"));
    }
};

ZT_TEST_WIDGETS_MAIN(TestListSelection)
#include "tstx_listselection.moc"
