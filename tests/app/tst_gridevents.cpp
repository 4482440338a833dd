/*
 * Checks how the controller reacts to what a user does on the item grid: header menu, column moves
 * and widths, sorting, selection, stepping, double clicks and clicks on preview pictures. One
 * controller is shown once and shared by the tests; the collection is rebuilt before each test, so
 * a test may change it freely. Tests call the controller's slots directly or emit the widgets'
 * signals, then compare the grid with the document's stored state. Modal windows and desktop
 * openings go through replaceable handlers, which two small guard classes swap in and put back.
 * Sorting tests lean on one encoding: a list entry holds column + 1, negative for descending.
 */
#include <QtTest>

#include "ControllerTestSetup.h"
#include "AweasomeAction.h"
#include "AweasomeDropDownComboBox.h"
#include "AweasomeFastSearch.h"
#include "AweasomeMenuActionWidget.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "CCategoryList.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CListWidget.h"
#include "CTab.h"
#include "CItemPreview.h"
#include "GridCollection.h"
#include "GridRoles.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "PreviewLayouts.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

// Answers the entry window with `act` (which returns the form's exit code); every other box
// is declined.
class EntryDriver
{
public:
    // Swaps in a handler and keeps the one that was there. The handler captures `this` to count
    // runs, so it must not stay installed longer than the driver lives.
    explicit EntryDriver(std::function<int(CEntryDlgWin *)> act)
    {
        m_previous = ModalSeam::install([this, act](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = -1;
            if (r.kind != QLatin1String("entryForm"))
                return a;
            // Counted before `act` is called, so a driver without an action still tells whether
            // the entry window was asked for.
            ++runs;
            auto *win = qobject_cast<CEntryDlgWin *>(r.dialog);
            // Without an action the window is answered with -1, the same code the declined boxes
            // get.
            a.result = act ? act(win) : -1;
            // The code is written to the form's body as well as to the answer, so that both report
            // the same result to whoever reads them.
            if (win && win->body)
                win->body->exitCode = a.result;
            return a;
        });
    }
    // Puts back the handler found at construction, so nested drivers have to end in reverse order;
    // a local variable in a block gives that.
    ~EntryDriver() { ModalSeam::install(m_previous); }

    int runs = 0;

private:
    ModalSeam::Handler m_previous;
};

// Takes what the program hands to the desktop instead of opening it.
class OpenerCapture
{
public:
    OpenerCapture()
    {
        // The handler notes the address and returns true in place of a real opening. It refers to
        // `this`, so the destructor has to put the old handler back.
        m_previous = UrlOpener::install([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }
    ~OpenerCapture() { UrlOpener::install(m_previous); }

    QList<QUrl> opened;

private:
    UrlOpener::Handler m_previous;
};

} // namespace

// Fixture around one controller, created in initTestCase() and dropped in cleanupTestCase().
// init() runs before each test and each data row, so rows do not see one another's collection,
// while controller fields that init() does not set carry over.
class TestGridEvents : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCollector> m_collector;
    // Lives as long as the test object, so the folders and files made by one row of imageClicks()
    // are still there for the next.
    QTemporaryDir m_images;

    // This and the accessors below dereference m_collector without a check; they are valid only
    // between initTestCase() and cleanupTestCase().
    CCollector &c() { return *m_collector; }
    D &doc() { return *m_collector->datafile; }
    CDataGrid *grid() { return m_collector->listWidget->dataGrid; }
    AweasomeDropDownComboBox *sortList() { return m_collector->ribbon->sortDropDown(); }
    AweasomeDropDownComboBox *subSortList() { return m_collector->ribbon->subSortDropDown(); }

    // Looks a row up by the text in column 0, since sorting and refilling move rows about. With
    // equal names the first row wins; -1 means the name is not listed.
    int rowOfName(const QString &name)
    {
        for (int row = 0; row < grid()->rowCount(); ++row) {
            if (grid()->item(row, 0) && grid()->item(row, 0)->text() == name)
                return row;
        }
        return -1;
    }
    // A missing cell gives an empty string, so the list has one entry per row and a gap shows up
    // in the comparison.
    QStringList namesInGridOrder()
    {
        QStringList names;
        for (int row = 0; row < grid()->rowCount(); ++row)
            names << (grid()->item(row, 0) ? grid()->item(row, 0)->text() : QString());
        return names;
    }

    // Column 0 a name, column 1 a number, column 2 an integer with ties. `extra` records
    // named "x<n>" follow the four, for a grid that scrolls.
    void makeCollection(int extra = 0)
    {
        makeListedCollection(doc(), {D::FT_STRING, D::FT_NUMBER, D::FT_INTEGER});
        // The file order is b, a, c, d, while the grid sorted by name shows a, b, c, d. So row 0
        // is record 1 and row 1 is record 0, but c and d have the same number in both. b and a
        // share the integer 5, the tie that the sub-sort has to settle.
        const QList<std::tuple<QString, double, int>> items{{"b", 1, 5}, {"a", 2, 5}, {"c", 3, 1}, {"d", 4, 9}};
        for (const auto &item : items) {
            D::slinedata *r = appendRecord(doc());
            r->setStringValue(0, std::get<0>(item), D::FT_STRING);
            r->setNumberValue(1, std::get<1>(item));
            r->setIntValue(2, std::get<2>(item), D::FT_INTEGER);
        }
        // These records get a name only. The number is padded to three digits, so n = 7 gives
        // "x007" and sorting by text keeps them in number order after a to d.
        for (int n = 0; n < extra; ++n) {
            D::slinedata *r = appendRecord(doc());
            r->setStringValue(0, QStringLiteral("x%1").arg(n, 3, 10, QLatin1Char('0')), D::FT_STRING);
        }
        // The document's derived state is brought up to date after the records are appended and
        // before the grid is filled from it.
        doc().updateDocumentState();
        doc().modified = false;
        doc().filterId = 0;
        c().refillViews(false, false, QString());
        grid()->sortItems(0, Qt::AscendingOrder);
        c().slotSubSortingList();
        // Cleared once more after the refill and the sort, so that a later check of `modified`
        // sees only what the test itself did.
        doc().modified = false;
    }

