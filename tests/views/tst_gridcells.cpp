#include <QtTest>

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CStorage.h"
#include "GridRoles.h"
#include "MyTableWidgetItem.h"
#include "ZtTestEnvironment.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

using D = CDataFile;

namespace {

// A cell as the controller's fill makes it: display text and typed sort value.
struct Cell
{
    QString text;
    QVariant sort;
};

MyTableWidgetItem *makeCell(D *doc, const Cell &c)
{
    auto *item = new MyTableWidgetItem(doc, 0);
    item->setItemText(c.text);
    if (c.sort.isValid())
        item->setData(GridRoles::SortValue, c.sort);
    return item;
}

int packedDate(int y, int m, int d)
{
    return y * 65536 + m * 256 + d;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

Q_DECLARE_METATYPE(Cell)
Q_DECLARE_METATYPE(QTableWidgetItem *)

class TestGridCells : public QObject
{
    Q_OBJECT

private slots:
    void typedOrder_data()
    {
        QTest::addColumn<Cell>("a");
        QTest::addColumn<Cell>("b");
        // -1: a before b, 1: b before a, 0: neither.
        QTest::addColumn<int>("expected");

        QTest::newRow("numbers as numbers, not texts") << Cell{"9.5", 9.5} << Cell{"10", 10.0} << -1;
        QTest::newRow("equal numbers") << Cell{"3", 3.0} << Cell{"3.0", 3.0} << 0;
        QTest::newRow("integers") << Cell{"100", 100} << Cell{"20", 20} << 1;
        QTest::newRow("dates across a year end")
            << Cell{"12/31/2001", packedDate(2001, 12, 31)} << Cell{"01/01/2002", packedDate(2002, 1, 1)} << -1;
        QTest::newRow("partial date before full one of the same year")
            << Cell{"-/-/2001", packedDate(2001, 0, 0)} << Cell{"01/01/2001", packedDate(2001, 1, 1)} << -1;
        QTest::newRow("image list: no sort value, by text") << Cell{"b", QVariant()} << Cell{"a", QVariant()} << 1;
        QTest::newRow("texts case-sensitive, code units") << Cell{"Zebra", "Zebra"} << Cell{"apple", "apple"} << -1;
        QTest::newRow("authors by first sort name")
            << Cell{"Brown; Smith", QStringList{"Brown Ann"}} << Cell{"Smith", QStringList{"Smith"}} << -1;
        QTest::newRow("authors: an empty list counts as an empty text")
            << Cell{"", QStringList{}} << Cell{"Abel", QStringList{"Abel"}} << -1;
        QTest::newRow("a list against a plain text compares its first element")
            << Cell{"Brown", QStringList{"Brown", "Young"}} << Cell{"Adams", QString("Adams")} << 1;
        QTest::newRow("formula: a number before a text") << Cell{"12", 12.0} << Cell{"n/a", "n/a"} << -1;
        QTest::newRow("formula: a text after a number") << Cell{"abc", "abc"} << Cell{"1e9", 1e9} << 1;
        QTest::newRow("formula: a digit text stays a text") << Cell{"5", "5"} << Cell{"40", 40.0} << 1;
        QTest::newRow("NaN after every number") << Cell{"nan", kNaN} << Cell{"1e300", 1e300} << 1;
        QTest::newRow("NaN before texts") << Cell{"nan", kNaN} << Cell{"", ""} << -1;
        QTest::newRow("two NaN are equal") << Cell{"nan", kNaN} << Cell{"nan", kNaN} << 0;
        QTest::newRow("integer against double by value") << Cell{"2", 2} << Cell{"1.5", 1.5} << 1;
        QTest::newRow("a cell without sort value against a text by its display text")
            << Cell{"m", QVariant()} << Cell{"x", "a"} << 1;
        QTest::newRow("a kind the fill never makes counts as its display text")
            << Cell{"b", QVariant(QDate(2001, 1, 1))} << Cell{"c", "c"} << -1;
    }

    // Every pair is asked both ways round: an order that says yes to both, or whose answer
    // depends on which cell asks, is no order at all.
    void typedOrder()
    {
        QFETCH(Cell, a);
        QFETCH(Cell, b);
        QFETCH(int, expected);
        std::unique_ptr<MyTableWidgetItem> x(makeCell(nullptr, a));
        std::unique_ptr<MyTableWidgetItem> y(makeCell(nullptr, b));
        QCOMPARE(*x < *y, expected < 0);
        QCOMPARE(*y<*x, expected> 0);
        QVERIFY(!(*x < *x));
    }

    // A Formula column mixes numbers, texts and NaN. Sorting it many times in random orders
    // with a comparator that checks asymmetry and transitivity on the fly must always give
    // the same sequence: numbers ascending, then NaN, then texts.
    void mixedColumnSortsConsistently()
    {
        const QList<Cell> cells{{"10", 10.0},     {"9.5", 9.5}, {"n/a", "n/a"},    {"nan", kNaN},
                                {"-1", -1.0},     {"", ""},     {"abc", "abc"},    {"7", 7},
                                {"nan", kNaN},    {"10", "10"}, {"x", QVariant()}, {"B", QStringList{"B"}},
                                {"1e300", 1e300}, {"0", 0.0}};
        std::vector<std::unique_ptr<MyTableWidgetItem>> owned;
        std::vector<MyTableWidgetItem *> items;
        for (const Cell &c : cells) {
            owned.emplace_back(makeCell(nullptr, c));
            items.push_back(owned.back().get());
        }
        // Every triple: a < b and b < c imply a < c; never both a < b and b < a.
        for (auto *a : items) {
            for (auto *b : items) {
                QVERIFY2(!(*a < *b && *b < *a), qPrintable(a->text() + " / " + b->text()));
                for (auto *c : items) {
                    if (*a < *b && *b < *c)
                        QVERIFY2(*a < *c, qPrintable(a->text() + " < " + b->text() + " < " + c->text()));
                    // Incomparability is transitive too.
                    const bool ab = !(*a < *b) && !(*b < *a);
                    const bool bc = !(*b < *c) && !(*c < *b);
                    if (ab && bc)
                        QVERIFY(!(*a < *c) && !(*c < *a));
                }
            }
        }

        QStringList first;
        QRandomGenerator random(20261214);
        for (int round = 0; round < 50; ++round) {
            std::shuffle(items.begin(), items.end(), random);
            std::stable_sort(items.begin(), items.end(),
                             [](const MyTableWidgetItem *a, const MyTableWidgetItem *b) { return *a < *b; });
            QStringList order;
            for (const auto *i : items)
                order << i->text();
            if (round == 0)
                first = order;
            QCOMPARE(order, first);
        }
        QCOMPARE(first,
                 (QStringList{"-1", "0", "7", "9.5", "10", "1e300", "nan", "nan", "", "10", "B", "abc", "n/a", "x"}));
    }

    // Folding is decided by the document at the moment the text is set, and caught up with
    // lazily when folding is switched on later; once folded it stays so.
    void searchTextFolding()
    {
        CAppSettings settings;
        CStorage store(nullptr, CStorage::sImageSettings());
        D doc(&store, &settings);

        MyTableWidgetItem cell(&doc, 0);
        cell.setItemText(QStringLiteral("Éclair"));
        QVERIFY(!cell.isSearchTextFolded());
        QCOMPARE(cell.searchText(), QStringLiteral("Éclair"));

        doc.doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("true"));
        doc.doc.props.insert(QStringLiteral("searchedString"), QStringLiteral("e"));
        QCOMPARE(cell.searchText(), QStringLiteral("eclair"));
        QVERIFY(cell.isSearchTextFolded());
        QCOMPARE(cell.text(), QStringLiteral("Éclair"));

        doc.doc.props.remove(QStringLiteral("searchedString"));
        QCOMPARE(cell.searchText(), QStringLiteral("eclair"));
        cell.setItemText(QStringLiteral("Crème"));
        QCOMPARE(cell.searchText(), QStringLiteral("Crème"));

        doc.doc.props.insert(QStringLiteral("searchedString"), QStringLiteral("e"));
        MyTableWidgetItem folded(&doc, 0);
        folded.setItemText(QStringLiteral("Crème"));
        QVERIFY(folded.isSearchTextFolded());
        QCOMPARE(folded.searchText(), QStringLiteral("Creme"));

        // Without a document nothing can say that folding applies.
        CTableWidgetItem orphan(nullptr, QStringLiteral("Éclair"));
        QVERIFY(!orphan.isSearchTextFolded());
        QCOMPARE(orphan.searchText(), QStringLiteral("Éclair"));
    }

    // The roles a cell keeps itself read back as written, Edit and Display as one role, and
    // any other role is kept as before; a cell that was never written reads as empty.
    void rolesReadBack_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("read");
        QTest::newRow("display") << int(Qt::DisplayRole) << QVariant(QStringLiteral("Penny")) << int(Qt::DisplayRole);
        QTest::newRow("edit reads as display") << int(Qt::EditRole) << QVariant(QStringLiteral("Penny"))
                                               << int(Qt::DisplayRole);
        QTest::newRow("display reads as edit") << int(Qt::DisplayRole) << QVariant(7) << int(Qt::EditRole);
        QTest::newRow("alignment") << int(Qt::TextAlignmentRole) << QVariant(int(Qt::AlignRight)) << int(Qt::TextAlignmentRole);
        QTest::newRow("sort value list") << GridRoles::SortValue << QVariant(QStringList{"Smith Ann"}) << GridRoles::SortValue;
        QTest::newRow("field key") << GridRoles::FieldKey << QVariant(QStringLiteral("f3")) << GridRoles::FieldKey;
        QTest::newRow("item id") << GridRoles::ItemId << QVariant(42) << GridRoles::ItemId;
        QTest::newRow("tool tip, kept by the base") << int(Qt::ToolTipRole) << QVariant(QStringLiteral("tip"))
                                                    << int(Qt::ToolTipRole);
        QTest::newRow("another user role") << GridRoles::ItemId + 1 << QVariant(2.5) << GridRoles::ItemId + 1;
    }
    void rolesReadBack()
    {
        QFETCH(int, written);
        QFETCH(QVariant, value);
        QFETCH(int, read);
        MyTableWidgetItem cell(nullptr, 0);
        QVERIFY(!cell.data(read).isValid());
        cell.setData(written, value);
        QCOMPARE(cell.data(read), value);
        QCOMPARE(cell.data(read).userType(), value.userType());
        for (int other : {int(Qt::DisplayRole), int(Qt::TextAlignmentRole), GridRoles::SortValue, GridRoles::FieldKey,
                          GridRoles::ItemId, int(Qt::ToolTipRole)}) {
            if (other != read && !(read <= Qt::EditRole && other == Qt::DisplayRole))
                QVERIFY2(!cell.data(other).isValid(), qPrintable(QString::number(other)));
        }
        cell.setData(written, QVariant());
        QVERIFY(!cell.data(read).isValid());
    }

