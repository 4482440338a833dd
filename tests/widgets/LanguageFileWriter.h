#pragma once

#include "Translation.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Builds language files byte by byte, so that the tests control the byte order,
// the byte-order mark and any damage exactly.
namespace LanguageFileWriter {

enum class Order { LittleEndian, BigEndian };

inline QByteArray encode(const QString &text, Order order, bool withBom)
{
    QByteArray bytes;
    bytes.reserve((text.size() + 1) * 2);
    auto put = [&](ushort unit) {
        const char lo = char(unit & 0xFF);
        const char hi = char(unit >> 8);
        if (order == Order::LittleEndian) {
            bytes.append(lo);
            bytes.append(hi);
        } else {
            bytes.append(hi);
            bytes.append(lo);
        }
    };
    if (withBom)
        put(0xFEFF);
    for (const QChar c : text)
        put(c.unicode());
    return bytes;
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Makes the lines "english##translation" of `pairs` the translation table, through a
// little-endian language file with a byte-order mark written at `path`.
inline bool loadPairs(const QString &path, const QString &pairs)
{
    if (!write(path, encode(pairs, Order::LittleEndian, true)))
        return false;
    loadLanguageFile(path);
    return true;
}

} // namespace LanguageFileWriter
