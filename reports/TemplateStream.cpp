#include "TemplateStream.h"

#include "GeometryNote.h"

#include <QDataStream>
#include <QFont>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QPainterPath>
#include <QSizeF>
#include <QTransform>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace TemplateStream {

namespace {

// Page units (a quarter of a millimetre): 250 m, far beyond any paper and far inside an int.
constexpr double kMaxLength = 1.0e6;
// Point or pixel sizes of fonts; larger ones would make drawing render glyphs of any size.
constexpr double kMaxFontSize = 10000.0;

// One outline element on the stream: its type (qint32) and two doubles.
constexpr qint64 kOutlineElementBytes = 20;

bool intact(const QDataStream &stream)
{
    return stream.status() == QDataStream::Ok;
}

thread_local PictureBudget *currentBudget = nullptr;

const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr int kPngSignatureBytes = 8;

} // namespace

PictureBudget::PictureBudget(qint64 pixels)
    : m_left(pixels)
    , m_outer(currentBudget)
{
    currentBudget = this;
}

PictureBudget::~PictureBudget()
{
    currentBudget = m_outer;
}

bool PictureBudget::take(qint64 pixels)
{
    if (!currentBudget)
        return pixels <= kMaxTemplatePixels;
    for (PictureBudget *b = currentBudget; b; b = b->m_outer) {
        if (pixels > b->m_left) {
            b->m_exceeded = true;
            return false;
        }
    }
    for (PictureBudget *b = currentBudget; b; b = b->m_outer)
        b->m_left -= pixels;
    return true;
}

