/*
 * Fills one shown controller with a collection of generated items and runs one command per data
 * row on a large choice of them. init() rebuilds the collection before each row, choose() makes
 * the choice and returns the names it should hold, and the test body runs the command and collects
 * the names it reached from records, grid, cards or file. Both sides are compared as sorted name
 * lists, so a missed, doubled or extra item shows as a difference. A handler installed at the
 * start answers the dialogs and notes their kinds.
 */
#include <QtTest>

#include "AweasomeComboBox.h"
#include "CCSVTransferDlg.h"
#include "CCSVTransferDlgWin.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CItemPreview.h"
#include "CListView.h"
#include "CListWidget.h"
#include "CStats.h"
#include "ControllerTestSetup.h"
#include "GridCollection.h"
#include "GridRoles.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"
#include "viewListItemData.h"
#include "viewListModel.h"

#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

using D = CDataFile;

// The commands that act on the chosen items, given with thousands of items chosen at once: by
// Ctrl+A in the grid, by Ctrl+A in the cards, and by the top half of the grid chosen and then
// scattered by a header click into many short runs of rows. Each acts on exactly the chosen
// items, each once, and the grid's Enter and Shift+Up report the one item they always reported.
class TestChosenItems : public QObject
{
    Q_OBJECT

    static const int kItems = 3000;
    // Waits for a command that lets events through on its way (the copy's progress window).
    static const int kCommandBoundMs = 60000;

    std::unique_ptr<CCollector> m_collector;
    QTemporaryDir m_dir;
    // The handler that was in place before this test's own, put back in cleanupTestCase().
    ModalSeam::Handler m_previous;
    // Kinds of the modal requests since the last init(), in order. The Enter and HTML branches
    // count entries in it.
    QStringList m_kinds;

    CCollector &c() { return *m_collector; }
    D &doc() { return *m_collector->datafile; }
    CDataGrid *grid() { return m_collector->listWidget->dataGrid; }
    CListView *cards() { return m_collector->listWidget->thumbview; }
    QString csvPath() const { return m_dir.filePath(QStringLiteral("chosen.csv")); }

    // The padding to four digits makes text order equal number order: 7 gives "Stamp 0007", which
    // sorts before "Stamp 2999". The lists built by counting up therefore need no sort, which
    // holds for up to 10000 items.
    static QString nameOf(int i) { return QStringLiteral("Stamp %1").arg(i, 4, 10, QLatin1Char('0')); }

    // Takes a position in the record list, not an item id or a grid row.
    QString nameOfRecord(int position) { return doc().fieldText(doc().doc.records.at(position), 0, false, false); }

    // Goes from the row's item id to the record and reads the name there, so the result stays
    // right however the grid is sorted.
    QString nameOfRow(int row)
    {
        const int id = grid()->item(row, 0)->data(GridRoles::ItemId).toInt();
        return nameOfRecord(doc().recordIndexById(id));
    }

    // The layout is forced and the row scrolled into view first, because the click goes to the
    // centre of the row's rectangle, which must be laid out and lie inside the viewport.
    void clickAt(QAbstractItemView *view, int row)
    {
        const QModelIndex index = view->model()->index(row, 0);
        view->doItemsLayout();
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    }

    // Makes the choice `where` names and gives the names of the chosen items, sorted.
    QStringList choose(const QString &where)
    {
        QStringList chosen;
        if (where == QLatin1String("cards, Ctrl+A")) {
            c().OnThumb();
            clickAt(cards(), 0);
            QTest::keyClick(cards(), Qt::Key_A, Qt::ControlModifier);
            for (int i = 0; i < kItems; ++i)
                chosen << nameOf(i);
            return chosen;
        }
        c().OnList();
        clickAt(grid(), 0);
        if (where == QLatin1String("grid, Ctrl+A")) {
            QTest::keyClick(grid(), Qt::Key_A, Qt::ControlModifier);
            for (int i = 0; i < kItems; ++i)
                chosen << nameOf(i);
            return chosen;
        }
        // The top half, then sorted by the scattered numbers of field 1.
        grid()->selectionModel()->select(QItemSelection(grid()->model()->index(0, 0),
                                                        grid()->model()->index(kItems / 2 - 1, grid()->columnCount() - 1)),
                                         QItemSelectionModel::ClearAndSelect);
        // The names are read before the header sorts by field 1. After that, rows 0 to 1499 hold
        // other items, while the selection has moved with the chosen ones.
        for (int row = 0; row < kItems / 2; ++row)
            chosen << nameOfRow(row);
        chosen.sort();
        c().gridHeader->setSortIndicator(1, Qt::AscendingOrder);
        return chosen;
    }

