// The memory the program holds after the commands of a session over a large collection, and the
// waits of a few of them, through the controller with the window shown. Collections of the
// start-up benchmark's kind (the stamp structure with 31 fields, no pictures), with 15 grid
// columns shown by default, written by zt_bench_collection in a process of its own:
//
//   1. an empty collection of the same structure opened: the resident memory of a session with
//      no items, the measure of what deleting every item gives back;
//   2. the full collection opened (OnOpenDoc, as a collection named at the start); the peak
//      resident memory while it opened;
//   3. a search typed ("Birds", about one item in ten) and cleared, twice;
//   4. a saved filter of 20 conditions chosen in the filter editor, then no filter again (and,
//      beside them, the filter alone judging every item);
//   5. a search typed, 1,111 of the items it lists deleted, and the search cleared, beside the
//      same clearing without a delete;
//   6. every item chosen and deleted.
//
// After each: the resident memory and malloc's heap in use; for 4 and 5 the calling thread's
// processor time and the longest time the event loop did not turn. Exits non-zero when the
// memory after a command is above `kTargetMiB` (scaled by the items, at 100,000 items with the
// columns shown), or when deleting every item leaves more than `kDeletedMarginMiB` of resident
// memory, or more than `kDeletedHeapMarginMiB` of heap in use, above the empty collection's.
// The heap in use is what the program itself holds; the resident memory adds what the
// allocator keeps of what was freed.
//
//   bench_aftercommands [items] [columns shown]       (100,000 and 15 by default)
#include "BenchSupport.h"
#include "CCollector.h"
#include "CDataFile.h"
#include "CDataGrid.h"
#include "CDataFilterDlg.h"
#include "CDataFilterDlgWin.h"
#include "AweasomeListWidget.h"
#include "CListWidget.h"
#include "DocumentFixture.h"
#include "EventLoopGap.h"
#include "GridBench.h"
#include "ModalSeam.h"
#include "ProcessMemory.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTimerEvent>


using D = CDataFile;

namespace {

// What the peer holds after any command at 100,000 items (15 columns shown), scaled by the
// items for other sizes.
constexpr double kTargetMiB = 629.0;
constexpr double kDeletedMarginMiB = 64.0;
// What an empty collection's session does not hold yet whatever the items were: the preview's
// rendering buffers and the card template the delete builds again, about 18 MiB.
constexpr double kDeletedHeapMarginMiB = 24.0;

// Whatever the command left pending (paints, deferred deletes) is done first.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);
    const int count = argc > 1 ? qMax(1, QString(argv[1]).toInt()) : 100000;
    const int columns = argc > 2 ? qMax(1, QString(argv[2]).toInt()) : 15;
    const double target = kTargetMiB * count / 100000.0;

    const QString folder = QDir::tempPath();
    const QString emptyPath = folder + QStringLiteral("/aftercommands-empty.znt");
    const QString fullPath = folder + QStringLiteral("/aftercommands-%1.znt").arg(count);
    if (!writeCollectionApart(emptyPath, 0, columns, out) || !writeCollectionApart(fullPath, count, columns, out))
        return 1;

    CCollector::setDeferredStartEnabled(false);
    CCollector collector(nullptr);
    collector.resize(1400, 900);
    collector.show();
    D *document = collector.datafile;
    CDataGrid *grid = collector.listWidget->dataGrid;

    bool answerYes = true;
    int filterRow = 0;
    ModalSeam::install([&](const ModalSeam::Request &r) {
        ModalSeam::Answer a;
        a.answered = true;
        if (auto *win = qobject_cast<CDataFilterDlgWin *>(r.dialog))
            win->body->filterList->setCurrentRow(filterRow);
        else if (r.kind == QLatin1String("question"))
            a.result = answerYes ? 0 : -1;
        return a;
    });

