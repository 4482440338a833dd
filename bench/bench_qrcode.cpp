// Times the QR-code encoder on its largest symbols: version 40 at level L with the mask chosen by
// penalty and with a fixed mask (the difference is the eight penalty runs), version 40-H, and
// the 1770 x 1770 picture the item renderer makes of a 40-H symbol.
// Usage: bench_qrcode [repetitions]   (default 30)

#include "CQrCodeEncoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Resident and peak resident memory of the process in KiB.
std::pair<qint64, qint64> memoryKiB()
{
    qint64 rss = 0, peak = 0;
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            else if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return {rss, peak};
}

// Median and fastest wall time of `reps` runs, in milliseconds.
void measure(const char *name, int reps, const std::function<bool()> &run)
{
    std::vector<double> times;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        if (!run()) {
            std::printf("%-36s FAILED\n", name);
            return;
        }
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    const auto mem = memoryKiB();
    std::printf("%-36s median %8.2f ms  fastest %8.2f ms  (rss %lld KiB, peak %lld KiB)\n", name,
                times[times.size() / 2], times.front(), mem.first, mem.second);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int reps = argc > 1 ? qMax(1, atoi(argv[1])) : 30;

    // Item-like text of many byte classes, as long as version 40-L takes.
    QByteArray text;
    for (int i = 0; text.size() < 2953; ++i)
        text += "Item " + QByteArray::number(i) + ": stamp, 1923 ";
    text.truncate(2953);
    QByteArray textH = text.left(1200);

    const auto before = memoryKiB();
    std::printf("bench_qrcode: %d repetitions; before: rss %lld KiB, peak %lld KiB\n", reps, before.first, before.second);

    int chosenMask = -1;
    measure("40-L, 2953 bytes, automatic mask", reps, [&] {
        auto e = std::make_unique<CQrCodeEncoder>();
        const bool ok = e->encodeData(0, 0, 1, -1, text.constData(), text.size()) && e->version == 40;
        chosenMask = e->mask;
        return ok;
    });
    measure("40-L, 2953 bytes, fixed mask", reps, [&] {
        auto e = std::make_unique<CQrCodeEncoder>();
        return e->encodeData(0, 0, 1, chosenMask, text.constData(), text.size()) && e->version == 40;
    });
    measure("40-H, 1200 bytes, automatic mask", reps, [&] {
        auto e = std::make_unique<CQrCodeEncoder>();
        return e->encodeData(3, 40, 0, -1, textH.constData(), textH.size()) && e->version == 40;
    });
    measure("40-H picture 1770 x 1770", reps, [&] {
        // picture() always asks for level L, so the 40-H symbol is encoded here and drawn the same way.
        auto e = std::make_unique<CQrCodeEncoder>();
        if (!e->encodeData(3, 40, 0, -1, textH.constData(), textH.size()))
            return false;
        return e->toImage(qRgb(0, 0, 0)).width() == 1770;
    });
    measure("picture() of 2953 bytes (40-L)", reps, [&] {
        return CQrCodeEncoder::picture(text, qRgb(0, 0, 0)).width() == 1770;
    });
    return 0;
}
