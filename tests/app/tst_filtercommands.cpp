#include <QtTest>

#include "../document/DocumentFixture.h"
#include "AweasomeListWidget.h"
#include "AweasomePushButton.h"
#include "AweasomeTreeWidget.h"
#include "CCollector.h"
#include "CDataFilterDlg.h"
#include "CDataFilterDlgWin.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CTab.h"
#include "CTagsDlg.h"
#include "CTagsDlgWin.h"
#include "GridCollection.h"
#include "ItemChangeMark.h"
#include "ModalSeam.h"
#include "SelectionTests.h"
#include "TagFilterSetting.h"
#include "ZtTestEnvironment.h"

#include <QPushButton>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

// Runs `act` on the dialog the command opens and records what the command looked like from
// inside it; every other box is declined.
class DialogDriver
{
public:
    DialogDriver(CCollector *c, std::function<void(QDialog *)> act)
    {
        m_previous = ModalSeam::install([this, c, act](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = -1;
            if (r.kind == QLatin1String("question")) {
                a.result = 0;
                return a;
            }
            seen.append(r.kind + QLatin1Char('|') + r.title);
            suspended = c->isAutoSaveSuspended();
            modifiedInside = c->datafile->modified;
            if (act)
                act(r.dialog);
            return a;
        });
    }
    ~DialogDriver() { ModalSeam::install(m_previous); }

    QStringList seen;
    bool suspended = false;
    bool modifiedInside = false;

private:
    ModalSeam::Handler m_previous;
};

CDataFilterDlg *filterBody(QDialog *dialog)
{
    auto *win = qobject_cast<CDataFilterDlgWin *>(dialog);
    return win ? win->body : nullptr;
}

CTagsDlg *tagsBody(QDialog *dialog)
{
    auto *win = qobject_cast<CTagsDlgWin *>(dialog);
    return win ? win->body : nullptr;
}

} // namespace

class TestFilterCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCollector> m_collector;

    CCollector &c() { return *m_collector; }
    D &doc() { return *m_collector->datafile; }
    int gridRows() { return m_collector->listWidget->dataGrid->rowCount(); }

    // Field 0 a title, field 1 a Category with a "#" in its values, field 2 a number. Three
    // records; the named filter "cheap" keeps the one below 5.
    void makeCollection()
    {
        makeListedCollection(doc(), {D::FT_STRING, D::FT_CATEGORY, D::FT_NUMBER});
        doc().doc.docHeader[1].values = QStringList{"Set #1", "Set #2"};
        const QList<std::tuple<QString, QString, double>> items{
            {"A", "Set #1", 10}, {"B", "Set #2", 2}, {"C", "Set #1", 7}};
        for (const auto &item : items) {
            D::slinedata *r = appendRecord(doc());
            r->setStringValue(0, std::get<0>(item), D::FT_STRING);
            r->setCategoryValue(1, std::get<1>(item));
            r->setNumberValue(2, std::get<2>(item));
        }
        D::sFilter cheap;
        cheap.name = "cheap";
        cheap.conditions = {filterCondition(D::FL_OR, 2, D::FO_LESS, "5")};
        D::sFilter none;
        none.name = "empty";
        doc().doc.filters = {cheap, none};
        doc().updateDocumentState();
        doc().filterId = 0;
        doc().lastFilterId = 0;
        doc().doc.categorySelectionOn = false;
        doc().modified = false;
        c().refillViews(true, false, QString());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath()));
        qputenv("ZT_DATA_DIR", ZT_TEST_DATA);
        CCollector::setProgramPath("/opt/zentari/bin/zentari");
        m_collector = std::make_unique<CCollector>(nullptr);
        QVERIFY(c().listWidget && c().catList);
    }

    void init() { makeCollection(); }

    // The row the editor ends on becomes both filter ids, as decimals; the views show it.
    void filterRow_data()
    {
        QTest::addColumn<int>("startId");
        QTest::addColumn<QString>("step"); // what the user does in the editor
        QTest::addColumn<int>("storedId");
        QTest::addColumn<int>("rows");
        QTest::newRow("None chosen") << 2 << "row 0" << 0 << 3;
        QTest::newRow("Search chosen") << 0 << "row 1" << 1 << 3;
        QTest::newRow("named filter chosen") << 0 << "row 2" << 2 << 1;
        QTest::newRow("closed without a choice") << 2 << "" << 2 << 1;
        QTest::newRow("closed on an empty filter") << 3 << "" << 3 << 3;
        // The list falls back to "None" after its filter is deleted.
        QTest::newRow("chosen filter deleted") << 2 << "delete" << 0 << 3;
        // An id the list has no row for (its filter deleted in an older session) leaves no
        // row current; it is stored as "None", not as -1.
        QTest::newRow("id beyond the list") << 9 << "" << 0 << 3;
    }
    void filterRow()
    {
        QFETCH(int, startId);
        QFETCH(QString, step);
        QFETCH(int, storedId);
        QFETCH(int, rows);
        doc().filterId = startId;
        doc().lastFilterId = 1;
        int shownRow = -2;
        {
            DialogDriver driver(&c(), [&](QDialog *dialog) {
                CDataFilterDlg *body = filterBody(dialog);
                QVERIFY(body);
                shownRow = body->filterList->currentRow();
                if (step.startsWith("row "))
                    body->filterList->setCurrentRow(step.mid(4).toInt());
                else if (step == "delete")
                    body->deleteFilterButton->click();
            });
            c().OnFilter();
            QCOMPARE(driver.seen, QStringList{"filterEditor|Filter Editor"});
            QVERIFY(driver.suspended);
            QVERIFY(!driver.modifiedInside);
        }
        QCOMPARE(shownRow, startId < 4 ? startId : -1);
        QCOMPARE(doc().filterId, storedId);
        QCOMPARE(doc().lastFilterId, storedId);
        QCOMPARE(doc().doc.props.value("filterId"), QString::number(storedId));
        QCOMPARE(doc().doc.props.value("lastFilterId"), QString::number(storedId));
        QVERIFY(doc().modified);
        QVERIFY(!c().isAutoSaveSuspended());
        QCOMPARE(gridRows(), rows);
        QCOMPARE(c().ribbon->filterButton()->isChecked(), storedId != 0);
    }

    // Done marks the collection changed only when the filters or the chosen one differ.
    void onlyAChangeThatStaysMarks_data()
    {
        QTest::addColumn<QString>("step"); // what the user does in the editor
        QTest::addColumn<bool>("marked");
        QTest::newRow("nothing touched") << "" << false;
        QTest::newRow("the chosen row again") << "row 2" << false;
        QTest::newRow("another row") << "row 0" << true;
        QTest::newRow("a filter deleted") << "delete" << true;
    }
    void onlyAChangeThatStaysMarks()
    {
        QFETCH(QString, step);
        QFETCH(bool, marked);
        doc().filterId = 2;
        doc().lastFilterId = 2;
        {
            DialogDriver driver(&c(), [&](QDialog *dialog) {
                CDataFilterDlg *body = filterBody(dialog);
                QVERIFY(body);
                if (step.startsWith("row "))
                    body->filterList->setCurrentRow(step.mid(4).toInt());
                else if (step == "delete")
                    body->deleteFilterButton->click();
            });
            c().OnFilter();
            QCOMPARE(driver.seen, QStringList{"filterEditor|Filter Editor"});
        }
        QCOMPARE(doc().modified, marked);
    }

    void ribbonButtonsRunTheCommands()
    {
        DialogDriver driver(&c(), nullptr);
        c().ribbon->filterButton()->click();
        c().ribbon->tagsButton()->click();
        QCOMPARE(driver.seen, QStringList({"filterEditor|Filter Editor", "tagsFilter|Show items with Tags"}));
    }

    // Fields without a choice are written all the same.
    void tagsWithoutChoice()
    {
        {
            DialogDriver driver(&c(), [](QDialog *dialog) {
                CTagsDlg *body = tagsBody(dialog);
                QVERIFY(body);
                body->doneButton->click();
            });
            c().OnTagsTrig();
            QVERIFY(driver.suspended);
        }
        QCOMPARE(doc().doc.props.value("filterEnaAndVal"), QString("false[|]#false[|]#false[|]"));
        QCOMPARE(doc().doc.props.value("tagFilterEna"), QString("false"));
        QVERIFY(!c().isAutoSaveSuspended());
        QCOMPARE(gridRows(), 3);
    }

    // "Set #2" is chosen, kept in the settings with its "#" escaped, shown alone, and comes
    // back whole from the settings.
    void valueWithHashSurvivesTheSettings()
    {
        {
            DialogDriver driver(&c(), [](QDialog *dialog) {
                CTagsDlg *body = tagsBody(dialog);
                QVERIFY(body);
                QTreeWidgetItem *set = body->tree->topLevelItem(0);
                QCOMPARE(set->child(1)->text(0), QString("Set #2 (1)"));
                set->child(1)->setCheckState(0, Qt::Checked);
                body->doneButton->click();
            });
            c().OnTagsTrig();
        }
        QVERIFY(doc().doc.categorySelectionOn);
        QCOMPARE(doc().doc.props.value("tagFilterEna"), QString("true"));
        QCOMPARE(doc().doc.props.value("filterEnaAndVal"), QString("false[|]#true[|]Set %232#false[|]"));
        QCOMPARE(gridRows(), 1);

        doc().doc.docHeader[1].inSelection = 0;
        doc().doc.docHeader[1].selectedValues.clear();
        doc().doc.categorySelectionOn = false;
        TagFilterSetting::restore(&doc());
        QVERIFY(doc().doc.categorySelectionOn);
        QCOMPARE(int(doc().doc.docHeader.at(1).inSelection), 1);
        QCOMPARE(doc().doc.docHeader.at(1).selectedValues, QStringList{"Set #2"});
    }

    // Closing the tags dialog by its window button stores what the document had.
    void tagsClosedByTheWindow()
    {
        doc().doc.docHeader[1].inSelection = 1;
        doc().doc.docHeader[1].selectedValues = QStringList{"Set #1"};
        doc().doc.categorySelectionOn = true;
        {
            DialogDriver driver(&c(), [](QDialog *dialog) {
                CTagsDlg *body = tagsBody(dialog);
                QVERIFY(body);
                body->clearButton->click();
            });
            c().OnTagsTrig();
        }
        QCOMPARE(doc().doc.props.value("filterEnaAndVal"), QString("false[|]#true[|]Set %231#false[|]"));
        QCOMPARE(doc().doc.props.value("tagFilterEna"), QString("true"));
        QCOMPARE(gridRows(), 2);
    }

    // A choice in the editor judges each item once, and changes no item: the rows the grid
    // held and those the filter hides stay known to show their items, so a later fill takes
    // them as they stand instead of comparing every cell again.
    void choiceJudgesEachItemOnceAndKeepsTheRows_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("a named filter chosen") << 0 << 2 << QStringList{"B"};
        QTest::newRow("the filter taken off") << 2 << 0 << QStringList{"A", "B", "C"};
        QTest::newRow("an empty filter chosen") << 2 << 3 << QStringList{"A", "B", "C"};
    }
    void choiceJudgesEachItemOnceAndKeepsTheRows()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, titles);
        doc().filterId = from;
        c().refillViews(true, false, QString());
        CDataGrid *grid = c().listWidget->dataGrid;
        const quint64 judgedBefore = selectionTests();
        const quint64 markBefore = ItemChangeMark::current();
        {
            DialogDriver driver(&c(), [&](QDialog *dialog) {
                CDataFilterDlg *body = filterBody(dialog);
                QVERIFY(body);
                body->filterList->setCurrentRow(to);
            });
            c().OnFilter();
        }
        QCOMPARE(selectionTests() - judgedBefore, quint64(doc().doc.records.size()));
        QVERIFY(doc().modified);
        QStringList shown;
        for (int r = 0; r < grid->rowCount(); ++r)
            shown << (grid->item(r, 0) ? grid->item(r, 0)->text() : QString());
        shown.sort(); // in the order of the sort the grid keeps
        QCOMPARE(shown, titles);
        QCOMPARE(ItemChangeMark::current(), markBefore);
        QCOMPARE(grid->parkedRows().count(), 3 - titles.size());
        if (grid->parkedRows().count() > 0)
            QCOMPARE(grid->parkedRows().mark, markBefore);
    }
};

ZT_TEST_WIDGETS_MAIN(TestFilterCommands)
#include "tst_filtercommands.moc"
