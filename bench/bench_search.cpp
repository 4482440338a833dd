// Search as you type over generated collections: the work the search timer's expiry does
// (grid refill, category tree, preview), set against baselines measured in the same run.
#include "BenchSupport.h"
#include "CCategoryList.h"
#include "CCollector.h"
#include "CDataFile.h"
#include "SelectionTests.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "GridBench.h"
#include "ProcessMemory.h"
#include "TreeBench.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QProcess>
#include <QTextStream>
#include <QTimerEvent>
#include <QTreeWidget>

#include <sys/resource.h>

using D = CDataFile;
using namespace GridBench;

namespace {

const int kRounds = 3;
const double kSelectiveTarget = 2.0;
const double kClearTarget = 1.4;
// "No. 1234" is in about one title of a thousand; "No. 123" in about one of a hundred.
const QString kNarrow = QStringLiteral("No. 123");
const QString kSelective = QStringLiteral("No. 1234");
const QString kFirstLetter = QStringLiteral("B");
const QString kIgnoreDiaeresis = QStringLiteral("Ignore diaeresis");

// "Treskilling" is in about one title of seven, as "Zeppelin" is in a stamp collection.
const QString kFirstSearch = QStringLiteral("Treskilling");
const double kFirstToSecondTarget = 1.25;
const qint64 kFirstKeptTargetMiB = 8;

// Minor page faults of the process so far: each a page touched for the first time.
qint64 pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_minflt);
}

struct Step
{
    double cpu = 0.0, wall = 0.0;
    qint64 faults = 0, keptMiB = 0;
    int rows = 0;
};

// The generated collection in the controller's document, with the search copies of its texts
// (which a folded search compares) as loading makes them, "Ignore diaeresis" off and the category
// menu made.
void buildSearchedCollection(CCollector &collector, int count)
{
    D &d = *collector.datafile;
    buildCollection(d, count);
    for (D::slinedata *r : qAsConst(d.doc.records)) {
        for (int i = 0; i < d.doc.docHeader.size(); ++i) {
            const int type = d.doc.docHeader.at(i).type;
            if (type == D::FT_STRING || type == D::FT_TEXT)
                r->setSearchText(i, r->stringValue(i, type), type);
        }
    }
    d.doc.props.remove(kIgnoreDiaeresis);
    collector.catList->buildCategoryMenu(&d);
}

// The first search after an open, in a process of its own (its heap as fresh as the program's
// after an open): the collection filled as an open fills it, sorted by the title and sorted
// again by two header clicks, then a word typed, cleared, typed again and cleared again. Each
// step's thread CPU time, the pages it touched first and the resident memory it left.
int firstSearch(int count, QTextStream &out)
{
    CCollector::setDeferredStartEnabled(false);
    CCollector collector(nullptr);
    CDataGrid *grid = collector.listWidget->dataGrid;
    buildSearchedCollection(collector, count);
    collector.refillViews(false, false, QString());
    QCoreApplication::processEvents();
    for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
        collector.OnGridMouseClicked(0, order);
        QCoreApplication::processEvents();
    }
    const auto step = [&](const QString &text) {
        collector.slotOnSearch(text);
        const qint64 faults = pageFaults();
        const qint64 resident = ProcessMemory::residentMiB().first;
        Clock t;
        t.start();
        QTimerEvent event(collector.searchTimerId);
        QCoreApplication::sendEvent(&collector, &event);
        QCoreApplication::processEvents();
        Step s;
        s.cpu = t.cpuElapsedMs();
        s.wall = t.wallMs();
        s.faults = pageFaults() - faults;
        s.keptMiB = ProcessMemory::residentMiB().first - resident;
        s.rows = grid->rowCount();
        return s;
    };
    const Step first = step(kFirstSearch);
    const Step firstCleared = step(QString(""));
    const Step second = step(kFirstSearch);
    const Step secondCleared = step(QString(""));
    const auto line = [&](const char *what, const Step &s) {
        out << QStringLiteral("    %1 (%2 rows): cpu %3 ms (wall %4), %5 pages touched first, memory kept %6 MiB\n")
                   .arg(QLatin1String(what))
                   .arg(s.rows)
                   .arg(s.cpu, 0, 'f', 1)
                   .arg(s.wall, 0, 'f', 1)
                   .arg(s.faults)
                   .arg(s.keptMiB);
    };
    out << QStringLiteral("  first search after an open, %1 records, \"%2\" (a process of its own):\n")
               .arg(count)
               .arg(kFirstSearch);
    line("first search", first);
    line("cleared", firstCleared);
    line("second search", second);
    line("cleared again", secondCleared);
    const bool costMet = first.cpu <= kFirstToSecondTarget * second.cpu;
    // While the search is shown its parked rows are held (a cell pointer each); once it is
    // cleared nothing of it may stay.
    const qint64 keptAfterClear = first.keptMiB + firstCleared.keptMiB;
    const bool keptMet = keptAfterClear <= kFirstKeptTargetMiB;
    out << QStringLiteral("    first / second: %1x (target %2x) | %3; memory the first search left once cleared "
                          "%4 MiB (target %5) | %6\n")
               .arg(first.cpu / qMax(0.001, second.cpu), 0, 'f', 2)
               .arg(kFirstToSecondTarget)
               .arg(costMet ? QStringLiteral("met") : QStringLiteral("NOT MET"))
               .arg(keptAfterClear)
               .arg(kFirstKeptTargetMiB)
               .arg(keptMet ? QStringLiteral("met") : QStringLiteral("NOT MET"));
    out.flush();
    return costMet && keptMet ? 0 : 1;
}

