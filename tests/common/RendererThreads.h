#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// The software OpenGL renderer's threads inside a process (Mesa's llvmpipe names them
// "llvmpipe-<n>"): a paint composed through that renderer wakes every one of them.
namespace RendererThreads {

// Their wake-ups (voluntary context switches) so far, summed; 0 when the process has none.
inline qint64 wakeUps(qint64 pid)
{
    qint64 sum = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + '/' + tid + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("llvmpipe"))
            continue;
        QFile status(tasks + '/' + tid + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                sum += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return sum;
}

} // namespace RendererThreads
