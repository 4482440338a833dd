/*
 * Checks how CReportPE loads and saves report templates, down to single bytes of the stream. The
 * bytes come either from the view's own save or from FixtureWriter, which turns plain spec structs
 * into a stream of a chosen format version, sound or damaged. A test usually loads them into a
 * fresh view and compares the fields, or, after a refusal, calls verifyNewReport to see that
 * nothing of the old or the half-read report is left. The views share one document, whose header
 * initTestCase fills first, so a test that changes its properties or card templates has to put
 * them back.
 */
#include <QtTest>

#include "../document/DocumentFixture.h"
#include "CDrawMode.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportPE.h"
#include "CManagerThumbnailDlg.h"
#include "CTemplateInfo.h"
#include "CardTemplateHeader.h"
#include "DocumentEnv.h"
#include "ZtTestEnvironment.h"

#include <QBuffer>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <limits>

using D = CDataFile;

namespace {

// 26 characters without the terminator. The writer adds a zero byte, which makes the 27 bytes that
// the default magicLength states.
const QByteArray kMagic("ZentariVellomaReportFile->");

// ---- A writer of template files made from the format's tables, independent of the program's
// writer, so that files of every version and damaged ones can be made on purpose. ----

struct ItemSpec
{
    // The defaults describe an item that loads, so a test sets just the fields it is about. The
    // integer widths are those of the stream: a wider or narrower type here would shift whatever
    // is written after it.
    qint32 kind = REKindFrame;
    qint8 fixedByte = 1; // inverted booleans: 0 true, anything else false
    qint8 literalByte = 1;
    QString spareText;
    QString key;
    QTransform transform = QTransform::fromTranslate(40, 60);
    double rotation = 0;
    QSizeF size{200, 100};
    QPainterPath outline;
    QColor color{0, 0, 0};
    QSizeF spareSize{0, 0};
    QImage image;
    QByteArray rawImage; // written instead of `image` when set (marker included)
    qint8 spareFlagByte = 0;
    qint8 lockedByte = 0;
    QString displayText;
    QFont font{QStringLiteral("Arial"), 16};
    // Stored as 64 bits although the loaded item keeps an int; alignmentKeepsTheLowBits depends on
    // being able to set the upper half.
    qint64 alignment = 1;
    qint32 penStyle = 1;
    double penWidth = 1.0;
    QColor penColor{0, 0, 0};
    qint32 listIndex = 0;
    qint32 frameStyle = 0;
    QColor frameColor{0, 0, 0};
    qint32 fitTo = 1;
    qint32 order = 0;
    qint32 iconNumber = 0;
    qint32 barcodeType = 0;
};

// A frame and its content travel as two item records with a presence byte between them. When
// hasPartner is false the byte is 0 and the content's record is left out, so whatever partner
// holds has no effect.
struct FrameSpec
{
    ItemSpec frame;
    bool hasPartner = true;
    ItemSpec partner;
};

struct PageSpec
{
    double width = 840;
    double height = 1188;
    QString name;
    qint32 repeat = 0;
    qint32 spare = 0;
    QColor background{255, 255, 255};
    // -1 is also what a loaded page ends up with when its file is older than 259 and stores no
    // background.
    qint8 backgroundMode = -1;
    QImage backgroundImage;
    QByteArray rawBackgroundImage;
    QList<FrameSpec> frames;
};

// The version decides which of these fields reach the stream. A field newer than the version is
// silently left out, so one spec can serve for several versions and the test then expects defaults
// for the rest.
struct ReportSpec
{
    // Kept apart from the magic itself, so that the stated length and the real one can disagree.
    quint32 magicLength = 27;
    QByteArray magic = kMagic;
    qint32 version = 262;
    QString title = QStringLiteral("Fixture");
    QImage preview;
    QByteArray rawPreview;
    qint32 grid = 1;
    qint32 snap = 1;
    qint32 boundaries = 1;
    double stepX = 12.5;
    double stepY = 12.5;
    QList<PageSpec> blocks;
    QList<QList<PageSpec>> groups;
};

// Offsets of the first count of each kind, for patching.
using Marks = QMap<QString, qint64>;

// Good for one write: the buffer is closed at the end of it. The spec is held by reference and has
// to outlive the writer, which fixture ensures by using the writer within a single expression.
class FixtureWriter
{
public:
    // The stream version is pinned because fonts, colours and similar Qt types are encoded
    // differently from one version to another. colourBytes and the outline rows search these bytes
    // for records they encode themselves, so they pin the same version. The buffer gets its byte
    // array before it is opened, since QBuffer ignores setBuffer while open.
    FixtureWriter(const ReportSpec &spec, Marks *marks)
        : spec(spec)
        , marks(marks)
    {
        buffer.setBuffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        out.setDevice(&buffer);
        out.setVersion(QDataStream::Qt_4_6);
    }

    QByteArray write()
    {
        // The length goes out as a bare number and the magic as raw bytes, not through
        // QByteArray's stream operator, which would write a length of its own that matches the
        // data.
        out << spec.magicLength;
        QByteArray magic = spec.magic;
        magic.append('\0');
        out.writeRawData(magic.constData(), magic.size());
        out << spec.version << spec.title << qint32(1);
        picture(spec.preview, spec.rawPreview);
        // Version 256 has nothing here, 257 to 261 have two integers and two doubles (24 bytes),
        // and 262 has 28 bytes. The later field sits between snap and the steps, not at the end,
        // so a reader that gets the version wrong also misreads both steps.
        if (v(257)) {
            out << spec.grid << spec.snap;
            if (v(262))
                out << spec.boundaries;
            out << spec.stepX << spec.stepY;
        }
        // Before 258 even the count is absent, not written as zero. Blocks use the same record as
        // pages and come ahead of the groups.
        if (v(258)) {
            count(QStringLiteral("blocks"), spec.blocks.size());
            for (const PageSpec &b : spec.blocks)
                page(b);
        }
        count(QStringLiteral("groups"), spec.groups.size());
        for (const QList<PageSpec> &group : spec.groups) {
            count(QStringLiteral("pages"), group.size());
            for (const PageSpec &p : group)
                page(p);
        }
        buffer.close();
        return bytes;
    }

private:
    // Compares with the version that brought a field in: for a version 259 spec, v(258) and v(259)
    // hold and v(260) does not.
    bool v(int from) const { return spec.version >= from; }

    // Notes where the number starts before writing it, so that a test can overwrite those four
    // bytes later. The first place of a name wins: blocks are written before groups, so with a
    // block in the spec the mark "items" points at the block's count and not at the first page's.
    void count(const QString &name, int n)
    {
        if (marks && !marks->contains(name))
            marks->insert(name, buffer.pos());
        out << qint32(n);
    }

    // Raw bytes stand in for the whole field and so must begin with the present marker. Empty raw
    // bytes mean that the image is used, and a null image is stored as the marker 0 with nothing
    // after it.
    void picture(const QImage &image, const QByteArray &raw)
    {
        if (raw.isEmpty())
            out << image;
        else
            out.writeRawData(raw.constData(), raw.size());
    }

    // Serves both blocks and pages. A version 256 or 257 record goes straight from the size to the
    // item count, which is why names and repeat counts are lost in those versions.
    void page(const PageSpec &p)
    {
        out << p.width << p.height;
        if (v(258))
            out << p.name << p.repeat << p.spare;
        if (v(259)) {
            out << p.background << p.backgroundMode;
            picture(p.backgroundImage, p.rawBackgroundImage);
        }
        count(QStringLiteral("items"), p.frames.size());
        for (const FrameSpec &f : p.frames) {
            item(f.frame);
            // Here 1 means present, unlike the flags inside an item, where 0 stands for true.
            out << qint8(f.hasPartner ? 1 : 0);
            if (f.hasPartner)
                item(f.partner);
        }
    }

    // The order of these writes is the format, and a swap of two fields of equal width would go
    // unnoticed by the stream. Fields added by later versions stand at the end of the record:
    // version 260, for example, has order and iconNumber, 8 bytes more than 257, and no barcode
    // type.
    void item(const ItemSpec &i)
    {
        out << i.kind << i.fixedByte << i.literalByte << i.spareText << i.key << i.transform << i.rotation << i.size;
        // The outline's record begins with its element count, so the position just before it is
        // that of the count. Empty outlines are passed over, because the mark is meant for a
        // record that has elements. With textFrame it lands on the frame's rectangle.
        if (marks && !i.outline.isEmpty() && !marks->contains(QStringLiteral("outline")))
            marks->insert(QStringLiteral("outline"), buffer.pos());
        out << i.outline << i.color << i.spareSize;
        picture(i.image, i.rawImage);
        out << i.spareFlagByte << i.lockedByte << i.displayText << i.font << i.alignment << i.penStyle << i.penWidth
            << i.penColor << i.listIndex << i.frameStyle << i.frameColor << i.fitTo;
        if (v(258))
            out << i.order;
        if (v(260))
            out << i.iconNumber;
        if (v(261))
            out << i.barcodeType;
    }

