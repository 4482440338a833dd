#pragma once

#include <QDataStream>
#include <QDateTime>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <vector>

class QIODevice;

// Writes values in the form of a QDataStream of version 12 (big-endian, 8-byte doubles)
// through a buffer of its own, so that the millions of small values of a large collection
// do not each pass through the device. The bytes reach the stream's device in order with
// whatever the stream itself writes before and after, as long as the writer is flushed (or
// destroyed) before the stream writes again. A device that refuses bytes sets the
// stream's status to WriteFailed.
class CZntWriter
{
public:
    explicit CZntWriter(QDataStream &stream);
    ~CZntWriter() { flush(); }
    CZntWriter(const CZntWriter &) = delete;
    CZntWriter &operator=(const CZntWriter &) = delete;

    void writeInt32(qint32 v) { put(quint32(v)); }
    void writeUInt32(quint32 v) { put(v); }
    void writeInt64(qint64 v) { put(quint64(v)); }
    void writeUInt64(quint64 v) { put(v); }
    void writeDouble(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        put(bits);
    }
    // A null string as 0xFFFFFFFF, any other as its byte count and UTF-16 code units.
    void writeString(const QString &s);
    void writeDateTime(const QDateTime &when);

    // Hands the buffered bytes to the device; false once the device has refused any.
    bool flush();

private:
    template <typename T>
    void put(T v)
    {
        if (Q_UNLIKELY(m_buffer.size() - m_used < sizeof(T)))
            flush();
        qToBigEndian(v, m_buffer.data() + m_used);
        m_used += sizeof(T);
    }
    void putBytes(const char *data, size_t n);

    QDataStream &m_s;
    std::vector<char> m_buffer;
    size_t m_used = 0;
};
