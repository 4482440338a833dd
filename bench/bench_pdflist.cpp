// The PDF list report of a generated collection with a thumbnail column, through the
// controller's own run (file chooser and page set-up answered by the modal seam, progress window
// shown): the time to build the table's HTML (the rows read from the grid, every picture read and
// scaled for its size), the time to write the PDF a few pages' rows at a time (each page's rows
// laid out on the printer, their pictures read again), with its pages per second, and the peak
// memory of the process during the run. The targets: building grows linearly (its time per row at
// the largest size within 1.5 times that at the smallest), and the run's peak stays under 1 GB.
#include "BenchSupport.h"
#include "CCollector.h"
#include "CDataFile.h"
#include "GridBench.h"
#include "GridCollection.h"
#include "ModalSeam.h"
#include "ProcessMemory.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

using D = CDataFile;
using GridBench::Clock;

namespace {

const int kRounds = 3;
const double kGrowthTarget = 1.5;
const qint64 kPeakTargetMiB = 1024;
// Distinct pictures the items share out. The store keeps only a few dozen thumbnails in
// memory, so each item's is read from its cache file, at every size.
const int kPictures = 100;

const QList<int> kTypes{D::FT_STRING, D::FT_CATEGORY, D::FT_INTEGER, D::FT_NUMBER, D::FT_RATING, D::FT_ICON};

QImage makePicture(int n)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 160, 220));
    QPainter p(&image);
    p.setPen(Qt::black);
    p.drawLine(0, 0, 319, 239);
    p.drawText(QRect(0, 0, 320, 240), Qt::AlignCenter, QString::number(n));
    return image;
}

void buildCollection(CCollector &collector, int count)
{
    D &d = *collector.datafile;
    makeListedCollection(d, kTypes);
    d.doc.docHeader[kTypes.size() - 1].key = QStringLiteral("thumb");
    const QStringList words{"Penny", "Black",       "Inverted", "Jenny", "Mauritius", "Post",     "Office",
                            "Blue",  "Treskilling", "Yellow",   "Basel", "Dove",      "Hawaiian", "Missionary"};
    quint32 seed = 4711;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto word = [&]() { return words.at(int(next() % words.size())); };
    for (int n = 0; n < count; ++n) {
        D::slinedata *r = appendRecord(d);
        r->setStringValue(0, word() + QLatin1Char(' ') + word() + QStringLiteral(" No. %1").arg(next() % 100000),
                          D::FT_STRING);
        r->setCategoryValue(1, word());
        r->setIntValue(2, 1840 + int(next() % 180), D::FT_INTEGER);
        r->setNumberValue(3, double(next() % 100000) / 100.0);
        r->setRatingValue(4, int(next() % 6));
    }
    d.updateDocumentState();
    d.filterId = 0;

    CStorage *store = collector.m_pStorage;
    store->clearCaches();
    QList<idNameImg> pictures;
    for (int i = 0; i < kPictures; ++i)
        pictures << store->addImage(makePicture(i), QString());
    QList<QImage> icons;
    for (int n = 0; n < count; ++n)
        store->loadThumbIcon(n, icons, 0, {pictures.at(n % kPictures)}, false, false, -1);
}

// The pages of a PDF Qt wrote: its page objects.
int pdfPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    const QByteArray page("/Type /Page");
    int pages = 0;
    for (int at = bytes.indexOf(page); at >= 0; at = bytes.indexOf(page, at + page.size())) {
        if (at + page.size() < bytes.size() && bytes.at(at + page.size()) != 's')
            ++pages;
    }
    return pages;
}

