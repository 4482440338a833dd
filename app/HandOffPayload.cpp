#include "HandOffPayload.h"

#include <QBuffer>
#include <QDataStream>

namespace {
// The stream version both sides speak ("version 12").
const QDataStream::Version kStreamVersion = QDataStream::Qt_4_6;
// A null string is written as this length and no characters.
const quint32 kNullStringLength = 0xFFFFFFFFu;
} // namespace

QByteArray HandOffPayload::encode(const QStringList &strings)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << strings;
    return bytes;
}

bool HandOffPayload::decode(const QByteArray &bytes, QStringList *strings)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&buffer);
    in.setVersion(kStreamVersion);

    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok)
        return false;
    // Every string takes at least its four length bytes.
    if (count > quint32(buffer.bytesAvailable() / 4))
        return false;

    QStringList result;
    result.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        in >> length;
        if (in.status() != QDataStream::Ok)
            return false;
        if (length == kNullStringLength) {
            result.append(QString());
            continue;
        }
        // UTF-16 code units: an even number of bytes, all of them still in the payload.
        if (length % 2 != 0 || length > quint64(buffer.bytesAvailable()))
            return false;
        const QByteArray raw = buffer.read(length);
        if (raw.size() != int(length))
            return false;
        QString text(int(length / 2), Qt::Uninitialized);
        for (int c = 0; c < text.size(); ++c)
            text[c] = QChar(ushort((uchar(raw[2 * c]) << 8) | uchar(raw[2 * c + 1])));
        result.append(text);
    }
    if (!buffer.atEnd())
        return false;
    *strings = result;
    return true;
}
