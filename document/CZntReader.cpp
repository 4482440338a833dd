#include "CZntReader.h"

#include <QGuiApplication>
#include <QIODevice>
#include <QImageReader>
#include <QPixmap>
#include <QSize>

namespace {

// Smallest stored forms, in bytes: a QString, byte array or list is at least its 32-bit length.
constexpr qint64 kMinString = 4;
// One entry of a pixmap icon: image marker, file name, size, mode and state.
constexpr qint64 kMinIconEntry = 4 + kMinString + 8 + 4 + 4;

// One value in QDataStream's form; a failed read yields the type's neutral value.
template <typename T>
T readValue(QDataStream &s, const CZntReader &r)
{
    T v{};
    s >> v;
    return r.ok() ? v : T{};
}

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

CZntReader::CZntReader(QDataStream &stream) : m_s(stream)
{
    QIODevice *d = m_s.device();
    if (d && !d->isSequential())
        m_end = d->size();
}

void CZntReader::fail()
{
    m_failed = true;
    if (m_s.status() == QDataStream::Ok)
        m_s.setStatus(QDataStream::ReadCorruptData);
}

qint64 CZntReader::remaining() const
{
    const QIODevice *d = m_s.device();
    if (m_end < 0 || !d)
        return kCountCapUnsized * 64;
    return qMax<qint64>(0, m_end - d->pos());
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

qint32 CZntReader::readInt32()
{
    return readValue<qint32>(m_s, *this);
}

quint32 CZntReader::readUInt32()
{
    return readValue<quint32>(m_s, *this);
}

qint64 CZntReader::readInt64()
{
    return readValue<qint64>(m_s, *this);
}

quint64 CZntReader::readUInt64()
{
    return readValue<quint64>(m_s, *this);
}

quint8 CZntReader::readUInt8()
{
    return readValue<quint8>(m_s, *this);
}

qint8 CZntReader::readInt8()
{
    return readValue<qint8>(m_s, *this);
}

double CZntReader::readDouble()
{
    return readValue<double>(m_s, *this);
}

bool CZntReader::readBool()
{
    return readValue<bool>(m_s, *this);
}

// QDataStream reads strings and byte arrays in steps of 1 MiB and stops at the end of
// the data, so a false length costs at most one step beyond what the file holds.
QString CZntReader::readString()
{
    return failed() ? QString() : readValue<QString>(m_s, *this);
}

QByteArray CZntReader::readByteArray()
{
    return failed() ? QByteArray() : readValue<QByteArray>(m_s, *this);
}

QStringList CZntReader::readStringList()
{
    return readList(*this, kMinString, &CZntReader::readString);
}

QList<QByteArray> CZntReader::readByteArrayList()
{
    return readList(*this, kMinString, &CZntReader::readByteArray);
}

// Entries come from the last key to the first; inserting in stream order therefore keeps,
// for a repeated key, the value stored last, as QDataStream's own reader does.
QMap<QString, QString> CZntReader::readStringMap()
{
    QMap<QString, QString> map;
    const quint32 n = readUInt32();
    if (!countFits(n, 2 * kMinString))
        return map;
    for (quint32 i = 0; i < n && ok(); ++i) {
        const QString key = readString();
        const QString value = readString();
        if (ok())
            map.insert(key, value);
    }
    return ok() ? map : QMap<QString, QString>();
}

QImage CZntReader::readImage()
{
    const qint32 marker = readInt32();
    if (failed() || marker == 0)
        return QImage();
    QIODevice *d = m_s.device();
    if (!d) {
        fail();
        return QImage();
    }
    QImageReader reader(d, "png");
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
    QIODevice *d = m_s.device();
    const qint64 start = d ? d->pos() : -1;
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
    if (!gui || !d || d->isSequential() || !d->seek(start)) {
        fail();
        return QIcon();
    }
    QIcon icon;
    m_s >> icon;
    return ok() ? icon : QIcon();
}