    // A change to a cell that sits in a table reaches the table as the base cell's would: one
    // report with the role (Display with Edit), none when the value is the one it holds, and
    // a header cell reports its section.
    void placedCellReportsChanges_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVector<int>>("reported");
        QTest::newRow("display") << int(Qt::DisplayRole) << QVariant(QStringLiteral("new")) << QVector<int>{0, 2};
        QTest::newRow("edit") << int(Qt::EditRole) << QVariant(QStringLiteral("new")) << QVector<int>{0, 2};
        QTest::newRow("sort value") << GridRoles::SortValue << QVariant(3.5) << QVector<int>{GridRoles::SortValue};
        QTest::newRow("item id") << GridRoles::ItemId << QVariant(9) << QVector<int>{GridRoles::ItemId};
        QTest::newRow("tool tip") << int(Qt::ToolTipRole) << QVariant(QStringLiteral("tip"))
                                  << QVector<int>{Qt::ToolTipRole};
    }
    void placedCellReportsChanges()
    {
        QFETCH(int, role);
        QFETCH(QVariant, value);
        QFETCH(QVector<int>, reported);
        qRegisterMetaType<Qt::Orientation>();
        qRegisterMetaType<QTableWidgetItem *>();
        QTableWidget table(3, 2);
        auto *cell = makeCell(nullptr, {"old", 1.0});
        table.setItem(2, 1, cell);
        QSignalSpy changed(table.model(), &QAbstractItemModel::dataChanged);
        QSignalSpy itemChanged(&table, &QTableWidget::itemChanged);

        cell->setData(role, value);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), table.model()->index(2, 1));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), table.model()->index(2, 1));
        QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), reported);
        QCOMPARE(itemChanged.count(), 1);
        QCOMPARE(table.model()->index(2, 1).data(role), value);

        cell->setData(role, value);
        QCOMPARE(changed.count(), 1);

        auto *header = new MyTableWidgetItem(nullptr, 0);
        table.setHorizontalHeaderItem(1, header);
        QSignalSpy headerChanged(table.model(), &QAbstractItemModel::headerDataChanged);
        header->setData(role, value);
        QCOMPARE(headerChanged.count(), 1);
        QCOMPARE(headerChanged.at(0).at(0).value<Qt::Orientation>(), Qt::Horizontal);
        QCOMPARE(headerChanged.at(0).at(1).toInt(), 1);
        QCOMPARE(headerChanged.at(0).at(2).toInt(), 1);
        QCOMPARE(changed.count(), 1);
    }

    // With sorting on, a placed cell whose sort value changes moves to its new place.
    void changedSortValueResorts()
    {
        QTableWidget table(3, 1);
        const QList<Cell> cells{{"a", 1.0}, {"b", 2.0}, {"c", 3.0}};
        for (int r = 0; r < cells.size(); ++r)
            table.setItem(r, 0, makeCell(nullptr, cells.at(r)));
        table.setSortingEnabled(true);
        table.sortItems(0, Qt::AscendingOrder);
        table.item(0, 0)->setData(GridRoles::SortValue, 10.0);
        QStringList order;
        for (int r = 0; r < table.rowCount(); ++r)
            order << table.item(r, 0)->text();
        QCOMPARE(order, (QStringList{"b", "c", "a"}));
    }

    // Cell memory comes back from the cells' own store: however cells are given back, no two
    // living cells share memory and each reads what it was given, across several blocks of
    // the store.
    void cellMemoryReused()
    {
        const int count = 12000;
        QRandomGenerator random(4711);
        std::vector<MyTableWidgetItem *> cells;
        for (int round = 0; round < 3; ++round) {
            while (int(cells.size()) < count) {
                auto *cell = new MyTableWidgetItem(nullptr, 0);
                cell->setData(GridRoles::ItemId, int(cells.size()));
                cells.push_back(cell);
            }
            std::set<const void *> addresses(cells.begin(), cells.end());
            QCOMPARE(int(addresses.size()), count);
            for (int i = 0; i < count; ++i)
                QCOMPARE(cells.at(i)->data(GridRoles::ItemId).toInt(), i);
            // Give back a scattered two thirds (all of them in the last round).
            std::shuffle(cells.begin(), cells.end(), random);
            const int kept = round == 2 ? 0 : count / 3;
            for (int i = kept; i < count; ++i)
                delete cells.at(i);
            cells.resize(kept);
            for (int i = 0; i < kept; ++i)
                cells.at(i)->setData(GridRoles::ItemId, i);
        }
    }
};

ZT_TEST_WIDGETS_MAIN(TestGridCells)
#include "tst_gridcells.moc"
