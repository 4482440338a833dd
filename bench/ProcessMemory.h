#pragma once

#include <QFile>
#include <QList>

#include <malloc.h>

#include <utility>

// The process's resident memory, read from the system.
class ProcessMemory
{
public:
    // Resident memory now and at its peak since the last reset, in MiB.
    static std::pair<qint64, qint64> residentMiB()
    {
        qint64 rss = 0, peak = 0;
        QFile f(QStringLiteral("/proc/self/status"));
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : f.readAll().split('\n')) {
                if (line.startsWith("VmRSS:"))
                    rss = line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
                else if (line.startsWith("VmHWM:"))
                    peak = line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
            }
        }
        return {rss, peak};
    }
    // What the heap has handed out and not been given back, in MiB: what the program itself
    // holds, whatever the allocator keeps for later.
    static double heapInUseMiB()
    {
        const struct mallinfo2 m = mallinfo2();
        return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
    }
    // The peak starts again from what the process holds now.
    static void resetPeak()
    {
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        if (f.open(QIODevice::WriteOnly))
            f.write("5");
    }
};
