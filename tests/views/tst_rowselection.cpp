/*
 * Compares four selection readers, which give the chosen rows, a flag per row, and the first and
 * last selected item, with answers taken from a live QTableWidget. For each data row the main test
 * fills a fresh grid, hides what the row names, makes the selection and then asks the cells for
 * the expected result. Expectations are computed rather than written out, so a new shape needs a
 * branch in choose() and its name in the data function. Two smaller tests cover a cell that cannot
 * be selected and a null grid.
 */
#include <QtTest>

#include "RowSelection.h"
#include "ZtTestEnvironment.h"

#include <QTableWidget>

// The grid's chosen rows and the ends of its selection, read from the selection's ranges, against
// what the table's own per-cell answers give, over the shapes a selection takes: one block, whole
// rows, runs left by a sort, a toggle, a block taken out, hidden columns and rows, empty cells.
class TestRowSelection : public QObject
{
    Q_OBJECT

    static const int kRows = 40;
    static const int kColumns = 5;

    // A grid of kRows x kColumns cells, each its own item, but for the cells `holes` names.
    static void fill(QTableWidget &grid, const QList<QPoint> &holes)
    {
        // The counts come before the items, because setItem() places nothing in a cell outside the
        // grid's current size.
        grid.setRowCount(kRows);
        grid.setColumnCount(kColumns);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                // Holes are points with the column as x and the row as y: {0, 7} is row 7, column
                // 0.
                if (!holes.contains(QPoint(c, r)))
                    grid.setItem(r, c, new QTableWidgetItem(QStringLiteral("%1/%2").arg(r).arg(c)));
            }
        }
    }

    static QItemSelectionRange block(QTableWidget &grid, int top, int left, int bottom, int right)
    {
        return QItemSelectionRange(grid.model()->index(top, left), grid.model()->index(bottom, right));
    }

    // The selection `shape` names, made on `grid` as the user's commands make it.
    static void choose(QTableWidget &grid, const QString &shape)
    {
        QItemSelectionModel *s = grid.selectionModel();
        const auto select = [&](int top, int left, int bottom, int right, QItemSelectionModel::SelectionFlags how) {
            s->select(QItemSelection(grid.model()->index(top, left), grid.model()->index(bottom, right)), how);
        };
        const int last = kColumns - 1;
        if (shape == QLatin1String("all")) {
            grid.selectAll();
        } else if (shape == QLatin1String("one row")) {
            select(7, 0, 7, last, QItemSelectionModel::ClearAndSelect);
        } else if (shape == QLatin1String("block right of column 0")) {
            // These 21 cells lie in rows 3 to 9 but outside column 0, so no row counts as chosen,
            // while a first and a last selected item still exist.
            select(3, 1, 9, 3, QItemSelectionModel::ClearAndSelect);
        } else if (shape == QLatin1String("every third row")) {
            QItemSelection runs;
            for (int r = 0; r < kRows; r += 3)
                runs.append(block(grid, r, 0, r, last));
            s->select(runs, QItemSelectionModel::ClearAndSelect);
        } else if (shape == QLatin1String("block taken out of all")) {
            grid.selectAll();
            // Leaves two blocks, rows 0 to 9 and rows 20 to 39.
            select(10, 0, 19, last, QItemSelectionModel::Deselect);
        } else if (shape == QLatin1String("toggled over a block")) {
            select(5, 0, 14, last, QItemSelectionModel::ClearAndSelect);
            // Rows 10 to 14 were selected and go off, rows 15 to 24 go on, which leaves 5 to 9 and
            // 15 to 24.
            select(10, 0, 24, last, QItemSelectionModel::Toggle);
        } else if (shape == QLatin1String("sorted after the top half")) {
            // Rows hold values out of order: the sort leaves the chosen rows in many runs.
            for (int r = 0; r < kRows; ++r) {
                // 17 and 40 share no factor, so the 40 texts all differ and row r sorts to row r *
                // 17 % 40, row 3 to row 11 for example. The zero padding is needed because texts
                // compare as strings, where "9" comes after "10".
                if (QTableWidgetItem *cell = grid.item(r, 2))
                    cell->setText(QString::number((r * 17) % kRows).rightJustified(3, QLatin1Char('0')));
            }
            select(0, 0, kRows / 2 - 1, last, QItemSelectionModel::ClearAndSelect);
            // The selection follows its cells through the sort: rows 0 to 19 end up at 0, 3 to 5,
            // 9 to 11 and so on, eight runs in all.
            grid.sortItems(2);
        } else if (shape == QLatin1String("none")) {
            s->clearSelection();
        }
    }