    const ReportSpec &spec;
    Marks *marks;
    // The order of these three members matters: the stream uses the buffer and the buffer uses the
    // bytes, and members are destroyed in reverse, so the user goes before what it uses.
    QByteArray bytes;
    QBuffer buffer;
    QDataStream out;
};

// When marks is given, it is filled with the offsets of the patchable counts in the returned
// bytes. They stay valid as long as a change keeps the length of what lies before them.
QByteArray fixture(const ReportSpec &spec, Marks *marks = nullptr)
{
    return FixtureWriter(spec, marks).write();
}

// Starts at 0,0, because an item's place on the page comes from its transform and not from its
// outline.
QPainterPath rectOutline(double w, double h)
{
    QPainterPath path;
    path.addRect(0, 0, w, h);
    return path;
}

// The outline matches the 200 x 100 default size of an item. It belongs to the frame alone; the
// content's own outline stays empty.
FrameSpec textFrame(const QString &text)
{
    FrameSpec f;
    f.frame.outline = rectOutline(200, 100);
    f.partner.kind = REKindText;
    f.partner.displayText = text;
    return f;
}

// One page with one frame, in one group.
ReportSpec onePage(const FrameSpec &frame, int version = 262)
{
    ReportSpec spec;
    spec.version = version;
    PageSpec page;
    page.name = QStringLiteral("Front");
    page.frames << frame;
    spec.groups << QList<PageSpec>{page};
    return spec;
}

// The bytes of a PNG picture that declares `w` x `h` pixels and holds no pixel data, as the
// picture field of the stream stores it (a present marker first).
QByteArray pngDeclaring(quint32 w, quint32 h)
{
    // PNG's CRC-32, computed bit by bit. 0u - (crc & 1u) is all ones when the low bit is set and
    // zero otherwise, so the polynomial is mixed in without a branch. A correct checksum matters:
    // with a wrong one a reader could reject the picture for that, and not for the size it
    // declares.
    auto crc32 = [](const QByteArray &data) {
        quint32 crc = 0xffffffffu;
        for (char ch : data) {
            crc ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xffffffffu;
    };
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << qint32(1);
    s.writeRawData("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr("IHDR");
    QDataStream h1(&ihdr, QIODevice::Append);
    // Width and height take 4 bytes each and the five settings one byte each, which gives the
    // chunk length of 13 written next. QDataStream is big-endian by default, as PNG requires.
    h1 << w << h << quint8(8) << quint8(6) << quint8(0) << quint8(0) << quint8(0);
    s << quint32(13);
    s.writeRawData(ihdr.constData(), ihdr.size());
    s << crc32(ihdr);
    // IEND has no data: its length is 0 and its checksum covers just the four type letters.
    s << quint32(0);
    s.writeRawData("IEND", 4);
    s << crc32("IEND");
    return out;
}

// A whole PNG picture of `w` x `h` grey pixels, as the picture field stores it: small on the
// stream, `w` x `h` bytes and more once decoded.
QByteArray greyPng(quint32 w, quint32 h)
{
    auto crc32 = [](const QByteArray &data) {
        quint32 crc = 0xffffffffu;
        for (char ch : data) {
            crc ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xffffffffu;
    };
    // Takes the chunk's type and data as one array, since the checksum covers both, while the
    // length field counts the data alone: hence the 4 taken off.
    auto chunk = [&crc32](QDataStream &s, const QByteArray &typeAndData) {
        s << quint32(typeAndData.size() - 4);
        s.writeRawData(typeAndData.constData(), typeAndData.size());
        s << crc32(typeAndData);
    };
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << qint32(1);
    s.writeRawData("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr("IHDR");
    QDataStream h1(&ihdr, QIODevice::Append);
    // Colour type 0 with 8 bits is plain grey, one byte a pixel, so a row is its filter byte and w
    // more. For 7200 x 7200 that makes 7201 * 7200 = 51,847,200 bytes before compression.
    h1 << w << h << quint8(8) << quint8(0) << quint8(0) << quint8(0) << quint8(0);
    chunk(s, ihdr);
    // Every row: filter 0 and w zero bytes. qCompress puts a length of four bytes before the
    // zlib stream.
    const QByteArray rows(int((w + 1) * h), '\0');
    // The rows are zeros throughout and so compress extremely well, which is how a small stream
    // can hold a very large picture. Without mid(4), Qt's length prefix would stand where the zlib
    // header belongs and the picture could not be decoded.
    chunk(s, QByteArray("IDAT") + qCompress(rows, 9).mid(4));
    chunk(s, QByteArray("IEND"));
    return out;
}

// A card template whose title is `title` and whose preview is `rawPreview`.
QByteArray cardTemplate(const QString &title, const QByteArray &rawPreview)
{
    ReportSpec spec = onePage(textFrame(QStringLiteral("card")));
    spec.title = title;
    spec.rawPreview = rawPreview;
    return fixture(spec);
}

// A colour as the stream keeps it: its kind byte, then five 16-bit values.
QByteArray colourBytes(const QColor &colour)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Must match the version that FixtureWriter uses, as the result is searched for in its output.
    out.setVersion(QDataStream::Qt_4_6);
    out << colour;
    return bytes;
}

// The same arguments give the same picture, so a test can build the expected image again instead
// of keeping it. Alpha runs from 128 to 255, so in a format with alpha no pixel is fully
// transparent, and a loss of the alpha channel would show in a comparison.
QImage pattern(int w, int h, QImage::Format format, int seed)
{
    QImage img(w, h, format);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgba((x * 7 + seed) & 255, (y * 5 + seed) & 255, (x * y) & 255, 128 + ((x + seed) & 127)));
    }
    return img;
}

} // namespace

// Qt Test runs the private slots as tests, initTestCase before the others, and calls a slot's
// _data function first to make its rows. The helpers stay outside the slots section so that they
// are not run as tests.
class TestReportTemplate : public QObject
{
    Q_OBJECT

    DocumentEnv env;
    // A reference into env, so env has to be declared before it.
    D &doc = env.doc;

    // Hands back whatever was written even when save reports a failure, so a caller can check that
    // nothing was. Neither this nor loadInto sets a stream version; that is left to save and load.
    QByteArray saved(CReportPE &view, int *result = nullptr)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        const int r = view.save(out);
        if (result)
            *result = r;
        return bytes;
    }

    int loadInto(CReportPE &view, const QByteArray &bytes)
    {
        QDataStream in(bytes);
        return view.load(in);
    }

    // The view holds what newReport leaves: one group with one empty A4 page titled "New report".
    static void verifyNewReport(const CReportPE &view)
    {
        // A failing QCOMPARE returns from this helper alone. The test is marked as failed, but its
        // caller runs on.
        QCOMPARE(view.pageGroups.size(), 1);
        QCOMPARE(view.pageGroups.first().size(), 1);
        QVERIFY(view.blocks.isEmpty());
        QCOMPARE(view.currentPage(), view.pageGroups.first().first());
        // A4 at four units to the millimetre: 210 * 4 = 840 and 297 * 4 = 1188.
        QCOMPARE(view.currentPage()->pageSize(), QSizeF(840, 1188));
        QVERIFY(view.currentPage()->items.isEmpty());
        QCOMPARE(view.currentPage()->name, QStringLiteral("Untitled"));
        QCOMPARE(view.title, QStringLiteral("New report"));
        QCOMPARE(view.fileName, QStringLiteral("untitled.ztr"));
        QCOMPARE(view.showGrid, 1);
        QCOMPARE(view.snapToGrid, 1);
        QVERIFY(view.drawMode->boundaries);
        QCOMPARE(view.gridStepX, 10.0);
        QCOMPARE(view.gridStepY, 10.0);
        // Zoom is part of what a refused load resets; otherFilesLeaveANewReport sets 1.5
        // beforehand to show it.
        QCOMPARE(view.zoom, 0.75);
    }

