#include "CREPageItem.h"

#include "GeometryNote.h"
#include "StoredColour.h"
#include "TemplateStream.h"

#include <QDataStream>

#include <cmath>

using namespace TemplateStream;

void CREPageItem::write(QDataStream &stream) const
{
    prepare(stream);
    stream << qint32(kind);
    writeInvertedFlag(stream, fixedContent);
    writeInvertedFlag(stream, literalText);
    stream << spareText << key << transform_ << rotation_ << size << outline_ << color << spareSize << image;
    writeInvertedFlag(stream, spareFlag);
    writeInvertedFlag(stream, lockedContent);
    stream << displayText_ << font;
    // Kept as a 64-bit field; the int is sign-extended into it.
    stream << qint64(alignment);
    stream << qint32(outlinePenStyle) << outlinePenWidth << outlinePenColor << qint32(listIndex) << qint32(frameStyle)
           << frameColor << qint32(fitTo) << qint32(order) << qint32(iconNumber) << qint32(barcodeType);
}

bool CREPageItem::read(QDataStream &stream, int fileVersion)
{
    prepare(stream);
    qint32 storedKind = 0;
    stream >> storedKind;
    kind = storedKind;
    if (!readInvertedFlag(stream, fixedContent) || !readInvertedFlag(stream, literalText))
        return false;
    stream >> spareText >> key;
    if (!readTransform(stream, transform_))
        return false;
    // Checked before anything is drawn: the template's pages make their previews as it loads.
    if (!isDrawableTransform(transform_))
        return GeometryNote::refuse(stream);
    stream >> rotation_;
    if (!std::isfinite(rotation_) || !readSize(stream, size) || !readOutline(stream, outline_)
        || !readStoredColour(stream, color) || !readSize(stream, spareSize) || !readPicture(stream, image)
        || !readInvertedFlag(stream, spareFlag) || !readInvertedFlag(stream, lockedContent))
        return false;
    QString storedText;
    stream >> storedText;
    if (stream.status() != QDataStream::Ok)
        return false;
    // Field items show the caption the field has in the document they are opened with, which
    // may have been renamed since the template was saved.
    if (!key.isEmpty() && doc) {
        for (const CDataFile::sheaderdata &field : qAsConst(doc->doc.docHeader)) {
            if (field.key == key) {
                storedText = field.caption;
                break;
            }
        }
    }
    applyText(storedText);

    if (!readFont(stream, font))
        return false;
    qint64 storedAlignment = 0;
    qint32 penStyle = 0;
    qint32 storedListIndex = 0;
    qint32 storedFrameStyle = 0;
    qint32 storedFitTo = 0;
    stream >> storedAlignment >> penStyle >> outlinePenWidth;
    if (!readStoredColour(stream, outlinePenColor))
        return false;
    stream >> storedListIndex >> storedFrameStyle;
    if (!readStoredColour(stream, frameColor))
        return false;
    stream >> storedFitTo;
    // Only the low 32 bits ever held the flags.
    alignment = int(quint32(quint64(storedAlignment) & 0xffffffffu));
    outlinePenStyle = penStyle;
    listIndex = storedListIndex;
    frameStyle = storedFrameStyle;
    fitTo = storedFitTo;
    // A field picture with no record chosen shows the first picture.
    if (kind == REKindImageField && listIndex < 0)
        listIndex = 0;
    if (!takeLength(stream, outlinePenWidth))
        return false;

    qint32 value = 0;
    if (fileVersion >= 258) {
        stream >> value;
        order = value;
    }
    iconNumber = 0;
    if (fileVersion >= 260) {
        stream >> value;
        iconNumber = value;
    }
    barcodeType = 0;
    if (fileVersion >= 261) {
        stream >> value;
        barcodeType = value;
    }
    return stream.status() == QDataStream::Ok;
}
