// Ctrl+A in the card view beside Ctrl+A in the grid, over the generated collection of the grid
// benchmarks: the controller's window shown, the cards shown and one card clicked, then Ctrl+A
// (the choice carried over to the grid, the repaint that follows); then Shift+End from the
// first card; then the list shown, a row clicked and the grid's own Ctrl+A. Each the thread's
// CPU time and the longest time the event loop did not turn, with every row checked chosen.
//
// Then every command a collector gives with everything chosen, in the grid and in the cards, each
// after a fresh Ctrl+A (and in the grid with its top half chosen and then sorted by another
// column, which leaves the choice in many short runs): its boxes and file choosers answered (the entry form closed unkept, the
// delete question No, the print and site files not chosen, the CSV written), then the copy of
// every item, last the delete answered Yes (of the originals and their copies).
//
// `bench_selectall [COUNT...]` (100,000 by default). Exits non-zero when the cards' Ctrl+A
// takes more than the grid's by the factor below and more than a second, or chooses other rows.
#include "BenchSupport.h"
#include "CCollector.h"
#include "CDataFile.h"
#include "CDataGrid.h"
#include "CListView.h"
#include "CListWidget.h"
#include "EventLoopGap.h"
#include "GridBench.h"
#include "ModalSeam.h"
#include "RowSelection.h"
#include "CCSVTransferDlg.h"
#include "CCSVTransferDlgWin.h"
#include "AweasomeComboBox.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QComboBox>
#include <algorithm>
#include <QElapsedTimer>
#include <functional>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

using namespace GridBench;

