// Paging through the cards: the controller, shown offscreen at the size of the program's first
// window, opens a picture collection (the start-up benchmark's stamps with two small generated
// pictures each, their thumbnails made by a first open), shows its cards, clicks the first one
// and presses Page Down PAGES times (fewer where the collection has fewer pages), letting every
// key be handled and painted before the next.
// Printed per collection size: the GUI thread's CPU time per key. A page costs the same whatever
// the collection's size when the figures stay level from size to size.
//
//   bench_cardpaging [items ...]          (default 1000 2000 5000; PAGES: ZT_BENCH_PAGES, 100)
//
// For a profile: valgrind --tool=callgrind --toggle-collect='*pageThrough*' bench_cardpaging 2000
#include "BenchSupport.h"
#include "CCollector.h"
#include "CDataFile.h"
#include "CListView.h"
#include "CListWidget.h"
#include "CStorage.h"
#include "ModalSeam.h"
#include "PictureCollection.h"
#include "ZtTestEnvironment.h"
#include "viewListModel.h"

#include <QApplication>
#include <QDir>
#include <QSplitter>
#include <QLoggingCategory>
#include <QTest>
#include <QTextStream>

#include <ctime>

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Every event the key and the paint it causes bring, handled before the next key.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Kept out of line so a profiler can count this alone.
__attribute__((noinline)) double pageThrough(CListView *cards, int pages)
{
    const double start = threadCpuMs();
    for (int i = 0; i < pages; ++i) {
        QTest::keyClick(cards, Qt::Key_PageDown);
        settle();
    }
    return threadCpuMs() - start;
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    // The item preview's web engine asks for shared contexts before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);
    const QList<int> sizes = collectionSizes(argc, argv, {1000, 2000, 5000});
    const int pages = qMax(1, qEnvironmentVariableIntValue("ZT_BENCH_PAGES") > 0
                                  ? qEnvironmentVariableIntValue("ZT_BENCH_PAGES")
                                  : 100);
    // Every question the open may ask (a backup folder, say) is answered Yes.
    ModalSeam::install([](const ModalSeam::Request &) {
        ModalSeam::Answer a;
        a.answered = true;
        a.result = 0;
        return a;
    });

    CCollector::setDeferredStartEnabled(false);
    CCollector collector(nullptr);
    collector.resize(1028, 650);
    collector.addWidgetRedesignContentLayput(collector.outerSplitter);
    collector.show();
    if (!QTest::qWaitForWindowExposed(&collector)) {
        out << "the window never came on screen\n";
        return 1;
    }
    CListView *cards = collector.listWidget->thumbview;
    out << "paging the cards: " << pages << " x Page Down, GUI thread CPU per key\n";
    out << QStringLiteral("%1 %2 %3 %4\n").arg("items", 8).arg("cards a page", 14).arg("keys", 8).arg("ms a key", 10);
    out.flush();
    for (int count : qAsConst(sizes)) {
        const QString path = QDir::tempPath() + QStringLiteral("/pages-%1/Pages%1.znt").arg(count);
        QString error;
        if (!PictureCollection::writeCollection(path, count, 2, QSize(120, 80), true, &error)) {
            out << error << "\n";
            return 1;
        }
        collector.datafile->setCurrentFileName(QFileInfo(path).fileName());
        collector.datafile->setCurrentFolder(QFileInfo(path).absolutePath());
        collector.OnOpenDoc(true);
        // The first open makes the thumbnails in the background; paging is measured after.
        if (!QTest::qWaitFor([&] { return collector.m_pStorage->pendingThumbnailCount() == 0; }, 600000)) {
            out << "the thumbnails were never made\n";
            return 1;
        }
        collector.OnThumb();
        settle();
        const QRect first = cards->visualRect(collector.listWidget->model()->index(0, 0));
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
        settle();
        const int before = cards->currentIndex().row();
        QTest::keyClick(cards, Qt::Key_PageDown);
        settle();
        const int perPage = qMax(1, cards->currentIndex().row() - before);
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
        cards->scrollToTop();
        settle();
        // Pages within the collection: a key at its end moves nothing.
        const int measured = qMax(1, qMin(pages, count / perPage - 2));
        const double ms = pageThrough(cards, measured) / measured;
        out << QStringLiteral("%1 %2 %3 %4\n").arg(count, 8).arg(perPage, 14).arg(measured, 8).arg(ms, 10, 'f', 2);
        out.flush();
    }
    return 0;
}