    // Adds a frame at `rect` whose content has `kind`; returns the content.
    CREPageItem *addElement(CREPage *page, int kind, const QRectF &rect)
    {
        // Builds the pair that the format stores: the frame carries the place and the outline, the
        // content the kind and the data. Just the frame is moved and added to the page, and the
        // content is reached through its partner link, so the two must be joined for the content
        // to be saved.
        auto *frame = new CREPageItem(&doc);
        frame->kind = REKindFrame;
        frame->lockedContent = true;
        frame->setOutline(rectOutline(rect.width(), rect.height()));
        frame->setSize(rect.size());
        frame->moveBy(rect.x(), rect.y());
        auto *content = new CREPageItem(&doc);
        content->kind = kind;
        content->setSize(rect.size());
        frame->setPartner(content);
        page->addItem(frame);
        return content;
    }

    // The block's preview is made before it is handed to the reference. It shows the block as it
    // is at this moment, so a block should get its elements before it is referenced.
    CREPageItem *addReference(CReportPE &view, CREPage *page, CREPage *block, const QRectF &rect)
    {
        CREPageItem *ref = addElement(page, REKindBlock, rect);
        ref->block = block;
        ref->key = view.blockIdentity(block);
        block->updatePreview(false);
        ref->blockPreview = block->preview;
        return ref;
    }

    // Two groups, two blocks referenced from pages, every kind of content, a page background
    // picture, embedded pictures and a font of its own.
    void buildRichTemplate(CReportPE &view)
    {
        // Clearing first means that the groups and blocks hold nothing but what is added below,
        // which the counts in the round-trip test rely on.
        view.clearReport();
        view.title = QStringLiteral("Stamps by country");
        view.showGrid = 0;
        view.gridStepX = 5.0;
        view.gridStepY = 7.5;
        CREPage *header = view.addBlock(QSizeF(800, 120), QStringLiteral("Header"));
        CREPage *footer = view.addBlock(QSizeF(800, 80), QStringLiteral("Footer"));
        addElement(header, REKindLabel, QRectF(10, 10, 300, 60))->key = QStringLiteral("#dbname");
        // A reference inside a block is kept as it is and not followed on load.
        CREPageItem *nested = addElement(footer, REKindBlock, QRectF(0, 0, 400, 60));
        nested->key = QStringLiteral("1");

        CREPage *front = view.addPage(QSizeF(840, 1188), QStringLiteral("Front"));
        front->repeatCount = 3;
        front->pageBackground = background{QColor(250, 240, 230), pattern(32, 24, QImage::Format_RGB32, 3), 2};
        addReference(view, front, header, QRectF(20, 20, 800, 120));
        CREPageItem *image = addElement(front, REKindImage, QRectF(20, 160, 200, 150));
        image->image = pattern(40, 30, QImage::Format_ARGB32, 9);
        image->key = QStringLiteral("#image");
        CREPageItem *text = addElement(front, REKindText, QRectF(240, 160, 400, 80));
        text->setText(QStringLiteral("Collected since 1998"));
        text->setFont(QFont(QStringLiteral("DejaVu Serif"), 11, QFont::Bold, true));
        // A negative value, so that the sign has to survive the 64-bit field on the stream.
        text->alignment = -4;
        text->fixedContent = true;
        CREPageItem *shape = addElement(front, REKindShape, QRectF(240, 260, 120, 120));
        QPainterPath ellipse;
        ellipse.addEllipse(0, 0, 120, 120);
        shape->setOutline(ellipse);
        shape->outlinePenStyle = 3;
        shape->outlinePenWidth = 2.5;
        shape->outlinePenColor = QColor(10, 20, 30, 200);
        shape->color = QColor(200, 100, 50);
        // The frame is turned, not the shape in it, and the round-trip test accordingly looks for
        // the 30 degrees on the frame.
        shape->frameItem->rotate(30, true);
        CREPageItem *field = addElement(front, REKindField, QRectF(20, 400, 400, 40));
        field->key = QStringLiteral("f3");
        field->setText(QStringLiteral("Field 3"));
        field->frameStyle = 2;
        field->frameColor = QColor(0, 0, 255);
        field->fitTo = 0;
        CREPageItem *label = addElement(front, REKindLabel, QRectF(20, 450, 400, 40));
        label->key = QStringLiteral("#text");
        label->setText(QStringLiteral("Country"));
        label->literalText = true;
        CREPageItem *picture = addElement(front, REKindImageField, QRectF(440, 400, 200, 200));
        picture->key = QStringLiteral("f6");
        picture->setText(QStringLiteral("Field 6"));
        picture->listIndex = 1;
        CREPageItem *icons = addElement(front, REKindIconField, QRectF(440, 620, 200, 100));
        icons->key = QStringLiteral("f11");
        icons->setText(QStringLiteral("Field 11"));
        icons->iconNumber = 2;
        CREPageItem *code = addElement(front, REKindBarcode, QRectF(20, 700, 300, 100));
        code->barcodeType = Ean13;
        code->setText(QStringLiteral("123456789012"));
        code->spareFlag = false;
        addReference(view, front, footer, QRectF(20, 1000, 800, 80))->order = 1;
        // A frame on its own, without content.
        auto *bare = new CREPageItem(&doc);
        // The one item with no partner, which takes the format through its absent-content branch.
        // It is the eleventh on the page.
        bare->kind = REKindFrame;
        bare->setOutline(rectOutline(50, 50));
        front->addItem(bare);

        CREPage *back = view.addPage(QSizeF(840, 1188), QStringLiteral("Back"));
        addReference(view, back, footer, QRectF(20, 20, 800, 80));
        // addPage has put both pages so far into the first group, so the second group and its page
        // are put together by hand.
        view.pageGroups.append(QList<CREPage *>());
        view.pageGroups.last().append(new CREPage(view.style, &doc));
        view.pageGroups.last().last()->name = QStringLiteral("Card");
        view.pageGroups.last().last()->setSize(QSizeF(340, 216));
        addElement(view.pageGroups.last().last(), REKindField, QRectF(10, 10, 300, 40))->key = QStringLiteral("nokey");
        // A load makes the first page of the first group current; choosing the same page here
        // gives the original the same state.
        view.setCurrentPage(front);
    }

    // A view loaded from a file with one page and one frame; returns that frame's content.
    CREPageItem *loadedContent(CReportPE &view, const ReportSpec &spec)
    {
        // Null stands for a refused load, for a report without a page or an item, and for a frame
        // without content, so callers check before they use it. The item is part of the view and
        // must not be used after the view is gone.
        if (loadInto(view, fixture(spec)) != 0)
            return nullptr;
        if (view.pageGroups.isEmpty() || view.pageGroups.first().isEmpty()
            || view.pageGroups.first().first()->items.isEmpty())
            return nullptr;
        return view.pageGroups.first().first()->items.first()->partner;
    }

private slots:
    void initTestCase()
    {
        // Loading looks up the captions of fields by key in this header, so it has to be filled
        // before a template is loaded.
        doc.doc.docHeader = makeHeader(everyFieldType());
        doc.doc.docName = QStringLiteral("Stamps");
    }

    void newReportStartsWithTheFixedBytes()
    {
        CReportPE view(&doc, nullptr);
        // A title and a block that newReport has to remove; on an untouched view the check would
        // prove little.
        view.title = QStringLiteral("Something else");
        view.addBlock(QSizeF(10, 10), QString());
        view.newReport();
        verifyNewReport(view);

        int result = -1;
        const QByteArray bytes = saved(view, &result);
        QCOMPARE(result, 0);
        // Worked out by hand: 0x1B is 27, the magic with its zero byte; 0x106 is version 262; 0x14
        // is 20, the title's length in bytes, since a QString is stored as UTF-16 and "New report"
        // has ten characters.
        QByteArray expected = QByteArray::fromHex("0000001B") + kMagic + QByteArray(1, '\0')
            + QByteArray::fromHex("00000106") + QByteArray::fromHex("00000014");
        // Big-endian UTF-16: for these Latin letters the high byte is zero and comes first.
        for (QChar c : QStringLiteral("New report"))
            expected += QByteArray(1, char(0)) + QByteArray(1, c.toLatin1());
        QCOMPARE(bytes.left(expected.size()).toHex(), expected.toHex());
    }

