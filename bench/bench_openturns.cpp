// Opens a collection of the start-up benchmark's kind (the stamp structure with 31 fields, no
// pictures) through the controller, `CCollector::OnOpenDoc(true)` as a collection named at the
// start, a restore or a handed-over file opens, with the window shown, and prints the whole
// open's wall time, the longest time the event loop did not turn while it ran, and the longest
// from the start of the grid's refill to the open's end (the refill, the panes, the statistics).
#include "BenchSupport.h"
#include "CCollector.h"
#include "CDataFile.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "EventLoopGap.h"
#include "GridBench.h"
#include "OpenCollection.h"
#include "ZtTestEnvironment.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTimer>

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
    D *document = collector.datafile;

    // From the moment the refill empties the grid, the longest stretch without a turn.
    bool refilling = false;
    QElapsedTimer lastTurn;
    qint64 longestAfterNs = 0;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (refilling)
            longestAfterNs = qMax(longestAfterNs, lastTurn.nsecsElapsed());
        lastTurn.start();
    });
    // The refill empties the grid's rows, or makes its columns when it had none.
    const auto refillStarts = [&] {
        if (!refilling) {
            refilling = true;
            lastTurn.start();
        }
    };
    QAbstractItemModel *model = collector.listWidget->dataGrid->model();
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, refillStarts);
    QObject::connect(model, &QAbstractItemModel::columnsInserted, refillStarts);

    out << "Open: OnOpenDoc(true) of the stamp collection (31 fields), window shown; whole open (wall), "
           "the longest time the event loop did not turn, and the longest from the grid's refill on\n";
    for (int count : qAsConst(sizes)) {
        const QString path = QDir::tempPath() + QStringLiteral("/openturns-%1.znt").arg(count);
        QString error;
        if (!OpenCollection::writeCollection(path, count, &error)) {
            out << error << "\n";
            return 1;
        }
        for (int round = 0; round < 3; ++round) {
            document->setCurrentFileName(QFileInfo(path).fileName());
            document->setCurrentFolder(QFileInfo(path).absolutePath());
            refilling = false;
            longestAfterNs = 0;
            lastTurn.start();
            watch.start();
            EventLoopGap gap;
            GridBench::Clock t;
            t.start();
            gap.start();
            collector.OnOpenDoc(true);
            const double longest = gap.stopMs();
            if (refilling)
                longestAfterNs = qMax(longestAfterNs, lastTurn.nsecsElapsed());
            watch.stop();
            out << QStringLiteral("%1 items, round %2: whole open %3 ms (wall), longest without a turn %4 ms, "
                                  "from the refill on %5 ms; %6 rows; %7\n")
                       .arg(count)
                       .arg(round + 1)
                       .arg(t.wallMs(), 0, 'f', 0)
                       .arg(longest, 0, 'f', 0)
                       .arg(longestAfterNs / 1e6, 0, 'f', 0)
                       .arg(collector.listWidget->dataGrid->rowCount())
                       .arg(GridBench::memory());
            out.flush();
        }
        // The statistics pane shown for the first time over the opened collection, and again
        // (the figures from its cache).
        for (int round = 0; round < 2; ++round) {
            if (round > 0)
                collector.OnDetails();
            QCoreApplication::processEvents();
            EventLoopGap gap;
            GridBench::Clock t;
            t.start();
            gap.start();
            collector.OnStat();
            // Until what the pane's showing left pending has been done.
            QCoreApplication::processEvents();
            const double longest = gap.stopMs();
            out << QStringLiteral("%1 items, statistics shown (%2): %3 ms (wall), longest without a turn %4 ms\n")
                       .arg(count)
                       .arg(round == 0 ? QStringLiteral("first") : QStringLiteral("again"))
                       .arg(t.wallMs(), 0, 'f', 0)
                       .arg(longest, 0, 'f', 0);
            out.flush();
        }
        QFile::remove(path);
    }
    return 0;
}