    // The names of the grid's chosen rows, sorted.
    QStringList chosenInGrid()
    {
        // selectedRows() gives just the rows selected in every column, so a row chosen in part
        // would be missing here.
        QStringList names;
        for (const QModelIndex &index : grid()->selectionModel()->selectedRows())
            names << nameOfRow(index.row());
        names.sort();
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prepareControllerTests());
        QVERIFY(m_dir.isValid());
        m_collector = makeShownController();
        QVERIFY(m_collector);
        m_previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            m_kinds << r.kind;
            ModalSeam::Answer a;
            a.answered = true;
            if (auto *win = qobject_cast<CCSVTransferDlgWin *>(r.dialog)) {
                // The semicolon has to match the separator by which the export branch cuts its
                // lines.
                win->body->delimiterCombo->setCurrentIndex(win->body->delimiterCombo->findData(QStringLiteral(";")));
                win->body->OnOk();
            } else if (r.kind == QLatin1String("saveFile")) {
                a.path = csvPath();
            }
            return a;
        });
    }

    // Runs before each data row, so that deletions and copies made by one row don't reach the
    // next.
    void init()
    {
        c().itemPreview->showItem(nullptr, nullptr);
        c().currentItemMemo = -1;
        makeListedCollection(doc(), {D::FT_STRING, D::FT_INTEGER});
        doc().setCurrentFolder(m_dir.path());
        // 7919 and 3000 share no factor, so field 1 takes each value from 0 to 2999 once: item 1
        // gets 1919, item 2 gets 838. The largest product, 2999 * 7919, still fits an int.
        for (int i = 0; i < kItems; ++i) {
            D::slinedata *r = appendRecord(doc());
            r->setStringValue(0, nameOf(i), D::FT_STRING);
            // Far from the names' order: a sort by it scatters any block of rows.
            r->setIntValue(1, (i * 7919) % kItems, D::FT_INTEGER);
        }
        doc().updateDocumentState();
        doc().filterId = 0;
        doc().doc.props.insert(askDeleteItemsKey, skipAskValue);
        // An earlier row may have left the grid sorted by field 1. Sorting by name again makes the
        // top half items 0 to 1499.
        c().gridHeader->setSortIndicator(0, Qt::AscendingOrder);
        c().refillViews(true, false, QString());
        c().OnList();
        // A file left by an earlier row could otherwise pass for this row's export.
        QFile::remove(csvPath());
        // Cleared last, so that the counts cover the test body alone.
        m_kinds.clear();
    }

    void cleanupTestCase()
    {
        ModalSeam::install(m_previous);
        m_collector.reset();
    }

    void actsOnEveryChosenItemOnce_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("command");
        for (const char *where : {"grid, Ctrl+A", "cards, Ctrl+A", "grid, top half sorted"}) {
            for (const char *command : {"Enter", "Shift+Up", "Delete", "Copy", "Calc statistics for selected items",
                                        "Export Selected Items to .CSV", "Save to HTML", "the rows to print",
                                        "the other view"}) {
                // The Shift+Up check is about the grid's own key handling and selection, so the
                // cards get no such row. That leaves 26 of the 27 combinations.
                if (QByteArray(command) == "Shift+Up" && QByteArray(where).startsWith("cards"))
                    continue;
                QTest::newRow(QByteArray(where) + ", " + command) << QString::fromLatin1(where)
                                                                   << QString::fromLatin1(command);
            }
        }
    }

    void actsOnEveryChosenItemOnce()
    {
        QFETCH(QString, where);
        QFETCH(QString, command);
        const QStringList chosen = choose(where);
        // Checked in the grid even when the choice was made in the cards: the commands below rely
        // on both views holding the same choice.
        QCOMPARE(chosenInGrid(), chosen);
        // size() counts ranges, not rows. Sorted by field 1 the items run 0, 1679, 358, 2037, so
        // chosen ones (below 1500) and others largely alternate.
        if (where.contains(QLatin1String("sorted")))
            QVERIFY2(grid()->selectionModel()->selection().size() > 100, "the sort left the choice in few runs");
        QAbstractItemView *view = where.startsWith(QLatin1String("cards")) ? static_cast<QAbstractItemView *>(cards())
                                                                           : grid();

        if (command == QLatin1String("Enter") || command == QLatin1String("Shift+Up")) {
            const bool enter = command == QLatin1String("Enter");
            QList<QTableWidgetItem *> reported;
            const auto signal = enter ? &QTableWidget::itemDoubleClicked : &QTableWidget::itemClicked;
            const QMetaObject::Connection spy =
                connect(grid(), signal, this, [&reported](QTableWidgetItem *item) { reported << item; });
            // Shift+Up from the last row, so that the key moves and keeps most of the choice.
            if (!enter)
                grid()->selectionModel()->setCurrentIndex(grid()->model()->index(kItems - 1, 0),
                                                          QItemSelectionModel::NoUpdate);
            // For Enter the expected item is taken before the key, since the entry form follows.
            // For Shift+Up it is taken afterwards, because the key itself changes the selection.
            QTableWidgetItem *expected = enter ? grid()->selectedItems().constLast() : nullptr;
            // With the cards in use the key goes to the card view, yet the report is still
            // expected from the grid's signal.
            QTest::keyClick(view, enter ? Qt::Key_Return : Qt::Key_Up, enter ? Qt::NoModifier : Qt::ShiftModifier);
            disconnect(spy);
            if (!enter)
                expected = grid()->selectedItems().constFirst();
            QCOMPARE(reported, QList<QTableWidgetItem *>{expected});
            QCOMPARE(m_kinds.count(QStringLiteral("entryForm")), enter ? 1 : 0);
        } else if (command == QLatin1String("Delete")) {
            const QSet<QString> gone(chosen.cbegin(), chosen.cend());
            QStringList kept;
            for (int i = 0; i < kItems; ++i) {
                if (!gone.contains(nameOf(i)))
                    kept << nameOf(i);
            }
            c().OnDelItem();
            QStringList left;
            // Reads the records themselves; the row count below then checks that the grid
            // followed. After Ctrl+A both are empty, after the top half 1500 items remain.
            for (int p = 0; p < doc().doc.records.size(); ++p)
                left << nameOfRecord(p);
            left.sort();
            QCOMPARE(left, kept);
            QCOMPARE(grid()->rowCount(), kept.size());
        } else if (command == QLatin1String("Copy")) {
            c().OnCopyItem();
            // Waits for both: the last record may exist while the progress window is still up. The
            // count to reach is 6000 after Ctrl+A and 4500 for the top half.
            ZT_WAIT_FOR(doc().doc.records.size() == kItems + chosen.size() && !c().copyProgress, "the copies",
                        kCommandBoundMs);
            QStringList copies;
            // The copies are expected behind the originals, from position 3000 on.
            for (int p = kItems; p < doc().doc.records.size(); ++p)
                copies << nameOfRecord(p);
            copies.sort();
            QStringList expected;
            for (const QString &name : chosen)
                expected << name + QStringLiteral(" (Copy)");
            QCOMPARE(copies, expected);
        } else if (command == QLatin1String("Calc statistics for selected items")) {
            c().OnCalcSelectedItemsStat();
            QStringList counted;
            // These entries are record positions, so they are looked up without the grid.
            for (int p : qAsConst(c().itemPreview->statview->recordSubset))
                counted << nameOfRecord(p);
            counted.sort();
            QCOMPARE(counted, chosen);
        } else if (command == QLatin1String("Export Selected Items to .CSV")) {
            c().OnExportCSVSel();
            QFile file(csvPath());
            QVERIFY2(file.open(QIODevice::ReadOnly), "no CSV written");
            QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\n"), Qt::SkipEmptyParts);
            // Below the lines of the keys and of the captions.
            QVERIFY(lines.size() >= 2);
            lines = lines.mid(2);
            QStringList names;
            // The name is the first field. Generated names hold no semicolon or quote, so cutting
            // at the first semicolon and dropping quotes is enough; trimming also removes a
            // carriage return.
            for (const QString &line : qAsConst(lines))
                names << line.section(QLatin1Char(';'), 0, 0).remove(QLatin1Char('"')).trimmed();
            names.sort();
            QCOMPARE(names, chosen);
        } else if (command == QLatin1String("Save to HTML")) {
            // No folder chosen: the rows it was to write stay behind.
            c().OnSaveHTMLItem();
            QStringList rows;
            // Despite the member's name, its entries are read as grid rows, not record positions.
            for (int row : qAsConst(c().reportRecords))
                rows << nameOfRow(row);
            rows.sort();
            QCOMPARE(rows, chosen);
            QCOMPARE(m_kinds.count(QStringLiteral("folder")), 1);
        } else if (command == QLatin1String("the rows to print")) {
            // Print and the reports take the chosen rows in the order shown.
            const QList<int> rows = c().gridRowsInShownOrder(true);
            QStringList names;
            for (int i = 0; i < rows.size(); ++i) {
                names << nameOfRow(rows.at(i));
                // Strictly rising visual rows prove the shown order and also rule out a row listed
                // twice.
                if (i > 0)
                    QVERIFY(grid()->visualRow(rows.at(i - 1)) < grid()->visualRow(rows.at(i)));
            }
            names.sort();
            QCOMPARE(names, chosen);
        } else if (command == QLatin1String("the other view")) {
            if (view == grid()) {
                c().OnThumb();
                QStringList shown;
                for (const QModelIndex &index : cards()->selectionModel()->selectedIndexes()) {
                    // A card's row indexes the list model's items, whose order need not be that of
                    // the records, hence the way through the id.
                    const int id = c().listWidget->model()->items.at(index.row())->itemId;
                    shown << nameOfRecord(doc().recordIndexById(id));
                }
                shown.sort();
                QCOMPARE(shown, chosen);
            } else {
                c().OnList();
                QCOMPARE(chosenInGrid(), chosen);
            }
        }
        // A failed check returns before this line, which is why init() switches to the list as
        // well.
        c().OnList();
    }
};

ZT_TEST_WIDGETS_MAIN(TestChosenItems)
#include "tst_chosenitems.moc"