private slots:
    void readsWhatTheCellsSay_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QList<int>>("hiddenColumns");
        QTest::addColumn<QList<int>>("hiddenRows");
        QTest::addColumn<QList<QPoint>>("holes");
        const QList<int> none;
        const QList<QPoint> whole;
        for (const char *shape : {"all", "one row", "block right of column 0", "every third row",
                                  "block taken out of all", "toggled over a block", "sorted after the top half",
                                  "none"}) {
            const QByteArray name(shape);
            QTest::newRow(name) << QString::fromLatin1(shape) << none << none << whole;
            QTest::newRow(name + ", outer columns hidden") << QString::fromLatin1(shape) << QList<int>{0, kColumns - 1}
                                                            << none << whole;
            // The holes sit where the ends of a selection would be: row 7 lacks both its outer
            // cells, so for "one row" the first item is "7/1" and the last is "7/3".
            QTest::newRow(name + ", end rows hidden, cells missing")
                << QString::fromLatin1(shape) << none << QList<int>{0, 39}
                << QList<QPoint>{{0, 1}, {kColumns - 1, 38}, {0, 7}, {kColumns - 1, 7}, {1, 0}, {0, 3}};
        }
    }

    void readsWhatTheCellsSay()
    {
        QFETCH(QString, shape);
        QFETCH(QList<int>, hiddenColumns);
        QFETCH(QList<int>, hiddenRows);
        QFETCH(QList<QPoint>, holes);
        QTableWidget grid;
        fill(grid, holes);
        for (int c : hiddenColumns)
            grid.setColumnHidden(c, true);
        for (int r : hiddenRows)
            grid.setRowHidden(r, true);
        choose(grid, shape);

        QList<int> chosen;
        std::vector<bool> flags(size_t(kRows), false);
        for (int r = 0; r < kRows; ++r) {
            // Column 0 speaks for its row: a selected row whose first cell is missing or hidden is
            // not a chosen row.
            const QTableWidgetItem *first = grid.item(r, 0);
            if (first && first->isSelected()) {
                chosen << r;
                flags[size_t(r)] = true;
            }
        }
        QCOMPARE(selectedGridRows(&grid), chosen);
        // Equality covers the length too, so the flags must have one entry per grid row even when
        // nothing is selected.
        QVERIFY(selectedGridRowFlags(&grid) == flags);

        const QList<QTableWidgetItem *> listed = grid.selectedItems();
        // The pointers are compared, so the reader must return the very same item, and null when
        // no selected cell holds one.
        QCOMPARE(firstSelectedItem(&grid), listed.isEmpty() ? nullptr : listed.constFirst());
        QCOMPARE(lastSelectedItem(&grid), listed.isEmpty() ? nullptr : listed.constLast());
    }

    // A cell that cannot be chosen is no chosen row, as its own answer says.
    void unselectableFirstCell()
    {
        QTableWidget grid;
        fill(grid, {});
        // setFlags() replaces the whole set, so leaving out Qt::ItemIsSelectable is what keeps
        // selectAll() from choosing this cell.
        grid.item(4, 0)->setFlags(Qt::ItemIsEnabled);
        grid.selectAll();
        QVERIFY(!grid.item(4, 0)->isSelected());
        QVERIFY(!selectedGridRows(&grid).contains(4));
        QCOMPARE(selectedGridRows(&grid).size(), kRows - 1);
    }

    void noGrid()
    {
        QVERIFY(selectedGridRows(nullptr).isEmpty());
        QVERIFY(selectedGridRowFlags(nullptr).empty());
        QVERIFY(!firstSelectedItem(nullptr));
        QVERIFY(!lastSelectedItem(nullptr));
    }
};

ZT_TEST_WIDGETS_MAIN(TestRowSelection)
#include "tst_rowselection.moc"