namespace {

const double kToGridTarget = 1.3;
const double kAnyWayMs = 1000.0;
// How long a copy of every item may take before the benchmark gives up on it.
const qint64 kCopyBoundMs = 20 * 60 * 1000;

struct Run
{
    double cpu = 0.0, wall = 0.0, longest = 0.0;
};

// A command run and the events it leaves, measured.
Run measure(const std::function<void()> &command)
{
    QCoreApplication::processEvents();
    EventLoopGap gap;
    Clock t;
    t.start();
    gap.start();
    QTimer::singleShot(0, command);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    Run r;
    r.longest = gap.stopMs();
    r.cpu = t.cpuElapsedMs();
    r.wall = t.wallMs();
    return r;
}

// A key pressed on `view` and the events it leaves, measured.
Run press(QWidget *view, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return measure([view, key, modifiers] { QTest::keyClick(view, key, modifiers); });
}

void click(QAbstractItemView *view, const QModelIndex &index)
{
    view->scrollTo(index);
    QCoreApplication::processEvents();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    QCoreApplication::processEvents();
}

struct Command
{
    const char *name;
    // Given the view the choice was made in.
    std::function<void(QAbstractItemView *)> run;
};

// Every command after a fresh Ctrl+A, in the grid and in the cards, at each size.
void runCommands(CCollector &collector, const QList<int> &sizes, QTextStream &out)
{
    CDataGrid *grid = collector.listWidget->dataGrid;
    CListView *cards = collector.listWidget->thumbview;
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("chosen.csv"));
    bool deleteYes = false;
    ModalSeam::install([&](const ModalSeam::Request &r) {
        ModalSeam::Answer a;
        a.answered = true;
        if (auto *win = qobject_cast<CCSVTransferDlgWin *>(r.dialog)) {
            win->body->delimiterCombo->setCurrentIndex(win->body->delimiterCombo->findData(QStringLiteral(",")));
            win->body->OnOk();
        } else if (r.kind == QLatin1String("saveFile") && r.title.contains(QLatin1String("CSV"))) {
            a.path = csv;
        } else if (r.kind == QLatin1String("question")) {
            a.result = deleteYes ? 0 : -1;
        }
        return a;
    });
    const QList<Command> commands = {
        {"Enter (the entry form closed unkept)",
         [](QAbstractItemView *view) { QTest::keyClick(view, Qt::Key_Return); }},
        {"Shift+Up", [](QAbstractItemView *view) { QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier); }},
        {"Edit Selected (the form closed unkept)", [&](QAbstractItemView *) { collector.OnEditItems(); }},
        {"Delete, answered No", [&](QAbstractItemView *) { collector.OnDelItem(); }},
        {"Print, no file chosen", [&](QAbstractItemView *) { collector.OnPrintItem(); }},
        {"Save to HTML, no folder chosen", [&](QAbstractItemView *) { collector.OnSaveHTMLItem(); }},
        {"Export Selected Items to .CSV", [&](QAbstractItemView *) { collector.OnExportCSVSel(); }},
        {"Calc statistics for selected items", [&](QAbstractItemView *) { collector.OnCalcSelectedItemsStat(); }},
        {"the other view shown",
         [&](QAbstractItemView *view) {
             if (view == grid)
                 collector.OnThumb();
             else
                 collector.OnList();
         }},
        {"a click on the fourth item", [](QAbstractItemView *view) { click(view, view->model()->index(3, 0)); }},
        {"Copy (every item copied, the views refilled)",
         [&](QAbstractItemView *) {
             // Counted from the ranges: Qt's selectedRows() asks every row of every range
             // whether it is chosen, the square of the rows once a sort left the choice in runs.
             const std::vector<bool> chosen = selectedRowFlags(grid->selectionModel()->selection(), grid->rowCount());
             const int target = collector.datafile->doc.records.size()
                                + int(std::count(chosen.begin(), chosen.end(), true));
             collector.OnCopyItem();
             // The copy goes on once its progress window has shown.
             QElapsedTimer bound;
             bound.start();
             while (collector.datafile->doc.records.size() < target && bound.elapsed() < kCopyBoundMs)
                 QTest::qWait(5);
         }},
        {"Delete, answered Yes", [&](QAbstractItemView *) {
             deleteYes = true;
             collector.OnDelItem();
             deleteYes = false;
         }},
    };
    out << "\nevery command after Ctrl+A (one item clicked, Ctrl+A, the command): thread CPU ms, wall ms, longest "
           "wait ms; grid | cards | grid with its top half chosen and then sorted by a header click\n";
    for (int count : qAsConst(sizes)) {
        QVector<Run> figures[3];
        int runs = 0;
        for (int side = 0; side < 3; ++side) {
            QAbstractItemView *view = side == 1 ? static_cast<QAbstractItemView *>(cards) : grid;
            buildCollection(*collector.datafile, count);
            collector.refillViews(false, false, QString());
            int sortColumn = 1;
            for (const Command &command : commands) {
                if (side == 1)
                    collector.OnThumb();
                else
                    collector.OnList();
                QCoreApplication::processEvents();
                click(view, view->model()->index(0, 0));
                if (side == 2) {
                    // The top half chosen, then a header click on a column of random values
                    // scatters it: the selection holds runs of a few rows each.
                    const int rows = grid->rowCount();
                    grid->selectionModel()->select(
                        QItemSelection(grid->model()->index(0, 0),
                                       grid->model()->index(rows / 2 - 1, grid->columnCount() - 1)),
                        QItemSelectionModel::ClearAndSelect);
                    grid->horizontalHeader()->setSortIndicator(sortColumn, Qt::AscendingOrder);
                    sortColumn = sortColumn == 1 ? 2 : 1;
                    runs = grid->selectionModel()->selection().size();
                } else {
                    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
                }
                QCoreApplication::processEvents();
                figures[side].append(measure([&] { command.run(view); }));
            }
        }
        out << QStringLiteral("%1 records x %2 fields\n").arg(count).arg(kFields);
        for (int i = 0; i < commands.size(); ++i) {
            const auto cell = [](const Run &r) {
                return QStringLiteral("%1 / %2 / %3").arg(r.cpu, 0, 'f', 1).arg(r.wall, 0, 'f', 1).arg(r.longest, 0, 'f', 1);
            };
            out << QStringLiteral("  %1: %2 | %3 | %4\n")
                       .arg(QLatin1String(commands.at(i).name), cell(figures[0].at(i)), cell(figures[1].at(i)),
                            cell(figures[2].at(i)));
        }
        out << QStringLiteral("  CSV written: %1 bytes; the half chosen and sorted held %2 runs of rows\n")
                   .arg(QFile(csv).size())
                   .arg(runs);
        out.flush();
    }
    ModalSeam::install(ModalSeam::Handler());
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);
    const QList<int> sizes = collectionSizes(argc, argv, {100000});

    CCollector::setDeferredStartEnabled(false);
    CCollector collector(nullptr);
    collector.resize(1400, 900);
    collector.show();
    CDataGrid *grid = collector.listWidget->dataGrid;
    CListView *cards = collector.listWidget->thumbview;
    bool met = true;
    out << "select all: Ctrl+A in the cards (one card clicked first) beside Ctrl+A in the grid (one row clicked "
           "first), the window shown; thread CPU, wall, the longest time the event loop did not turn\n";
    out.flush();
    for (int count : qAsConst(sizes)) {
        buildCollection(*collector.datafile, count);
        collector.refillViews(false, false, QString());
        QCoreApplication::processEvents();
        out << QStringLiteral("%1 records x %2 fields; %3\n").arg(count).arg(kFields).arg(memory());

        collector.OnThumb();
        QCoreApplication::processEvents();
        click(cards, cards->model()->index(0, 0));
        const Run cardsAll = press(cards, Qt::Key_A, Qt::ControlModifier);
        const int cardRows = grid->selectionModel()->selectedRows().size();
        click(cards, cards->model()->index(0, 0));
        const Run cardsShift = press(cards, Qt::Key_End, Qt::ShiftModifier);
        const int shiftRows = grid->selectionModel()->selectedRows().size();

        collector.OnList();
        QCoreApplication::processEvents();
        click(grid, grid->model()->index(0, 0));
        const Run gridAll = press(grid, Qt::Key_A, Qt::ControlModifier);
        const int gridRows = grid->selectionModel()->selectedRows().size();

        const auto line = [&](const char *what, const Run &r, int rows) {
            out << QStringLiteral("  %1: cpu %2 ms, wall %3 ms, longest wait %4 ms, %5 rows chosen\n")
                       .arg(QLatin1String(what))
                       .arg(r.cpu, 0, 'f', 1)
                       .arg(r.wall, 0, 'f', 1)
                       .arg(r.longest, 0, 'f', 1)
                       .arg(rows);
        };
        line("cards, Ctrl+A", cardsAll, cardRows);
        line("cards, Shift+End from the first card", cardsShift, shiftRows);
        line("grid, Ctrl+A", gridAll, gridRows);
        const double ratio = cardsAll.cpu / qMax(0.001, gridAll.cpu);
        const bool ok = (ratio <= kToGridTarget || cardsAll.cpu <= kAnyWayMs) && cardRows == count
                        && shiftRows == count && gridRows == count;
        met = met && ok;
        out << QStringLiteral("  cards / grid: %1x (target %2x, or within %3 ms) | %4\n")
                   .arg(ratio, 0, 'f', 2)
                   .arg(kToGridTarget)
                   .arg(kAnyWayMs, 0, 'f', 0)
                   .arg(ok ? QStringLiteral("met") : QStringLiteral("NOT MET"));
        out.flush();
    }
    runCommands(collector, sizes, out);
    return met ? 0 : 1;
}
