// What an opened collection holds, step by step: the document as read from its file, the
// grid's cells after the refill, and the cards built from the grid. Each step's growth of the
// heap in use (malloc's own count, so freed and reused blocks do not blur it) and of the
// resident set. The collections are the start-up benchmark's (bench/open_collection.py):
// the stamp structure with 31 fields, no pictures. The web engine's share is measured from
// outside by that benchmark (its helper processes).
#include "BenchSupport.h"
#include "CCollector.h"
#include "CDataFile.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "GridBench.h"
#include "OpenCollection.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QTextStream>

#include <malloc.h>

namespace {

double heapMiB()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0.0;
}

struct Mark
{
    double heap = heapMiB();
    double resident = residentMiB();
};

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);
    const QList<int> sizes = collectionSizes(argc, argv, {1000, 20000, 100000});

    CCollector::setDeferredStartEnabled(false);
    CCollector collector(nullptr);
    D *document = collector.datafile;
    CListWidget *pane = collector.listWidget;
    out << "memory of an opened collection (31 fields, no pictures): heap in use / resident growth, MiB\n";
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg("items", 8)
               .arg("document", 18)
               .arg("grid cells", 18)
               .arg("per cell, bytes", 16)
               .arg("cards", 18);
    out.flush();
    for (int count : qAsConst(sizes)) {
        const QString path = QDir::tempPath() + QStringLiteral("/open-%1.znt").arg(count);
        QString error;
        if (!OpenCollection::writeCollection(path, count, &error)) {
            out << error << "\n";
            return 1;
        }
        // The previous size's cells, cards and document go first, so each step starts clean.
        pane->dataGrid->clear();
        pane->dataGrid->setRowCount(0);
        pane->dataGrid->setColumnCount(0);
        pane->dataGrid->dropSpareCells();
        document->clear();
        pane->updateThumbs(document);
        malloc_trim(0);

        const Mark start;
        document->setCurrentFileName(QFileInfo(path).fileName());
        document->setCurrentFolder(QFileInfo(path).absolutePath());
        if (!collector.loadDocument(false)) {
            out << "cannot open " << path << "\n";
            return 1;
        }
        const Mark loaded;
        collector.refillViews(false, false, QString());
        const Mark filled;
        pane->updateThumbs(document);
        const Mark carded;
        const int cells = pane->dataGrid->rowCount() * pane->dataGrid->columnCount();
        const auto pair = [](double heap, double resident) {
            return QStringLiteral("%1 / %2").arg(heap, 0, 'f', 1).arg(resident, 0, 'f', 1);
        };
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(count, 8)
                   .arg(pair(loaded.heap - start.heap, loaded.resident - start.resident), 18)
                   .arg(pair(filled.heap - loaded.heap, filled.resident - loaded.resident), 18)
                   .arg(cells > 0 ? (filled.heap - loaded.heap) * 1024.0 * 1024.0 / cells : 0.0, 16, 'f', 0)
                   .arg(pair(carded.heap - filled.heap, carded.resident - filled.resident), 18);
        out.flush();
        QFile::remove(path);
    }
    out << "  at the end: " << GridBench::memory() << "\n";
    // The same collection read again over itself, as a restore reads the restored file: what
    // the process holds after each reading.
    if (qEnvironmentVariableIsSet("ZT_BENCH_REOPEN")) {
        const int count = sizes.constLast();
        const QString path = QDir::tempPath() + QStringLiteral("/open-%1.znt").arg(count);
        QString error;
        OpenCollection::writeCollection(path, count, &error);
        for (int round = 0; round < 4; ++round) {
            document->setCurrentFileName(QFileInfo(path).fileName());
            document->setCurrentFolder(QFileInfo(path).absolutePath());
            collector.OnOpenDoc(true);
            const Mark m;
            out << QStringLiteral("  read again %1: heap %2 MiB, resident %3 MiB\n").arg(round + 1).arg(m.heap, 0, 'f', 0).arg(m.resident, 0, 'f', 0);
            out.flush();
        }
        malloc_trim(0);
        const Mark m;
        out << QStringLiteral("  after malloc_trim: heap %1 MiB, resident %2 MiB\n").arg(m.heap, 0, 'f', 0).arg(m.resident, 0, 'f', 0);
        QFile::remove(path);
    }
    return 0;
}