    void richTemplateRoundTripsByteForByte()
    {
        CReportPE original(&doc, nullptr);
        buildRichTemplate(original);
        const QByteArray first = saved(original);

        CReportPE loaded(&doc, nullptr);
        QCOMPARE(loadInto(loaded, first), 0);
        // Equal bytes show that save and load agree with each other. A field that both of them
        // dropped would not show up here, so the values are checked as well.
        const QByteArray second = saved(loaded);
        QCOMPARE(second.size(), first.size());
        QVERIFY(second == first);

        // What came back is the template, not just the same bytes.
        QCOMPARE(loaded.title, QStringLiteral("Stamps by country"));
        QCOMPARE(loaded.showGrid, 0);
        QCOMPARE(loaded.gridStepY, 7.5);
        QCOMPARE(loaded.blocks.size(), 2);
        QCOMPARE(loaded.pageGroups.size(), 2);
        QCOMPARE(loaded.pageGroups.at(0).size(), 2);
        QCOMPARE(loaded.pageGroups.at(1).first()->pageSize(), QSizeF(340, 216));
        CREPage *front = loaded.pageGroups.first().first();
        QCOMPARE(loaded.currentPage(), front);
        QCOMPARE(front->name, QStringLiteral("Front"));
        QCOMPARE(front->repeatCount, 3);
        QCOMPARE(int(front->pageBackground.mode), 2);
        QCOMPARE(front->pageBackground.image.size(), QSize(32, 24));
        QCOMPARE(front->items.size(), 11);
        QVERIFY(!front->items.last()->partner);
        QList<int> kinds;
        for (CREPageItem *frame : front->items) {
            if (frame->partner)
                kinds << frame->partner->kind;
        }
        // In the order in which buildRichTemplate adds them. The first and last are the two block
        // references; the bare frame adds none, so there are ten kinds for eleven items.
        QCOMPARE(kinds, (QList<int>{8, 2, 3, 4, 5, 6, 7, 9, 10, 8}));
        const CREPageItem *image = front->items.at(1)->partner;
        // Pictures are stored as PNG, which is lossless but may be decoded into another pixel
        // format, so both sides are brought to one format before they are compared.
        QCOMPARE(image->image.convertToFormat(QImage::Format_ARGB32),
                 pattern(40, 30, QImage::Format_ARGB32, 9));
        const CREPageItem *text = front->items.at(2)->partner;
        QCOMPARE(text->font.family(), QStringLiteral("DejaVu Serif"));
        QVERIFY(text->font.bold() && text->font.italic());
        QCOMPARE(text->alignment, -4);
        QVERIFY(text->fixedContent);
        // An ellipse is one move and four curves of three elements each: 1 + 4 * 3 = 13.
        QCOMPARE(front->items.at(3)->partner->outline().elementCount(), 13);
        QCOMPARE(front->items.at(3)->rotation(), 30.0);
        QCOMPARE(front->items.at(8)->partner->barcodeType, int(Ean13));
        QCOMPARE(front->items.at(0)->partner->block, loaded.blocks.at(0));
        QCOMPARE(front->items.at(9)->partner->block, loaded.blocks.at(1));
        // A reference inside a block keeps what it held and points at nothing.
        const CREPageItem *nested = loaded.blocks.at(1)->items.first()->partner;
        QVERIFY(!nested->block);
        QCOMPARE(nested->key, QStringLiteral("1"));
    }

    void olderVersionsLoad_data()
    {
        QTest::addColumn<int>("version");
        for (int version = 256; version <= 262; ++version)
            QTest::addRow("version %d", version) << version;
    }

    void olderVersionsLoad()
    {
        QFETCH(int, version);
        // Every versioned field gets a value unlike its default, so a field that is read where it
        // was not stored, or skipped where it was, changes a result below.
        ReportSpec spec;
        spec.version = version;
        spec.grid = 1;
        spec.snap = 1;
        spec.boundaries = 1;
        spec.stepX = 12.5;
        spec.stepY = 15.0;
        PageSpec block;
        block.name = QStringLiteral("Block");
        spec.blocks << block;
        PageSpec front;
        front.name = QStringLiteral("Front");
        front.repeat = 4;
        front.background = QColor(1, 2, 3);
        front.backgroundMode = 2;
        front.backgroundImage = pattern(8, 8, QImage::Format_RGB32, 1);
        FrameSpec f = textFrame(QStringLiteral("Hello"));
        f.partner.order = 3;
        f.partner.iconNumber = 4;
        f.partner.barcodeType = 5;
        front.frames << f;
        PageSpec back;
        back.name = QStringLiteral("Back");
        spec.groups << QList<PageSpec>{front, back};

        CReportPE view(&doc, nullptr);
        // Set to values that differ from the file's. A file of version 256 holds no grid settings,
        // and the view must then still show these, with 7.0 for both steps.
        view.showGrid = 0;
        view.snapToGrid = 0;
        view.drawMode->boundaries = false;
        view.gridStepX = 7.0;
        view.gridStepY = 7.0;
        QCOMPARE(loadInto(view, fixture(spec)), 0);

        const bool grid = version >= 257;
        QCOMPARE(view.showGrid, grid ? 1 : 0);
        QCOMPARE(view.snapToGrid, grid ? 1 : 0);
        QCOMPARE(view.gridStepX, grid ? 12.5 : 7.0);
        QCOMPARE(view.gridStepY, grid ? 15.0 : 7.0);
        // The view starts with false and the file says true, so true can come from nowhere but the
        // stream, which carries the flag from 262 on.
        QCOMPARE(view.drawMode->boundaries, version >= 262);
        QCOMPARE(view.blocks.size(), version >= 258 ? 1 : 0);
        QCOMPARE(view.title, QStringLiteral("Fixture"));
        QCOMPARE(view.pageGroups.size(), 1);
        QCOMPARE(view.pageGroups.first().size(), 2);
        CREPage *first = view.pageGroups.first().at(0);
        CREPage *second = view.pageGroups.first().at(1);
        QCOMPARE(view.currentPage(), first);
        // Page names are stored from 258 on. For older files the first page is called "Pages" and
        // the second stays unnamed.
        QCOMPARE(first->name, version >= 258 ? QStringLiteral("Front") : QStringLiteral("Pages"));
        QCOMPARE(second->name, version >= 258 ? QStringLiteral("Back") : QString());
        QCOMPARE(first->repeatCount, version >= 258 ? 4 : 0);
        QCOMPARE(int(first->pageBackground.mode), version >= 259 ? 2 : -1);
        QCOMPARE(first->pageBackground.image.isNull(), version < 259);
        QCOMPARE(first->pageBackground.color, version >= 259 ? QColor(1, 2, 3) : QColor(255, 255, 255));
        QCOMPARE(first->items.size(), 1);
        const CREPageItem *content = first->items.first()->partner;
        QVERIFY(content);
        QCOMPARE(content->displayText(), QStringLiteral("Hello"));
        QCOMPARE(content->order, version >= 258 ? 3 : 0);
        QCOMPARE(content->iconNumber, version >= 260 ? 4 : 0);
        QCOMPARE(content->barcodeType, version >= 261 ? 5 : 0);
    }

    void storedMagicLengthIsIgnored_data()
    {
        QTest::addColumn<quint32>("length");
        QTest::newRow("zero") << quint32(0);
        QTest::newRow("26") << quint32(26);
        QTest::newRow("28") << quint32(28);
        QTest::newRow("all ones") << quint32(0xffffffffu);
    }

    void storedMagicLengthIsIgnored()
    {
        QFETCH(quint32, length);
        ReportSpec spec = onePage(textFrame(QStringLiteral("x")));
        // The bytes after the length are unchanged. A loader that used the number to decide how
        // much to read would lose its place in the stream, and the title and the item count below
        // would not match.
        spec.magicLength = length;
        CReportPE view(&doc, nullptr);
        QCOMPARE(loadInto(view, fixture(spec)), 0);
        QCOMPARE(view.title, QStringLiteral("Fixture"));
        QCOMPARE(view.currentPage()->items.size(), 1);
    }

