#include "CREPage.h"

#include "CREPageItem.h"
#include "StoredColour.h"
#include "TemplateStream.h"

#include <QDataStream>

using namespace TemplateStream;

namespace {

// The fewest bytes a frame can take on the stream: its item record without texts, picture,
// outline or the later fields (strings and pictures take 4 bytes when empty, a colour 11, the
// font at least 30), and the partner flag. Used only to bound a stored item count.
constexpr qint64 kMinFrameBytes = 200;

} // namespace

void CREPage::write(QDataStream &stream) const
{
    prepare(stream);
    stream << size.width() << size.height() << name << qint32(repeatCount) << qint32(spareInt)
           << pageBackground.color << qint8(pageBackground.mode) << pageBackground.image << qint32(items.size());
    for (const CREPageItem *frame : items) {
        frame->write(stream);
        stream << qint8(frame->partner ? 1 : 0);
        if (frame->partner)
            frame->partner->write(stream);
    }
}

bool CREPage::read(QDataStream &stream, int fileVersion)
{
    prepare(stream);
    double width = 0;
    double height = 0;
    stream >> width >> height;
    // Drawing divides by the size and converts it to whole pixels.
    if (stream.status() != QDataStream::Ok || !takeLength(stream, width) || !takeLength(stream, height))
        return false;
    size = QSizeF(width, height);
    if (fileVersion >= 258) {
        qint32 repeat = 0;
        qint32 spare = 0;
        stream >> name >> repeat >> spare;
        repeatCount = repeat;
        spareInt = spare;
    }
    if (fileVersion >= 259) {
        qint8 mode = 0;
        if (!readStoredColour(stream, pageBackground.color))
            return false;
        stream >> mode;
        pageBackground.mode = mode;
        if (!readPicture(stream, pageBackground.image))
            return false;
    }
    qint32 count = 0;
    stream >> count;
    if (!countFits(stream, count, kMinFrameBytes))
        return false;
    for (qint32 i = 0; i < count; ++i) {
        auto *frame = new CREPageItem(doc);
        items.append(frame);
        if (!frame->read(stream, fileVersion))
            return false;
        qint8 hasPartner = 0;
        stream >> hasPartner;
        if (stream.status() != QDataStream::Ok)
            return false;
        if (hasPartner == 1) {
            auto *content = new CREPageItem(doc);
            frame->setPartner(content);
            if (!content->read(stream, fileVersion))
                return false;
        }
    }
    return stream.status() == QDataStream::Ok;
}
