#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <vector>

class CZntStringPool;
class QIODevice;

// Reads a collection stream that may be truncated, damaged or hostile, in the stream's
// own form (version 12, big-endian, 8-byte doubles). Every count is checked against the
// bytes left before anything is allocated for it, pictures are refused beyond a fixed
// pixel area, and a failure sticks: once failed() is true every later read yields
// neutral values and the caller abandons the stream.
//
// The bytes come from the stream's device through a buffer of the reader's own, so that
// the millions of small values of a large collection cost a few instructions each.
// From a random-access device it reads ahead and puts the device back after the last
// byte it used when it is done (or before it hands the device to Qt's own readers of
// pictures and icons); from a sequential device it reads only the bytes asked for.
class CZntReader
{
public:
    // Pictures (the document picture, form icons) above this many pixels are taken as damage.
    static constexpr qint64 kMaxPicturePixels = qint64(8192) * 8192;
    // Without a sized device the bytes left are unknown; counts are then capped here.
    static constexpr qint64 kCountCapUnsized = qint64(1) << 24;

    explicit CZntReader(QDataStream &stream);
    // Reads `bytes` (which must outlive the reader), as a stream of version 12 holding just them.
    explicit CZntReader(const QByteArray &bytes);
    // Leaves the device just after the last byte read.
    ~CZntReader();
    CZntReader(const CZntReader &) = delete;
    CZntReader &operator=(const CZntReader &) = delete;

    bool ok() const { return !m_failed; }
    bool failed() const { return m_failed; }
    // Marks the stream as damaged from here on (the stream's status says so too: `status`,
    // unless it already tells of an earlier failure).
    void fail(QDataStream::Status status = QDataStream::ReadCorruptData);

    // Bytes between the read position and the end of the device; kCountCapUnsized * 64
    // when the device has no size.
    qint64 remaining() const;
    // Bytes read since the reader began.
    qint64 offset() const { return position() - m_startPos; }
    // True when `count` items of at least `minBytes` bytes each can still be in the stream
    // (an item of 0 bytes counts as 1). A negative count, or one that cannot fit, fails.
    bool countFits(qint64 count, qint64 minBytes);

    qint32 readInt32() { return qint32(readBig<quint32>()); }
    quint32 readUInt32() { return readBig<quint32>(); }
    qint64 readInt64() { return qint64(readBig<quint64>()); }
    quint64 readUInt64() { return readBig<quint64>(); }
    quint8 readUInt8() { return readBig<quint8>(); }
    qint8 readInt8() { return qint8(readBig<quint8>()); }
    double readDouble();
    bool readBool() { return readBig<quint8>() != 0; }

    // As QDataStream reads them: 0xFFFFFFFF is a null string, 0 an empty one, an odd byte
    // count is damage.
    QString readString() { return readStringSlow(nullptr, 0); }
    // As readString, but a short string equal to one the pool has already handed out comes
    // back as a copy of that one, sharing its characters (`slot` says which field asks).
    QString readString(CZntStringPool &pool, int slot);
    // A QString of `units` big-endian code units at `data`.
    static QString stringFromUnits(const uchar *data, int units);

    QByteArray readByteArray();
    QStringList readStringList();
    QList<QByteArray> readByteArrayList();
    QMap<QString, QString> readStringMap();
    // QDataStream's form of version 12: Julian day, milliseconds of the day, time spec.
    QDateTime readDateTime();
    // QDataStream's image form (a marker, then a PNG image), bounded in pixel area.
    QImage readImage();
    // QDataStream's icon form. Pixmap icons are rebuilt from their images only (file names
    // inside the stream are never opened); without a GUI application the icon stays null.
    QIcon readIcon();

    // Up to n bytes from the read position without using them up (fewer at the end).
    QByteArray peek(int n);
    // Exactly n bytes into out; false (and failed) when the stream ends first.
    bool readRaw(char *out, int n);
    // Passes over n bytes; false (and failed) when the stream ends first.
    bool skip(qint64 n)
    {
        if (Q_LIKELY(!m_failed && n >= 0 && m_end - m_p >= n)) {
            m_p += n;
            return true;
        }
        return skipSlow(n);
    }
    // Passes over a stored string, checking it as readString does.
    bool skipString()
    {
        if (Q_LIKELY(m_end - m_p >= 4)) {
            const quint32 bytes = qFromBigEndian<quint32>(m_p);
            if (bytes == 0xFFFFFFFFu || (!(bytes & 1u) && m_end - m_p - 4 >= qint64(bytes))) {
                m_p += bytes == 0xFFFFFFFFu ? 4 : 4 + qint64(bytes);
                return true;
            }
        }
        return skipStringSlow();
    }

    // From beginCapture to endCapture, every byte read is also appended to `sink`, so that
    // a stretch of the stream can be handed on whole (to a reader of its own elsewhere).
    void beginCapture(QByteArray *sink);
    void endCapture();

    // Bytes a string may take before it is read in steps instead of through the buffer.
    static constexpr int kBufferedStringMax = 1 << 20;

private:
    template <typename T>
    T readBig()
    {
        if (Q_LIKELY(m_end - m_p >= qint64(sizeof(T)))) {
            const T v = qFromBigEndian<T>(m_p);
            m_p += sizeof(T);
            return v;
        }
        if (!ensure(sizeof(T)))
            return T(0);
        const T v = qFromBigEndian<T>(m_p);
        m_p += sizeof(T);
        return v;
    }

    // At least n unread bytes in the buffer; false, and failed, when the stream ends first.
    bool ensure(qint64 n);
    // Fills the buffer with up to n unread bytes; the number buffered.
    qint64 fillUpTo(qint64 n);
    // Puts the device at the read position and empties the buffer.
    void syncDevice();
    qint64 position() const { return m_bufferPos + (m_p - m_base); }
    // Appends the bytes read since the capture point to the capture, and moves the point to m_p.
    void flushCapture();
    QString readLongString(quint32 bytes);
    // Hands `n` bytes to take(bytes, count) in pieces of at most `step` bytes, each taken
    // from the buffer: the buffer grows to a step at most, and on a device of unknown size
    // a false length costs at most one step. False (and failed) when the stream ends first.
    template <typename Take>
    bool takeInSteps(qint64 n, qint64 step, Take take);
    bool skipSlow(qint64 n);
    bool skipStringSlow();
    // The rest of readString once the fast path has not taken the string.
    QString readStringSlow(CZntStringPool *pool, int slot);

    QDataStream *m_s = nullptr; // null when reading bytes in memory
    QIODevice *m_device = nullptr;
    bool m_exact = true;    // sequential device: never read past what is asked
    qint64 m_size = -1;     // device size when reading began; -1 for an unsized device
    std::vector<uchar> m_buffer;
    const uchar *m_base = nullptr; // first byte of what is buffered (m_buffer's, or the bytes in memory)
    qint64 m_bufferPos = 0; // device position of m_base
    qint64 m_startPos = 0;  // device position when reading began
    const uchar *m_p = nullptr;
    const uchar *m_end = nullptr;
    bool m_failed = false;
    QByteArray *m_capture = nullptr;
    const uchar *m_captureFrom = nullptr;
};