    void otherFilesLeaveANewReport_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        pattern(20, 20, QImage::Format_RGB32, 0).save(&buffer, "PNG");
        QTest::newRow("a PNG file") << png;
        QTest::newRow("nothing") << QByteArray();
        ReportSpec spec = onePage(textFrame(QStringLiteral("x")));
        spec.magic = QByteArray("ZentariVellomaReportFile-<");
        QTest::newRow("another magic") << fixture(spec);
        // With its zero byte this magic takes 26 bytes on the stream and not 27, so everything
        // behind it also moves up by one.
        spec.magic = kMagic.left(25);
        QTest::newRow("magic one character short") << fixture(spec);
        spec.magic = kMagic;
        // One above 262, the highest version that is accepted. The rest of the file is sound, so
        // the number alone causes the refusal.
        spec.version = 263;
        QTest::newRow("a newer version") << fixture(spec);
    }

    void otherFilesLeaveANewReport()
    {
        QFETCH(QByteArray, bytes);
        CReportPE view(&doc, nullptr);
        // The view is filled first, so verifyNewReport also shows that nothing of the earlier
        // report outlives a refused load.
        buildRichTemplate(view);
        view.zoom = 1.5;
        QCOMPARE(loadInto(view, bytes), -1);
        verifyNewReport(view);
    }

    void withoutPagesTheReportIsNew_data()
    {
        QTest::addColumn<int>("groups");
        QTest::newRow("one empty group") << 1;
        QTest::newRow("no group") << 0;
    }

    void withoutPagesTheReportIsNew()
    {
        QFETCH(int, groups);
        ReportSpec spec;
        for (int g = 0; g < groups; ++g)
            spec.groups << QList<PageSpec>();
        CReportPE view(&doc, nullptr);
        // Unlike a damaged file this counts as a success: the result is 0, and the view holds a
        // new report in place of one without pages.
        QCOMPARE(loadInto(view, fixture(spec)), 0);
        verifyNewReport(view);
    }

    void nothingToSaveWritesNothing_data()
    {
        QTest::addColumn<bool>("emptyGroup");
        QTest::newRow("no group") << false;
        QTest::newRow("empty first group") << true;
    }

    void nothingToSaveWritesNothing()
    {
        QFETCH(bool, emptyGroup);
        CReportPE view(&doc, nullptr);
        view.clearReport();
        if (emptyGroup) {
            // The second group does hold a page, and still nothing may be written: an empty first
            // group is enough for save to give up.
            view.pageGroups.append(QList<CREPage *>());
            view.pageGroups.append(QList<CREPage *>());
            view.pageGroups.last().append(new CREPage(view.style, &doc));
        }
        // Starts as the success value, so that -1 has to come from save.
        int result = 0;
        QVERIFY(saved(view, &result).isEmpty());
        QCOMPARE(result, -1);
    }

    void aFailedWriteIsNotASuccess()
    {
        CReportPE view(&doc, nullptr);
        QByteArray bytes;
        QBuffer readOnly(&bytes);
        // A buffer opened for reading refuses writes, and a stream without a device has nowhere to
        // put them. Either way save must answer -1 and not report bytes that were not stored.
        readOnly.open(QIODevice::ReadOnly);
        QDataStream out(&readOnly);
        QCOMPARE(view.save(out), -1);
        QDataStream nowhere;
        QCOMPARE(view.save(nowhere), -1);
    }

    void blockReferencesKeepTheirBlock()
    {
        CReportPE view(&doc, nullptr);
        view.clearReport();
        QList<CREPage *> blocks;
        for (int i = 0; i < 3; ++i)
            blocks << view.addBlock(QSizeF(400, 100), QStringLiteral("Block %1").arg(i));
        CREPage *page = view.addPage(QSizeF(840, 1188), QStringLiteral("Page"));
        // Referenced in another order than the blocks are kept in, so that mixing up a reference's
        // place with its block's place would be noticed.
        CREPageItem *toThird = addReference(view, page, blocks.at(2), QRectF(0, 0, 400, 100));
        CREPageItem *toFirst = addReference(view, page, blocks.at(0), QRectF(0, 200, 400, 100));
        // Wrong on purpose. Saving puts the block's position in here: 9 becomes 2 and -1 becomes
        // 0. It changes the live items, not just the bytes. The reference inside a block is left
        // alone and keeps its 7.
        toThird->listIndex = 9;
        toFirst->listIndex = -1;
        // A reference inside a block is stored as it stands.
        CREPageItem *inside = addReference(view, blocks.at(1), blocks.at(0), QRectF(0, 0, 100, 50));
        inside->listIndex = 7;
        view.setCurrentPage(page);

        const QByteArray bytes = saved(view);
        QCOMPARE(toThird->listIndex, 2);
        QCOMPARE(toFirst->listIndex, 0);
        QCOMPARE(inside->listIndex, 7);

        CReportPE loaded(&doc, nullptr);
        QCOMPARE(loadInto(loaded, bytes), 0);
        QCOMPARE(loaded.blocks.size(), 3);
        const CREPage *loadedPage = loaded.pageGroups.first().first();
        const CREPageItem *third = loadedPage->items.at(0)->partner;
        const CREPageItem *first = loadedPage->items.at(1)->partner;
        QCOMPARE(third->block, loaded.blocks.at(2));
        QCOMPARE(first->block, loaded.blocks.at(0));
        QCOMPARE(third->blockPreview, loaded.blocks.at(2)->preview);
        QVERIFY(third->blockPreview && !third->blockPreview->isNull());
        // The key names the block in this report: its place in the file, counted from 1.
        QCOMPARE(third->key, loaded.blockIdentity(loaded.blocks.at(2)));
        QCOMPARE(third->key, QStringLiteral("3"));
        QCOMPARE(first->key, QStringLiteral("1"));
        QVERIFY(!loaded.blocks.at(1)->items.first()->partner->block);
        // A block made later takes a number after the loaded ones.
        CREPage *later = loaded.addBlock(QSizeF(100, 100), QStringLiteral("Later"));
        // The three loaded blocks hold the numbers 1 to 3, so the new one must not be given a
        // number already in use.
        QCOMPARE(loaded.blockIdentity(later), QStringLiteral("4"));
    }

    void referencesToMissingBlocksStayUnresolved_data()
    {
        QTest::addColumn<int>("listIndex");
        QTest::newRow("negative") << -1;
        QTest::newRow("one past the blocks") << 1;
        // The largest 32-bit value, where adding one before the comparison would overflow.
        QTest::newRow("far past") << 0x7fffffff;
    }

    void referencesToMissingBlocksStayUnresolved()
    {
        QFETCH(int, listIndex);
        FrameSpec f;
        f.frame.outline = rectOutline(200, 100);
        f.partner.kind = REKindBlock;
        f.partner.key = QStringLiteral("1");
        f.partner.listIndex = listIndex;
        ReportSpec spec = onePage(f);
        // One block, so 0 is the one index that could be resolved.
        spec.blocks << PageSpec();
        CReportPE view(&doc, nullptr);
        const CREPageItem *ref = loadedContent(view, spec);
        QVERIFY(ref);
        QVERIFY(!ref->block);
        QVERIFY(!ref->blockPreview);
        // The stored key would name the file's first block.
        QVERIFY(ref->key != view.blockIdentity(view.blocks.first()));
        // A page whose reference has no block must still be able to draw its preview. There is
        // nothing to compare; getting through the call is the check.
        view.currentPage()->updatePreview(false);
    }

    void invertedFlagsReadZeroAsTrue_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("0") << 0 << true;
        QTest::newRow("1") << 1 << false;
        QTest::newRow("2") << 2 << false;
        QTest::newRow("-1") << -1 << false;
    }

    void invertedFlagsReadZeroAsTrue()
    {
        QFETCH(int, stored);
        QFETCH(bool, expected);
        FrameSpec f = textFrame(QStringLiteral("x"));
        // The one stored byte goes into all four inverted flags, since they share the rule that
        // zero is true and anything else is false, negative values included.
        f.partner.fixedByte = f.partner.literalByte = f.partner.spareFlagByte = f.partner.lockedByte = qint8(stored);
        CReportPE view(&doc, nullptr);
        const CREPageItem *item = loadedContent(view, onePage(f));
        QVERIFY(item);
        QCOMPARE(item->fixedContent, expected);
        QCOMPARE(item->literalText, expected);
        QCOMPARE(item->spareFlag, expected);
        QCOMPARE(item->lockedContent, expected);
    }

    void alignmentKeepsTheLowBits_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("plain") << qint64(0x84) << 0x84;
        QTest::newRow("negative, sign-extended") << qint64(-4) << -4;
        // The low 32 bits of 0x100000004 are 4. In the next row they are 0xffffffff, which is -1
        // as a signed int.
        QTest::newRow("high bits set") << qint64(0x100000004LL) << 4;
        QTest::newRow("high bits, low word negative") << qint64(0x12345678ffffffffLL) << -1;
    }

    void alignmentKeepsTheLowBits()
    {
        QFETCH(qint64, stored);
        QFETCH(int, expected);
        FrameSpec f = textFrame(QStringLiteral("x"));
        f.partner.alignment = stored;
        CReportPE view(&doc, nullptr);
        const CREPageItem *item = loadedContent(view, onePage(f));
        QVERIFY(item);
        QCOMPARE(item->alignment, expected);
    }

    void loadedItemsTakeTheDocumentsState_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("listIndex");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expectedListIndex");
        QTest::newRow("field shows its current caption") << int(REKindField) << "f4" << 0 << "Old name" << 0;
        QTest::newRow("unknown key keeps the text") << int(REKindField) << "gone" << 0 << "Old name" << 0;
        QTest::newRow("label keeps its text") << int(REKindLabel) << "#text" << 0 << "Typed" << 0;
        // Field pictures alone have a negative index raised to 0; the last row shows that another
        // kind keeps its -3.
        QTest::newRow("field picture, negative index") << int(REKindImageField) << "f6" << -3 << "x" << 0;
        QTest::newRow("field picture, positive index") << int(REKindImageField) << "f6" << 2 << "x" << 2;
        QTest::newRow("other kind, negative index") << int(REKindField) << "f6" << -3 << "x" << -3;
    }

    void loadedItemsTakeTheDocumentsState()
    {
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(int, listIndex);
        QFETCH(QString, text);
        QFETCH(int, expectedListIndex);
        FrameSpec f = textFrame(text);
        f.partner.kind = kind;
        f.partner.key = key;
        f.partner.listIndex = listIndex;
        QString expectedText = text;
        // Works out the expected text from the document: a key found in the header gives that
        // field's present caption, and any other key leaves the stored text as it was.
        for (const D::sheaderdata &field : doc.doc.docHeader) {
            if (field.key == key) {
                expectedText = field.caption;
                break;
            }
        }
        for (bool folding : {false, true}) {
            // The property has to be set before the load, because the folded text is made while
            // the item is loaded. The first pass runs without it and expects that text to be
            // empty.
            if (folding)
                doc.doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
            CReportPE view(&doc, nullptr);
            const CREPageItem *item = loadedContent(view, onePage(f));
            // Taken out before the first check: a failing check returns from the test at once and
            // would leave the property set in the shared document.
            doc.doc.props.remove(QStringLiteral("Ignore diaeresis"));
            QVERIFY(item);
            QCOMPARE(item->displayText(), expectedText);
            QCOMPARE(item->listIndex, expectedListIndex);
            QCOMPARE(item->foldedText.isEmpty(), !folding);
        }
    }

    void unusableGridStepsBecomeTen_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("expected");
        QTest::newRow("usable") << 2.5 << 2.5;
        QTest::newRow("zero") << 0.0 << 10.0;
        QTest::newRow("negative") << -5.0 << 10.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 10.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 10.0;
        // Finite, yet far too large to be a grid step, so a check for infinity alone would let it
        // through.
        QTest::newRow("huge") << 1e300 << 10.0;
    }

    void unusableGridStepsBecomeTen()
    {
        QFETCH(double, stored);
        QFETCH(double, expected);
        ReportSpec spec = onePage(textFrame(QStringLiteral("x")));
        spec.stepX = stored;
        spec.stepY = stored;
        CReportPE view(&doc, nullptr);
        // Bad steps are replaced, not refused: the load succeeds and the rest of the template is
        // kept.
        QCOMPARE(loadInto(view, fixture(spec)), 0);
        QCOMPARE(view.gridStepX, expected);
        QCOMPARE(view.gridStepY, expected);
    }

    void damagedStreamsGiveANewReport_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        // The program's own file of a rich template, cut short: at every offset of its head
        // (up to the block count) and at a stride through its records.
        CReportPE source(&doc, nullptr);
        buildRichTemplate(source);
        const QByteArray rich = saved(source);
        qint64 headEnd = 0;
        {
            QDataStream in(rich);
            // The head is parsed here with the stream version that the format uses; with another
            // one the position found at its end could be wrong.
            in.setVersion(QDataStream::Qt_4_6);
            quint32 length;
            char magic[27];
            qint32 version, constant, grid, snap, bounds;
            QString title;
            QImage preview;
            double sx, sy;
            in >> length;
            in.readRawData(magic, 27);
            in >> version >> title >> constant >> preview >> grid >> snap >> bounds >> sx >> sy;
            QCOMPARE(in.status(), QDataStream::Ok);
            headEnd = in.device()->pos();
        }
        // The last of these cuts ends exactly where the head does, so the head is whole and the
        // block count is missing altogether.
        for (qint64 cut = 0; cut <= headEnd; ++cut)
            QTest::addRow("rich file cut at %lld", cut) << rich.left(int(cut));
        // 89 is odd, so the cuts fall at varying places within the 2, 4 and 8-byte fields while
        // the number of rows stays small.
        for (qint64 cut = headEnd + 1; cut < rich.size(); cut += 89)
            QTest::addRow("rich file cut at %lld", cut) << rich.left(int(cut));
        QTest::addRow("rich file without its last byte") << rich.left(rich.size() - 1);

        // Counts far beyond what the file holds.
        ReportSpec spec = onePage(textFrame(QStringLiteral("x")));
        // A second frame whose content has an ellipse for an outline. The outline rows further
        // down look for that record and put broken ones in its place.
        FrameSpec shape = textFrame(QStringLiteral("y"));
        shape.partner.kind = REKindShape;
        shape.partner.outline.addEllipse(0, 0, 50, 50);
        spec.groups.first().first().frames << shape;
        spec.blocks << PageSpec();
        Marks marks;
        const QByteArray sound = fixture(spec, &marks);
        const QStringList counts{"blocks", "groups", "pages", "items", "outline"};
        for (const QString &name : counts) {
            for (qint32 value : {qint32(0x7fffffff), qint32(-1)}) {
                QByteArray patched = sound;
                QByteArray be(4, '\0');
                // Counts are stored big-endian. Exactly four bytes are replaced, so the rest of
                // the file stays where it was and the count is the sole difference.
                qToBigEndian(value, be.data());
                patched.replace(int(marks.value(name)), 4, be);
                QTest::addRow("%s count %d", qPrintable(name), value) << patched;
            }
        }
        {
            // The unpatched file must load. Otherwise the patched rows might be refused for a
            // reason other than the count.
            CReportPE check(&doc, nullptr);
            QCOMPARE(loadInto(check, sound), 0);
        }

        // Pictures that declare 20000 x 20000 pixels, wherever a picture is kept.
        ReportSpec big = spec;
        big.rawPreview = pngDeclaring(20000, 20000);
        QTest::newRow("huge preview picture") << fixture(big);
        big = spec;
        big.groups.first().first().rawBackgroundImage = pngDeclaring(20000, 20000);
        QTest::newRow("huge page background") << fixture(big);
        big = spec;
        // 20000 x 100 is just 2 million pixels, so here it is one side and not the area that
        // stands out.
        big.groups.first().first().frames.first().partner.rawImage = pngDeclaring(20000, 100);
        QTest::newRow("huge element picture") << fixture(big);
        big = spec;
        big.groups.first().first().frames.first().partner.rawImage = pngDeclaring(0, 0);
        QTest::newRow("picture of no pixels") << fixture(big);
        big = spec;
        // The marker says that a picture follows, and what follows is no PNG.
        big.groups.first().first().frames.first().partner.rawImage = QByteArray::fromHex("00000001") + "not a picture";
        QTest::newRow("picture that is not one") << fixture(big);

        // Values no writer makes.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        ReportSpec odd = spec;
        odd.groups.first().first().width = nan;
        QTest::newRow("page width not a number") << fixture(odd);
        odd = spec;
        odd.groups.first().first().height = inf;
        QTest::newRow("page height infinite") << fixture(odd);
        odd = spec;
        // A block's size goes through the same checks as a page's, here with a value that is
        // finite but beyond use.
        odd.blocks.first().width = 1e300;
        QTest::newRow("block width out of range") << fixture(odd);
        odd = spec;
        odd.groups.first().first().frames.first().partner.size = QSizeF(nan, 10);
        QTest::newRow("element size not a number") << fixture(odd);
        odd = spec;
        odd.groups.first().first().frames.first().frame.transform = QTransform(inf, 0, 0, 1, 0, 0);
        QTest::newRow("frame transform infinite") << fixture(odd);
        odd = spec;
        odd.groups.first().first().frames.first().frame.rotation = nan;
        QTest::newRow("rotation not a number") << fixture(odd);
        odd = spec;
        odd.groups.first().first().frames.first().partner.font.setPointSizeF(1e9);
        QTest::newRow("font of a billion points") << fixture(odd);

        // Outlines whose elements are out of order.
        auto withOutline = [&](const QByteArray &elements, int subpathStart, int fillRule, const char *name) {
            // The outline record is replaced in the sound file: the ellipse's record is known.
            QByteArray record;
            QDataStream r(&record, QIODevice::WriteOnly);
            r.setVersion(QDataStream::Qt_4_6);
            // An element is a 4-byte type and two 8-byte coordinates, 20 bytes together.
            r << qint32(elements.size() / 20);
            r.writeRawData(elements.constData(), elements.size());
            r << qint32(subpathStart) << qint32(fillRule);
            QByteArray ellipse;
            QDataStream e(&ellipse, QIODevice::WriteOnly);
            e.setVersion(QDataStream::Qt_4_6);
            // The ellipse is encoded as the fixture writer does it, so its record can be found
            // byte for byte. The frames' rectangles are stored differently and do not match.
            e << shape.partner.outline;
            QByteArray bytes = sound;
            const int at = bytes.indexOf(ellipse);
            QVERIFY(at > 0);
            bytes.replace(at, ellipse.size(), record);
            QTest::newRow(name) << bytes;
        };
        auto element = [](int type, double x, double y) {
            QByteArray b;
            QDataStream s(&b, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_4_6);
            s << qint32(type) << x << y;
            return b;
        };
        // Types 0 to 3 are QPainterPath's move, line, curve and curve data. A sound curve is a 2
        // followed by two 3s, and a path begins with a move; the rows below break one of these
        // rules at a time.
        const QByteArray move = element(0, 0, 0);
        const QByteArray line = element(1, 10, 0);
        const QByteArray curve = element(2, 10, 10);
        const QByteArray data = element(3, 20, 10);
        withOutline(move + line + curve, 0, 0, "outline ends inside a curve");
        withOutline(move + data + data, 0, 0, "outline curve data without a curve");
        withOutline(curve + data + data, 0, 0, "outline starts with a curve");
        withOutline(move + element(7, 1, 1), 0, 0, "outline element of no type");
        // The path has two elements, so a start index of 5 lies outside it. The next row does the
        // same for the fill rule, where Qt knows just 0 and 1.
        withOutline(move + line, 5, 0, "outline subpath start past its elements");
        withOutline(move + line, 0, 9, "outline fill rule of no kind");
        withOutline(move + element(1, nan, 0), 0, 0, "outline point not a number");
    }

    // A template holds few pictures; however many pixels each may declare up to its own
    // limit, together they are bounded, and a template past that is refused before the
    // picture that would pass the bound is decoded.
    void picturesAreBoundedPerTemplate_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("refused");
        // In pixels: 7200 x 7200 is 51.84 million, five of 3500 x 3500 make 61.25 million, and
        // three of 1500 x 1500 make 6.75 million. The bound therefore lies between the last figure
        // and the first.
        QTest::newRow("one picture past the bound") << 1 << 7200 << true;
        QTest::newRow("five pictures that pass it together") << 5 << 3500 << true;
        QTest::newRow("three pictures within it") << 3 << 1500 << false;
    }

    void picturesAreBoundedPerTemplate()
    {
        QFETCH(int, pages);
        QFETCH(int, side);
        QFETCH(bool, refused);
        const QByteArray background = greyPng(quint32(side), quint32(side));
        // Small on disk, as the template that showed it was.
        QVERIFY2(background.size() < 200 * 1024, qPrintable(QString::number(background.size())));
        ReportSpec spec = onePage(textFrame(QStringLiteral("x")));
        // A copy, not a reference: the next line empties the list that the original lives in.
        const PageSpec page = spec.groups.first().first();
        spec.groups.first().clear();
        for (int i = 0; i < pages; ++i) {
            PageSpec p = page;
            p.rawBackgroundImage = background;
            spec.groups.first() << p;
        }
        CReportPE view(&doc, nullptr);
        QCOMPARE(loadInto(view, fixture(spec)), refused ? -1 : 0);
        // The result is -1 for damage as well, so this flag is what tells a template with too many
        // pixels from a broken one.
        QCOMPARE(view.pictureBudgetExceeded, refused);
        if (refused)
            verifyNewReport(view);
        else
            QCOMPARE(view.pageGroups.first().first()->pageBackground.image.size(), QSize(side, side));
    }

    // The card-template menu needs titles: it passes over every preview without decoding
    // one, however large it claims to be; a damaged preview still fails the head.
    void titlesAreReadWithoutPreviews_data()
    {
        QTest::addColumn<QByteArray>("preview");
        QTest::addColumn<bool>("read");
        QTest::newRow("no preview") << QByteArray::fromHex("00000000") << true;
        // 256 million pixels are declared and none are stored, so a reader that tried to decode
        // the preview could not succeed.
        QTest::newRow("preview declaring 16000 x 16000") << pngDeclaring(16000, 16000) << true;
        QTest::newRow("whole preview past the bound") << greyPng(7200, 7200) << true;
        // 30 bytes are the marker (4), the signature (8), the chunk length (4), the type (4) and
        // 10 of the 13 header bytes. The rest of the template follows directly, so the chunk runs
        // on into other fields and the stream itself does not end early.
        QTest::newRow("preview cut short") << pngDeclaring(10, 10).left(30) << false;
        QTest::newRow("preview that is not a picture") << QByteArray::fromHex("00000001") + "not a picture" << false;
    }

    void titlesAreReadWithoutPreviews()
    {
        QFETCH(QByteArray, preview);
        QFETCH(bool, read);
        const QByteArray bytes = cardTemplate(QStringLiteral("Album card"), preview);
        QString title;
        QCOMPARE(readCardTemplateTitle(bytes, &title), read);
        if (read)
            QCOMPARE(title, QStringLiteral("Album card"));
    }

    // The card manager's list shows previews: together they decode within the collection's
    // bound, and the ones past it are listed with the no-image picture, none left out.
    void cardListPreviewsAreBoundedTogether()
    {
        // Eight of these come to 128 million pixels, a third more than the bound, so the last ones
        // cannot be decoded.
        const QByteArray preview = greyPng(4000, 4000);
        const QList<QByteArray> before = doc.doc.cardTemplates;
        doc.doc.cardTemplates.clear();
        for (int i = 0; i < 8; ++i)
            doc.doc.cardTemplates << cardTemplate(QStringLiteral("Card %1").arg(i), preview);
        const QList<CTemplateInfo> list = CManagerThumbnailDlg::getThimbSet(&doc);
        // Put back before the first check, as a failing check would leave the test with the shared
        // document still changed.
        doc.doc.cardTemplates = before;
        QCOMPARE(list.size(), 8);
        int decoded = 0;
        for (int i = 0; i < list.size(); ++i) {
            QCOMPARE(list.at(i).title, QStringLiteral("Card %1").arg(i));
            QCOMPARE(list.at(i).position, i);
            // The no-image picture has another size, so the size tells which previews were really
            // decoded.
            decoded += list.at(i).preview.size() == QSize(4000, 4000) ? 1 : 0;
        }
        // 16 M pixels each: six fit the collection's 96 M.
        QCOMPARE(decoded, 6);
    }

    // A colour's kind byte is read as a number and only QColor's kinds are taken, wherever a
    // template keeps a colour: a template holding another kind is refused before any colour
    // is made of it.
    void colourKindsOutsideQColorsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");
        // Each place gets a colour no other place holds, and its kind byte is replaced.
        struct Place
        {
            const char *name;
            QColor colour;
            std::function<void(ReportSpec &, const QColor &)> set;
        };
        const QList<Place> places{
            {"element colour", QColor(1, 2, 3),
             [](ReportSpec &s, const QColor &c) { s.groups[0][0].frames[0].partner.color = c; }},
            {"pen colour", QColor(4, 5, 6),
             [](ReportSpec &s, const QColor &c) { s.groups[0][0].frames[0].partner.penColor = c; }},
            {"frame colour", QColor(7, 8, 9),
             [](ReportSpec &s, const QColor &c) { s.groups[0][0].frames[0].partner.frameColor = c; }},
            {"page background", QColor(10, 11, 12), [](ReportSpec &s, const QColor &c) { s.groups[0][0].background = c; }},
        };
        for (const Place &place : places) {
            ReportSpec spec = onePage(textFrame(QStringLiteral("x")));
            place.set(spec, place.colour);
            const QByteArray sound = fixture(spec);
            const QByteArray stored = colourBytes(place.colour);
            const int at = sound.indexOf(stored);
            // The colour's bytes must occur exactly once. With a second match the byte replaced
            // below might belong to another field, and the row would test the wrong place.
            QVERIFY(at > 0 && sound.indexOf(stored, at + 1) < 0);
            // QColor's kinds run from 0 to 5. 6 is the first one past them, and the negative
            // values cover a byte that is read as signed.
            for (int kind : {6, 7, 64, 127, -128, -1}) {
                QByteArray bytes = sound;
                bytes[at] = char(kind);
                QTest::addRow("%s of kind %d", place.name, kind) << bytes << -1;
            }
            // The counterpart: the remaining valid kinds in the same byte must load, even though
            // the five values behind it were written for an RGB colour.
            for (int kind : {int(QColor::Invalid), int(QColor::Hsv), int(QColor::Cmyk), int(QColor::Hsl),
                             int(QColor::ExtendedRgb)}) {
                QByteArray bytes = sound;
                bytes[at] = char(kind);
                QTest::addRow("%s of Qt's kind %d", place.name, kind) << bytes << 0;
            }
        }
    }

    void colourKindsOutsideQColorsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        CReportPE view(&doc, nullptr);
        QCOMPARE(loadInto(view, bytes), result);
        if (result != 0) {
            verifyNewReport(view);
            QCOMPARE(view.refusalReason(), QStringLiteral("The file is damaged or holds no report template."));
        }
    }

    // Before anything of a template is drawn (its pages make their previews as it loads), an
    // element or a page that no page can show refuses it, and the reason is kept for the user:
    // a transform that stretches, shears or flattens the element or puts it in perspective, or
    // scales or shifts it past the largest page, and sizes past what drawing takes. The
    // extremes a page does show still load, and damage stays damage.
    void geometryNoPageShowsIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("outcome"); // "loads", "geometry" or "damage"
        const auto row = [](const char *name, const std::function<void(ReportSpec &, FrameSpec &)> &change,
                            const char *outcome) {
            ReportSpec spec = onePage(textFrame(QStringLiteral("x")));
            // Makes the content a field picture before the change is applied, so a row's change
            // has the last word.
            spec.groups[0][0].frames[0].partner.kind = REKindImageField;
            change(spec, spec.groups[0][0].frames[0]);
            QTest::newRow(name) << fixture(spec) << QString::fromLatin1(outcome);
        };
        row("frame scaled a thousand times", [](ReportSpec &, FrameSpec &f) { f.frame.transform = QTransform::fromScale(1000, 1000); },
            "loads");
        row("frame scaled 1001 times", [](ReportSpec &, FrameSpec &f) { f.frame.transform = QTransform::fromScale(1001, 1001); },
            "geometry");
        row("frame shrunk a thousand times",
            [](ReportSpec &, FrameSpec &f) { f.frame.transform = QTransform::fromScale(0.001, 0.001); }, "loads");
        row("frame shrunk to a ten-thousandth",
            [](ReportSpec &, FrameSpec &f) { f.frame.transform = QTransform::fromScale(1e-4, 1e-4); }, "geometry");
        // Each direction is within the scale limits by itself; what counts here is their ratio. 4
        // / 0.25 is 16 and loads, while 8 / 0.25 in the next row is 32 and is refused.
        row("frame stretched sixteen times one way",
            [](ReportSpec &, FrameSpec &f) { f.frame.transform = QTransform::fromScale(4, 0.25); }, "loads");
        row("frame stretched 32 times one way",
            [](ReportSpec &, FrameSpec &f) { f.frame.transform = QTransform::fromScale(8, 0.25); }, "geometry");
        // x grows by 50 for each unit of y. The determinant is still 1, so a check of the area
        // alone would miss the shear.
        row("content sheared", [](ReportSpec &, FrameSpec &f) { f.partner.transform = QTransform(1, 0, 50, 1, 0, 0); },
            "geometry");
        row("content turned about its centre", [](ReportSpec &, FrameSpec &f) {
            // 100, 50 is the middle of the 200 x 100 content. A turn fills the off-diagonal terms
            // as a shear does, but both axes stay at right angles and equal in length, so it has
            // to be accepted.
            f.partner.transform.translate(100, 50);
            f.partner.transform.rotate(30);
            f.partner.transform.translate(-100, -50);
        }, "loads");
        // Each entry is within the scale limit, but 1000 * 1000 - 1000 * 1000 = 0: every point
        // lands on the line where x equals y, and the transform cannot be inverted.
        row("frame flattened onto a line", [](ReportSpec &, FrameSpec &f) { f.frame.transform = QTransform(1000, 1000, 1000, 1000, 0, 0); },
            "geometry");
        row("frame flattened to a point", [](ReportSpec &, FrameSpec &f) { f.frame.transform = QTransform(0, 0, 0, 0, 40, 60); },
            "geometry");
        // The third value makes the divisor 1 + 0.001 * x, so the scale changes across the
        // element.
        row("content in perspective",
            [](ReportSpec &, FrameSpec &f) { f.partner.transform = QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1); }, "geometry");
        row("frame shifted across the largest page",
            [](ReportSpec &, FrameSpec &f) { f.frame.transform = QTransform::fromTranslate(1e6, -1e6); }, "loads");
        row("frame shifted past the largest page",
            [](ReportSpec &, FrameSpec &f) { f.frame.transform = QTransform::fromTranslate(2e6, 0); }, "geometry");
        row("element larger than the largest page",
            [](ReportSpec &, FrameSpec &f) { f.partner.size = QSizeF(2e6, 100); }, "geometry");
        row("page wider than the largest", [](ReportSpec &s, FrameSpec &) { s.groups[0][0].width = 2e6; }, "geometry");
        row("font of a million points", [](ReportSpec &, FrameSpec &f) { f.partner.font.setPointSizeF(1e6); }, "geometry");
        row("pen wider than the largest page", [](ReportSpec &, FrameSpec &f) { f.partner.penWidth = 2e6; }, "geometry");
        row("outline reaching past the largest page",
            [](ReportSpec &, FrameSpec &f) { f.frame.outline = rectOutline(2e6, 100); }, "geometry");
        // Values that are not finite count as damage and not as geometry, so the user is given the
        // other reason.
        row("frame transform not a number", [](ReportSpec &, FrameSpec &f) {
            f.frame.transform = QTransform(std::numeric_limits<double>::quiet_NaN(), 0, 0, 1, 0, 0);
        }, "damage");
        row("pen width infinite",
            [](ReportSpec &, FrameSpec &f) { f.partner.penWidth = std::numeric_limits<double>::infinity(); }, "damage");
    }

    void geometryNoPageShowsIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, outcome);
        CReportPE view(&doc, nullptr);
        QCOMPARE(loadInto(view, bytes), outcome == "loads" ? 0 : -1);
        // Refusals for geometry and for damage both return -1; the flag and the reason text tell
        // them apart.
        QCOMPARE(view.geometryRefused, outcome == "geometry");
        if (outcome == "loads") {
            QVERIFY(view.refusalReason().isEmpty());
            QCOMPARE(view.currentPage()->items.size(), 1);
            return;
        }
        verifyNewReport(view);
        QCOMPARE(view.refusalReason(),
                 outcome == "geometry"
                     ? QStringLiteral("An element is placed, scaled or sized beyond what a page can show.")
                     : QStringLiteral("The file is damaged or holds no report template."));
    }

    // A template received from elsewhere whose field picture is drawn under the transform it
    // stores: loading it made the previews render a placeholder number the font engine could
    // not render, and the program ended. It is refused before anything is drawn.
    void receivedTemplateDrawnUnderItsTransform()
    {
        // ZT_TEST_DATA is a string literal given by the build, joined to the file name at compile
        // time.
        QFile file(QStringLiteral(ZT_TEST_DATA "/picture-under-a-stretched-transform.ztr"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // Read straight from the file device, where the other tests hand load a stream over bytes
        // in memory.
        QDataStream in(&file);
        CReportPE view(&doc, nullptr);
        QCOMPARE(view.load(in), -1);
        QVERIFY(view.geometryRefused);
        verifyNewReport(view);
    }

    void damagedStreamsGiveANewReport()
    {
        QFETCH(QByteArray, bytes);
        CReportPE view(&doc, nullptr);
        // A title that must be gone afterwards, even when the stream breaks off before its own
        // title is read.
        view.title = QStringLiteral("Before");
        QCOMPARE(loadInto(view, bytes), -1);
        verifyNewReport(view);
    }
};

ZT_TEST_WIDGETS_MAIN(TestReportTemplate)
#include "tst_reporttemplate.moc"
