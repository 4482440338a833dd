/*
 * Drives the collector's quick search end to end: a text becomes OR-joined conditions in the
 * document's searchFilter, a timer on the controller puts off the refill, and the refilled grid,
 * category tree and cards are compared with a known set of stamps. One CCollector serves the whole
 * run, so init() puts the records, properties and search state back before each data row. The
 * settings dialog is reached through ModalSeam: a SettingsAnswer handles the request, lets a
 * callback read or change the widgets, then supplies the result. Conditions change at once but
 * rows only after the pause, so a test that looks at the new rows calls waitForRefill() first.
 */
#include <QtTest>

#include "AweasomeCheckBox.h"
#include "CAppSettings.h"
#include "AweasomeComboBox.h"
#include "AweasomeFastSearch.h"
#include "AweasomeLineEdit.h"
#include "AweasomePushButton.h"
#include "CCategoryList.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CStorage.h"
#include "CTab.h"
#include "CTreeWidget.h"
#include "AweasomeListWidgetItemCheckbox.h"
#include "CheckBoxCEListWidget.h"
#include "CheckboxListWidgetItem.h"
#include "CollectionFile.h"
#include "GridCollection.h"
#include "GridRoles.h"
#include "ModalSeam.h"
#include "SelectionTests.h"
#include "SearchFolding.h"
#include "ZtTestEnvironment.h"
#include "viewListModel.h"

#include <QAbstractEventDispatcher>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

// Keys into the document's string properties. They are written into the collection file, so a
// changed spelling would no longer find what an existing file holds.
const QString kFieldId = QStringLiteral("fastSearchParam.fieldid");
const QString kOp = QStringLiteral("fastSearchParam.op");
const QString kIgnore = QStringLiteral("Ignore diaeresis");
const QString kSearched = QStringLiteral("searchedString");

// Titles, a country (Category), an Image List, a Text, an Icon; eight stamps.
const QList<int> kTypes{D::FT_STRING, D::FT_CATEGORY, D::FT_IMAGELIST, D::FT_TEXT, D::FT_ICON};
// A title's place here is also its record's index, which the tests pass as an item id. The
// expected hits lean on the wording: "penny" is in two titles, and one title carries an accent.
const QStringList kTitles{"Penny Black", "Penny Red", "Blue Mauritius", "Inverted Jenny",
                          "Basel Dove", "Treskilling Yellow", "Hawaiian Missionary", "Café Noir"};

// Appends one record per title, in the order of kTitles, so that kTitles.indexOf() gives the
// record index. Fields 2 and 4, the Image List and the Icon, get no value.
void stampCollection(D &d)
{
    makeListedCollection(d, kTypes);
    for (int i = 0; i < kTitles.size(); ++i) {
        D::slinedata *r = appendRecord(d);
        // Only Blue Mauritius has "penny" in its Text, and not at the start. A hit on it would
        // show that field 3 was searched, and "Starts with" must still pass it over.
        const QString text = i == 2 ? QStringLiteral("the penny of the island") : QStringLiteral("plain");
        // The value and its search text are set by separate calls, so both get the same string. A
        // test that renames a title later has to make both calls as well.
        r->setStringValue(0, kTitles.at(i), D::FT_STRING);
        r->setSearchText(0, kTitles.at(i), D::FT_STRING);
        // Odd records are French and even ones British, four of each. Penny Black (0) and Penny
        // Red (1) thus fall in different groups, and a search for "penny" keeps both groups in the
        // tree.
        r->setCategoryValue(1, i % 2 ? QStringLiteral("France") : QStringLiteral("Britain"));
        r->setStringValue(3, text, D::FT_TEXT);
        r->setSearchText(3, text, D::FT_TEXT);
    }
    d.updateDocumentState();
}

// What the open dialog holds, and what a test does with it before answering.
struct Dialog
{
    // These point into the open dialog, which this struct does not own. Use them only inside the
    // callback, while the dialog still exists.
    QDialog *window = nullptr;
    CheckBoxCEListWidget *list = nullptr;
    AweasomeComboBox *combo = nullptr;
    AweasomeCheckBox *diaeresis = nullptr;