struct Timing
{
    QVector<double> cpu, wall;
    void add(const Clock &c)
    {
        cpu << c.cpuElapsedMs();
        wall << c.wallMs();
    }
    double medianCpu() const { return median(cpu); }
    double medianWall() const { return median(wall); }
};

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);

    // `--first COUNT`: the first search after an open alone, in this process.
    if (argc == 3 && QByteArray(argv[1]) == "--first")
        return firstSearch(qMax(1, QString(argv[2]).toInt()), out);

    const QList<int> sizes = collectionSizes(argc, argv, {20000, 100000});
    bool firstMet = true;
    for (int count : qAsConst(sizes)) {
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first"), QString::number(count)});
        first.waitForFinished(-1);
        firstMet = firstMet && first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0;
    }

    // The deferred start would open the database manager (or the named collection) in the
    // first event loop a refill's progress dialog runs, and wait there for an answer.
    CCollector::setDeferredStartEnabled(false);
    CCollector collector(nullptr);
    CDataGrid *grid = collector.listWidget->dataGrid;
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    QTableWidget bareGrid;
    QTreeWidget bareTree;
    bool met = true;

    // The search timer's expiry, at once: what it does is measured, not the pause before it.
    const auto expire = [&collector] {
        QTimerEvent event(collector.searchTimerId);
        QCoreApplication::sendEvent(&collector, &event);
    };
    D &d = *collector.datafile;
    quint64 keystrokeReads = 0;
    const auto type = [&](const QString &text) {
        const quint64 before = selectionTests();
        collector.slotOnSearch(text);
        keystrokeReads = qMax(keystrokeReads, selectionTests() - before);
    };

    out << "search: the search timer's expiry (refill keeping the sort, category tree, preview) against baselines "
           "of the same run, "
        << kFields << " fields, \"Ignore diaeresis\" off, thread CPU time, median of " << kRounds << " rounds\n";
    out.flush();
    for (int count : qAsConst(sizes)) {
        buildSearchedCollection(collector, count);
        type(QString(""));
        expire();
        const int treeField = d.headerIndexByKey(collector.catList->chosenKey());
        const Cells full = capture(grid);
        const auto plainItem = [] { return new QTableWidgetItem; };
        bareFill(&bareGrid, full, plainItem);

        Timing filterPass, selective, cleared, clearedBase, firstLetter;
        int selectiveRows = 0, clearedRows = 0, firstLetterRows = 0;
        double refillPart = 0.0, treePart = 0.0;
        for (int round = 0; round < kRounds; ++round) {
            // (a) a selective word typed over a selective result.
            type(kNarrow);
            expire();
            type(kSelective);
            Clock t;
            t.start();
            int passing = 0;
            for (D::slinedata *r : qAsConst(d.doc.records))
                passing += d.passesCategorySelection(r) ? 1 : 0;
            filterPass.add(t);
            t.start();
            expire();
            selective.add(t);
            selectiveRows = grid->rowCount();
            if (selectiveRows != passing)
                met = false;

            // (b) the search cleared: every row back.
            type(QString(""));
            t.start();
            expire();
            cleared.add(t);
            clearedRows = grid->rowCount();
            t.start();
            bareFill(&bareGrid, full, plainItem);
            TreeBench::barePass(d, &bareTree, treeField);
            clearedBase.add(t);
            if (round == 0) {
                t.start();
                collector.refillViews(true, false, QString(""));
                refillPart = t.cpuElapsedMs();
                t.start();
                collector.catList->buildCategoryMenu(&d);
                treePart = t.cpuElapsedMs();
            }

            // (c) the first letter typed over the full grid, then back to it.
            type(kFirstLetter);
            t.start();
            expire();
            firstLetter.add(t);
            firstLetterRows = grid->rowCount();
            type(QString(""));
            expire();
        }

        // Folded: the refill shows its progress dialog, which waits 100 ms to be painted.
        d.doc.props.insert(kIgnoreDiaeresis, QStringLiteral("1"));
        Timing folded;
        for (int round = 0; round < kRounds; ++round) {
            type(kNarrow);
            expire();
            type(kSelective);
            Clock t;
            t.start();
            expire();
            folded.add(t);
            type(QString(""));
            expire();
        }
        d.doc.props.remove(kIgnoreDiaeresis);

        const double a = selective.medianCpu() / filterPass.medianCpu();
        const double b = cleared.medianCpu() / clearedBase.medianCpu();
        const bool aMet = a <= kSelectiveTarget;
        const bool bMet = b <= kClearTarget && clearedRows == full.rows;
        met = met && aMet && bMet && keystrokeReads == 0;
        const auto verdict = [](bool ok) { return ok ? QStringLiteral("met") : QStringLiteral("NOT MET"); };
        out << QStringLiteral("%1 records x %2 fields; %3\n").arg(count).arg(kFields).arg(memory());
        out << QStringLiteral("  (a) \"%1\" over \"%2\" (%3 rows): %4 ms (wall %5) | filter pass %6 ms = %7x "
                              "(target %8x) | %9\n")
                   .arg(kSelective, kNarrow)
                   .arg(selectiveRows)
                   .arg(selective.medianCpu(), 0, 'f', 1)
                   .arg(selective.medianWall(), 0, 'f', 1)
                   .arg(filterPass.medianCpu(), 0, 'f', 1)
                   .arg(a, 0, 'f', 2)
                   .arg(kSelectiveTarget)
                   .arg(verdict(aMet));
        out << QStringLiteral("  (b) cleared (%1 rows): %2 ms (wall %3) | bare fill + bare tree pass %4 ms (wall %5) "
                              "= %6x (target %7x) | %8\n")
                   .arg(clearedRows)
                   .arg(cleared.medianCpu(), 0, 'f', 1)
                   .arg(cleared.medianWall(), 0, 'f', 1)
                   .arg(clearedBase.medianCpu(), 0, 'f', 1)
                   .arg(clearedBase.medianWall(), 0, 'f', 1)
                   .arg(b, 0, 'f', 2)
                   .arg(kClearTarget)
                   .arg(verdict(bMet));
        out << QStringLiteral("      of which, measured apart once: refill keeping the sort %1 ms, category menu "
                              "and tree %2 ms\n")
                   .arg(refillPart, 0, 'f', 1)
                   .arg(treePart, 0, 'f', 1);
        out << QStringLiteral("  first letter \"%1\" over the full grid (%2 rows): %3 ms (wall %4)\n")
                   .arg(kFirstLetter)
                   .arg(firstLetterRows)
                   .arg(firstLetter.medianCpu(), 0, 'f', 1)
                   .arg(firstLetter.medianWall(), 0, 'f', 1);
        out << QStringLiteral("  (a) with \"Ignore diaeresis\": %1 ms (wall %2, with the progress dialog's waits)\n")
                   .arg(folded.medianCpu(), 0, 'f', 1)
                   .arg(folded.medianWall(), 0, 'f', 1);
        out << QStringLiteral("  records read by a keystroke: %1 | %2\n")
                   .arg(keystrokeReads)
                   .arg(verdict(keystrokeReads == 0));
        out.flush();
    }
    return met && firstMet ? 0 : 1;
}
