/*
 * Moves a tile's settings between its own members, a drag payload and a layout entry. payload()
 * and readPayload() must agree on stream version, order and types, so a change to one needs the
 * same change in the other. setEntry() and entry() copy the same members in opposite directions,
 * with `separator` kept as the entry's namePosition and `legacyValue` as its number.
 */
#include "CLMItem.h"

#include "StoredColour.h"

#include <QDataStream>

CLMItem::CLMItem(CAppSettings *settings, QWidget *parent)
    : FieldChip(settings, parent)
{
    fieldIndex = -1;
}

QByteArray CLMItem::payload() const
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // Pinned on both sides, because the encoding of types such as QFont depends on the stream
    // version.
    out.setVersion(QDataStream::Qt_4_6);
    out << qint32(fieldIndex) << qint32(reserved) << qint32(legacyValue) << caption << titleFont << valueFont
        << titleColor << titleVisible << valueVisible << separator << valueColor << alignment
        << imageNamePosition;
    return data;
}

bool CLMItem::readPayload(const QByteArray &data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_4_6);
    qint32 index = 0, carried = 0, legacy = 0;
    QString text, sep, align, namePos;
    QFont tFont, vFont;
    QColor tColor, vColor;
    bool tVisible = false, vVisible = false;
    in >> index >> carried >> legacy >> text >> tFont >> vFont;
    // The value colour is read further down, after the separator, because payload() writes it
    // there.
    readStoredColour(in, tColor);
    in >> tVisible >> vVisible >> sep;
    readStoredColour(in, vColor);
    in >> align >> namePos;
    // A tile is made only from a payload that reads whole; a cut or foreign one (a colour of no
    // kind included) changes nothing.
    if (in.status() != QDataStream::Ok)
        return false;
    // QDataStream keeps its first error, so the single check above covers the reads before it.
    // Assigning only from here on means the members change together or not at all.
    fieldIndex = index;
    reserved = carried;
    legacyValue = legacy;
    caption = text;
    titleFont = tFont;
    valueFont = vFont;
    titleColor = tColor;
    valueColor = vColor;
    titleVisible = tVisible;
    valueVisible = vVisible;
    separator = sep;
    alignment = align;
    imageNamePosition = namePos;
    return true;
}

// The field index and the caption are not part of an entry and stay as they were, so whoever fills
// a tile from an entry sets them separately.
void CLMItem::setEntry(const CDataFile::layoutItem &e)
{
    titleFont = e.titleFont;
    valueFont = e.valueFont;
    titleColor = e.titleColor;
    valueColor = e.valueColor;
    titleVisible = e.titleVisible;
    valueVisible = e.valueVisible;
    separator = e.namePosition;
    alignment = e.alignment;
    imageNamePosition = e.imageNamePosition;
    legacyValue = e.number;
}

CDataFile::layoutItem CLMItem::entry(int area, const QString &key) const
{
    CDataFile::layoutItem e;
    e.area = area;
    e.key = key;
    e.titleColor = titleColor;
    e.valueColor = valueColor;
    // Handed back as setEntry() took it, so the number survives the trip through a tile.
    e.number = legacyValue;
    e.titleFont = titleFont;
    e.valueFont = valueFont;
    e.titleVisible = titleVisible;
    e.valueVisible = valueVisible;
    e.namePosition = separator;
    e.alignment = alignment;
    e.imageNamePosition = imageNamePosition;
    return e;
}
