// Ctrl+Alt+N of every item through the controller (its command, as the key gives it), its window shown: the grid benchmarks'
// collection (30 fields, no pictures), and a collection of a title and a picture list whose items
// each hold one picture file (a 160 x 120 JPEG in the collection's picture folder on the disk).
// Per size: the thread's processor time, the process's (the system's part included), the wall
// time from the key to the last copy in the views, and the longest time the event loop did not
// turn; then when the store's workers had made the copies' thumbnails (wall time from the key,
// and the process's processor time to then).
//
// `bench_copyitems [plain|pictures] [COUNT...]` (both kinds at 20,000 and 100,000 by default);
// ZT_BENCH_FOLDER names the folder the pictures go into (a temporary folder in /var/tmp
// otherwise: on the disk, whose syncs are what a picture's write costs).
#include "BenchSupport.h"
#include "CCollector.h"
#include "CDataFile.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CStorage.h"
#include "EventLoopGap.h"
#include "GridBench.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <ctime>

using namespace GridBench;

namespace {

// How long one copy may take before the benchmark gives up on it.
const qint64 kCopyBoundMs = 90 * 60 * 1000;

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

QByteArray pictureBytes()
{
    QImage image(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes;
}

// The picture collection: item i's picture is file i + 1 of the store.
bool buildPictureCollection(CCollector &collector, int count, const QString &folder)
{
    CStorage *store = collector.m_pStorage;
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder + "/images") || !QDir().mkpath(folder + "/cache"))
        return false;
    store->imageSettings.setImagesPath(folder + "/images/");
    store->imageSettings.setCachePath(folder + "/cache/");
    D &d = *collector.datafile;
    makeListedCollection(d, {D::FT_STRING, D::FT_IMAGELIST});
    const QByteArray jpeg = pictureBytes();
    for (int i = 0; i < count; ++i) {
        const int id = i + 1;
        QFile file(store->imageFilePath(id));
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            return false;
        D::slinedata *r = appendRecord(d);
        r->setStringValue(0, QStringLiteral("item %1").arg(i), D::FT_STRING);
        r->appendImage(1, idNameImg(id, QStringLiteral("p")));
    }
    store->nextImageId = count + 1;
    d.updateDocumentState();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);
    QStringList kinds{QStringLiteral("plain"), QStringLiteral("pictures")};
    int first = 1;
    if (argc > 1 && kinds.contains(QString(argv[1]))) {
        kinds = QStringList{QString(argv[1])};
        first = 2;
    }
    QList<int> sizes;
    for (int i = first; i < argc; ++i)
        sizes << qMax(1, QString(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = {20000, 100000};
    QTemporaryDir temporary(QStringLiteral("/var/tmp/bench_copyitems-XXXXXX"));
    const QString folder = qEnvironmentVariableIsSet("ZT_BENCH_FOLDER") ? qEnvironmentVariable("ZT_BENCH_FOLDER")
                                                                        : temporary.path();

    CCollector::setDeferredStartEnabled(false);
    CCollector collector(nullptr);
    collector.resize(1400, 900);
    collector.show();
    CDataGrid *grid = collector.listWidget->dataGrid;
    out << "Ctrl+Alt+N of every item, the window shown: thread CPU ms, process CPU ms, wall ms, longest wait ms\n";
    out.flush();
    bool done = true;
    for (const QString &kind : qAsConst(kinds)) {
        for (int count : qAsConst(sizes)) {
            if (kind == QLatin1String("plain")) {
                buildCollection(*collector.datafile, count);
            } else if (!buildPictureCollection(collector, count, folder + "/pictures")) {
                out << "cannot write the pictures into " << folder << "\n";
                return 1;
            }
            collector.refillViews(false, false, QString());
            QCoreApplication::processEvents();
            grid->setFocus();
            grid->selectAll();
            QCoreApplication::processEvents();
            const int target = 2 * count;
            EventLoopGap gap;
            Clock t;
            const double processStart = processCpuMs();
            t.start();
            gap.start();
            collector.OnCopyItem();
            while ((collector.datafile->doc.records.size() < target || collector.copyProgress)
                   && t.wall.elapsed() < kCopyBoundMs)
                QTest::qWait(5);
            const double longest = gap.stopMs();
            const double cpu = t.cpuElapsedMs();
            const double processCpu = processCpuMs() - processStart;
            const double wall = t.wallMs();
            // The copies' thumbnails the store's workers make after the copy, the window answering.
            while (collector.m_pStorage->pendingThumbnailCount() > 0 && t.wall.elapsed() < kCopyBoundMs)
                QTest::qWait(5);
            const double thumbnailsWall = t.wallMs();
            const double thumbnailsCpu = processCpuMs() - processStart;
            const bool whole = collector.datafile->doc.records.size() == target && grid->rowCount() == target;
            done = done && whole;
            out << QStringLiteral("  %1, %2 items: %3 / %4 / %5 / %6%7; %8")
                       .arg(kind)
                       .arg(count)
                       .arg(cpu, 0, 'f', 0)
                       .arg(processCpu, 0, 'f', 0)
                       .arg(wall, 0, 'f', 0)
                       .arg(longest, 0, 'f', 0)
                       .arg(whole ? QString() : QStringLiteral(" (NOT every item copied)"))
                       .arg(memory())
                << QStringLiteral("; thumbnails made by %1 ms wall, %2 ms process CPU\n").arg(thumbnailsWall, 0, 'f', 0).arg(thumbnailsCpu, 0, 'f', 0);
            out.flush();
        }
    }
    QDir(folder + "/pictures").removeRecursively();
    return done ? 0 : 1;
}
