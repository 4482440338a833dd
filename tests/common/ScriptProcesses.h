#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <unistd.h>

// The script processes of this test (CScriptRunner's children), seen from outside the runners
// as the system lists them.

// The fields of /proc/<pid>/stat after the name: the state, then the parent.
inline QList<QByteArray> processStat(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.read(1024);
    const int close = line.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : line.mid(close + 2).split(' ');
}

// Whether `pid` is a live child of this test (not one that ended, nor another's that took the
// number since).
inline bool isLiveChild(qint64 pid)
{
    const QList<QByteArray> fields = processStat(pid);
    return fields.size() > 1 && fields.at(0) != "Z" && fields.at(1).toLongLong() == qint64(::getpid());
}

// The live children of this test that run the script process's program.
inline QSet<qint64> scriptProcesses()
{
    QSet<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || !isLiveChild(pid))
            continue;
        QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "zentari-script")
            found.insert(pid);
    }
    return found;
}
