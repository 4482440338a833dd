#include "CZntReader.h"

#include <QGuiApplication>
#include <QIODevice>
#include <QImageReader>
#include <QPixmap>
#include <QSize>

namespace {

// Smallest stored forms, in bytes: a QString or list is at least its 32-bit length.
constexpr qint64 kMinString = 4;
// One entry of a pixmap icon: image marker, file name, size, mode and state.
constexpr qint64 kMinIconEntry = 4 + kMinString + 8 + 4 + 4;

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
    qint32 v = 0;
    m_s >> v;
    return ok() ? v : 0;
}

quint32 CZntReader::readUInt32()
{
    quint32 v = 0;
    m_s >> v;
    return ok() ? v : 0;
}

qint64 CZntReader::readInt64()
{
    qint64 v = 0;
    m_s >> v;
    return ok() ? v : 0;
}

quint64 CZntReader::readUInt64()
{
    quint64 v = 0;
    m_s >> v;
    return ok() ? v : 0;
}

quint8 CZntReader::readUInt8()
{
    quint8 v = 0;
    m_s >> v;
    return ok() ? v : 0;
}

qint8 CZntReader::readInt8()
{
    qint8 v = 0;
    m_s >> v;
    return ok() ? v : 0;
}

double CZntReader::readDouble()
{
    double v = 0.0;
    m_s >> v;
    return ok() ? v : 0.0;
}

bool CZntReader::readBool()
{
    bool v = false;
    m_s >> v;
    return ok() && v;
}

// QDataStream reads strings and byte arrays in steps of 1 MiB and stops at the end of
// the data, so a false length costs at most one step beyond what the file holds.
QString CZntReader::readString()
{
    QString v;
    if (failed())
        return v;
    m_s >> v;
    return ok() ? v : QString();
}

QByteArray CZntReader::readByteArray()
{
    QByteArray v;
    if (failed())
        return v;
    m_s >> v;
    return ok() ? v : QByteArray();
}

// Qt's own list readers reserve the stored count up front; these read element by element.
QStringList CZntReader::readStringList()
{
    QStringList list;
    const quint32 n = readUInt32();
    if (!countFits(n, kMinString))
        return list;
    for (quint32 i = 0; i < n && ok(); ++i)
        list.append(readString());
    return ok() ? list : QStringList();
}

QList<QByteArray> CZntReader::readByteArrayList()
{
    QList<QByteArray> list;
    const quint32 n = readUInt32();
    if (!countFits(n, 4))
        return list;
    for (quint32 i = 0; i < n && ok(); ++i)
        list.append(readByteArray());
    return ok() ? list : QList<QByteArray>();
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
