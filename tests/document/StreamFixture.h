#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <cstring>
#include <functional>

// Version 12, big-endian, 8-byte doubles: the form of every collection stream.
inline void prepareStream(QDataStream &s)
{
    s.setVersion(QDataStream::Qt_4_6);
    s.setByteOrder(QDataStream::BigEndian);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

// What QDataStream itself writes in that form.
inline QByteArray streamBytes(const std::function<void(QDataStream &)> &write)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    prepareStream(s);
    write(s);
    return bytes;
}

// Like a pipe or a socket: sequential, and only 1 to 7 bytes come out of each read, so that
// every value of more than one byte arrives a few bytes at a time.
class TrickleDevice : public QIODevice
{
public:
    explicit TrickleDevice(const QByteArray &bytes) : m_bytes(bytes)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_pos + QIODevice::bytesAvailable(); }
    // Bytes handed out so far: with no position to seek back to, anything taken is gone.
    qint64 consumed() const { return m_pos; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, qMin<qint64>(m_bytes.size() - m_pos, 1 + m_reads++ % 7));
        if (n <= 0)
            return 0;
        std::memcpy(data, m_bytes.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_pos = 0;
    qint64 m_reads = 0;
};
