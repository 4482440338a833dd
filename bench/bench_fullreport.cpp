// The full report at 1,000, 10,000 and 100,000 stamps. First its text: every stamp rendered as its preview page
// (the built-in page with six fields of a stamp) and joined as the full report joins them
// (ItemPrintPages::itemPagesText, each page but the last without its viewport tag). The time
// per stamp at the largest size should stay within 1.5 times that at the smallest.
//
// Then, for comparison, the joining as it was first written (the viewport tags taken out of the
// whole text built so far at every page) over the same pages, at the sizes named by
// ZT_BENCH_OLD_SIZES (default 1,000 and 3,000; it grows with the square of the count).
//
// Last, the commands themselves at the sizes named by ZT_BENCH_COMMAND_SIZES (default 100,000):
// the full report (OnGenFullPDFReport over the whole grid) and Print of every row (OnPrintPreview
// with all rows selected), each writing its pages into its file as they are made: their time,
// their peak memory (target: under 1 GiB) and the longest time the event loop did not turn.
//
//   bash tools/bench.sh bench_fullreport        # 1,000 and 10,000 stamps
//   build/bench/bench_fullreport 500 5000       # other sizes

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QLoggingCategory>

#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <memory>

#include "BenchSupport.h"
#include "CAppSettings.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CDataFile.h"
#include "CItemPreview.h"
#include "CStorage.h"
#include "EventLoopGap.h"
#include "GridCollection.h"
#include "ItemPrintPages.h"
#include "ModalSeam.h"
#include "ProcessMemory.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

using D = CDataFile;

namespace {

struct Field
{
    const char *key;
    int type;
};
const Field kFields[] = {{"name", D::FT_STRING},  {"country", D::FT_STRING}, {"year", D::FT_INTEGER},
                         {"value", D::FT_NUMBER}, {"notes", D::FT_TEXT},     {"condition", D::FT_STRING}};

// The layout that shows every field of a stamp on the built-in page.
D::layoutType stampLayout()
{
    D::layoutType layout;
    layout.name = QStringLiteral("Print");
    layout.templateName = QStringLiteral("default");
    int area = 0;
    for (const Field &f : kFields) {
        D::layoutItem e;
        e.area = area++ % 6;
        e.key = QString::fromLatin1(f.key);
        e.titleColor = e.valueColor = Qt::black;
        e.titleFont = e.valueFont = QFont(QStringLiteral("Arial"), 12);
        e.titleVisible = e.valueVisible = true;
        e.namePosition = QStringLiteral("left");
        e.alignment = QStringLiteral("left");
        e.imageNamePosition = QStringLiteral("bottom");
        layout.fields.append(e);
    }
    return layout;
}

// The six fields (listed in the grid) and `count` stamps in the document, emptied first.
void fillStamps(D &doc, int count)
{
    QList<int> types;
    for (const Field &f : kFields)
        types << f.type;
    makeListedCollection(doc, types);
    for (int i = 0; i < types.size(); ++i) {
        D::sheaderdata &h = doc.doc.docHeader[i];
        h.key = QString::fromLatin1(kFields[i].key);
        h.caption = h.key.left(1).toUpper() + h.key.mid(1);
    }
    doc.deleteRecordFields(doc.doc.templateRecord);
    doc.initRecordFields(doc.doc.templateRecord);
    const QStringList countries{"Austria", "Belgium", "Chile", "Denmark", "Egypt", "France", "Ghana"};
    for (int i = 0; i < count; ++i) {
        auto *r = new D::slinedata;
        doc.initRecordFields(r);
        r->setStringValue(0, QStringLiteral("Stamp %1").arg(i), D::FT_STRING);
        r->setStringValue(1, countries.at(i % countries.size()), D::FT_STRING);
        r->setIntValue(2, 1850 + i % 170, D::FT_INTEGER);
        r->setNumberValue(3, 0.25 * (i % 400));
        r->setStringValue(4, QStringLiteral("Perforated %1, watermark crown, gum intact.").arg(11 + i % 4),
                          D::FT_TEXT);
        r->setStringValue(5, i % 3 ? QStringLiteral("Mint") : QStringLiteral("Used"), D::FT_STRING);
        doc.doc.records.append(r);
    }
    doc.updateDocumentState();
}

// A collection of `count` stamps and the preview over it, compiled for a layout of every field.
struct Collection
{
    QString folder;
    CAppSettings settings;
    CStorage store{nullptr, CStorage::sImageSettings()};
    CDataFile doc{&store, &settings};
    std::unique_ptr<CItemPreview> preview;

