#include "StoredColour.h"

#include <QColor>
#include <QDataStream>

namespace {

// Streams of this version and later keep a colour as its kind and five 16-bit values (alpha,
// three components, a pad word that extended colours use); earlier ones as one RGB word.
constexpr int kFirstVersionWithKind = 7;

} // namespace

bool readStoredColour(QDataStream &stream, QColor &colour)
{
    if (stream.status() != QDataStream::Ok)
        return false;
    if (stream.version() < kFirstVersionWithKind) {
        stream >> colour;
        return stream.status() == QDataStream::Ok;
    }
    qint8 kind = 0;
    quint16 values[5] = {};
    stream >> kind;
    for (quint16 &v : values)
        stream >> v;
    if (stream.status() != QDataStream::Ok)
        return false;
    switch (int(kind)) {
    case QColor::Invalid:
    case QColor::Rgb:
    case QColor::Hsv:
    case QColor::Cmyk:
    case QColor::Hsl:
    case QColor::ExtendedRgb:
        break;
    default:
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    // The record is sound: Qt reads it from a copy, as it would have from the stream.
    QByteArray record;
    {
        QDataStream out(&record, QIODevice::WriteOnly);
        out.setVersion(stream.version());
        out.setByteOrder(stream.byteOrder());
        out << kind;
        for (quint16 v : values)
            out << v;
    }
    QDataStream in(record);
    in.setVersion(stream.version());
    in.setByteOrder(stream.byteOrder());
    in >> colour;
    return in.status() == QDataStream::Ok;
}
