// The image editor's mirror, flip and quarter turn on a 4096 x 4096 picture, against QImage's
// own mirrored() and transformed() on the same picture in the same run, and one HSV step on
// an 800 x 800 preview (what a slider movement costs while it is held).
// Usage: bench_imageops [side] [repeats]
#include "CPixelBuffer.h"
#include "ZtTestEnvironment.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>
#include <QTransform>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The best of n runs in milliseconds: the least disturbed by other work on the machine.
double bestMs(int n, const std::function<void()> &work)
{
    std::vector<double> times;
    work(); // warm-up: code, caches and the allocator's first mapping
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return *std::min_element(times.begin(), times.end());
}

QImage testPicture(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            row[x] = qRgb((x * 7) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255);
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int side = args.size() > 1 ? args.at(1).toInt() : 4096;
    const int repeats = args.size() > 2 ? args.at(2).toInt() : 5;
    QTextStream out(stdout);

    const QImage picture = testPicture(side);
    // Each run writes into a fresh destination, as QImage must allocate its result too.
    CPixelBuffer src;
    if (!src.fromImage(&picture, false)) {
        out << "cannot allocate\n";
        return 1;
    }
    QImage sink;
    struct Row { const char *name; std::function<void()> ours; std::function<void()> qt; };
    const Row rows[] = {
        {"mirror (left-right)", [&] { CPixelBuffer d; mirrorBuffer(src, d); }, [&] { sink = picture.mirrored(true, false); }},
        {"flip (top-bottom)", [&] { CPixelBuffer d; flipBuffer(src, d); }, [&] { sink = picture.mirrored(false, true); }},
        {"quarter turn", [&] { CPixelBuffer d; rotateBuffer(src, d, true); },
         [&] { sink = picture.transformed(QTransform().rotate(90)); }},
    };
    out << side << " x " << side << ", best of " << repeats << " runs\n";
    out << "operation | ours ms | QImage ms | ratio\n";
    for (const Row &r : rows) {
        const double ours = bestMs(repeats, r.ours);
        const double qt = bestMs(repeats, r.qt);
        out << r.name << " | " << QString::number(ours, 'f', 1) << " | " << QString::number(qt, 'f', 1) << " | "
            << QString::number(ours / qt, 'f', 2) << "x\n";
    }

    const QImage small = testPicture(800);
    CPixelBuffer previewStart, preview;
    previewStart.fromImage(&small, false);
    const double hsv = bestMs(repeats * 4, [&] { adjustHsv(18, 80, 110, false, previewStart, preview); });
    out << "HSV step on 800 x 800: " << QString::number(hsv, 'f', 2) << " ms\n";
    return 0;
}
