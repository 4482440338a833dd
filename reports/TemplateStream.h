#pragma once

#include <QtGlobal>

class QDataStream;
class QFont;
class QImage;
class QPainterPath;
class QSizeF;
class QTransform;

// Shared pieces of the report template file (".ztr", and the card templates kept inside a
// collection document). The file is outside input: every reader here is false on a value that
// is cut short or that no writer of the format produces, and none lets a stored count make it
// allocate more than the bytes left in the stream could fill.
namespace TemplateStream {

// The newest file version; the writer always writes it and the reader refuses anything above.
constexpr int kVersion = 262;

// The byte encoding of the file: QDataStream's Qt 4.6 format, big-endian.
void prepare(QDataStream &stream);

// Every template starts with the magic written as QDataStream writes a zero-ended string: a
// quint32 length, then the characters and the zero byte, then the qint32 version.
extern const char kMagic[];
constexpr int kMagicBytes = 27; // with the zero byte
// Reads that head. The stored length is not trusted: exactly the magic's bytes follow it in
// every file. False when the head is cut short, carries another magic or a version above
// kVersion; `version` holds what was read.
bool readHead(QDataStream &stream, qint32 &version);

// Bytes the stream's device still holds; 0 without a device.
qint64 bytesLeft(const QDataStream &stream);
// Whether `count` records of at least `minRecordBytes` each can still follow.
bool countFits(const QDataStream &stream, qint32 count, qint64 minRecordBytes);

// Booleans the format keeps inverted: 0 is true, any other byte false.
bool readInvertedFlag(QDataStream &stream, bool &value);
void writeInvertedFlag(QDataStream &stream, bool value);

// Doubles that sizes and positions are made of: finite and far inside the range of an int,
// which drawing converts them to.
bool isSaneLength(double value);

// Whether a length read from the stream may be used: one that is not a finite number fails the
// stream as damage, one past isSaneLength as geometry no page shows (GeometryNote).
bool takeLength(QDataStream &stream, double value);

// Qt's own encodings, checked before or after Qt reads them (colours: readStoredColour). A
// transform is taken when its parts are finite; whether a page can show what it places is the
// element's to say. A font's size past what drawing takes is geometry no page shows.
bool readOutline(QDataStream &stream, QPainterPath &path);
bool readPicture(QDataStream &stream, QImage &picture);
bool readFont(QDataStream &stream, QFont &font);
bool readTransform(QDataStream &stream, QTransform &transform);
bool readSize(QDataStream &stream, QSizeF &size);

// Pictures above this many pixels a side are taken as damage, before any pixel is decoded.
constexpr int kMaxPictureSide = 16384;

// Pixels the pictures of one template may decode together, and those of all the card
// templates of a collection read for one list. A picture past what is left is refused before
// any of its pixels is decoded, and the read fails with it.
constexpr qint64 kMaxTemplatePixels = 48LL * 1024 * 1024;
constexpr qint64 kMaxCardTemplatesPixels = 96LL * 1024 * 1024;

// A budget of pixels for the pictures read on this thread while it lives. Budgets nest: a
// picture is charged to every one in force, and refused when any of them would run out.
// Without any, a single picture may take kMaxTemplatePixels.
class PictureBudget
{
public:
    explicit PictureBudget(qint64 pixels);
    ~PictureBudget();
    PictureBudget(const PictureBudget &) = delete;
    PictureBudget &operator=(const PictureBudget &) = delete;

    // Whether a picture was refused for want of pixels in this budget.
    bool exceeded() const { return m_exceeded; }
    qint64 left() const { return m_left; }

    // Charges `pixels` to every budget in force; false (nothing charged) when one of them
    // has not that many left.
    static bool take(qint64 pixels);

private:
    qint64 m_left;
    bool m_exceeded = false;
    PictureBudget *m_outer;
};

// Passes over a stored picture without decoding it: its PNG chunks are walked up to the
// end chunk. False when the picture is cut short or not a PNG.
bool skipPicture(QDataStream &stream);

} // namespace TemplateStream