    // A right press on the header over grid column `column`.
    void openHeaderMenu(int column)
    {
        // Two pixels right of the column's left edge, which lies inside the column. The position
        // is relative to the viewport, so it follows horizontal scrolling.
        const int x = grid()->columnViewportPosition(column) + 2;
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(x, 3), QPoint(x, 3), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        c().OnGridMouseClick(&press);
    }

    // Sets one entry's check mark and calls the slot directly, without the mouse press that
    // headerMenuClicksChangeOneColumn() goes through. The header menu has to be opened first,
    // because that fills fieldListActions, one entry for each column.
    void checkColumnEntry(int column, bool checked)
    {
        AweasomeAction *entry = c().fieldListActions.at(column);
        entry->setChecked(checked);
        c().OnGridRowListChange();
    }

private slots:
    // If this fails, Qt Test runs none of the test functions, so they can rely on m_collector
    // being set.
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
        m_collector = makeShownController();
        QVERIFY(m_collector);
    }

    // The menu is hidden here because a test may end with it open, and later tests check its
    // visibility.
    void init()
    {
        makeCollection();
        c().fieldListMenu->hide();
    }

    void cleanupTestCase() { m_collector.reset(); }

    // ---- Command states ----

    void commandStates_data()
    {
        QTest::addColumn<QString>("document"); // "none", "empty" or "items"
        QTest::addColumn<bool>("selectedArg");
        QTest::addColumn<int>("filterId");
        QTest::addColumn<bool>("needsDocument");
        QTest::addColumn<bool>("backup");
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("filterChecked");
        QTest::newRow("no document") << "none" << false << 0 << false << false << false << false;
        // Backing up a collection without items is offered; otherwise Backup keeps its state.
        QTest::newRow("no items") << "empty" << false << 0 << true << true << false << false;
        QTest::newRow("items, nothing selected") << "items" << false << 0 << true << false << false << false;
        QTest::newRow("items, a selection reported") << "items" << true << 2 << true << false << true << true;
    }
    // "items" keeps the collection from init(); the other two kinds replace or clear it before the
    // refill.
    void commandStates()
    {
        QFETCH(QString, document);
        QFETCH(bool, selectedArg);
        QFETCH(int, filterId);
        QFETCH(bool, needsDocument);
        QFETCH(bool, backup);
        QFETCH(bool, print);
        QFETCH(bool, filterChecked);
        if (document == "none") {
            doc().clear();
        } else if (document == "empty") {
            makeListedCollection(doc(), {D::FT_STRING});
        }
        c().refillViews(false, false, QString());
        // Nothing is selected in the grid itself, so the Print state expected below can come only
        // from the `selectedArg` passed to updateControlStatus().
        grid()->clearSelection();
        doc().filterId = filterId;
        // Backup starts disabled, so it ends enabled only if the update switches it on, as for the
        // collection without items. Print starts at the opposite of the expected state, so an
        // update that left it alone would fail.
        c().ribbon->backupButton()->setEnabled(false);
        c().ribbon->printButton()->setEnabled(!print);

        c().updateControlStatus(selectedArg, true);

        CTab *ribbon = c().ribbon;
        for (QWidget *w : QList<QWidget *>{c().catList, static_cast<QWidget *>(ribbon->page(1)), ribbon->saveAsDropDown(),
                                            ribbon->calculateButton(), ribbon->editTemplateButton(),
                                            ribbon->searchBox(), ribbon->styleDropDown()})
            QCOMPARE(w->isEnabled(), needsDocument);
        // The button may be absent, so it is compared only when the controller has one.
        if (c().addBtn)
            QCOMPARE(c().addBtn->isEnabled(), needsDocument);
        QCOMPARE(ribbon->backupButton()->isEnabled(), backup);
        QCOMPARE(ribbon->printButton()->isEnabled(), print);
        QCOMPARE(ribbon->filterButton()->isChecked(), filterChecked);
    }

    // ---- The header menu ----

    void headerMenuEntries()
    {
        // Alignment 2 is stored for column 1 so that the menu has to read it from there: of the
        // three entries only the one at index 2 may be checked.
        doc().doc.docHeader[1].align = 2;
        openHeaderMenu(1);
        QVERIFY(c().fieldListMenu->isVisible());
        QCOMPARE(c().fieldListActions.size(), 3);
        // The first column carries the rows' ids: it cannot be hidden from the menu.
        QVERIFY(!c().fieldListActions.at(0)->isEnabled());
        QVERIFY(c().fieldListActions.at(1)->isEnabled());
        for (AweasomeAction *entry : qAsConst(c().fieldListActions))
            QVERIFY(entry->isChecked());
        const QList<QAction *> alignments = c().columnAlignGroup->actions();
        QCOMPARE(alignments.size(), 3);
        for (int a = 0; a < 3; ++a) {
            QCOMPARE(static_cast<AweasomeAction *>(alignments.at(a))->isChecked(), a == 2);
            // The data is the column the menu was opened over, not the alignment, so all three
            // entries hold 1.
            QCOMPARE(alignments.at(a)->data().toInt(), 1);
        }
        // The menu stays inside the screen's width.
        QVERIFY(c().fieldListMenu->x() + c().fieldListMenu->width() + c().x() <= c().logicalScreenWidth);

        // Choosing Center realigns the column's cells.
        static_cast<AweasomeAction *>(alignments.at(1))->setChecked(true);
        // Both marks are set by hand so that Center is the one checked entry when the slot reads
        // the group.
        static_cast<AweasomeAction *>(alignments.at(2))->setChecked(false);
        c().OnClickColumnAlign();
        QCOMPARE(int(doc().doc.docHeader[1].align), 1);
        // The mask drops the vertical flags, so the comparison depends on the horizontal alignment
        // alone.
        QCOMPARE(grid()->item(0, 1)->textAlignment() & Qt::AlignHorizontal_Mask, int(Qt::AlignHCenter));
    }

    // Clicks on the menu's rows, as the user makes them: each column entry switches its own
    // column, and an alignment entry is the one alignment chosen.
    void headerMenuClicksChangeOneColumn()
    {
        // Emits the press from the entry's own row widget, so the whole path from signal to slot
        // runs, which checkColumnEntry() skips. The menu must be open at that moment.
        const auto click = [this](int entry) {
            QVERIFY(c().fieldListMenu->isVisible());
            AweasomeMenuActionWidget *row = c().fieldListActions.at(entry)->menuWidget();
            QVERIFY(row);
            emit row->signalMousePress();
        };
        openHeaderMenu(0);
        click(2);
        QVERIFY(!grid()->isColumnHidden(0));
        QVERIFY(!grid()->isColumnHidden(1));
        QVERIFY(grid()->isColumnHidden(2));
        // Positions count from 1 in the order shown, and 0 marks a hidden column. Hiding the third
        // column gives 1, 2, 0 and leaves the other two where they were.
        QCOMPARE(doc().doc.docHeader[0].gridPosition, 1);
        QCOMPARE(doc().doc.docHeader[1].gridPosition, 2);
        QCOMPARE(doc().doc.docHeader[2].gridPosition, 0);
        // Kept in the collection, so it is saved.
        QVERIFY(doc().modified);

        openHeaderMenu(0);
        QVERIFY(c().fieldListActions.at(0)->isChecked());
        QVERIFY(c().fieldListActions.at(1)->isChecked());
        QVERIFY(!c().fieldListActions.at(2)->isChecked());
        // The same entry pressed again brings the column back, at position 3 where it stood
        // before.
        click(2);
        for (int column = 0; column < 3; ++column)
            QVERIFY2(!grid()->isColumnHidden(column), qPrintable(QString::number(column)));
        QCOMPARE(doc().doc.docHeader[2].gridPosition, 3);

        // A refill shows the same columns.
        openHeaderMenu(0);
        click(1);
        // The hidden state must come back from the stored positions here, since the refill
        // arranges the columns anew.
        c().refillViews(true, false, QString());
        QVERIFY(!grid()->isColumnHidden(0));
        QVERIFY(grid()->isColumnHidden(1));
        QVERIFY(!grid()->isColumnHidden(2));

        // Center, clicked while Left is checked.
        doc().doc.docHeader[2].align = 0;
        openHeaderMenu(2);
        const QList<QAction *> alignments = c().columnAlignGroup->actions();
        // Column 1 is still hidden from the step before, so the checks after this press cover
        // columns 0 and 2: choosing an alignment must not hide either of them.
        emit static_cast<AweasomeAction *>(alignments.at(1))->menuWidget()->signalMousePress();
        QCOMPARE(int(doc().doc.docHeader[2].align), 1);
        QVERIFY(!grid()->isColumnHidden(0));
        QVERIFY(!grid()->isColumnHidden(2));
    }

    void headerMenuOnlyForRightClicksOnAField()
    {
        // Emptied first, so that a list still empty afterwards proves that the click did not build
        // the menu.
        c().fieldListActions.clear();
        QMouseEvent left(QEvent::MouseButtonPress, QPoint(3, 3), QPoint(3, 3), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        c().OnGridMouseClick(&left);
        QVERIFY(!c().fieldListMenu->isVisible());
        QVERIFY(c().fieldListActions.isEmpty());

        // Five pixels past the right edge of the last column: still a right click, but over no
        // field.
        const int beyond = grid()->columnViewportPosition(2) + grid()->columnWidth(2) + 5;
        QMouseEvent right(QEvent::MouseButtonPress, QPoint(beyond, 3), QPoint(beyond, 3), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        c().OnGridMouseClick(&right);
        QVERIFY(!c().fieldListMenu->isVisible());
        QVERIFY(c().fieldListActions.isEmpty());
    }

    void showingColumns_data()
    {
        QTest::addColumn<bool>("hiddenBefore"); // hidden before the grid was filled
        QTest::addColumn<int>("expectedOrder");
        // Hidden from the menu and shown again: the old place.
        QTest::newRow("hide then show") << false << 2;
        // Never had a place: after the last one.
        QTest::newRow("no previous order") << true << 4;
    }
    // Shows a hidden column again and checks the position it gets. In the first case the place it
    // had, 2, is restored. In the second the stored positions are 1, 0, 3, so no earlier place is
    // known and the column goes after the largest: 3 + 1 = 4.
    void showingColumns()
    {
        QFETCH(bool, hiddenBefore);
        QFETCH(int, expectedOrder);
        if (hiddenBefore) {
            // Position 0 is stored before the refill, so the grid is filled with the column
            // already hidden. Position 3 for the last column fixes the largest place in use.
            doc().doc.docHeader[1].gridPosition = 0;
            doc().doc.docHeader[2].gridPosition = 3;
            doc().updateDocumentState();
            c().refillViews(true, false, QString());
            QVERIFY(grid()->isColumnHidden(1));
        } else {
            openHeaderMenu(0);
            checkColumnEntry(1, false);
            QVERIFY(grid()->isColumnHidden(1));
            QCOMPARE(doc().doc.docHeader[1].gridPosition, 0);
        }
        openHeaderMenu(0);
        QVERIFY(!c().fieldListActions.at(1)->isChecked());
        checkColumnEntry(1, true);
        QVERIFY(!grid()->isColumnHidden(1));
        QCOMPARE(doc().doc.docHeader[1].gridPosition, expectedOrder);
        // The position is kept in the document header and in the field summaries; both must agree
        // after the change.
        QCOMPARE(doc().fieldSummaries.at(1).gridPosition, expectedOrder);
        QCOMPARE(grid()->columnWidth(1), doc().fieldSummaries.at(1).width);
        // The sort lists are rebuilt for the columns.
        QCOMPARE(sortList()->count(), 6);
    }

    // Each row starts from a stored width of 80. A width of 3 is raised to 8, but 0 is ignored
    // rather than raised, and so is the size reported for a hidden column; both leave 80.
    void columnWidths_data()
    {
        QTest::addColumn<int>("newSize");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<int>("stored");
        QTest::newRow("ordinary") << 120 << false << 120;
        QTest::newRow("narrower than 8") << 3 << false << 8;
        QTest::newRow("collapsed to 0") << 0 << false << 80;
        QTest::newRow("hidden column") << 50 << true << 80;
    }
    void columnWidths()
    {
        QFETCH(int, newSize);
        QFETCH(bool, hidden);
        QFETCH(int, stored);
        doc().doc.docHeader[1].gridWidth = 80;
        grid()->setColumnHidden(1, hidden);
        // The slot is called with the sizes directly, so the value under test does not depend on
        // what the header would make of it.
        c().OnSectionResized(1, 80, newSize);
        QCOMPARE(doc().doc.docHeader[1].gridWidth, stored);
        // Only a width that was really stored counts as a change, so the two ignored cases must
        // leave the collection unmodified.
        QCOMPARE(doc().modified, stored != 80);
    }

    void movingAColumnStoresTheOrder()
    {
        // moveSection() takes visual indexes, which equal the column numbers here because nothing
        // has been moved yet. The third column goes to the front, so the order becomes 2, 0, 1 and
        // the stored positions 1, 2 and 3.
        grid()->horizontalHeader()->moveSection(2, 0);
        QCOMPARE(doc().doc.docHeader[2].gridPosition, 1);
        QCOMPARE(doc().doc.docHeader[0].gridPosition, 2);
        QCOMPARE(doc().doc.docHeader[1].gridPosition, 3);
        QVERIFY(doc().modified);
    }

    // A refill arranges and sizes the sections itself; that is no change of the user's.
    void refillIsNoColumnChange()
    {
        // Positions count from 1, so field 0 with position 3 must end at visual index 2. The
        // widths 60, 61 and 62 differ so that a mix-up between columns would show.
        const QList<int> positions{3, 1, 2};
        for (int f = 0; f < 3; ++f) {
            doc().doc.docHeader[f].gridPosition = positions.at(f);
            doc().doc.docHeader[f].gridWidth = 60 + f;
        }
        doc().updateDocumentState();
        doc().modified = false;
        c().refillViews(true, false, QString());
        QCOMPARE(grid()->horizontalHeader()->visualIndex(0), 2);
        for (int f = 0; f < 3; ++f) {
            QCOMPARE(doc().doc.docHeader[f].gridPosition, positions.at(f));
            QCOMPARE(grid()->columnWidth(f), 60 + f);
        }
        QVERIFY(!doc().modified);
    }

    // ---- Sorting ----

    void sortListsEntries()
    {
        // Three fields with two directions each make 6 entries; the sub-sort list has one more at
        // index 0, with data 0, for no sub-sort.
        QCOMPARE(sortList()->count(), 6);
        QCOMPARE(subSortList()->count(), 7);
        QCOMPARE(subSortList()->itemData(0).toInt(), 0);
        // Data is column + 1, negative for descending, as column 0 could not carry a sign. For
        // column 1 the sort list holds 2 and -2 at indexes 2 and 3, and the sub-sort list holds
        // them one place later, at 3 and 4.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(sortList()->itemData(2 * i).toInt(), i + 1);
            QCOMPARE(sortList()->itemData(2 * i + 1).toInt(), -(i + 1));
            QCOMPARE(subSortList()->itemData(2 * i + 1).toInt(), i + 1);
            QCOMPARE(subSortList()->itemData(2 * i + 2).toInt(), -(i + 1));
        }

        // Without fields the sort list is empty, and the sub-sort list keeps just its entry for no
        // sub-sort.
        makeListedCollection(doc(), {});
        c().refillViews(false, false, QString());
        c().slotSubSortingList();
        QCOMPARE(sortList()->count(), 0);
        QCOMPARE(subSortList()->count(), 1);
    }

    void descendingSortWithSubSort()
    {
        // The names start descending, so b stands before a. The tie between them must then be
        // turned round by the sub-sort and cannot come out right by chance.
        grid()->sortItems(0, Qt::DescendingOrder);
        subSortList()->setCurrentIndex(1); // column 0 ascending, applied first
        c().OnGridMouseClicked(2, Qt::DescendingOrder);
        // Column 2 descending sits at 2 * 2 + 1 = 5 and holds -3.
        QCOMPARE(sortList()->currentIndex(), 5);
        QCOMPARE(sortList()->itemData(5).toInt(), -3);
        // By column 2 descending d has 9, a and b have 5, and c has 1; the sub-sort by name puts a
        // before b.
        QCOMPARE(namesInGridOrder(), (QStringList{"d", "a", "b", "c"}));
        QCOMPARE(doc().doc.props.value("subSortingId"), QString("f0"));
        QCOMPARE(doc().doc.props.value("subSortingIdAZ"), QString("true"));
        QVERIFY(doc().modified);

        // The lists rebuilt from the stored state show the same choice.
        c().slotSubSortingList();
        QCOMPARE(sortList()->currentIndex(), 5);
        QCOMPARE(subSortList()->currentIndex(), 1);

        // Going back to no sub-sort must leave both stored values empty, not the old key with an
        // empty direction.
        subSortList()->setCurrentIndex(0);
        c().OnGridMouseClicked(1, Qt::AscendingOrder);
        QCOMPARE(doc().doc.props.value("subSortingId"), QString(""));
        QCOMPARE(doc().doc.props.value("subSortingIdAZ"), QString(""));
    }

    // Only the exact text "true" gives ascending. For "f2" that is index 2 * 2 + 1 = 5, and an
    // empty direction gives 6. "TRUE" counts as descending, so "f1" lands on 2 * 1 + 2 = 4. A key
    // that matches no field falls back to index 0.
    void storedSubSort_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<int>("index");
        QTest::newRow("ascending") << "f2" << "true" << 5;
        QTest::newRow("empty direction") << "f2" << "" << 6;
        QTest::newRow("other direction") << "f1" << "TRUE" << 4;
        QTest::newRow("unknown key") << "gone" << "true" << 0;
        QTest::newRow("no key") << "" << "true" << 0;
    }
    void storedSubSort()
    {
        QFETCH(QString, key);
        QFETCH(QString, direction);
        QFETCH(int, index);
        doc().doc.props.insert("subSortingId", key);
        doc().doc.props.insert("subSortingIdAZ", direction);
        c().slotSubSortingList();
        QCOMPARE(subSortList()->currentIndex(), index);
    }

    // The ribbon reads "Field 2 (A-Z)" over "Field 1 (Z-A)": the rows equal in column 2 (b and
    // a, in file order) stand by column 1 descending, and every refill keeps them so.
    void subSortKeptByEveryRefill_data()
    {
        QTest::addColumn<QString>("refill");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("refresh") << "refresh" << QStringList{"c", "a", "b", "d"};
        QTest::newRow("delete") << "delete" << QStringList{"c", "a", "b"};
        QTest::newRow("TAGs closed") << "tags" << QStringList{"c", "a", "b", "d"};
        QTest::newRow("search cleared") << "search" << QStringList{"c", "a", "b", "d"};
    }

    void subSortKeptByEveryRefill()
    {
        QFETCH(QString, refill);
        QFETCH(QStringList, after);
        // Index 4 means different entries in the two lists, because the sub-sort list starts with
        // its extra entry. Column 2 gives c 1, b and a 5, d 9; in the tie a has the larger number
        // in column 1, hence c, a, b, d.
        subSortList()->setCurrentIndex(4); // column 1 descending
        sortList()->setCurrentIndex(4);    // column 2 ascending
        QCOMPARE(namesInGridOrder(), (QStringList{"c", "a", "b", "d"}));

        // Boxes that come up on the way are answered with -1, so the test does not wait for a
        // user.
        const ModalSeam::Handler previous = ModalSeam::install([](const ModalSeam::Request &) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = -1;
            return a;
        });
        if (refill == "refresh") {
            c().refillViews(true, false, QString());
        } else if (refill == "delete") {
            // The stored answer takes the place of the question before deleting; the handler above
            // would decline a box, and the row has to go for the expected order to hold.
            doc().doc.props.insert(askDeleteItemsKey, skipAskValue);
            grid()->selectRow(rowOfName("d"));
            c().OnDelItem();
        } else if (refill == "tags") {
            c().OnTagsTrig();
        } else {
            // The search runs from a timer, and searchTimerId is -1 once none is pending, so the
            // event loop has to turn before the grid can be compared. The list is first narrowed
            // to one row, so that clearing the search really has to fill it again.
            c().slotOnSearch(QStringLiteral("a"));
            QTRY_VERIFY_WITH_TIMEOUT(c().searchTimerId == -1, 10000);
            QCOMPARE(namesInGridOrder(), QStringList{"a"});
            c().slotOnSearch(QString());
            QTRY_VERIFY_WITH_TIMEOUT(c().searchTimerId == -1, 10000);
        }
        ModalSeam::install(previous);
        QCOMPARE(namesInGridOrder(), after);
        // The order alone is not enough: the lists must still show the choice that produced it.
        QCOMPARE(sortList()->currentIndex(), 4);
        QCOMPARE(subSortList()->currentIndex(), 4);
    }

    void choosingASortEntrySortsTheGrid()
    {
        sortList()->setCurrentIndex(1); // column 0 descending
        QCOMPARE(namesInGridOrder(), (QStringList{"d", "c", "b", "a"}));
        QCOMPARE(grid()->horizontalHeader()->sortIndicatorSection(), 0);
        QCOMPARE(grid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        // A header click keeps the sort list in step.
        grid()->horizontalHeader()->setSortIndicator(2, Qt::AscendingOrder);
        // Column 2 ascending is entry 2 * 2 = 4, and c comes first with the smallest value, 1.
        QCOMPARE(sortList()->currentIndex(), 4);
        QCOMPARE(namesInGridOrder().first(), QString("c"));
    }

    // A click on a column's title (the header's indicator moving) sorts the rows once, by the
    // column's rule, and the table's own sort (which records every cell's old and new place)
    // does not run as well: a picture column, whose cells show no text and sort alike, leaves
    // the rows as they stand and the table unchanged.
    void headerClickSortsOnce_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("layoutChanges");
        // The order before the click. Picture columns must keep it in both directions, with no
        // layout change at all; a column that can be sorted reports exactly one.
        const QStringList asStored{"b", "a", "c", "d"};
        QTest::newRow("icon") << 1 << int(Qt::AscendingOrder) << asStored << 0;
        QTest::newRow("icon, descending") << 1 << int(Qt::DescendingOrder) << asStored << 0;
        QTest::newRow("image list") << 2 << int(Qt::AscendingOrder) << asStored << 0;
        QTest::newRow("image list, descending") << 2 << int(Qt::DescendingOrder) << asStored << 0;
        QTest::newRow("number, descending") << 3 << int(Qt::DescendingOrder) << QStringList{"d", "c", "a", "b"} << 1;
        QTest::newRow("name") << 0 << int(Qt::AscendingOrder) << QStringList{"a", "b", "c", "d"} << 1;
    }
    void headerClickSortsOnce()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QStringList, names);
        QFETCH(int, layoutChanges);
        makeListedCollection(doc(), {D::FT_STRING, D::FT_ICON, D::FT_IMAGELIST, D::FT_NUMBER});
        const QList<std::pair<QString, double>> items{{"b", 1}, {"a", 2}, {"c", 3}, {"d", 4}};
        for (const auto &item : items) {
            D::slinedata *r = appendRecord(doc());
            r->setStringValue(0, item.first, D::FT_STRING);
            r->setNumberValue(3, item.second);
        }
        doc().updateDocumentState();
        doc().filterId = 0;
        c().refillViews(false, false, QString());
        c().slotSubSortingList();
        // Sorting by the number column puts the rows in file order, b, a, c, d, which is not
        // alphabetical. So the name case has something to reorder and the picture cases have an
        // order to lose.
        c().OnGridMouseClicked(3, Qt::AscendingOrder);
        QCOMPARE(namesInGridOrder(), (QStringList{"b", "a", "c", "d"}));

        // The spy is made after the preparation, so it counts only the layout changes that the one
        // indicator move causes.
        QSignalSpy changes(grid()->model(), &QAbstractItemModel::layoutChanged);
        grid()->horizontalHeader()->setSortIndicator(column, Qt::SortOrder(order));
        QCOMPARE(namesInGridOrder(), names);
        QCOMPARE(changes.count(), layoutChanges);
        QCOMPARE(grid()->horizontalHeader()->sortIndicatorSection(), column);
        // The sort list must follow the header, also for the picture columns whose rows did not
        // move.
        QCOMPARE(sortList()->itemData(sortList()->currentIndex()).toInt(),
                 order == Qt::AscendingOrder ? column + 1 : -(column + 1));
    }

    // ---- Selection ----

    void selectingARowShowsItsRecord()
    {
        // c is row 2 in the grid and record 2 in the file, so both fields below are expected to
        // hold 2. The memo is set to -1 first, so the value must come from this click.
        const int row = rowOfName("c");
        c().currentItemMemo = -1;
        // The click is on column 1, while the record id sits in column 0: any cell of the row has
        // to lead to its record.
        emit grid()->itemClicked(grid()->item(row, 1));
        QCOMPARE(c().currentItemMemo, 2);
        QCOMPARE(c().lastClickedRow, 2);
        QVERIFY(c().ribbon->printButton()->isEnabled());
    }

    void categoryChoice_data()
    {
        QTest::addColumn<bool>("sameAsMemo");
        QTest::newRow("repeated choice") << true;
        QTest::newRow("changed choice") << false;
    }
    // The controller remembers the last category choice and refills the grid only when the choice
    // differs from it.
    void categoryChoice()
    {
        QFETCH(bool, sameAsMemo);
        // The changed case needs a memo that differs from the current selection, so it gets a
        // made-up value and a field index of -2.
        c().categoryMemoValue = sameAsMemo ? c().catList->selectedValue() : QStringLiteral("\x01none");
        c().categoryMemoIndex = sameAsMemo ? c().catList->selectedFieldIndex() : -2;
        // Cutting the grid to one row makes a refill visible: the count goes back to 4 if it ran
        // and stays 1 if it did not.
        grid()->setRowCount(1);
        c().OnCatItemSelected(-1);
        QCOMPARE(grid()->rowCount(), sameAsMemo ? 1 : 4);
        QCOMPARE(c().categoryMemoValue, c().catList->selectedValue());
    }

    void categoryItemBecomesCurrent()
    {
        // Record 3 in file order is d. The slot takes an item id, while currentItemMemo holds the
        // index in the record list.
        const int id = doc().doc.records.at(3)->id;
        c().OnCatItemSelected(id);
        QCOMPARE(grid()->currentRow(), rowOfName("d"));
        QCOMPARE(c().currentItemMemo, 3);
    }

    void itemMenuNeedsASelection()
    {
        c().itemMenu->hide();
        grid()->clearSelection();
        // Print is switched on beforehand so the check below shows that a click without a
        // selection leaves the button as it was.
        c().ribbon->printButton()->setEnabled(true);
        QMouseEvent right(QEvent::MouseButtonPress, QPoint(5, 5), QPoint(5, 5), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        c().OnGridListMouseClick(&right);
        QVERIFY(!c().itemMenu->isVisible());
        QVERIFY(c().ribbon->printButton()->isEnabled());

        // The current cell and the selection are separate in Qt, so both are set before the same
        // event is sent again.
        grid()->setCurrentCell(1, 0);
        grid()->selectRow(1);
        c().OnGridListMouseClick(&right);
        QTRY_VERIFY(c().itemMenu->isVisible());
        c().itemMenu->hide();
    }

    // ---- Stepping ----

    void steppingAtTheEnds_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<bool>("forward");
        QTest::newRow("left on the first row") << 0 << false;
        QTest::newRow("right on the last row") << 3 << true;
    }
    // A step past either end must do nothing at all, so everything a step would touch is set to a
    // known value first and compared afterwards.
    void steppingAtTheEnds()
    {
        QFETCH(int, startRow);
        QFETCH(bool, forward);
        // A very wide column gives the grid a horizontal scroll range. The position is read back
        // after setting it, because the scroll bar limits it to that range.
        grid()->setColumnWidth(0, 900);
        grid()->setCurrentCell(startRow, 0);
        grid()->horizontalScrollBar()->setValue(40);
        const int scroll = grid()->horizontalScrollBar()->value();
        QVERIFY(scroll > 0);
        // -7 serves as a marker: finding it unchanged shows that the step did not record a row.
        c().lastGridRow = -7;
        c().gridMoveFlag = false;
        if (forward)
            c().OnMoveRight();
        else
            c().OnMoveLeft();
        QCOMPARE(grid()->currentRow(), startRow);
        QCOMPARE(grid()->horizontalScrollBar()->value(), scroll);
        QCOMPARE(c().lastGridRow, -7);
        QVERIFY(!c().gridMoveFlag);
    }

    void steppingInside()
    {
        grid()->setCurrentCell(1, 0);
        // A changed record shows in its row again before the step.
        doc().doc.records.at(doc().recordIndexById(grid()->item(1, 0)->data(GridRoles::ItemId).toInt()))
            ->setNumberValue(1, 77);
        // One step does two things: row 1 is written anew from its record, which now holds 77, and
        // row 2 becomes the current one.
        c().OnMoveRight();
        QCOMPARE(grid()->item(1, 1)->data(GridRoles::SortValue).toDouble(), 77.0);
        // Despite its name lastGridRow holds the item's id, not a row number.
        QCOMPARE(c().lastGridRow, grid()->item(2, 0)->data(GridRoles::ItemId).toInt());
        QVERIFY(c().gridMoveFlag);
        QVERIFY(doc().recalcAllFormulas);
        // The step itself changes nothing the collection keeps: the form's run tells, when it
        // ends, whether anything it wrote stays.
        QVERIFY(!doc().modified);
        // init() resets `modified` itself but not this flag, so it is cleared here before another
        // test looks at it.
        doc().recalcAllFormulas = false;
    }

    // ---- Opening ----

    void doubleClick_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("refilled");
        QTest::newRow("accepted") << 0 << true;
        QTest::newRow("closed") << -1 << false;
    }
    // Opens the entry window by a double click in a scrolled grid, once accepted (0) and once
    // closed (-1). Accepting refills the grid, and in both cases the scroll position, current row
    // and unmodified state must survive.
    void doubleClick()
    {
        QFETCH(int, result);
        QFETCH(bool, refilled);
        // 64 rows in all, enough for a vertical scroll range; the wide column below gives the
        // horizontal one.
        makeCollection(60);
        c().rebuildEntryWindow();
        grid()->setColumnWidth(0, 900);
        // The scroll ranges are worked out in the event loop, so wait until both are large enough
        // to take the positions 10 and 30.
        QTRY_VERIFY(grid()->verticalScrollBar()->maximum() > 10 && grid()->horizontalScrollBar()->maximum() > 30);
        grid()->verticalScrollBar()->setValue(10);
        grid()->horizontalScrollBar()->setValue(30);
        const int vertical = grid()->verticalScrollBar()->value();
        const int horizontal = grid()->horizontalScrollBar()->value();
        QVERIFY(vertical > 0 && horizontal > 0);
        // A row in view, as a double click finds it.
        const int row = grid()->rowAt(grid()->viewport()->height() / 2);
        QVERIFY(row > 0);
        const QString name = grid()->item(row, 0)->text();
        // The text exists only in the cell and not in the record, so it disappears exactly when
        // the grid is filled again.
        grid()->item(row, 1)->setText("marked");
        // Changing a column's width can count as a change to the collection, so the flag is
        // cleared just before the part under test.
        doc().modified = false;
        bool suspendedInside = false;
        {
            EntryDriver driver([&](CEntryDlgWin *) {
                // Auto-save must be held off while the form is open and allowed again after it, so
                // the state is read from inside the handler and compared once the driver is gone.
                suspendedInside = c().isAutoSaveSuspended();
                return result;
            });
            emit grid()->itemDoubleClicked(grid()->item(row, 1));
            QCOMPARE(driver.runs, 1);
        }
        QVERIFY(suspendedInside);
        QVERIFY(!c().isAutoSaveSuspended());
        // The row is looked up by name again, since a refill may have replaced the cells.
        QCOMPARE(grid()->item(rowOfName(name), 1)->text() != "marked", refilled);
        // Accepted without a change, the collection is as its file holds it.
        QVERIFY(!doc().modified);
        QVERIFY(!doc().recalcAllFormulas);
        QCOMPARE(grid()->verticalScrollBar()->value(), vertical);
        QCOMPARE(grid()->horizontalScrollBar()->value(), horizontal);
        QCOMPARE(c().lastGridRow, grid()->item(rowOfName(name), 0)->data(GridRoles::ItemId).toInt());
        QCOMPARE(grid()->currentRow(), rowOfName(name));
    }

    // Presses the form's step buttons while the double click is still being handled, since the
    // handler runs inside that call. From row 0, three steps right and one left must visit rows 1,
    // 2, 3 and 2.
    void stepsInsideTheOpenForm()
    {
        // The form shows an item only with a page to show it on.
        doc().doc.forms.append({QStringLiteral("Main"), QIcon()});
        // Built after the page is added, so that the entry window has it.
        c().rebuildEntryWindow();
        grid()->sortItems(0, Qt::AscendingOrder);
        grid()->setCurrentCell(0, 0);
        QList<int> shownIds;
        QList<int> formIds;
        QList<int> rows;
        {
            EntryDriver driver([&](CEntryDlgWin *win) {
                win->show();
                // The > button, as the user presses it.
                for (int step = 0; step < 3; ++step) {
                    emit win->body->moveRight();
                    rows << grid()->currentRow();
                    shownIds << doc().doc.records.at(c().currentItemMemo)->id;
                    // -1 stands for a form that holds no record and would not match the expected
                    // ids.
                    formIds << (win->body->record ? win->body->record->id : -1);
                }
                emit win->body->moveLeft();
                rows << grid()->currentRow();
                formIds << (win->body->record ? win->body->record->id : -1);
                win->hide();
                return -1;
            });
            emit grid()->itemDoubleClicked(grid()->item(0, 0));
        }
        QCOMPARE(rows, (QList<int>{1, 2, 3, 2}));
        QCOMPARE(shownIds.size(), 3);
        // shownIds is filled for the three right steps only, so its last entry belongs to row 3,
        // whereas formIds also has the step back.
        QCOMPARE(shownIds.last(), grid()->item(3, 0)->data(GridRoles::ItemId).toInt());
        // The form holds the stepped-to item, so that its OK writes that item.
        QList<int> expected;
        for (int row : qAsConst(rows))
            expected << grid()->item(row, 0)->data(GridRoles::ItemId).toInt();
        QCOMPARE(formIds, expected);
        // The double click held the one suspension; the steps took none.
        QVERIFY(!c().isAutoSaveSuspended());
    }

    // The preview shows the current row's item however the row became current, and the
    // welcome page when no row is.
    void previewFollowsTheCurrentRow()
    {
        CItemPreview *preview = c().itemPreview;
        // A page to render the item on.
        doc().buildDefaultLayout();
        // The order matters: a default layout is built, decoded and parsed before the preview's
        // layout menu is updated from it.
        doc().decodeLayouts(false);
        QVERIFY(parseLayoutLines(&doc(), doc().decodedLayouts));
        preview->updateLayoutMenu();
        // Goes from the row to its item id, then to the record's index and to the record, because
        // rows and records are ordered differently.
        const auto recordOfRow = [this](int row) {
            return doc().doc.records.at(doc().recordIndexById(grid()->item(row, 0)->data(GridRoles::ItemId).toInt()));
        };
        // Key presses move the current row only if the grid handles them, so it gets the focus
        // first.
        grid()->setFocus();
        grid()->setCurrentCell(0, 0);
        QCOMPARE(preview->shownRecord(), recordOfRow(0));
        // Keys move the current row without a click.
        QTest::keyClick(grid(), Qt::Key_Down);
        QCOMPARE(grid()->currentRow(), 1);
        QCOMPARE(preview->shownRecord(), recordOfRow(1));

        // Statistics and back: the current row's item, rendered anew with its changed value.
        c().OnStat();
        QTest::keyClick(grid(), Qt::Key_Down);
        D::slinedata *third = recordOfRow(2);
        // The value is written straight into the record, so it can appear in the preview only if
        // going back to the details renders the item again.
        third->setNumberValue(1, 4242);
        c().OnDetails();
        QCOMPARE(preview->shownRecord(), third);
        QVERIFY2(preview->shownHtml().contains("4242"), qPrintable(preview->shownHtml().left(300)));

        // A refill keeps the current item when it is still listed.
        c().refillViews(true, false, QString());
        // The row is checked before it is used, so losing the current row fails the comparison
        // instead of reading a cell that is not there.
        QCOMPARE(grid()->currentRow() >= 0 ? recordOfRow(grid()->currentRow()) : nullptr, third);
        QCOMPARE(preview->shownRecord(), third);
        QVERIFY(grid()->item(grid()->currentRow(), 0)->isSelected());

        // An item taken out of the list leaves no row current: the welcome page.
        doc().doc.records.removeOne(third);
        doc().updateDocumentState();
        c().refillViews(true, false, QString());
        QCOMPARE(grid()->currentRow(), -1);
        QVERIFY(!preview->shownRecord());
        QVERIFY(preview->showsWelcome());
        delete third;
    }

    void doubleClickWithoutRecordOpensNothing()
    {
        c().rebuildEntryWindow();
        // With an id that is no number the row leads to no record, so the double click must
        // neither open the form nor leave auto-save suspended.
        grid()->item(0, 0)->setData(GridRoles::ItemId, QStringLiteral("not a number"));
        // No action is needed, since only the run count matters.
        EntryDriver driver(nullptr);
        emit grid()->itemDoubleClicked(grid()->item(0, 1));
        QCOMPARE(driver.runs, 0);
        QVERIFY(!c().isAutoSaveSuspended());
    }

    // ---- Pictures of the preview ----

    void imageClicks_data()
    {
        QTest::addColumn<QString>("reported"); // %IN% the image folder, %OUT% a folder beside it
        QTest::addColumn<bool>("opened");
        // A picture is opened only if it exists and really lies in the image folder, with or
        // without the data or file prefix. The climbing path begins with the folder's name and the
        // link lies inside it, yet both lead to the other folder and are refused.
        QTest::newRow("picture of the collection") << "%IN%/img00000001.jpg" << true;
        QTest::newRow("data address") << "data://%IN%/img00000001.jpg" << true;
        QTest::newRow("file address") << "file://%IN%/img00000001.jpg" << true;
        QTest::newRow("outside the folder") << "%OUT%/other.jpg" << false;
        QTest::newRow("climbing out") << "%IN%/../outside/other.jpg" << false;
        QTest::newRow("missing file") << "%IN%/img00000002.jpg" << false;
        QTest::newRow("web address") << "https://example.org/a.jpg" << false;
        QTest::newRow("link out of the folder") << "%IN%/link.jpg" << false;
    }
    void imageClicks()
    {
        QFETCH(QString, reported);
        QFETCH(bool, opened);
        QVERIFY(m_images.isValid());
        const QString in = m_images.path() + "/images";
        const QString out = m_images.path() + "/outside";
        QDir().mkpath(in);
        QDir().mkpath(out);
        // Runs for each data row: the folders and files may exist already and are simply written
        // again. img00000002.jpg is never made, which the missing-file row needs.
        for (const QString &path : {in + "/img00000001.jpg", out + "/other.jpg"}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        // A link inside the image folder whose target is outside it, for the last data row.
        QFile::link(out + "/other.jpg", in + "/link.jpg");
        c().m_pStorage->imageSettings.setImagesPath(in + "/");

        OpenerCapture opener;
        const QString url = QString(reported).replace("%IN%", in).replace("%OUT%", out);
        emit c().itemPreview->imageClicked(QString(), url);
        QCOMPARE(opener.opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(opener.opened.first(), QUrl::fromLocalFile(in + "/img00000001.jpg"));
        // The slot is connected again, once.
        emit c().itemPreview->imageClicked(QString(), url);
        // One more opening for the second click gives 2; a slot connected twice would give more,
        // and one left disconnected would stay at 1.
        QCOMPARE(opener.opened.size(), opened ? 2 : 0);
    }
};

// Supplies main() for this test class. The class is declared in a .cpp file with Q_OBJECT, so
// moc's output has to be included after it.
ZT_TEST_WIDGETS_MAIN(TestGridEvents)
#include "tst_gridevents.moc"