    bool failed = false;
    const auto report = [&](const QString &step, const QString &extra = QString()) {
        settle();
        const auto [resident, peak] = ProcessMemory::residentMiB();
        out << QStringLiteral("%1: resident %2 MiB, peak %3 MiB, heap in use %4 MiB%5\n")
                   .arg(step, -44)
                   .arg(resident)
                   .arg(peak)
                   .arg(ProcessMemory::heapInUseMiB(), 0, 'f', 0)
                   .arg(extra);
        out.flush();
        return double(resident);
    };
    const auto open = [&](const QString &path) {
        document->setCurrentFileName(QFileInfo(path).fileName());
        document->setCurrentFolder(QFileInfo(path).absolutePath());
        collector.OnOpenDoc(true);
    };
    const auto search = [&](const QString &text) {
        collector.slotOnSearch(text);
        QTimerEvent expiry(collector.searchTimerId);
        QCoreApplication::sendEvent(&collector, &expiry);
    };
    // The calling thread's processor time and the longest time without a turn of a command.
    const auto timed = [&](const std::function<void()> &command) {
        EventLoopGap gap;
        GridBench::Clock t;
        t.start();
        gap.start();
        command();
        const double longest = gap.stopMs();
        return QStringLiteral("; cpu %1 ms, wall %2 ms, longest without a turn %3 ms")
            .arg(t.cpuElapsedMs(), 0, 'f', 0)
            .arg(t.wallMs(), 0, 'f', 0)
            .arg(longest, 0, 'f', 0);
    };
    const auto overTarget = [&](double resident, const QString &step) {
        if (resident <= target)
            return;
        out << QStringLiteral("  %1 leaves %2 MiB, over the %3 MiB of the target\n").arg(step).arg(resident).arg(target);
        failed = true;
    };

    out << QStringLiteral("%1 items, %2 columns shown, window shown; target after any command %3 MiB\n")
               .arg(count)
               .arg(columns)
               .arg(target, 0, 'f', 0);
    open(emptyPath);
    const double empty = report(QStringLiteral("an empty collection opened"));
    const double emptyHeap = ProcessMemory::heapInUseMiB();

    ProcessMemory::resetPeak();
    open(fullPath);
    if (document->doc.records.size() != count) {
        out << "the collection did not open\n";
        return 1;
    }
    overTarget(report(QStringLiteral("opened")), QStringLiteral("the open"));

    for (int round = 1; round <= 2; ++round) {
        search(QStringLiteral("Birds"));
        overTarget(report(QStringLiteral("search %1 (%2 rows)").arg(round).arg(grid->rowCount())),
                   QStringLiteral("a search"));
        search(QString());
        overTarget(report(QStringLiteral("search %1 cleared").arg(round)), QStringLiteral("a cleared search"));
    }