    // Finds a button by its exact visible text and gives null when there is none, so the caller
    // must check before clicking.
    QPushButton *button(const QString &text) const
    {
        for (QPushButton *b : window->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    // The cast is unchecked: `i` must lie in 0 to count() - 1, and the list must hold
    // CheckboxListWidgetItem entries.
    CheckboxListWidgetItem *entry(int i) const { return static_cast<CheckboxListWidgetItem *>(list->item(i)); }
    // The tooltip role carries the field's key, such as "f0". Comparing keys keeps the tests
    // independent of the captions shown; the order is that of the list.
    QStringList keys() const
    {
        QStringList k;
        for (int i = 0; i < list->count(); ++i)
            k << entry(i)->data(Qt::ToolTipRole).toString();
        return k;
    }
    QStringList checkedKeys() const
    {
        QStringList k;
        for (int i = 0; i < list->count(); ++i) {
            if (entry(i)->isChecked())
                k << entry(i)->data(Qt::ToolTipRole).toString();
        }
        return k;
    }
    // Sets the whole list, not just the named entries: whatever is missing from `keys` gets
    // unchecked, and a key the list lacks is ignored.
    void check(const QStringList &keys) const
    {
        for (int i = 0; i < list->count(); ++i) {
            // The lock is lifted just for the change and set again after it, so every entry ends
            // up locked.
            entry(i)->setLocked(false);
            entry(i)->setCheckState(keys.contains(entry(i)->data(Qt::ToolTipRole).toString()) ? Qt::Checked
                                                                                             : Qt::Unchecked,
                                    false);
            entry(i)->setLocked(true);
        }
    }
};

// Answers the search settings dialog with `answer` after `act` has looked at it; restores the
// previous handler when it goes.
class SettingsAnswer
{
public:
    // The handler captures `this` to write `runs` and `title`, so the object must stay alive and
    // in place while installed. Keep it a local variable; inner scopes then restore their handler
    // before outer ones.
    SettingsAnswer(int answer, std::function<void(const Dialog &)> act)
    {
        m_previous = ModalSeam::install([this, answer, act](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            // Other modal requests, and ones without a dialog, get a default Answer and are not
            // counted in `runs`.
            if (r.kind != QLatin1String("searchSettings") || !r.dialog)
                return a;
            ++runs;
            Dialog d;
            d.window = r.dialog;
            // findChild() without a name takes a match by type, so a second list, combo or check
            // box of the same class in the dialog could be picked instead.
            d.list = r.dialog->findChild<CheckBoxCEListWidget *>();
            d.combo = r.dialog->findChild<AweasomeComboBox *>();
            d.diaeresis = r.dialog->findChild<AweasomeCheckBox *>();
            title = r.dialog->windowTitle();
            // With a widget missing, `act` is skipped but the dialog is still answered and
            // counted. `runs` alone therefore does not prove that `act` ran; check a value it sets
            // as well.
            if (d.list && d.combo && d.diaeresis)
                act(d);
            a.answered = true;
            // The tests use 0 for OK and -1 for Cancel; slotSearchSetting() hands this number back
            // to its caller.
            a.result = answer;
            return a;
        });
    }
    ~SettingsAnswer() { ModalSeam::install(m_previous); }
    int runs = 0;
    QString title;

private:
    ModalSeam::Handler m_previous;
};

// The timers registered on the controller: (interval, type) of each.
QList<QAbstractEventDispatcher::TimerInfo> timersOf(QObject *o)
{
    // Asks the current thread's dispatcher for timers registered on exactly this object; those of
    // its children are not listed.
    return QAbstractEventDispatcher::instance()->registeredTimers(o);
}

} // namespace

// Qt Test calls initTestCase() once and init() before every data row, so the collector lives on
// between tests while its document is filled anew.
class TestSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCollector> m_collector;

    // Usable from initTestCase() on, which creates the collector. The accessors below look their
    // object up on each call, so no pointer is kept across a refill.
    CCollector &c() { return *m_collector; }
    D &doc() { return *m_collector->datafile; }
    CDataGrid *grid() { return m_collector->listWidget->dataGrid; }
    AweasomeFastSearch *box() { return m_collector->ribbon->searchBox(); }

    // The rows of the grid, by title, sorted.
    QStringList shownTitles()
    {
        QStringList t;
        for (int r = 0; r < grid()->rowCount(); ++r)
            t << grid()->item(r, 0)->text();
        // Sorting makes the result independent of the grid's current order, so the expected lists
        // must be in plain QString order too.
        t.sort();
        return t;
    }

    // The field of each Search filter condition; a condition that does not join by OR with
    // comparison `op` and value `value` stands as -100.
    QList<int> conditionFields(int op, const QString &value)
    {
        QList<int> fields;
        // -1 is already a real result, the field index of a key the document lacks, so a mismatch
        // needs a different number.
        for (const D::sFormulaElement &c : qAsConst(doc().searchFilter.conditions))
            fields << (c.logic == D::FL_OR && c.op == op && c.value == value ? c.fieldIndex : -100);
        return fields;
    }

    // A searchTimerId of -1 means that no refill is pending, so this returns at once when no
    // search was started. Otherwise it runs the event loop until the timer has fired; the pauses
    // of 500 and 1000 ms fit well within the limit. On a timeout the macro leaves only this
    // helper, and the calling test runs on.
    void waitForRefill()
    {
        QTRY_VERIFY_WITH_TIMEOUT(c().searchTimerId == -1, 10000);
    }

private slots:
    void initTestCase()
    {
        // A static switch, set before the constructor runs so that it already holds while the
        // collector is built.
        CCollector::setDeferredStartEnabled(false);
        m_collector = std::make_unique<CCollector>(nullptr);
        QVERIFY(c().ribbon && box() && c().catList && c().listWidget);
        // The tree beside the grid: a shut tree is only made when it opens.
        QVERIFY(!c().layoutActions.isEmpty());
        c().layoutActions.first()->trigger();
    }

    void init()
    {
        // Some tests end with a search still pending. Its timer would refill the views in the
        // middle of the next test, and it must be killed before its id is overwritten below.
        if (c().searchTimerId != -1)
            c().killTimer(c().searchTimerId);
        c().searchTimerId = -1;
        c().searchFocus = false;
        box()->textField()->clear();
        stampCollection(doc());
        // Without stored properties the dialog opens on its defaults; the tests on changes and on
        // Cancel count on the keys being absent.
        doc().doc.props.clear();
        doc().filterId = 0;
        doc().searchFilter.conditions.clear();
        doc().modified = false;
        // With extraTexts empty the search uses this single field index; keys in extraTexts would
        // take its place.
        c().fastSearchParam.fieldIndex = 0;
        c().fastSearchParam.op = D::FO_CONTAINS;
        c().fastSearchParam.extraTexts.clear();
        c().catList->OnItemChanged(nullptr, 0);
        c().catList->buildCategoryMenu(&doc());
        c().refillViews(false, false, QString());
        // As opening a collection does: the commands that need one are enabled.
        c().updateControlStatus(false, false);
        // Cleared a second time because the views and controls were updated after the first. Tests
        // that check the flag must start from false.
        doc().modified = false;
    }

