#pragma once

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

} // namespace LanguageFileWriter