    // A saved filter of 20 conditions over ten fields of every kind the grid shows.
    {
        const auto at = [document](const char *key) { return document->headerIndexByKey(QLatin1String(key)); };
        D::sFilter filter;
        filter.name = QStringLiteral("Twenty");
        const struct
        {
            const char *key;
            int op;
            const char *value;
        } conditions[] = {
            {"title", D::FO_CONTAINS, "Birds"},      {"title", D::FO_CONTAINS, "Ships"},
            {"title", D::FO_CONTAINS, "Europa"},     {"title", D::FO_STARTS_WITH, "Iceland"},
            {"country", D::FO_EQUAL, "Monaco"},      {"country", D::FO_EQUAL, "Greece"},
            {"country", D::FO_EQUAL, "Japan"},       {"series", D::FO_STARTS_WITH, "Nature"},
            {"series", D::FO_ENDS_WITH, "1999"},     {"condition", D::FO_EQUAL, "Mint"},
            {"color", D::FO_CONTAINS, "Red"},        {"categ", D::FO_EQUAL, "Flowers"},
            {"price", D::FO_GREATER, "39"},          {"value", D::FO_LESS, "0.1"},
            {"quantity", D::FO_GREATER_EQUAL, "5"},  {"qtyi", D::FO_GREATER, "44000000"},
            {"rating", D::FO_GREATER_EQUAL, "5"},    {"notes", D::FO_CONTAINS, "circuit"},
            {"denom", D::FO_EQUAL, "99 c"},          {"id", D::FO_ENDS_WITH, "777"},
        };
        for (const auto &c : conditions)
            filter.conditions.append(filterCondition(filter.conditions.isEmpty() ? 0 : D::FL_OR, at(c.key), c.op,
                                                     QLatin1String(c.value)));
        document->doc.filters.append(filter);
        filterRow = 2 + document->doc.filters.size() - 1;
        // The filter alone, each item judged once as a refill judges it: what the step costs
        // beyond a refill that lists the same items.
        {
            const int filterBefore = document->filterId;
            document->filterId = filterRow;
            GridBench::Clock t;
            t.start();
            int passing = 0;
            for (D::slinedata *record : qAsConst(document->doc.records))
                passing += document->passesCategorySelection(record) ? 1 : 0;
            out << QStringLiteral("%1: %2 pass; cpu %3 ms\n")
                       .arg(QStringLiteral("the filter alone over every item"), -44)
                       .arg(passing)
                       .arg(t.cpuElapsedMs(), 0, 'f', 0);
            document->filterId = filterBefore;
        }
        const QString chosen = timed([&] { collector.OnFilter(); });
        overTarget(report(QStringLiteral("filter of 20 conditions (%1 rows)").arg(grid->rowCount()), chosen),
                   QStringLiteral("the filter"));
        filterRow = 0;
        const QString none = timed([&] { collector.OnFilter(); });
        overTarget(report(QStringLiteral("no filter again"), none), QStringLiteral("no filter"));
    }

    // A cleared search after a delete of 1,111 of the items it listed, beside one without.
    {
        search(QStringLiteral("Birds"));
        const QString plain = timed([&] { search(QString()); });
        report(QStringLiteral("search cleared, nothing deleted"), plain);
        search(QStringLiteral("Birds"));
        const int deleted = qMin(1111, grid->rowCount());
        grid->setCurrentCell(0, 0);
        grid->selectionModel()->select(QItemSelection(grid->model()->index(0, 0),
                                                      grid->model()->index(deleted - 1, grid->columnCount() - 1)),
                                       QItemSelectionModel::ClearAndSelect);
        collector.OnDelItem();
        report(QStringLiteral("%1 of the search's items deleted").arg(count - document->doc.records.size()));
        const QString cleared = timed([&] { search(QString()); });
        overTarget(report(QStringLiteral("search cleared after the delete"), cleared),
                   QStringLiteral("the cleared search"));
    }

    grid->setCurrentCell(0, 0);
    grid->selectAll();
    const QString all = timed([&] { collector.OnDelItem(); });
    const double deletedAll = report(QStringLiteral("every item deleted"), all);
    if (!document->doc.records.isEmpty()) {
        out << "  not every item was deleted\n";
        failed = true;
    }
    const double deletedAllHeap = ProcessMemory::heapInUseMiB();
    if (deletedAllHeap > emptyHeap + kDeletedHeapMarginMiB) {
        out << QStringLiteral("  holds %1 MiB of heap over the empty collection's %2 MiB (margin %3 MiB)\n")
                   .arg(deletedAllHeap - emptyHeap, 0, 'f', 0)
                   .arg(emptyHeap, 0, 'f', 0)
                   .arg(kDeletedHeapMarginMiB);
        failed = true;
    }
    if (deletedAll > empty + kDeletedMarginMiB) {
        out << QStringLiteral("  keeps %1 MiB over the empty collection's %2 MiB (margin %3 MiB)\n")
                   .arg(deletedAll - empty)
                   .arg(empty)
                   .arg(kDeletedMarginMiB);
        failed = true;
    }
    ModalSeam::install(ModalSeam::Handler());
    QFile::remove(emptyPath);
    QFile::remove(fullPath);
    return failed ? 1 : 0;
}