    // Typing restarts one pause; the records are read once, when it has passed.
    void typingRefillsOnceAfterThePause_data()
    {
        QTest::addColumn<bool>("ignoreDiaeresis");
        QTest::addColumn<int>("pause");
        // The pause doubles when diaeresis are ignored: 500 ms without, 1000 ms with.
        QTest::newRow("plain") << false << 500;
        QTest::newRow("ignore diaeresis") << true << 1000;
    }

    void typingRefillsOnceAfterThePause()
    {
        QFETCH(bool, ignoreDiaeresis);
        QFETCH(int, pause);
        if (ignoreDiaeresis)
            doc().doc.props[kIgnore] = QStringLiteral("1");
        // The counter is shared by the whole run, so only the difference from this point counts.
        const quint64 before = selectionTests();
        QTest::keyClicks(box()->textField(), QStringLiteral("penny"));
        // Five edits, no record read: the keystrokes only rebuild the filter.
        QCOMPARE(selectionTests(), before);
        // The filter is already in place, but the grid keeps all eight rows until the pause has
        // passed.
        QCOMPARE(shownTitles().size(), kTitles.size());
        const auto timers = timersOf(&c());
        // Each of the five keystrokes has to kill the timer of the one before; otherwise several
        // would be listed here.
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers.first().timerId, c().searchTimerId);
        QCOMPARE(timers.first().interval, pause);
        QCOMPARE(timers.first().timerType, Qt::CoarseTimer);

