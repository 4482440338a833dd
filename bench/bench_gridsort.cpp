// Sorts the filled item grid by one column of each kind, as a click on the column's header
// does (`CCollector::OnGridMouseClicked`: the ribbon's sub-sort first, when one is chosen, then
// the column), with and without a sub-sort, and prints the CPU time of each sort with the
// repaint that follows. The grid is shown (offscreen), as in the program.
//
// A second pass sorts while a row is selected, where the table's own sort keeps the selection.
//
// Before those, right after the fill: the first and the second click on the Title column's
// title and clicks on the two picture columns (Icon and Image List), each through the header's
// indicator as a click moves it, with the thread's CPU time, the longest time the event loop
// did not turn, and the resident memory each click left behind. `--table-sort` connects the
// table's own sort to the header again, as it was before the grid took the clicks' sorts over.
#include "AweasomeDropDownComboBox.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "BenchSupport.h"
#include "CCollector.h"
#include "CDataFile.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CTab.h"
#include "EventLoopGap.h"
#include "ProcessMemory.h"
#include "GridBench.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTimer>

using namespace GridBench;

namespace {

const int kRounds = 3;
const double kTargetMs = 1000.0;

struct Column
{
    const char *kind;
    int column;
    int subColumn; // -1: no sub-sort
};

// Chooses the ribbon's sub-sort entry for the column (ascending), or none.
void chooseSubSort(CCollector &collector, int subColumn)
{
    AweasomeDropDownComboBox *sub = collector.ribbon->subSortDropDown();
    const int code = subColumn < 0 ? 0 : subColumn + 1;
    for (int i = 0; i < sub->count(); ++i) {
        if (sub->itemData(i).toInt() == code && sub->itemData(i).isValid()) {
            sub->setCurrentIndex(i);
            return;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);

    bool tableSort = false;
    QVector<char *> sizeArgs{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--table-sort")
            tableSort = true;
        else
            sizeArgs << argv[i];
    }
    const QList<int> sizes = collectionSizes(sizeArgs.size(), sizeArgs.data(), {100000});

    CCollector::setDeferredStartEnabled(false);
    CCollector collector(nullptr);
    collector.resize(1400, 900);
    collector.show();
    CDataGrid *grid = collector.listWidget->dataGrid;
    // Grid column i shows field i (GridBench's types in turn).
    const QVector<Column> columns{
        {"text (String)", 0, -1},    {"text (String), sub-sort Category", 0, 6},
        {"text (Text)", 4, -1},      {"category", 6, -1},
        {"category, sub-sort String", 6, 0},  {"category, sub-sort Number", 6, 1},
        {"fixed category", 7, -1},   {"number", 1, -1},
        {"number, sub-sort Category", 1, 6},  {"integer", 2, -1},
        {"date", 3, -1},             {"date, sub-sort Category", 3, 6},
        {"authors", 12, -1},         {"formula", 13, -1},
    };
    bool met = true;
    out << "grid sort: a header click (OnGridMouseClicked) on the filled, shown grid, then the events it left; "
        << "thread CPU, median of " << kRounds << " rounds (ascending and descending in turn)\n";
    out.flush();
    for (int count : qAsConst(sizes)) {
        buildCollection(*collector.datafile, count);
        collector.refillViews(false, false, QString());
        QCoreApplication::processEvents();
        out << QStringLiteral("%1 records x %2 fields; %3\n").arg(count).arg(kFields).arg(memory());
        {
            QHeaderView *header = grid->horizontalHeader();
            if (tableSort)
                QObject::connect(header, SIGNAL(sortIndicatorChanged(int, Qt::SortOrder)), grid,
                                 SLOT(sortByColumn(int, Qt::SortOrder)));
            out << "  header clicks" << (tableSort ? " (with the table's own sort)" : "") << ":\n";
            struct Click
            {
                const char *what;
                int column;
                Qt::SortOrder order;
            };
            const QVector<Click> clicks{{"first click, Title", 0, Qt::DescendingOrder},
                                        {"second click, Title", 0, Qt::AscendingOrder},
                                        {"picture (Icon)", 10, Qt::AscendingOrder},
                                        {"picture (Icon), again", 10, Qt::DescendingOrder},
                                        {"picture (Image List)", 5, Qt::AscendingOrder}};
            EventLoopGap gap;
            for (const Click &click : clicks) {
                const qint64 before = ProcessMemory::residentMiB().first;
                Clock t;
                t.start();
                gap.start();
                QTimer::singleShot(0, [&] { header->setSortIndicator(click.column, click.order); });
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                const double longest = gap.stopMs();
                const double ms = t.cpuElapsedMs();
                const qint64 kept = ProcessMemory::residentMiB().first - before;
                out << QStringLiteral("    %1: cpu %2 ms, longest wait %3 ms, memory kept %4 MiB\n")
                           .arg(QLatin1String(click.what))
                           .arg(ms, 0, 'f', 1)
                           .arg(longest, 0, 'f', 1)
                           .arg(kept);
                out.flush();
            }
            if (tableSort)
                QObject::disconnect(header, SIGNAL(sortIndicatorChanged(int, Qt::SortOrder)), grid,
                                    SLOT(sortByColumn(int, Qt::SortOrder)));
        }
        for (const bool selected : {false, true}) {
            if (selected) {
                grid->selectRow(grid->rowCount() / 2);
                out << "  with a row selected (the table's own sort, which keeps the selection):\n";
            }
            for (const Column &c : columns) {
                chooseSubSort(collector, c.subColumn);
                QCoreApplication::processEvents();
                QVector<double> cpu;
                for (int round = 0; round < kRounds; ++round) {
                    const Qt::SortOrder order = round % 2 == 0 ? Qt::DescendingOrder : Qt::AscendingOrder;
                    Clock t;
                    t.start();
                    collector.OnGridMouseClicked(c.column, order);
                    QCoreApplication::processEvents();
                    cpu << t.cpuElapsedMs();
                }
                const double ms = median(cpu);
                const bool ok = ms <= kTargetMs;
                met = met && ok;
                out << QStringLiteral("  %1: cpu %2 ms (rounds %3 / %4 / %5) | %6\n")
                           .arg(QLatin1String(c.kind))
                           .arg(ms, 0, 'f', 1)
                           .arg(cpu.at(0), 0, 'f', 0)
                           .arg(cpu.at(1), 0, 'f', 0)
                           .arg(cpu.at(2), 0, 'f', 0)
                           .arg(ok ? QStringLiteral("met") : QStringLiteral("NOT MET"));
                out.flush();
            }
            chooseSubSort(collector, -1);
        }
    }
    return met ? 0 : 1;
}
