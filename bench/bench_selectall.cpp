// Ctrl+A in the card view beside Ctrl+A in the grid, over the generated collection of the grid
// benchmarks: the controller's window shown, the cards shown and one card clicked, then Ctrl+A
// (the choice carried over to the grid, the repaint that follows); then Shift+End from the
// first card; then the list shown, a row clicked and the grid's own Ctrl+A. Each the thread's
// CPU time and the longest time the event loop did not turn, with every row checked chosen.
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
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QTest>
#include <QTextStream>
#include <QTimer>

using namespace GridBench;

namespace {

const double kToGridTarget = 1.3;
const double kAnyWayMs = 1000.0;

struct Run
{
    double cpu = 0.0, wall = 0.0, longest = 0.0;
};

// A key pressed on `view` and the events it leaves, measured.
Run press(QWidget *view, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QCoreApplication::processEvents();
    EventLoopGap gap;
    Clock t;
    t.start();
    gap.start();
    QTimer::singleShot(0, view, [view, key, modifiers] { QTest::keyClick(view, key, modifiers); });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    Run r;
    r.longest = gap.stopMs();
    r.cpu = t.cpuElapsedMs();
    r.wall = t.wallMs();
    return r;
}

void click(QAbstractItemView *view, const QModelIndex &index)
{
    view->scrollTo(index);
    QCoreApplication::processEvents();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    QCoreApplication::processEvents();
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
    return met ? 0 : 1;
}