        waitForRefill();
        // Letter case does not matter, and only field 0 is searched: Blue Mauritius, with "penny"
        // in its Text, stays out.
        QCOMPARE(shownTitles(), (QStringList{"Penny Black", "Penny Red"}));
        // One refill's worth of reads; the category tree took the refill's verdicts.
        QCOMPARE(selectionTests() - before, quint64(kTitles.size()));
        // A QObject timer repeats until it is killed. waitForRefill() saw only the stored id go;
        // this shows that the timer itself has stopped.
        QVERIFY(timersOf(&c()).isEmpty());
        // Penny Black is from Britain and Penny Red from France, so the tree still has both
        // groups.
        QCOMPARE(c().catList->groupItemIds().size(), 2);
        // Searching changes nothing of the collection: closing it must not ask to save.
        QVERIFY(!doc().modified);
    }

    void conditionsFollowTheChosenFields_data()
    {
        QTest::addColumn<int>("singleField");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<int>>("fields");
        QTest::newRow("no keys: the single field") << 3 << QStringList() << QList<int>{3};
        // The conditions follow the order of the keys, not that of the document's fields: f3 comes
        // first.
        QTest::newRow("two keys") << 0 << QStringList{"f3", "f0"} << QList<int>{3, 0};
        // An unknown key is not dropped: it still gives a condition, with field index -1.
        QTest::newRow("a key the document lacks") << 0 << QStringList{"f0", "gone"} << QList<int>{0, -1};
    }

    void conditionsFollowTheChosenFields()
    {
        QFETCH(int, singleField);
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, fields);
        c().fastSearchParam.fieldIndex = singleField;
        c().fastSearchParam.extraTexts = keys;
        c().fastSearchParam.op = D::FO_STARTS_WITH;
        // No wait is needed in this test, as the conditions are built within the call. The timer
        // it leaves is killed by the next init().
        c().slotOnSearch(QStringLiteral("Penny"));
        // 1 means that the search filter is in force; an emptied search sets it back to 0.
        QCOMPARE(doc().filterId, 1);
        // The search is a filter: the ribbon shows it at once.
        QVERIFY(c().ribbon->filterButton()->isChecked());
        QCOMPARE(doc().doc.props.value(kSearched), QStringLiteral("Penny"));
        QCOMPARE(conditionFields(D::FO_STARTS_WITH, QStringLiteral("Penny")), fields);
        // A second text replaces the conditions, it does not add to them.
        c().slotOnSearch(QStringLiteral("Blue"));
        QCOMPARE(doc().searchFilter.conditions.size(), fields.size());
    }

    void foldedValueIsTheFoldedText_data()
    {
        QTest::addColumn<bool>("ignoreDiaeresis");
        QTest::addColumn<QString>("typed");
        QTest::newRow("folding, accents") << true << QStringLiteral("Café Ñandú");
        QTest::newRow("folding, plain") << true << QStringLiteral("penny");
        // With folding off the folded value is the typed text as it stands, accent and capital
        // included.
        QTest::newRow("no folding") << false << QStringLiteral("Café");
    }

    void foldedValueIsTheFoldedText()
    {
        QFETCH(bool, ignoreDiaeresis);
        QFETCH(QString, typed);
        if (ignoreDiaeresis)
            doc().doc.props[kIgnore] = QStringLiteral("1");
        c().slotOnSearch(typed);
        // foldSearchText() changes its argument in place, so it works on a copy. The typed text
        // must stay unfolded in `value`, while the parameter and the condition carry the folded
        // one.
        QString folded = typed;
        if (ignoreDiaeresis)
            foldSearchText(folded);
        QCOMPARE(c().fastSearchParam.value, typed);
        QCOMPARE(c().fastSearchParam.foldedValue, folded);
        QCOMPARE(doc().searchFilter.conditions.first().foldedValue, folded);
    }

    void diacriticFreeSearchFindsTheAccentedTitle()
    {
        doc().doc.props[kIgnore] = QStringLiteral("1");
        c().slotOnSearch(QStringLiteral("cafe"));
        waitForRefill();
        QCOMPARE(shownTitles(), QStringList{"Café Noir"});
    }

    void erasingTheTextShowsEverythingAgain()
    {
        c().slotOnSearch(QStringLiteral("Jenny"));
        waitForRefill();
        QCOMPARE(shownTitles(), QStringList{"Inverted Jenny"});
        c().slotOnSearch(QString(""));
        // The filter goes off within the call; the rows come back only with the refill.
        QCOMPARE(doc().filterId, 0);
        waitForRefill();
        QCOMPARE(shownTitles().size(), kTitles.size());
    }

    // A cleared search shows the rows as they stood before it: the order of every sort (rows equal
    // in the sorted column as the header clicks left them, not as the items stand), the current
    // item with its row alone selected, the sort indicator and the "*".
    void clearedSearchShowsTheViewBeforeIt_data()
    {
        // The numbers are the column plus one, so that column 0 can carry a sign too: -1 sorts
        // column 0 descending, 4 sorts column 3 ascending.
        QTest::addColumn<QList<int>>("clicks"); // columns clicked in turn; negative: descending
        QTest::addColumn<QString>("current");
        // Each `current` title is one of the pennies, so its row stays in the grid while the
        // search is on.
        QTest::newRow("title ascending") << QList<int>{1} << "Penny Black";
        QTest::newRow("title descending") << QList<int>{-1} << "Penny Red";
        // Sorting by text puts Blue Mauritius, "the penny...", after the "plain" rows. Sorting by
        // country then leaves it last among the British stamps, though its record stands before
        // two of them. Sorting the records by country alone would not bring that order back.
        QTest::newRow("country after the text") << QList<int>{4, 2} << "Penny Black";
        QTest::newRow("country descending after the text") << QList<int>{4, -2} << "Penny Red";
        QTest::newRow("text descending after the title") << QList<int>{-1, -4} << "Penny Black";
        QTest::newRow("title clicked twice") << QList<int>{-1, 1} << "Penny Red";
    }

    void clearedSearchShowsTheViewBeforeIt()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, current);
        for (const int click : clicks)
            c().OnGridMouseClicked(qAbs(click) - 1, click > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
        // The item id is the record's index, which does not depend on the row the sort gave it.
        c().onSelectItem(kTitles.indexOf(current));
        // Cleared after the clicks and the selection, so that the "changed" line of the view
        // reports the search alone.
        doc().modified = false;
        // Top to bottom: each row's title, with "*" where it is selected and ">" where current.
        const auto view = [this] {
            QStringList rows;
            for (int r = 0; r < grid()->rowCount(); ++r) {
                const bool selected = grid()->selectionModel()->isRowSelected(r, QModelIndex());
                rows << grid()->item(r, 0)->text() + (selected ? QStringLiteral(" *") : QString())
                            + (grid()->currentRow() == r ? QStringLiteral(" >") : QString());
            }
            QHeaderView *header = grid()->horizontalHeader();
            // The sort indicator and the changed flag go in as extra strings, so one list
            // comparison covers the whole state and a failure names the entry that differs.
            rows << QStringLiteral("sorted by %1, %2").arg(header->sortIndicatorSection()).arg(header->sortIndicatorOrder());
            rows << QStringLiteral("changed %1").arg(doc().modified);
            return rows;
        };
        const QStringList before = view();

        c().slotOnSearch(QStringLiteral("Penny"));
        waitForRefill();
        QCOMPARE(grid()->rowCount(), 2);
        c().slotOnSearch(QString(""));
        waitForRefill();
        QCOMPARE(view(), before);
    }

    void clearButtonSearchesAsErasingByHand()
    {
        // The box gets a size and is shown so that its button is laid out and the click has
        // somewhere to land.
        box()->resize(150, 30);
        box()->show();
        QTest::keyClicks(box()->textField(), QStringLiteral("Dove"));
        waitForRefill();
        QCOMPARE(shownTitles(), QStringList{"Basel Dove"});
        // isHidden() reads the button's own state; isVisible() would also be false while a window
        // around it is not shown.
        QVERIFY(!box()->clearButton()->isHidden());
        QTest::mouseClick(box()->clearButton(), Qt::LeftButton);
        QVERIFY(box()->clearButton()->isHidden());
        QCOMPARE(doc().filterId, 0);
        QCOMPARE(doc().doc.props.value(kSearched), QString());
        // As with typing, the click turns the filter off at once and leaves the rows to the timer.
        QVERIFY(c().searchTimerId != -1);
        waitForRefill();
        QCOMPARE(shownTitles().size(), kTitles.size());
        box()->hide();
    }

    void focusReturnsToTheFieldAfterTheRefill()
    {
        QWidget *window = c().ribbon->window();
        window->show();
        window->activateWindow();
        // A widget gains keyboard focus only in an active window, so the focus checks below would
        // fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(window));
        c().slotOnSearch(QStringLiteral("Red"));
        QVERIFY(c().searchFocus);
        // Moves the focus away during the pause; otherwise it could not be seen to come back. The
        // refill uses up searchFocus and returns the focus to the field.
        box()->settingsButton()->setFocus();
        QTRY_VERIFY(!box()->textField()->hasFocus());
        waitForRefill();
        QVERIFY(!c().searchFocus);
        QTRY_VERIFY(box()->textField()->hasFocus());
        window->hide();
    }

    void noHitsClearsTheCategorySelection()
    {
        CCategoryList *tree = c().catList;
        QTreeWidgetItem *group = tree->tree->topLevelItem(0)->child(0);
        QVERIFY(group);
        // Chooses the first group under the first top-level node, a country, so the selected field
        // becomes 1.
        tree->OnItemChanged(group, 0);
        QCOMPARE(tree->selectedFieldIndex(), 1);
        // The spy starts after the choice, so the one signal it counts comes from the refill
        // without hits. Its argument is -1, for no field.
        QSignalSpy selected(tree, &CCategoryList::itemSelected);
        c().slotOnSearch(QStringLiteral("no such stamp"));
        waitForRefill();
        QCOMPARE(grid()->rowCount(), 0);
        QCOMPARE(tree->selectedFieldIndex(), -1);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().first().toInt(), -1);
    }

    void otherTimersPassThrough()
    {
        c().slotOnSearch(QStringLiteral("Penny"));
        const int searchTimer = c().searchTimerId;
        // An id that is not the search timer's. sendEvent() delivers it before returning, so a
        // handler that did not compare ids would already have refilled the grid by the checks
        // below.
        QTimerEvent other(searchTimer + 1000);
        QCoreApplication::sendEvent(&c(), &other);
        QCOMPARE(c().searchTimerId, searchTimer);
        QCOMPARE(shownTitles().size(), kTitles.size());
        waitForRefill();
        QCOMPARE(shownTitles().size(), 2);
    }

    void selectFirstItem_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QVariant>("firstId");
        QTest::addColumn<bool>("selected");
        QTest::newRow("empty grid") << 0 << QVariant() << false;
        // `rows` only tells an empty grid from a filled one; the grid really holds eight rows
        // here. An invalid `firstId` leaves the first row its own id.
        QTest::newRow("a record's id") << 3 << QVariant() << true;
        QTest::newRow("no number") << 3 << QVariant(QStringLiteral("x")) << false;
        QTest::newRow("no such record") << 3 << QVariant(987654) << false;
    }

    void selectFirstItem()
    {
        QFETCH(int, rows);
        QFETCH(QVariant, firstId);
        QFETCH(bool, selected);
        if (rows == 0) {
            c().slotOnSearch(QStringLiteral("no such stamp"));
            waitForRefill();
        }
        QCOMPARE(grid()->rowCount() > 0, rows > 0);
        // Overwrites the id of the first row alone. Text that is not a number and an id without a
        // record must both make the call return false.
        if (firstId.isValid())
            grid()->item(0, 0)->setData(GridRoles::ItemId, firstId);
        QCOMPARE(c().selectFirsItem(), selected);
    }

    // The first row in the grid's current order is selected and previewed.
    void selectFirstItemFollowsTheSort_data()
    {
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QString>("first");
        QTest::newRow("ascending") << Qt::AscendingOrder << "Basel Dove";
        QTest::newRow("descending") << Qt::DescendingOrder << "Treskilling Yellow";
    }

    void selectFirstItemFollowsTheSort()
    {
        QFETCH(Qt::SortOrder, order);
        QFETCH(QString, first);
        grid()->sortItems(0, order);
        // The current cell and the memo are emptied first, so that the values checked below can
        // only come from the call.
        grid()->setCurrentCell(-1, -1);
        c().currentItemMemo = -1;
        QVERIFY(c().selectFirsItem());
        QCOMPARE(grid()->currentRow(), 0);
        QCOMPARE(grid()->item(0, 0)->text(), first);
        // The memo holds the record's index, not the row: Basel Dove stands in row 0 but is record
        // 4, Treskilling Yellow is record 5.
        QCOMPARE(c().currentItemMemo, kTitles.indexOf(first));
    }

    // The cards are drawn from the grid's rows: a search shown as cards filters them too.
    void searchRebuildsTheCards()
    {
        c().show();
        QVERIFY(QTest::qWaitForWindowExposed(&c()));
        c().OnThumb();
        QVERIFY(c().cardViewShown());
        QCOMPARE(c().listWidget->model()->rowCount(), kTitles.size());
        c().slotOnSearch(QStringLiteral("penny"));
        waitForRefill();
        // Counted before going back to the list and compared after. A failed QCOMPARE leaves the
        // test at once and would keep the window open in card view for the tests that follow.
        const int cards = c().listWidget->model()->rowCount();
        c().OnList();
        c().hide();
        QCOMPARE(cards, 2);
    }

    // ---- The settings dialog, answered through the modal seam ----

    void settingsStoreTheChosenFields_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("fields");
        QTest::addColumn<QStringList>("hits");
        const QStringList pennies{"Penny Black", "Penny Red"};
        // Field 3 is a Text that holds "the penny of the island": no text starts with it.
        QTest::newRow("one field: its index") << QStringList{"f3"} << "3" << QList<int>{3} << QStringList();
        QTest::newRow("two fields: their keys") << QStringList{"f0", "f3"} << "f0[,]f3" << QList<int>{0, 3}
                                                << pennies;
        QTest::newRow("none: field 0") << QStringList() << "0" << QList<int>{0} << pennies;
    }

    void settingsStoreTheChosenFields()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QString, stored);
        QFETCH(QList<int>, fields);
        QFETCH(QStringList, hits);
        // The search is run again with whatever text the box holds, so the text must be there
        // before the dialog is answered.
        box()->textField()->setText(QStringLiteral("penny"));
        SettingsAnswer answer(0, [&](const Dialog &d) {
            d.check(chosen);
            d.combo->setCurrentIndex(8); // "Starts with"
        });
        c().slotOnSearchSetting();
        QCOMPARE(answer.runs, 1);
        QCOMPARE(answer.title, QStringLiteral("Search Settings"));
        QCOMPARE(doc().doc.props.value(kFieldId), stored);
        // The stored code is the combo's index plus one: index 8 gives "9".
        QCOMPARE(doc().doc.props.value(kOp), QStringLiteral("9"));
        QVERIFY(doc().modified);
        // The search runs again with the box's text over the new fields.
        QCOMPARE(doc().doc.props.value(kSearched), QStringLiteral("penny"));
        QCOMPARE(conditionFields(D::FO_STARTS_WITH, QStringLiteral("penny")), fields);
        waitForRefill();
        QCOMPARE(shownTitles(), hits);
    }

    void settingsOfferOnlySearchableFields()
    {
        // Gives field 0 a caption, and its entry must still be known by the key "f0".
        doc().doc.docHeader[0].caption = QStringLiteral("Title");
        QStringList offered;
        SettingsAnswer answer(-1, [&](const Dialog &d) { offered = d.keys(); });
        // `keys` and `op` are filled by the call: the keys of the checked entries and the
        // comparison's code.
        QStringList keys;
        D::FILTERS_OP op = D::FO_EQUAL;
        QCOMPARE(c().slotSearchSetting(keys, op), -1);
        // The Image List (f2) and the Icon (f4) have no text to search.
        QCOMPARE(offered, (QStringList{"f0", "f1", "f3"}));
        QCOMPARE(answer.runs, 1);
    }

    // The field list's rows are as high as the text they paint at every text scale, one
    // below the other.
    void settingsRowsHoldTheirText_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("Normal") << 1.0;
        QTest::newRow("Large") << 1.5;
        QTest::newRow("Big") << 2.0;
    }
    void settingsRowsHoldTheirText()
    {
        QFETCH(double, scale);
        // The settings belong to the collector that all tests share, so the scale is put back
        // before the first check that could end the test.
        const double before = c().settings->uiScale;
        c().settings->uiScale = scale;
        // Faults are gathered here and checked after the dialog has closed; a failing test macro
        // inside the callback would leave only the callback.
        QStringList faults;
        int rows = 0;
        SettingsAnswer answer(-1, [&](const Dialog &d) {
            rows = d.list->count();
            int lastBottom = -1;
            for (int i = 0; i < rows; ++i) {
                const auto *row = qobject_cast<AweasomeListWidgetItemCheckbox *>(d.list->itemWidget(d.entry(i)));
                const QRect r = d.list->visualRect(d.list->model()->index(i, 0));
                const int line = row ? QFontMetrics(row->textFont()).height() : 0;
                // QRect's bottom() is top + height - 1. A first row 20 high ends at 19, so the
                // next may start at 20 but not at 19. lastBottom starts at -1 so that a first row
                // at 0 passes.
                if (!row || r.height() < line || r.top() <= lastBottom)
                    faults << QStringLiteral("row %1: %2 high at %3, line %4").arg(i).arg(r.height()).arg(r.top()).arg(line);
                lastBottom = r.bottom();
            }
        });
        QStringList keys;
        D::FILTERS_OP op = D::FO_EQUAL;
        c().slotSearchSetting(keys, op);
        c().settings->uiScale = before;
        QCOMPARE(answer.runs, 1);
        // Without this, an empty list would pass, as the loop would find no faults.
        QCOMPARE(rows, 3);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    }

    void settingsOpenWithTheStoredChoice_data()
    {
        QTest::addColumn<QString>("storedFields");
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("a single field") << "3" << QStringList{"f3"};
        // Field 2 exists but is not offered in the list, so it is treated like an index past the
        // last field.
        QTest::newRow("an Image List field: the first entry") << "2" << QStringList{"f0"};
        QTest::newRow("a field past the last: the first entry") << "40" << QStringList{"f0"};
        QTest::newRow("keys") << "f1[,]f3" << QStringList{"f1", "f3"};
        // A key without an entry is skipped, and the known one is still checked.
        QTest::newRow("keys, one unknown") << "f3[,]gone" << QStringList{"f3"};
    }

    void settingsOpenWithTheStoredChoice()
    {
        QFETCH(QString, storedFields);
        QFETCH(QStringList, checked);
        doc().doc.props[kFieldId] = storedFields;
        doc().doc.props[kOp] = QStringLiteral("3");
        QStringList seen;
        SettingsAnswer answer(-1, [&](const Dialog &d) { seen = d.checkedKeys(); });
        QStringList keys;
        D::FILTERS_OP op = D::FO_EQUAL;
        c().slotSearchSetting(keys, op);
        QCOMPARE(seen, checked);
    }

    void comparisonListMapsCodes_data()
    {
        QTest::addColumn<QString>("storedOp");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("Equal") << "1" << 0 << "Equal";
        QTest::newRow("Contains") << "3" << 2 << "Contains";
        QTest::newRow(">=") << "6" << 5 << ">=";
        QTest::newRow("Ends with") << "10" << 9 << "Ends with";
        // Codes run from 1 to 10. 0, 11 and text that is no number fall back to the first entry,
        // so the call hands back code 1 for them.
        QTest::newRow("unknown code 0") << "0" << 0 << "Equal";
        QTest::newRow("unknown code 11") << "11" << 0 << "Equal";
        QTest::newRow("not a number") << "x" << 0 << "Equal";
    }

    void comparisonListMapsCodes()
    {
        QFETCH(QString, storedOp);
        QFETCH(int, index);
        QFETCH(QString, text);
        doc().doc.props[kOp] = storedOp;
        int shown = -1;
        QString shownText;
        int items = 0;
        SettingsAnswer answer(0, [&](const Dialog &d) {
            shown = d.combo->currentIndex();
            shownText = d.combo->currentText();
            items = d.combo->count();
        });
        QStringList keys;
        // Starts as Contains, so in the rows expecting another code the value has to come from the
        // call.
        D::FILTERS_OP op = D::FO_CONTAINS;
        QCOMPARE(c().slotSearchSetting(keys, op), 0);
        QCOMPARE(items, 10);
        QCOMPARE(shown, index);
        QCOMPARE(shownText, text);
        QCOMPARE(int(op), index + 1);
    }

    // "All" checks and "None" clears, whatever the slots' names say.
    void allAndNone_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("All") << "All" << QStringList{"f0", "f1", "f3"};
        QTest::newRow("None") << "None" << QStringList();
    }

    void allAndNone()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, checked);
        // Just f1 is checked at first, so both "All" and "None" have something to change.
        doc().doc.props[kFieldId] = QStringLiteral("1");
        QStringList seen;
        bool clicked = false;
        SettingsAnswer answer(0, [&](const Dialog &d) {
            // A missing button leaves `clicked` false, which fails the check after the dialog has
            // closed.
            QPushButton *b = d.button(button);
            if (!b)
                return;
            b->click();
            clicked = true;
            seen = d.checkedKeys();
        });
        QStringList keys;
        D::FILTERS_OP op = D::FO_CONTAINS;
        c().slotSearchSetting(keys, op);
        QVERIFY(clicked);
        QCOMPARE(seen, checked);
        QCOMPARE(keys, checked);
        // The list is gone with the dialog; the buttons' slots then do nothing.
        QVERIFY(!c().searchFieldList);
        c().OnClearSelSearchFiled();
        c().OnSelAllSearchFiled();
    }

    // Only what the dialog leaves different marks the collection changed, whichever button
    // closed it; Cancel takes the diaeresis tick back.
    void onlyAChangeThatStaysMarks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("fields"); // empty: the list as shown
        QTest::addColumn<int>("ticks");          // clicks on "Ignore diaeresis"
        QTest::addColumn<bool>("marked");
        QTest::newRow("OK untouched") << 0 << QStringList() << 0 << false;
        // With nothing stored the dialog shows f0 checked, so choosing it again is no change.
        QTest::newRow("OK, the shown field again") << 0 << QStringList{"f0"} << 0 << false;
        QTest::newRow("OK, another field") << 0 << QStringList{"f3"} << 0 << true;
        QTest::newRow("OK, diaeresis ticked") << 0 << QStringList() << 1 << true;
        QTest::newRow("Cancel, diaeresis ticked") << -1 << QStringList() << 1 << false;
        QTest::newRow("Cancel, diaeresis ticked and unticked") << -1 << QStringList() << 2 << false;
    }

    void onlyAChangeThatStaysMarks()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, fields);
        QFETCH(int, ticks);
        QFETCH(bool, marked);
        SettingsAnswer settings(answer, [&](const Dialog &d) {
            // An empty list here means "leave the entries alone", so this test cannot ask for no
            // field at all.
            if (!fields.isEmpty())
                d.check(fields);
            for (int i = 0; i < ticks; ++i)
                d.diaeresis->toggle();
        });
        c().slotOnSearchSetting();
        QCOMPARE(settings.runs, 1);
        QCOMPARE(doc().modified, marked);
        // The tick stays only with OK and an odd number of toggles; Cancel, or a second toggle,
        // leaves the property empty.
        const bool ticked = answer == 0 && ticks % 2 == 1;
        QCOMPARE(doc().doc.props.value(kIgnore), ticked ? QStringLiteral("1") : QString());
    }

    void cancelledDialogWritesNoKeys()
    {
        box()->textField()->setText(QStringLiteral("penny"));
        c().slotOnSearch(QStringLiteral("penny"));
        waitForRefill();
        // Cleared after the search, so that the flag below speaks for the dialog alone.
        doc().modified = false;
        SettingsAnswer answer(-1, [](const Dialog &d) {
            d.check({"f0", "f3"});
            d.combo->setCurrentIndex(0);
        });
        c().slotOnSearchSetting();
        QCOMPARE(answer.runs, 1);
        // The keys must stay absent; writing the defaults on Cancel would already alter the
        // document.
        QVERIFY(!doc().doc.props.contains(kFieldId));
        QVERIFY(!doc().doc.props.contains(kOp));
        QVERIFY(!doc().modified);
        QCOMPARE(c().fastSearchParam.op, int(D::FO_CONTAINS));
        QVERIFY(c().fastSearchParam.extraTexts.isEmpty());
        // Cancel starts no new search, so no refill is pending.
        QCOMPARE(c().searchTimerId, -1);
        // Emptied whatever the answer, until the next edit.
        QCOMPARE(doc().doc.props.value(kSearched), QString(""));
    }

    void diaeresisBoxSetsTheDocumentAtOnce_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checkedAtFirst");
        QTest::addColumn<QString>("how"); // "mouse": a press as the pointer makes it; "key": Space
        QTest::addColumn<QString>("afterClick");
        QTest::newRow("off") << "" << false << "mouse" << "1";
        QTest::newRow("on") << "1" << true << "mouse" << "";
        // A stored text that is not a number counts as unticked, and the click replaces it with
        // "1".
        QTest::newRow("not a number") << "yes" << false << "mouse" << "1";
        QTest::newRow("off, by the keyboard") << "" << false << "key" << "1";
    }

    void diaeresisBoxSetsTheDocumentAtOnce()
    {
        QFETCH(QString, stored);
        QFETCH(bool, checkedAtFirst);
        QFETCH(QString, how);
        QFETCH(QString, afterClick);
        doc().doc.props[kIgnore] = stored;
        // Starts as the opposite of what is expected, so the check fails if the callback never
        // ran.
        bool wasChecked = !checkedAtFirst;
        QString text;
        SettingsAnswer answer(-1, [&](const Dialog &d) {
            wasChecked = d.diaeresis->isChecked();
            text = d.diaeresis->text();
            if (how == "mouse") {
                // Aims near the left edge, at half the height; without a point mouseClick() would
                // take the centre of the widget.
                QTest::mouseClick(d.diaeresis, Qt::LeftButton, Qt::NoModifier, QPoint(8, d.diaeresis->height() / 2));
            } else {
                d.diaeresis->setFocus();
                QTest::keyClick(d.diaeresis, Qt::Key_Space);
            }
        });
        QStringList keys;
        D::FILTERS_OP op = D::FO_CONTAINS;
        c().slotSearchSetting(keys, op);
        QCOMPARE(wasChecked, checkedAtFirst);
        QCOMPARE(text, QStringLiteral("Ignore diaeresis"));
        // The dialog was cancelled, yet the new value stands: the box writes to the document as it
        // is clicked, and slotSearchSetting() does not undo that. Taking it back on Cancel happens
        // in slotOnSearchSetting().
        QCOMPARE(doc().doc.props.value(kIgnore), afterClick);
    }

    // Ticked with the mouse and answered Ok, "Ignore diaeresis" is ticked when the dialog opens
    // again and is in the saved file; a search for "aro" then finds "ärø" in a title and
    // "Ærø" as a country, and so does "ærø" itself.
    void diaeresisKeptAndFolded_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("plain letters") << QStringLiteral("aro");
        QTest::newRow("as written") << QString::fromUtf8("ærø");
    }

    void diaeresisKeptAndFolded()
    {
        QFETCH(QString, typed);
        // Record 0 gets the word in its title, record 1 in its country only, so both chosen fields
        // must be searched to find the two.
        doc().doc.records.at(0)->setStringValue(0, QString::fromUtf8("Ærø Ferry"), D::FT_STRING);
        doc().doc.records.at(0)->setSearchText(0, QString::fromUtf8("Ærø Ferry"), D::FT_STRING);
        doc().doc.records.at(1)->setCategoryValue(1, QString::fromUtf8("Ærø"));
        c().refillViews(true, false, QString());

        {
            // Each answer has a block of its own, so its handler is removed before the next one is
            // installed.
            SettingsAnswer tick(0, [](const Dialog &d) {
                d.check({"f0", "f1"});
                QTest::mouseClick(d.diaeresis, Qt::LeftButton, Qt::NoModifier, QPoint(8, d.diaeresis->height() / 2));
            });
            c().slotOnSearchSetting();
            QCOMPARE(tick.runs, 1);
        }
        bool tickedAgain = false;
        {
            SettingsAnswer reopen(-1, [&](const Dialog &d) { tickedAgain = d.diaeresis->isChecked(); });
            c().slotOnSearchSetting();
            QCOMPARE(reopen.runs, 1);
        }
        QVERIFY2(tickedAgain, "the tick was gone when the dialog opened again");

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The file goes into the temporary folder, which QTemporaryDir deletes at the end of the
        // test.
        doc().setCurrentFolder(dir.path());
        doc().setCurrentFileName(QStringLiteral("search.znt"));
        QVERIFY(c().saveDocument(false));
        {
            CAppSettings settings;
            CStorage store(nullptr, CStorage::sImageSettings());
            // Read into a second document with its own store and settings, so the tick can only
            // come from the file. `back` is declared last and so destroyed first, before the
            // objects it points to.
            D back(&store, &settings);
            QCOMPARE(readCollectionFile(dir.path() + "/search.znt", back), 0);
            QCOMPARE(back.doc.props.value(kIgnore), QStringLiteral("1"));
        }

        box()->textField()->setText(typed);
        c().slotOnSearch(typed);
        waitForRefill();
        // Penny Red is found by its country and stands first, because "P" sorts before "Æ" by
        // character code.
        QCOMPARE(shownTitles(), QStringList({kTitles.at(1), QString::fromUtf8("Ærø Ferry")}));
    }

    void searchBoxIsWired()
    {
        c().wireCommands();
        SettingsAnswer answer(-1, [](const Dialog &) {});
        box()->settingsButton()->click();
        QCOMPARE(answer.runs, 1);
        // Emitting the signal by hand tests the connection alone; the box itself stays empty.
        emit box()->textField()->textEdited(QStringLiteral("Dove"));
        QCOMPARE(doc().doc.props.value(kSearched), QStringLiteral("Dove"));
        QVERIFY(c().searchTimerId != -1);
    }
};

// The .moc include below has to stay, because the Q_OBJECT class is defined in this .cpp file.
ZT_TEST_WIDGETS_MAIN(TestSearch)
#include "tst_search.moc"
