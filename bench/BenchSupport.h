#pragma once

#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTextStream>
#include <QVector>

#include <algorithm>

// Pieces every benchmark over generated collections uses.

// The collection sizes named on the command line, else the given ones.
inline QList<int> collectionSizes(int argc, char **argv, const QList<int> &otherwise)
{
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << qMax(1, QString(argv[i]).toInt());
    return sizes.isEmpty() ? otherwise : sizes;
}

inline double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0.0 : v.at(v.size() / 2);
}

// A collection of `items` written by zt_bench_collection in a process of its own (`columns`
// shown, 0 for its default), so that this process's heap holds only what opening it leaves.
// Failing, says so on `out`.
inline bool writeCollectionApart(const QString &path, int items, int columns, QTextStream &out)
{
    const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/zt_bench_collection");
    if (QProcess::execute(writer, {QStringLiteral("collection"), path, QString::number(items), QString::number(columns)})
        == 0)
        return true;
    out << "cannot write " << path << " with " << writer << "\n";
    return false;
}