struct Figures
{
    int count = 0;
    double build = 0, print = 0, printWall = 0;
    qint64 before = 0, peak = 0;
    int pages = 0;
    qint64 bytes = 0;
    int htmlSize = 0;
};

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);
    const QList<int> sizes = collectionSizes(argc, argv, {1000, 100000});

    CCollector::setDeferredStartEnabled(false);
    CCollector collector(nullptr);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("list.pdf"));
    QDir().mkpath(dir.filePath(QStringLiteral("images")));
    QDir().mkpath(dir.filePath(QStringLiteral("cache")));
    collector.m_pStorage->imageSettings.setImagesPath(dir.filePath(QStringLiteral("images")) + QLatin1Char('/'));
    collector.m_pStorage->imageSettings.setCachePath(dir.filePath(QStringLiteral("cache")) + QLatin1Char('/'));

    ModalSeam::install([&](const ModalSeam::Request &r) {
        ModalSeam::Answer a;
        a.answered = true;
        a.result = QDialog::Accepted;
        if (r.kind == QLatin1String("saveFile"))
            a.path = target;
        return a;
    });
    UrlOpener::install([](const QUrl &) { return true; });

    Clock clock;
    double builtCpu = 0, printedCpu = 0, builtWall = 0, printedWall = 0;
    int htmlSize = 0;
    collector.listReportHook = [&](CCollector::ListReportStage stage, const QString &html) {
        switch (stage) {
        case CCollector::ListReportHtmlBuilt:
            builtCpu = clock.cpuElapsedMs();
            builtWall = clock.wallMs();
            htmlSize = html.size();
            break;
        case CCollector::ListReportPrinted:
            printedCpu = clock.cpuElapsedMs();
            printedWall = clock.wallMs();
            break;
        }
    };

    out << "PDF list report: genPDFReport over the whole grid (" << kTypes.size()
        << " columns, one of them the thumbnail column, one picture an item), file and page set-up answered, "
        << "thread CPU time, median of " << kRounds << " rounds (one at 50,000 rows and more)\n";
    out.flush();
    QList<Figures> all;
    for (int count : qAsConst(sizes)) {
        buildCollection(collector, count);
        collector.refillViews(false, false, QString());
        QVector<double> build, print, printWall;
        Figures f;
        f.count = count;
        qint64 peak = 0;
        // A run of the largest sizes takes minutes: once is enough there.
        const int rounds = count >= 50000 ? 1 : kRounds;
        for (int round = 0; round < rounds; ++round) {
            QFile::remove(target);
            f.before = ProcessMemory::residentMiB().first;
            ProcessMemory::resetPeak();
            clock.start();
            collector.genPDFReport();
            peak = qMax(peak, ProcessMemory::residentMiB().second);
            build << builtCpu;
            print << printedCpu - builtCpu;
            printWall << printedWall - builtWall;
        }
        f.build = median(build);
        f.print = median(print);
        f.printWall = median(printWall);
        f.peak = peak;
        f.pages = pdfPages(target);
        f.bytes = QFileInfo(target).size();
        f.htmlSize = htmlSize;
        all << f;
        out << QStringLiteral("%1 rows: HTML built %2 ms (%3 us a row, %4 MB of text) | "
                              "written %5 ms cpu, %6 ms wall: %7 pages, %8 pages/s (wall), PDF %9 MB | "
                              "memory %10 MiB before the run, peak %11 MiB\n")
                   .arg(count)
                   .arg(f.build, 0, 'f', 1)
                   .arg(1000.0 * f.build / count, 0, 'f', 1)
                   .arg(double(f.htmlSize) * 2 / 1e6, 0, 'f', 1)
                   .arg(f.print, 0, 'f', 1)
                   .arg(f.printWall, 0, 'f', 1)
                   .arg(f.pages)
                   .arg(f.printWall > 0 ? 1000.0 * f.pages / f.printWall : 0.0, 0, 'f', 1)
                   .arg(double(f.bytes) / 1e6, 0, 'f', 1)
                   .arg(f.before)
                   .arg(f.peak);
        out.flush();
    }

    bool met = true;
    if (all.size() >= 2) {
        const Figures &small = all.first(), &large = all.last();
        const double perSmall = small.build / small.count, perLarge = large.build / large.count;
        met = perLarge <= kGrowthTarget * perSmall && large.pages > 0;
        out << QStringLiteral("building a row at %1 rows: %2x its time at %3 rows (target at most %4x) | %5\n")
                   .arg(large.count)
                   .arg(perLarge / perSmall, 0, 'f', 2)
                   .arg(small.count)
                   .arg(kGrowthTarget)
                   .arg(met ? QStringLiteral("met") : QStringLiteral("NOT MET"));
    }
    for (const Figures &f : qAsConst(all)) {
        const bool under = f.peak < kPeakTargetMiB && f.pages > 0;
        out << QStringLiteral("peak memory at %1 rows: %2 MiB (target under %3 MiB) | %4\n")
                   .arg(f.count)
                   .arg(f.peak)
                   .arg(kPeakTargetMiB)
                   .arg(under ? QStringLiteral("met") : QStringLiteral("NOT MET"));
        met = met && under;
    }
    out.flush();
    collector.listReportHook = nullptr;
    ModalSeam::install(ModalSeam::Handler());
    UrlOpener::install(UrlOpener::Handler());
    return met ? 0 : 1;
}
