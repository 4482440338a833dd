// Stores generated images in the image store, then builds their thumbnails twice: with the
// worker tasks on the global thread pool (in batches, as items created from images do) and with
// the same task body called one after another on this thread.
//
//   bash tools/bench.sh bench_storage            # 2000 images of 800 x 600
//   build/bench/bench_storage 500 1024 768       # count, width, height

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtGlobal>

#include <cstdio>

#include "CStorage.h"
#include "ZtTestEnvironment.h"

namespace {

// A picture with gradients and fine detail, so that encoding and decoding do real work.
QImage generatedImage(int n, int w, int h)
{
    // A new QImage holds uninitialised pixels, so the gradient fill over the whole rectangle has
    // to come before the half-transparent lines that blend with it.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    // The modulo keeps the hue within 0 to 359, as fromHsv requires: image 10 gets 370 % 360 = 10
    // here and 490 % 360 = 130 for the far corner.
    g.setColorAt(0, QColor::fromHsv((n * 37) % 360, 180, 230));
    g.setColorAt(1, QColor::fromHsv((n * 37 + 120) % 360, 200, 90));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(255, 255, 255, 120));
    for (int i = 0; i < 60; ++i)
        p.drawLine((i * 53 + n) % w, 0, (i * 97 + n * 3) % w, h);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), h / 6));
    p.drawText(img.rect(), Qt::AlignCenter, QString::number(n));
    return img;
}

double perSecond(int count, qint64 ns)
{
    // Multiplying by 1e9 first makes this floating point: 2000 images in 4e9 ns give 500 per
    // second. A zero time gives 0 instead of a division by zero.
    return ns > 0 ? count * 1e9 / double(ns) : 0.0;
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.storage.debug=false"));

    const QStringList args = app.arguments();
    // Text that is no number converts to 0, which the check below turns into the usage message.
    const int count = args.size() > 1 ? args.at(1).toInt() : 2000;
    const int width = args.size() > 2 ? args.at(2).toInt() : 800;
    const int height = args.size() > 3 ? args.at(3).toInt() : 600;
    if (count <= 0 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: bench_storage [count [width height]]\n");
        return 2;
    }

    // Declared before the store, so the folder is removed only after the store has been destroyed.
    QTemporaryDir root;
    CStorage::sImageSettings settings;
    settings.setImagesPath(root.path() + "/Bench/");
    settings.setCachePath(root.path() + "/OrvaneZT/Bench.cch/");
    QDir().mkpath(settings.imagesPath());
    QDir().mkpath(settings.cachePath());
    CStorage store(nullptr, settings);

    std::printf("images: %d of %d x %d, thumbnails %d x %d, pool threads: %d\n", count, width, height,
                store.thumbnailSize().width(), store.thumbnailSize().height(),
                QThreadPool::globalInstance()->maxThreadCount());

    QList<LoadThumbIconArgs> tasks;
    qint64 storeNs = 0;
    QElapsedTimer timer;
    for (int i = 0; i < count; ++i) {
        const QImage img = generatedImage(i, width, height);
        // Restarted after the picture is drawn, so that only addImage is counted in storeNs.
        timer.start();
        const idNameImg stored = store.addImage(img, QString());
        storeNs += timer.nsecsElapsed();
        if (stored.id < 0) {
            std::fprintf(stderr, "storing image %d failed\n", i);
            return 1;
        }
        LoadThumbIconArgs task;
        task.thumbId = i;
        task.uid = i;
        task.vals.append(stored);
        task.threadId = i;
        tasks.append(task);
    }
    std::printf("store (GUI thread):          %8.1f images/s  (%.2f s)\n", perSecond(count, storeNs),
                storeNs / 1e9);

    timer.start();
    store.runThumbIconTasks(tasks);
    const qint64 workerNs = timer.nsecsElapsed();
    // Expects one cache file per image, counted after the clock was read so that the listing costs
    // the workers nothing.
    if (QDir(settings.cachePath()).entryList(QDir::Files).size() != count) {
        std::fprintf(stderr, "worker tasks left thumbnails missing\n");
        return 1;
    }

    // Done before the clock restarts, so its cost stays out of the serial figure.
    store.refreshAll();
    timer.start();
    for (const LoadThumbIconArgs &task : tasks)
        store.loadThumbIconTask(task);
    const qint64 serialNs = timer.nsecsElapsed();

    std::printf("thumbnails, worker tasks:    %8.1f images/s  (%.2f s, batches of %d)\n",
                perSecond(count, workerNs), workerNs / 1e9, CStorage::kThumbTaskBatch);
    std::printf("thumbnails, one thread:      %8.1f images/s  (%.2f s)\n", perSecond(count, serialNs),
                serialNs / 1e9);
    // Above 1 the workers were faster: 12 s serial against 3 s gives 4.00x.
    std::printf("speed-up of the worker tasks: %.2fx\n", workerNs > 0 ? double(serialNs) / workerNs : 0.0);
    return 0;
}
