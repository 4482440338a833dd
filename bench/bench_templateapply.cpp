// Applying an edited form (Edit Template) over a collection of the start-up benchmark's kind
// (the stamp structure with 31 fields, no pictures), through the controller with the window
// shown: `CCollector::OnEditTemplate`, its question, the form editor and its Ok answered by the
// modal seam. The editor adds a String field, the next apply takes it out again, and so on, so
// that every apply leaves the collection as large as it found it. For each apply: the wall time,
// the processor time of the calling thread and of the whole process, the longest time the event
// loop did not turn, whether a progress window was shown, and the resident memory and malloc's
// heap in use after it, beside the figures before the first apply. Exits non-zero when an apply
// keeps more than the margin (`kKeptMarginMiB`) of resident memory above what the collection
// held before it, or holds the window a second or more without a progress window.
//
//   bench_templateapply [items] [applies]      (100,000 items, five applies by default)
#include "BenchSupport.h"
#include "CCollector.h"
#include "CDataFile.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CTmplEditor.h"
#include "CTmplEditorWin.h"
#include "EventLoopGap.h"
#include "GridBench.h"
#include "ModalSeam.h"
#include "ProcessMemory.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

using D = CDataFile;

namespace {

constexpr double kKeptMarginMiB = 96.0;
constexpr double kLongestWithoutProgressMs = 1000.0;

double residentMiB()
{
    return double(GridBench::memory().section(QLatin1Char(' '), 1, 1).toLongLong());
}

long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3)
           + (double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

bool progressShown()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<CProgressDialog *>(w) && w->isVisible())
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);
    const int count = argc > 1 ? qMax(1, QString(argv[1]).toInt()) : 100000;
    const int applies = argc > 2 ? qMax(1, QString(argv[2]).toInt()) : 5;

    CCollector::setDeferredStartEnabled(false);
    CCollector collector(nullptr);
    collector.resize(1400, 900);
    collector.show();
    D *document = collector.datafile;

    // Written by a process of its own, so that this one's heap holds only what the open left.
    const QString path = QDir::tempPath() + QStringLiteral("/templateapply-%1.znt").arg(count);
    if (!writeCollectionApart(path, count, 0, out))
        return 1;
    document->setCurrentFileName(QFileInfo(path).fileName());
    document->setCurrentFolder(QFileInfo(path).absolutePath());
    collector.OnOpenDoc(true);
    QCoreApplication::processEvents();
    if (document->doc.records.size() != count) {
        out << "the collection did not open\n";
        return 1;
    }
    const double openedResident = residentMiB();
    const double openedHeap = ProcessMemory::heapInUseMiB();
    out << QStringLiteral("Edit Template applied over %1 items (31 fields), window shown; opened: resident %2 MiB, "
                          "heap in use %3 MiB\n")
               .arg(count)
               .arg(openedResident, 0, 'f', 0)
               .arg(openedHeap, 0, 'f', 0);
    out.flush();

    const QString extraKey = QStringLiteral("benchextra");
    bool adding = true;
    ModalSeam::install([&](const ModalSeam::Request &r) {
        ModalSeam::Answer a;
        a.answered = true;
        a.result = 0;
        if (auto *win = qobject_cast<CTmplEditorWin *>(r.dialog)) {
            CTmplEditor *editor = win->body;
            if (adding) {
                D::sheaderdata extra;
                extra.type = D::FT_STRING;
                extra.key = extraKey;
                extra.caption = QStringLiteral("Extra");
                extra.page = 1;
                editor->header.append(extra);
            } else {
                for (int i = editor->header.size() - 1; i >= 0; --i) {
                    if (editor->header.at(i).key == extraKey)
                        editor->header.removeAt(i);
                }
            }
            // The editor's own loop turns while the user works in it, before Ok.
            QCoreApplication::processEvents();
            editor->OnOk();
        }
        return a;
    });

    // Whether a progress window stood while the apply ran, looked at every 50 ms.
    bool sawProgress = false;
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, [&] { sawProgress = sawProgress || progressShown(); });

    bool failed = false;
    for (int round = 0; round < applies; ++round) {
        const double residentBefore = residentMiB();
        sawProgress = false;
        look.start();
        EventLoopGap gap;
        GridBench::Clock t;
        const double processBefore = processCpuMs();
        const long faultsBefore = minorFaults();
        t.start();
        gap.start();
        collector.OnEditTemplate(false);
        const double longest = gap.stopMs();
        const double wall = t.wallMs();
        const double cpu = t.cpuElapsedMs();
        const double processCpu = processCpuMs() - processBefore;
        const long faults = minorFaults() - faultsBefore;
        look.stop();
        // What the apply left pending (paints, deferred deletes) is done before memory is read.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double resident = residentMiB();
        const double heap = ProcessMemory::heapInUseMiB();
        const bool fieldThere = document->headerIndexByKey(extraKey) >= 0;
        out << QStringLiteral("apply %1 (%2 a field): %3 ms wall, cpu %4 ms (thread) / %5 ms (process), "
                              "longest without a turn %6 ms, progress %7; resident %8 -> %9 MiB "
                              "(opened %10), heap in use %11 MiB; %12 rows; %13 pages touched first\n")
                   .arg(round + 1)
                   .arg(adding ? QStringLiteral("adding") : QStringLiteral("removing"))
                   .arg(wall, 0, 'f', 0)
                   .arg(cpu, 0, 'f', 0)
                   .arg(processCpu, 0, 'f', 0)
                   .arg(longest, 0, 'f', 0)
                   .arg(sawProgress ? QStringLiteral("shown") : QStringLiteral("not shown"))
                   .arg(residentBefore, 0, 'f', 0)
                   .arg(resident, 0, 'f', 0)
                   .arg(openedResident, 0, 'f', 0)
                   .arg(heap, 0, 'f', 0)
                   .arg(collector.listWidget->dataGrid->rowCount())
                   .arg(faults);
        out.flush();
        if (fieldThere != adding || document->doc.records.size() != count) {
            out << "  the apply did not change the form as asked\n";
            failed = true;
        }
        if (resident > openedResident + kKeptMarginMiB) {
            out << QStringLiteral("  keeps %1 MiB over the opened collection (margin %2 MiB)\n")
                       .arg(resident - openedResident, 0, 'f', 0)
                       .arg(kKeptMarginMiB, 0, 'f', 0);
            failed = true;
        }
        if (longest >= kLongestWithoutProgressMs && !sawProgress) {
            out << "  held the window a second or more without a progress window\n";
            failed = true;
        }
        adding = !adding;
    }
    ModalSeam::install(ModalSeam::Handler());
    out << "  at the end: " << GridBench::memory() << "\n";
    QFile::remove(path);
    return failed ? 1 : 0;
}
