#include "CZntReader.h"

#include "CZntStringPool.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QIODevice>
#include <QImageReader>
#include <QPixmap>
#include <QSize>

#include <algorithm>
#include <cstring>

namespace {

// Smallest stored forms, in bytes: a QString, byte array or list is at least its 32-bit length.
constexpr qint64 kZntReaderMinString = 4;
// One entry of a pixmap icon: image marker, file name, size, mode and state.
constexpr qint64 kMinIconEntry = 4 + kZntReaderMinString + 8 + 4 + 4;
// Bytes read ahead from a random-access device at a time.
constexpr qint64 kChunk = 256 * 1024;
// How long a sequential device may keep the reader waiting for its next bytes.
constexpr int kSequentialWaitMs = 30000;
// QDateTime of stream version 12: Julian day (quint32), milliseconds of the day (quint32),
// time spec (qint8, 2 = UTC).
constexpr int kDateTimeBytes = 9;
constexpr qint8 kSpecUtc = 2;
constexpr quint32 kMsecsPerDay = 86400000;

// A counted list read element by element: Qt's own list readers reserve the stored count up front.
template <typename T>
QList<T> readList(CZntReader &r, qint64 minItemBytes, T (CZntReader::*readOne)())
{
    QList<T> list;
    const quint32 n = r.readUInt32();
    if (!r.countFits(n, minItemBytes))
        return list;
    for (quint32 i = 0; i < n && r.ok(); ++i)
        list.append((r.*readOne)());
    return r.ok() ? list : QList<T>();
}

bool hasGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

CZntReader::CZntReader(QDataStream &stream) : m_s(&stream), m_device(stream.device())
{
    if (!m_device) {
        m_failed = true;
        return;
    }
    m_exact = m_device->isSequential();
    m_startPos = m_bufferPos = m_device->pos();
    if (!m_exact)
        m_size = m_device->size();
}

CZntReader::CZntReader(const QByteArray &bytes)
    : m_size(bytes.size()), m_base(reinterpret_cast<const uchar *>(bytes.constData())), m_p(m_base),
      m_end(m_base + bytes.size())
{
}

CZntReader::~CZntReader()
{
    syncDevice();
}

void CZntReader::fail(QDataStream::Status status)
{
    m_failed = true;
    m_p = m_end;
    if (m_s && m_s->status() == QDataStream::Ok)
        m_s->setStatus(status);
}

void CZntReader::syncDevice()
{
    if (!m_device)
        return;
    const qint64 pos = position();
    if (!m_exact && m_device->pos() != pos)
        m_device->seek(pos);
    flushCapture();
    m_bufferPos = m_exact ? m_device->pos() : pos;
    m_base = m_p = m_end = m_captureFrom = m_buffer.data();
}

qint64 CZntReader::remaining() const
{
    if (m_size < 0)
        return kCountCapUnsized * 64;
    return qMax<qint64>(0, m_size - position());
}

bool CZntReader::countFits(qint64 count, qint64 minBytes)
{
    if (failed())
        return false;
    const qint64 unit = qMax<qint64>(1, minBytes);
    if (count < 0 || count > kCountCapUnsized * 64 || count > remaining() / unit) {
        fail();
        return false;
    }
    return true;
}

qint64 CZntReader::fillUpTo(qint64 n)
{
    qint64 have = m_end - m_p;
    if (have >= n || !m_device || m_failed)
        return have;
    flushCapture();
    // Keep the unread bytes, at the front of the buffer.
    const qint64 used = m_p - m_base;
    if (have > 0 && used > 0)
        std::memmove(m_buffer.data(), m_p, size_t(have));
    m_bufferPos += used;
    const qint64 capacity = m_exact ? n : qMax(n, kChunk);
    if (qint64(m_buffer.size()) < capacity)
        m_buffer.resize(size_t(capacity));
    char *base = reinterpret_cast<char *>(m_buffer.data());
    while (have < n) {
        const qint64 got = m_device->read(base + have, (m_exact ? n : capacity) - have);
        if (got > 0) {
            have += got;
            continue;
        }
        if (got < 0 || !m_device->isSequential() || !m_device->waitForReadyRead(kSequentialWaitMs))
            break;
    }
    m_base = m_p = m_captureFrom = m_buffer.data();
    m_end = m_p + have;
    return have;
}

void CZntReader::flushCapture()
{
    if (m_capture && m_p > m_captureFrom)
        m_capture->append(reinterpret_cast<const char *>(m_captureFrom), int(m_p - m_captureFrom));
    m_captureFrom = m_p;
}

void CZntReader::beginCapture(QByteArray *sink)
{
    m_capture = sink;
    m_captureFrom = m_p;
}

void CZntReader::endCapture()
{
    flushCapture();
    m_capture = nullptr;
}

template <typename Take>
bool CZntReader::takeInSteps(qint64 n, qint64 step, Take take)
{
    while (n > 0) {
        const qint64 piece = qMin(n, step);
        if (!ensure(piece))
            return false;
        take(m_p, piece);
        m_p += piece;
        n -= piece;
    }
    return true;
}

bool CZntReader::ensure(qint64 n)
{
    if (m_failed)
        return false;
    if (m_end - m_p >= n || fillUpTo(n) >= n)
        return true;
    fail(QDataStream::ReadPastEnd);
    return false;
}

double CZntReader::readDouble()
{
    const quint64 bits = readBig<quint64>();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return m_failed ? 0.0 : v;
}

QString CZntReader::stringFromUnits(const uchar *data, int units)
{
    QString s(units, Qt::Uninitialized);
    qFromBigEndian<quint16>(data, units, s.data());
    return s;
}

QString CZntReader::readString(CZntStringPool &pool, int slot)
{
    if (Q_LIKELY(m_end - m_p >= 4)) {
        const quint32 bytes = qFromBigEndian<quint32>(m_p);
        // The common case: a short string wholly in the buffer.
        if (bytes != 0 && !(bytes & 1u) && m_end - m_p - 4 >= qint64(bytes)) {
            m_p += 4;
            QString s = pool.take(slot, m_p, int(bytes / 2));
            m_p += bytes;
            return s;
        }
    }
    return readStringSlow(&pool, slot);
}

QString CZntReader::readStringSlow(CZntStringPool *pool, int slot)
{
    const quint32 bytes = readUInt32();
    if (m_failed || bytes == 0xFFFFFFFFu)
        return QString();
    if (bytes == 0)
        return QString(QLatin1String(""));
    if (bytes & 1u) {
        fail();
        return QString();
    }
    if (qint64(bytes) > remaining()) {
        fail(QDataStream::ReadPastEnd);
        return QString();
    }
    if (bytes > quint32(kBufferedStringMax))
        return readLongString(bytes);
    if (!ensure(bytes))
        return QString();
    QString s = pool ? pool->take(slot, m_p, int(bytes / 2)) : stringFromUnits(m_p, int(bytes / 2));
    m_p += bytes;
    return s;
}

// In steps, as QDataStream does, so that a false length on a device of unknown size costs
// at most one step beyond what the stream holds.
QString CZntReader::readLongString(quint32 bytes)
{
    QString s;
    int done = 0;
    const bool read = takeInSteps(bytes, kBufferedStringMax, [&](const uchar *data, qint64 piece) {
        const int units = int(piece / 2);
        s.resize(done + units);
        qFromBigEndian<quint16>(data, units, s.data() + done);
        done += units;
    });
    return read ? s : QString();
}

QByteArray CZntReader::readByteArray()
{
    const quint32 bytes = readUInt32();
    if (m_failed || bytes == 0xFFFFFFFFu)
        return QByteArray();
    if (qint64(bytes) > remaining()) {
        fail();
        return QByteArray();
    }
    QByteArray out;
    const bool read = takeInSteps(bytes, kBufferedStringMax, [&out](const uchar *data, qint64 piece) {
        out.append(reinterpret_cast<const char *>(data), int(piece));
    });
    return read ? out : QByteArray();
}

QStringList CZntReader::readStringList()
{
    return readList(*this, kZntReaderMinString, &CZntReader::readString);
}

QList<QByteArray> CZntReader::readByteArrayList()
{
    return readList(*this, kZntReaderMinString, &CZntReader::readByteArray);
}

// Entries come from the last key to the first; inserting in stream order therefore keeps,
// for a repeated key, the value stored last, as QDataStream's own reader does.
QMap<QString, QString> CZntReader::readStringMap()
{
    QMap<QString, QString> map;
    const quint32 n = readUInt32();
    if (!countFits(n, 2 * kZntReaderMinString))
        return map;
    for (quint32 i = 0; i < n && ok(); ++i) {
        const QString key = readString();
        const QString value = readString();
        if (ok())
            map.insert(key, value);
    }
    return ok() ? map : QMap<QString, QString>();
}

QDateTime CZntReader::readDateTime()
{
    if (!ensure(kDateTimeBytes))
        return QDateTime();
    const quint32 jd = qFromBigEndian<quint32>(m_p);
    const quint32 ms = qFromBigEndian<quint32>(m_p + 4);
    const qint8 spec = qint8(m_p[8]);
    QDateTime when;
    if (spec == kSpecUtc && jd != 0 && ms < kMsecsPerDay) {
        // What the program writes: a UTC time, read without asking the time zone.
        when = QDateTime(QDate::fromJulianDay(jd), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
    } else {
        QDataStream s(QByteArray(reinterpret_cast<const char *>(m_p), kDateTimeBytes));
        s.setVersion(m_s ? m_s->version() : int(QDataStream::Qt_4_6));
        s >> when;
    }
    m_p += kDateTimeBytes;
    return when;
}

QByteArray CZntReader::peek(int n)
{
    if (n <= 0)
        return QByteArray();
    fillUpTo(n);
    return QByteArray(reinterpret_cast<const char *>(m_p), int(qMin<qint64>(n, m_end - m_p)));
}

bool CZntReader::readRaw(char *out, int n)
{
    if (n < 0 || n > remaining()) {
        fail(QDataStream::ReadPastEnd);
        return false;
    }
    return takeInSteps(n, kChunk, [&out](const uchar *data, qint64 piece) {
        std::memcpy(out, data, size_t(piece));
        out += piece;
    });
}

bool CZntReader::skipSlow(qint64 n)
{
    if (m_failed)
        return false;
    if (n < 0 || n > remaining()) {
        fail();
        return false;
    }
    return takeInSteps(n, kChunk, [](const uchar *, qint64) {});
}

bool CZntReader::skipStringSlow()
{
    const quint32 bytes = readUInt32();
    if (m_failed)
        return false;
    if (bytes == 0xFFFFFFFFu || bytes == 0)
        return true;
    if (bytes & 1u) {
        fail();
        return false;
    }
    return skip(bytes);
}

QImage CZntReader::readImage()
{
    const qint32 marker = readInt32();
    if (failed() || marker == 0)
        return QImage();
    // The picture is a PNG file with nothing around it to say where it ends: its chunks are
    // followed to the last one ("IEND"), and the bytes decoded from memory. Qt's own reader
    // would take the device itself, which needs a device that can go back.
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    QByteArray png(kSignature, 8);
    char head[8];
    if (!readRaw(head, 8) || std::memcmp(head, kSignature, 8) != 0) {
        fail();
        return QImage();
    }
    for (;;) {
        char chunk[8]; // length, type
        if (!readRaw(chunk, 8))
            return QImage();
        const quint32 length = qFromBigEndian<quint32>(chunk);
        const qint64 rest = qint64(length) + 4; // data and CRC
        if (length > 0x7FFFFFFFu || rest > remaining()) {
            fail();
            return QImage();
        }
        png.append(chunk, 8);
        const bool read = takeInSteps(rest, kBufferedStringMax, [&png](const uchar *data, qint64 piece) {
            png.append(reinterpret_cast<const char *>(data), int(piece));
        });
        if (!read)
            return QImage();
        if (png.size() > kMaxPicturePixels * 4 + (1 << 20)) {
            fail();
            return QImage();
        }
        if (std::memcmp(chunk + 4, "IEND", 4) == 0)
            break;
    }
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The header alone gives the size; a tiny file may claim an enormous picture.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPicturePixels) {
        fail();
        return QImage();
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        fail();
        return QImage();
    }
    return image;
}

QIcon CZntReader::readIcon()
{
    const qint64 start = position();
    const QString engine = readString();
    if (failed() || engine.isEmpty())
        return QIcon();
    const bool gui = hasGuiApplication();

    if (engine == QLatin1String("QPixmapIconEngine")) {
        QIcon icon;
        const qint32 n = readInt32();
        if (!countFits(n, kMinIconEntry))
            return QIcon();
        for (qint32 i = 0; i < n && ok(); ++i) {
            const QImage image = readImage();
            readString(); // file name of the source; never opened
            readInt32();  // size of the entry, implied by the image
            readInt32();
            const quint32 mode = readUInt32();
            const quint32 state = readUInt32();
            if (ok() && gui && !image.isNull() && mode <= QIcon::Selected && state <= QIcon::Off)
                icon.addPixmap(QPixmap::fromImage(image), QIcon::Mode(mode), QIcon::State(state));
        }
        return ok() ? icon : QIcon();
    }
    if (engine == QLatin1String("QIconLoaderEngine")) {
        const QString name = readString();
        return ok() && gui ? QIcon::fromTheme(name) : QIcon();
    }
    // Another engine (a plugin's): let Qt read its own form from the start of the icon.
    if (!gui || !m_device || m_exact || !m_device->seek(start)) {
        fail();
        return QIcon();
    }
    m_base = m_p = m_end = m_captureFrom = m_buffer.data();
    QIcon icon;
    *m_s >> icon;
    m_bufferPos = m_device->pos();
    if (m_s->status() != QDataStream::Ok)
        fail();
    return ok() ? icon : QIcon();
}
