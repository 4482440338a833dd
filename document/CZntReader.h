#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Reads a collection stream that may be truncated, damaged or hostile. Every count is
// checked against the bytes left before anything is allocated for it, pictures are
// refused beyond a fixed pixel area, and a failure sticks: once failed() is true every
// later read yields neutral values and the caller abandons the stream.
class CZntReader
{
public:
    // Pictures (the document picture, form icons) above this many pixels are taken as damage.
    static constexpr qint64 kMaxPicturePixels = qint64(8192) * 8192;
    // Without a sized device the bytes left are unknown; counts are then capped here.
    static constexpr qint64 kCountCapUnsized = qint64(1) << 24;

    explicit CZntReader(QDataStream &stream);

    QDataStream &stream() { return m_s; }
    bool ok() const { return !m_failed && m_s.status() == QDataStream::Ok; }
    bool failed() const { return !ok(); }
    // Marks the stream as damaged from here on.
    void fail();

    // Bytes between the read position and the end of the device; kCountCapUnsized * 64
    // when the device has no size.
    qint64 remaining() const;
    // True when `count` items of at least `minBytes` bytes each can still be in the stream
    // (an item of 0 bytes counts as 1). A negative count, or one that cannot fit, fails.
    bool countFits(qint64 count, qint64 minBytes);

    qint32 readInt32();
    quint32 readUInt32();
    qint64 readInt64();
    quint64 readUInt64();
    quint8 readUInt8();
    qint8 readInt8();
    double readDouble();
    bool readBool();
    QString readString();
    QByteArray readByteArray();
    QStringList readStringList();
    QList<QByteArray> readByteArrayList();
    QMap<QString, QString> readStringMap();
    // QDataStream's image form (a marker, then a PNG image), bounded in pixel area.
    QImage readImage();
    // QDataStream's icon form. Pixmap icons are rebuilt from their images only (file names
    // inside the stream are never opened); without a GUI application the icon stays null.
    QIcon readIcon();

private:
    QDataStream &m_s;
    qint64 m_end = -1; // device size when reading began; -1 for an unsized device
    bool m_failed = false;
};
