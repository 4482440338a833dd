/*
 * Encodes values into a fixed buffer and passes it to the stream's device when it fills or on
 * flush(). Failure is kept in the stream's status, not reported by each write, so a caller learns
 * of it from flush() or from the stream.
 */
#include "CZntWriter.h"

#include <QIODevice>

namespace {

constexpr size_t kBufferBytes = 256 * 1024;
// QDateTime of stream version 12: Julian day, milliseconds of the day, time spec (2 = UTC).
constexpr quint8 kZntWriterSpecUtc = 2;

} // namespace

// Only a reference is kept: the stream must outlive the writer, whose destructor flushes into it.
CZntWriter::CZntWriter(QDataStream &stream) : m_s(stream), m_buffer(kBufferBytes) {}

bool CZntWriter::flush()
{
    if (m_used > 0) {
        QIODevice *d = m_s.device();
        if (m_s.status() == QDataStream::Ok && (!d || d->write(m_buffer.data(), qint64(m_used)) != qint64(m_used)))
            m_s.setStatus(QDataStream::WriteFailed);
        // Emptied even after a failure, so that callers waiting for room can go on; once the
        // status is bad, later bytes are dropped without reaching the device.
        m_used = 0;
    }
    return m_s.status() == QDataStream::Ok;
}

void CZntWriter::putBytes(const char *data, size_t n)
{
    while (n > 0) {
        if (m_used == m_buffer.size())
            flush();
        const size_t step = qMin(n, m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, data, step);
        m_used += step;
        data += step;
        n -= step;
    }
}

void CZntWriter::writeString(const QString &s)
{
    if (s.isNull()) {
        put(quint32(0xFFFFFFFFu));
        return;
    }
    const int units = s.size();
    put(quint32(units) * 2);
    const ushort *from = s.utf16();
    int done = 0;
    while (done < units) {
        // The one-byte time spec can leave an odd position. With a single byte free, step would be
        // 0 and the loop would never end.
        if (m_used + 2 > m_buffer.size())
            flush();
        const int step = qMin(units - done, int((m_buffer.size() - m_used) / 2));
        qToBigEndian<quint16>(from + done, step, m_buffer.data() + m_used);
        m_used += size_t(step) * 2;
        done += step;
    }
}

void CZntWriter::writeDateTime(const QDateTime &when)
{
    if (when.timeSpec() == Qt::UTC && when.isValid() && m_s.version() == QDataStream::Qt_4_6) {
        // What the program writes: a UTC time, without asking the time zone.
        put(quint32(when.date().toJulianDay()));
        put(quint32(when.time().msecsSinceStartOfDay()));
        put(kZntWriterSpecUtc);
        return;
    }
    // Local times, invalid ones and other stream versions are encoded by QDataStream itself, under
    // the target's version.
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(m_s.version());
    s << when;
    putBytes(bytes.constData(), size_t(bytes.size()));
}
