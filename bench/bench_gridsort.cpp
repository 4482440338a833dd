// Sorts the filled item grid by one column of each kind, as a click on the column's header
// does (`CCollector::OnGridMouseClicked`: the ribbon's sub-sort first, when one is chosen, then
// the column), with and without a sub-sort, and prints the CPU time of each sort with the
// repaint that follows. The grid is shown (offscreen), as in the program.
//
// A second pass sorts while a row is selected, where the table's own sort keeps the selection.
#include "AweasomeDropDownComboBox.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "BenchSupport.h"
#include "CCollector.h"
#include "CDataFile.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CTab.h"
#include "GridBench.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QTextStream>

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

    const QList<int> sizes = collectionSizes(argc, argv, {100000});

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