bool takeLength(QDataStream &stream, double value)
{
    if (!std::isfinite(value)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    return isSaneLength(value) || GeometryNote::refuse(stream);
}

bool skipPicture(QDataStream &stream)
{
    qint32 present = 0;
    stream >> present;
    if (!intact(stream))
        return false;
    if (present == 0)
        return true;
    QIODevice *device = stream.device();
    if (!device || device->read(kPngSignatureBytes) != QByteArray(kPngSignature, kPngSignatureBytes)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    // Each chunk: its data length, its type, the data, a checksum.
    for (;;) {
        quint32 length = 0;
        char type[4];
        stream >> length;
        if (!intact(stream) || stream.readRawData(type, 4) != 4 || length > 0x7FFFFFFFu
            || qint64(length) + 4 > bytesLeft(stream)) {
            stream.setStatus(QDataStream::ReadCorruptData);
            return false;
        }
        if (stream.skipRawData(int(length) + 4) != int(length) + 4) {
            stream.setStatus(QDataStream::ReadPastEnd);
            return false;
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            return true;
    }
}

void prepare(QDataStream &stream)
{
    stream.setVersion(QDataStream::Qt_4_6);
    stream.setByteOrder(QDataStream::BigEndian);
}

const char kMagic[] = "ZentariVellomaReportFile->";
static_assert(sizeof kMagic == kMagicBytes, "the magic's characters and its zero byte");

bool readHead(QDataStream &stream, qint32 &version)
{
    version = 0;
    quint32 storedLength = 0;
    stream >> storedLength;
    char magic[kMagicBytes] = {};
    const bool whole = stream.readRawData(magic, kMagicBytes) == kMagicBytes;
    stream >> version;
    return whole && intact(stream) && std::memcmp(magic, kMagic, kMagicBytes) == 0 && version <= kVersion;
}

qint64 bytesLeft(const QDataStream &stream)
{
    const QIODevice *device = stream.device();
    return device ? qMax<qint64>(0, device->bytesAvailable()) : 0;
}

bool countFits(const QDataStream &stream, qint32 count, qint64 minRecordBytes)
{
    return intact(stream) && count >= 0 && qint64(count) <= bytesLeft(stream) / qMax<qint64>(1, minRecordBytes);
}

bool readInvertedFlag(QDataStream &stream, bool &value)
{
    qint8 stored = 1;
    stream >> stored;
    value = stored == 0;
    return intact(stream);
}

void writeInvertedFlag(QDataStream &stream, bool value)
{
    stream << qint8(value ? 0 : 1);
}

bool isSaneLength(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMaxLength;
}

bool readOutline(QDataStream &stream, QPainterPath &path)
{
    path = QPainterPath();
    QIODevice *device = stream.device();
    if (!device || !intact(stream))
        return false;
    // Qt reserves the stored element count before it reads a single element, and trusts the
    // element types and the subpath start it reads; a path whose curve data is out of place
    // makes later path operations index past the elements. So the whole record is looked at
    // on the device before Qt reads it.
    const QByteArray head = device->peek(4);
    if (head.size() < 4)
        return false;
    const qint32 count = qFromBigEndian<qint32>(head.constData());
    if (count == 0) {
        stream >> path;
        return intact(stream);
    }
    if (count < 0 || count > (bytesLeft(stream) - 12) / kOutlineElementBytes)
        return false;
    const qint64 recordBytes = 4 + qint64(count) * kOutlineElementBytes + 8;
    const QByteArray record = device->peek(recordBytes);
    if (record.size() != recordBytes)
        return false;
    const char *p = record.constData() + 4;
    int curveDataDue = 0;
    for (qint32 i = 0; i < count; ++i, p += kOutlineElementBytes) {
        const qint32 type = qFromBigEndian<qint32>(p);
        const double x = qFromBigEndian<double>(p + 4);
        const double y = qFromBigEndian<double>(p + 12);
        // Qt drops elements with such coordinates, which would shift the curve data.
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) >= 1e128 || std::fabs(y) >= 1e128)
            return false;
        // An outline is drawn and clipped to on the page: no point of it lies past the largest.
        if (!isSaneLength(x) || !isSaneLength(y))
            return GeometryNote::refuse(stream);
        switch (type) {
        case QPainterPath::MoveToElement:
        case QPainterPath::LineToElement:
            if (curveDataDue > 0)
                return false;
            break;
        case QPainterPath::CurveToElement:
            if (curveDataDue > 0 || i == 0)
                return false;
            curveDataDue = 2;
            break;
        case QPainterPath::CurveToDataElement:
            if (curveDataDue == 0)
                return false;
            --curveDataDue;
            break;
        default:
            return false;
        }
        if (i == 0 && type != QPainterPath::MoveToElement)
            return false;
    }
    const qint32 subpathStart = qFromBigEndian<qint32>(p);
    const qint32 fillRule = qFromBigEndian<qint32>(p + 4);
    if (curveDataDue > 0 || subpathStart < 0 || subpathStart >= count
        || (fillRule != Qt::OddEvenFill && fillRule != Qt::WindingFill))
        return false;
    stream >> path;
    return intact(stream);
}

bool readPicture(QDataStream &stream, QImage &picture)
{
    picture = QImage();
    qint32 present = 0;
    stream >> present;
    if (!intact(stream))
        return false;
    if (present == 0)
        return true;
    QIODevice *device = stream.device();
    if (!device)
        return false;
    // The writer stores PNG only; no other decoder is given the bytes, and the declared size
    // is checked before the pixels are allocated.
    QImageReader reader(device, "png");
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > kMaxPictureSide || declared.height() > kMaxPictureSide)
        return false;
    if (!PictureBudget::take(qint64(declared.width()) * declared.height())) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    picture = reader.read();
    if (picture.isNull()) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    return true;
}

bool readFont(QDataStream &stream, QFont &font)
{
    stream >> font;
    if (!intact(stream))
        return false;
    const double points = font.pointSizeF();
    if (!std::isfinite(points)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    return (points <= kMaxFontSize && font.pixelSize() <= kMaxFontSize) || GeometryNote::refuse(stream);
}

bool readTransform(QDataStream &stream, QTransform &transform)
{
    stream >> transform;
    const double values[] = {transform.m11(), transform.m12(), transform.m13(), transform.m21(), transform.m22(),
                             transform.m23(), transform.m31(), transform.m32(), transform.m33()};
    for (double v : values) {
        if (!std::isfinite(v)) {
            stream.setStatus(QDataStream::ReadCorruptData);
            return false;
        }
    }
    return intact(stream);
}

bool readSize(QDataStream &stream, QSizeF &size)
{
    stream >> size;
    return intact(stream) && takeLength(stream, size.width()) && takeLength(stream, size.height());
}

} // namespace TemplateStream
