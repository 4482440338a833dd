// Fills the item grid from generated collections through the controller's refill and sets
// the time against a bare QTableWidget fill of the same texts and roles, measured in the same
// run, each on a grid that still holds its previous fill. Then rebuilds the cards from the
// filled grid (`CListWidget::updateThumbs`) against one bare pass over the grid's rows that
// reads each row's item id, finds its record and makes the card's one text.
#include "BenchSupport.h"
#include "CCollector.h"
#include "CDataFile.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CReportCreatorWin.h"
#include "viewItemDelegate.h"
#include "viewListItemWidget.h"
#include "viewListModel.h"
#include "GridBench.h"
#include "MyTableWidgetItem.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QTableWidget>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <functional>

using D = CDataFile;

using namespace GridBench;

namespace {

const int kRounds = 3;
const double kTarget = 1.3;

// The cards of the filled grid, rebuilt as the card view is shown, against the least such a
// rebuild reads: one pass over the rows taking the item id, the record and the text of the
// card's one field. Nothing may be drawn: the cards are painted only when shown.
bool cardRebuild(CCollector &collector, QTextStream &out)
{
    CListWidget *pane = collector.listWidget;
    CDataGrid *grid = pane->dataGrid;
    D *document = collector.datafile;
    const int drawnBefore = pane->cardDelegate()->widget->renderCount;
    QVector<double> rebuildCpu, rebuildWall, passCpu, holderCpu;
    int passed = 0;
    for (int round = 0; round < kRounds; ++round) {
        Clock t;
        // The part of a rebuild that does not grow with the rows: the hidden card editor that
        // holds the template is made anew for every rebuild.
        t.start();
        delete new CReportCreatorWin(document, document->settings, nullptr, 1);
        holderCpu << t.cpuElapsedMs();
        t.start();
        QStringList texts;
        texts.reserve(grid->rowCount());
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QTableWidgetItem *first = grid->item(row, 0);
            const int index = document->recordIndexById(first->data(GridRoles::ItemId).toInt());
            texts << document->fieldText(document->doc.records.at(index), 0, true, false);
        }
        passCpu << t.cpuElapsedMs();
        passed = texts.size();
        t.start();
        pane->updateThumbs(document);
        rebuildWall << t.wallMs();
        rebuildCpu << t.cpuElapsedMs();
    }
    const int cards = pane->model()->rowCount();
    const int drawn = pane->cardDelegate()->widget->renderCount - drawnBefore;
    const double r = median(rebuildCpu), b = median(passCpu);
    const bool ok = cards == grid->rowCount() && passed == cards && drawn == 0;
    const double h = median(holderCpu);
    out << QStringLiteral("  cards: updateThumbs cpu %1 ms (wall %2 ms) for %3 cards, of which the template holder "
                          "%4 ms | bare row pass %5 ms; rebuild without the holder = %6x | cards drawn %7 | %8\n")
               .arg(r, 0, 'f', 1)
               .arg(median(rebuildWall), 0, 'f', 1)
               .arg(cards)
               .arg(h, 0, 'f', 1)
               .arg(b, 0, 'f', 1)
               .arg((r - h) / b, 0, 'f', 2)
               .arg(drawn)
               .arg(ok ? QStringLiteral("ok") : QStringLiteral("NOT OK"));
    out.flush();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);

    const QList<int> sizes = collectionSizes(argc, argv, {20000, 100000});

    // The deferred start would open the database manager and wait for a choice.
    CCollector::setDeferredStartEnabled(false);
    CCollector collector(nullptr);
    CDataGrid *grid = collector.listWidget->dataGrid;
    // No sort column: the figures are the fill's own (a stored sort adds the grid's sort).
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    QTableWidget bare;
    QTableWidget bareObjects;
    QTableWidget bareNodes;
    bool met = true;
    out << "grid fill: refillViews(false, false, \"\") against a bare QTableWidget fill of the same texts and three "
        << "roles, " << kFields << " fields, median of " << kRounds << " rounds, rounds interleaved\n";
    out << "  before: " << memory() << "\n";
    out.flush();
    for (int count : qAsConst(sizes)) {
        buildCollection(*collector.datafile, count);
        collector.refillViews(false, false, QString());
        const Cells cells = capture(grid);
        const auto plainItem = [] { return new QTableWidgetItem; };
        D *document = collector.datafile;
        const auto objectItem = [document] { return new MyTableWidgetItem(document, 0); };
        bareFill(&bare, cells, plainItem);
        bareFill(&bareObjects, cells, objectItem);
        bareFillFromNodes(&bareNodes, cells, document);
        out << QStringLiteral("%1 records x %2 fields: %3 rows, %4 cells; %5\n")
                   .arg(count)
                   .arg(kFields)
                   .arg(cells.rows)
                   .arg(cells.texts.size())
                   .arg(memory());
        QVector<double> refill, plain, objects, refillCpu, plainCpu, objectsCpu, nodesCpu, emptiedCpu;
        for (int round = 0; round < kRounds; ++round) {
            Clock t;
            t.start();
            bareFill(&bare, cells, plainItem);
            plain << t.wallMs();
            plainCpu << t.cpuElapsedMs();
            t.start();
            collector.refillViews(false, false, QString());
            refill << t.wallMs();
            refillCpu << t.cpuElapsedMs();
            t.start();
            bareFill(&bareObjects, cells, objectItem);
            objects << t.wallMs();
            objectsCpu << t.cpuElapsedMs();
            t.start();
            bareFillFromNodes(&bareNodes, cells, document);
            nodesCpu << t.cpuElapsedMs();
            // The refill into a grid emptied beforehand (untimed): every cell made anew, as
            // after a change of the listed fields.
            grid->clear();
            grid->setColumnCount(0);
            grid->setRowCount(0);
            grid->dropSpareCells();
            t.start();
            collector.refillViews(false, false, QString());
            emptiedCpu << t.cpuElapsedMs();
        }
        const double b = median(plainCpu), r = median(refillCpu), o = median(objectsCpu);
        const bool ok = r <= kTarget * b && grid->rowCount() == cells.rows;
        met = met && ok;
        out << QStringLiteral("  cpu: bare fill %1 ms | refillViews %2 ms = %3x (target %4x) | %5\n")
                   .arg(b, 0, 'f', 1)
                   .arg(r, 0, 'f', 1)
                   .arg(r / b, 0, 'f', 2)
                   .arg(kTarget)
                   .arg(ok ? QStringLiteral("met") : QStringLiteral("NOT MET"));
        out << QStringLiteral("  wall: bare fill %1 ms | refillViews %2 ms = %3x\n")
                   .arg(median(plain), 0, 'f', 1)
                   .arg(median(refill), 0, 'f', 1)
                   .arg(median(refill) / median(plain), 0, 'f', 2);
        out << QStringLiteral(
                   "  bare fill with MyTableWidgetItem cells: cpu %1 ms = %2x the bare fill\n")
                   .arg(o, 0, 'f', 1)
                   .arg(o / b, 0, 'f', 2);
        out << QStringLiteral("  bare fill making each text from its node: cpu %1 ms = %2x the bare fill; "
                              "refillViews = %3x this\n")
                   .arg(median(nodesCpu), 0, 'f', 1)
                   .arg(median(nodesCpu) / b, 0, 'f', 2)
                   .arg(r / median(nodesCpu), 0, 'f', 2);
        out << QStringLiteral("  refillViews into an emptied grid (every cell made): cpu %1 ms = %2x the bare fill\n")
                   .arg(median(emptiedCpu), 0, 'f', 1)
                   .arg(median(emptiedCpu) / b, 0, 'f', 2);
        Clock t;
        t.start();
        grid->sortItems(1, Qt::AscendingOrder);
        const double sorted = t.cpuElapsedMs();
        grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        out << QStringLiteral("  sorting the filled grid by its Number column: cpu %1 ms; %2\n")
                   .arg(sorted, 0, 'f', 1)
                   .arg(memory());
        out.flush();
        met = cardRebuild(collector, out) && met;
    }
    return met ? 0 : 1;
}
