/*
 * Checks that the category tree reuses a list of passing records handed to it instead of running
 * the filter again, and drops that list once it no longer fits the document's records. Each data
 * row builds a fresh document, builds the tree with the saved filter, hands over a deliberately
 * narrower verdict, makes one change and builds again. Two results then tell reuse from a new
 * filter run: the titles in the tree and how far the count from selectionTests() has moved.
 */
#include <QtTest>

#include "../document/DocumentFixture.h"
#include "CAppSettings.h"
#include "CCategoryList.h"
#include "CDataFile.h"
#include "SelectionTests.h"
#include "CTreeWidget.h"
#include "ZtTestEnvironment.h"

#include <memory>

using D = CDataFile;

namespace {

enum Field { FTitle, FCountry, FNumber };

// Six stamps; the saved filter (number >= 10) hides the two with small numbers.
void buildCollection(D &d)
{
    d.doc.docHeader = makeHeader({D::FT_STRING, D::FT_CATEGORY, D::FT_INTEGER});
    d.doc.docHeader[FCountry].caption = QStringLiteral("Country");
    // Odd positions get France and even ones Italy, which gives the tree two groups to fill.
    const QList<QPair<QString, int>> stamps{{"Eagle", 20}, {"Heron", 5}, {"Dove", 30},
                                            {"Swan", 40}, {"Crow", 1}, {"Finch", 50}};
    for (int i = 0; i < stamps.size(); ++i) {
        auto *r = new D::slinedata;
        d.initRecordFields(r);
        r->setStringValue(FTitle, stamps.at(i).first, D::FT_STRING);
        r->setCategoryValue(FCountry, i % 2 ? QStringLiteral("France") : QStringLiteral("Italy"));
        r->setIntValue(FNumber, stamps.at(i).second, D::FT_INTEGER);
        d.doc.records.append(r);
    }
    D::sFilter filter;
    filter.name = QStringLiteral("Most");
    filter.conditions = {filterCondition(D::FL_OR, FNumber, D::FO_GREATER_EQUAL, QStringLiteral("10"))};
    d.doc.filters.append(filter);
    d.filterId = 2;
    d.updateDocumentState();
}

// The item titles under the tree's groups, sorted.
QStringList treeTitles(const CCategoryList &list)
{
    // Groups are children of the first top-level item, records are children of groups. Sorting
    // makes the result independent of tree order, so the reordered case can expect the same
    // titles; an empty tree gives an empty list.
    QStringList titles;
    const QTreeWidgetItem *top = list.tree->topLevelItem(0);
    for (int g = 0; top && g < top->childCount(); ++g) {
        for (int i = 0; i < top->child(g)->childCount(); ++i)
            titles << top->child(g)->child(i)->text(0);
    }
    titles.sort();
    return titles;
}

void deleteRecord(D &d, int index)
{
    // The record leaves the list before it is freed, so the list keeps no dangling pointer; its
    // fields go first, while the record still exists.
    D::slinedata *r = d.doc.records.takeAt(index);
    d.deleteRecordFields(r);
    delete r;
}

} // namespace

class TestCategoryVisibility : public QObject
{
    Q_OBJECT

    std::unique_ptr<CAppSettings> m_settings;

private slots:
    void initTestCase() { m_settings = std::make_unique<CAppSettings>(); }

    // The grid's refill hands over which records pass; the tree reuses that until the record
    // list changes, and never shows a record that is gone.
    void rebuildReusesTheRefillsVerdicts_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("reused");
        QTest::addColumn<QStringList>("titles");
        // "Refill" verdicts: only Swan and Finch, whatever the filter says.
        QTest::newRow("nothing changed") << "none" << true << QStringList{"Finch", "Swan"};
        QTest::newRow("a record appended") << "append" << false << QStringList{"Dove", "Eagle", "Finch", "Gull", "Swan"};
        QTest::newRow("a record removed") << "remove" << false << QStringList{"Dove", "Eagle", "Finch"};
        QTest::newRow("records reordered") << "move" << false << QStringList{"Dove", "Eagle", "Finch", "Swan"};
        QTest::newRow("forgotten") << "forget" << false << QStringList{"Dove", "Eagle", "Finch", "Swan"};
        QTest::newRow("another document's") << "other" << false << QStringList{"Dove", "Eagle", "Finch", "Swan"};
    }

    void rebuildReusesTheRefillsVerdicts()
    {
        QFETCH(QString, change);
        QFETCH(bool, reused);
        QFETCH(QStringList, titles);
        D d(nullptr, nullptr);
        buildCollection(d);
        D other(nullptr, nullptr);
        buildCollection(other);
        CCategoryList list(m_settings.get());
        list.buildCategoryMenu(&d);
        QCOMPARE(treeTitles(list), (QStringList{"Dove", "Eagle", "Finch", "Swan"}));

        // Swan and Finch pass the filter, but so do Eagle and Dove. Leaving those two out means
        // that a tree with only Finch and Swan must come from the handed-over list.
        const QVector<D::slinedata *> passing{d.doc.records.at(3), d.doc.records.at(5)};
        if (change == QLatin1String("other"))
            list.setVisibleRecords(&other, {other.doc.records.at(3), other.doc.records.at(5)}, other.doc.records);
        else
            list.setVisibleRecords(&d, passing, d.doc.records);

        if (change == QLatin1String("append")) {
            auto *r = new D::slinedata;
            d.initRecordFields(r);
            r->setStringValue(FTitle, QStringLiteral("Gull"), D::FT_STRING);
            r->setIntValue(FNumber, 60, D::FT_INTEGER);
            d.doc.records.append(r);
        } else if (change == QLatin1String("remove")) {
            deleteRecord(d, 3); // Swan, one of the handed-over records
        } else if (change == QLatin1String("move")) {
            // The same six pointers remain, so neither the size nor the set of records gives this
            // change away, only their order.
            d.doc.records.move(0, 5);
        } else if (change == QLatin1String("forget")) {
            list.forgetVisibleRecords();
        }

        // Read just before the rebuild, so the difference covers that rebuild alone: 0 when
        // reused, otherwise one test per record, 7 after the append, 5 after the removal and 6 in
        // the other rows.
        const quint64 before = selectionTests();
        list.buildCategoryMenu(&d);
        QCOMPARE(treeTitles(list), titles);
        if (reused)
            QCOMPARE(selectionTests(), before);
        else // once, though the menu's re-chosen entry and its end both ask for a rebuild
            QCOMPARE(selectionTests() - before, quint64(d.doc.records.size()));
    }
};

ZT_TEST_WIDGETS_MAIN(TestCategoryVisibility)
#include "tst_categoryvisibility.moc"
