#pragma once

#include <QList>
#include <QString>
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