    Collection(const QString &root, int count) : folder(root)
    {
        QDir().mkpath(folder + "/images");
        store.imageSettings.setImagesPath(folder + "/images/");
        fillStamps(doc, count);
        doc.setCurrentFolder(folder);
        doc.setCurrentFileName(QStringLiteral("stamps.znt"));
        preview = std::make_unique<CItemPreview>(&doc, &settings);
        D::layoutType layout = stampLayout();
        preview->OnTemplateChange(&layout);
    }
};

double ms(qint64 ns)
{
    return ns / 1e6;
}

// The CPU time of the calling thread: on a shared machine the wall time mostly measures the
// other processes.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

QString quadraticJoin(const QStringList &pages)
{
    QString text;
    for (int i = 0; i < pages.size(); ++i) {
        if (!text.isEmpty())
            text += ItemPrintPages::pageBreak;
        if (i > 0)
            text.remove(ItemPrintPages::viewportTag);
        text += pages.at(i);
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    // Freed memory stays in the process, so that the passes after the first reuse the pages of
    // the first instead of having fresh ones zeroed by the system: what is compared is the work
    // per stamp, not the first touch of the memory (which costs the same per byte at both sizes,
    // but at 1,000 stamps comes from memory the program had already touched).
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false"));
    const QList<int> sizes = collectionSizes(argc, argv, {1000, 10000});

    std::printf("%-8s %12s %12s %12s %14s %12s\n", "stamps", "first CPU ms", "CPU ms", "wall ms", "CPU us/stamp",
                "text MiB");
    QList<double> perItem;
    for (int count : sizes) {
        Collection c(env.root() + QStringLiteral("/c%1").arg(count), count);
        QList<int> records;
        for (int i = 0; i < count; ++i)
            records << i;
        QVector<double> runs;
        QVector<double> walls;
        qsizetype length = 0;
        for (int pass = 0; pass < 3; ++pass) {
            QElapsedTimer t;
            t.start();
            const double cpu = threadCpuMs();
            const QString text = ItemPrintPages::itemPagesText(c.preview.get(), &c.doc, records, true);
            runs << threadCpuMs() - cpu;
            walls << ms(t.nsecsElapsed());
            length = text.size();
            if (text.count(ItemPrintPages::viewportTag) != 1) {
                std::printf("wrong text: %d viewport tags\n", int(text.count(ItemPrintPages::viewportTag)));
                return 1;
            }
        }
        const double best = *std::min_element(runs.begin(), runs.end());
        const double bestWall = *std::min_element(walls.begin(), walls.end());
        perItem << best * 1000.0 / count;
        std::printf("%-8d %12.1f %12.1f %12.1f %14.2f %12.1f\n", count, runs.first(), best, bestWall, perItem.last(),
                    length * 2.0 / (1024 * 1024));
    }
    int status = 0;
    if (perItem.size() > 1) {
        const double ratio = perItem.last() / perItem.first();
        std::printf("per stamp at %d / at %d: %.2f (target <= 1.5): %s\n", sizes.last(), sizes.first(), ratio,
                    ratio <= 1.5 ? "met" : "MISSED");
        status = ratio <= 1.5 ? 0 : 1;
    }

    QList<int> oldSizes{1000, 3000};
    if (qEnvironmentVariableIsSet("ZT_BENCH_OLD_SIZES")) {
        oldSizes.clear();
        for (const QString &s : qEnvironmentVariable("ZT_BENCH_OLD_SIZES").split(QLatin1Char(' '), Qt::SkipEmptyParts))
            oldSizes << qMax(1, s.toInt());
    }
    if (!oldSizes.isEmpty())
        std::printf("\nthe join alone, per-page stripping against whole-text stripping:\n%-8s %12s %12s\n", "stamps",
                    "now CPU ms", "before CPU ms");
    for (int count : oldSizes) {
        Collection c(env.root() + QStringLiteral("/o%1").arg(count), count);
        QStringList pages;
        for (int i = 0; i < count; ++i) {
            QString page;
            c.preview->genItemHTML(page, &c.doc, c.doc.doc.records.at(i), true, true, false, false);
            pages << page;
        }
        double cpu = threadCpuMs();
        QString now;
        for (int i = 0; i < count; ++i)
            ItemPrintPages::appendPage(now, pages.at(i), i == count - 1);
        const double nowMs = threadCpuMs() - cpu;
        cpu = threadCpuMs();
        const QString before = quadraticJoin(pages);
        const double beforeMs = threadCpuMs() - cpu;
        if (before != now) {
            std::printf("the two joins differ at %d stamps\n", count);
            return 1;
        }
        std::printf("%-8d %12.1f %12.1f\n", count, nowMs, beforeMs);
    }

    // The command itself over the grid: every page rendered and written into the file as it
    // is made, the window's events handled meanwhile.
    QList<int> commandSizes{100000};
    if (qEnvironmentVariableIsSet("ZT_BENCH_COMMAND_SIZES")) {
        commandSizes.clear();
        for (const QString &s : qEnvironmentVariable("ZT_BENCH_COMMAND_SIZES").split(QLatin1Char(' '), Qt::SkipEmptyParts))
            commandSizes << qMax(1, s.toInt());
    }
    if (!commandSizes.isEmpty())
        std::printf("\nthe commands (the full report over the whole grid, Print of every row, written into their "
                    "files):\n%-12s %-8s %10s %10s %12s %12s %12s %10s\n",
                    "command", "stamps", "wall ms", "CPU ms", "file MiB", "mem before", "peak MiB", "gap ms");
    CCollector::setDeferredStartEnabled(false);
    std::unique_ptr<CCollector> collector;
    if (!commandSizes.isEmpty())
        collector = std::make_unique<CCollector>(nullptr);
    const QString file = env.root() + QStringLiteral("/report.html");
    ModalSeam::install([&](const ModalSeam::Request &) {
        ModalSeam::Answer a;
        a.answered = true;
        return a;
    });
    UrlOpener::install([](const QUrl &) { return true; });
    // Plain allocation again: what the command holds is measured, not what the passes kept.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    for (int count : qAsConst(commandSizes)) {
        D &doc = *collector->datafile;
        fillStamps(doc, count);
        doc.filterId = 0;
        collector->refillViews(false, false, QString());
        D::layoutType layout = stampLayout();
        collector->itemPreview->OnTemplateChange(&layout);
        for (const bool print : {false, true}) {
            if (print)
                collector->listWidget->dataGrid->selectAll();
            collector->reportPageFile = file;
            malloc_trim(0);
            const qint64 before = ProcessMemory::residentMiB().first;
            ProcessMemory::resetPeak();
            EventLoopGap gap;
            QElapsedTimer t;
            t.start();
            const double cpu = threadCpuMs();
            gap.start();
            if (print)
                collector->OnPrintPreview();
            else
                collector->OnGenFullPDFReport();
            const double longest = gap.stopMs();
            const double cpuMs = threadCpuMs() - cpu;
            const double wall = ms(t.nsecsElapsed());
            const qint64 peak = ProcessMemory::residentMiB().second;
            const double fileMiB = QFileInfo(print ? CCollector::itemPrintFile() : file).size() / (1024.0 * 1024.0);
            std::printf("%-12s %-8d %10.0f %10.0f %12.1f %12lld %12lld %10.1f\n", print ? "Print" : "full report",
                        count, wall, cpuMs, fileMiB, before, peak, longest);
            if (peak >= 1024) {
                std::printf("peak at or over 1 GiB: MISSED\n");
                status = 1;
            }
            if (print)
                collector->listWidget->dataGrid->clearSelection();
        }
    }
    ModalSeam::install(ModalSeam::Handler());
    return status;
}
