/*
 * Draws report pages in small set-ups and checks the result in three ways: pixels of the rendered
 * image, the texts a recording paint device receives, and the fields that binding a record leaves
 * on the page's items. A test usually builds a page, places elements on it as a frame with a
 * content item, binds a record where collection data is needed, and draws through render() or
 * recordTexts() with the flags that drawMode() derives from Editor, Preview or Data. Collection
 * supplies a fresh document with known records and pictures, so tests do not see each other's
 * data. Most tests come in pairs, a "_data" slot with the rows and a slot that fetches one row and
 * checks it. Expected pixels are page units times the render scale, so a change of scale or
 * geometry means working them out again.
 */
#include <QtTest>

#include "../document/DocumentFixture.h"
#include "CDrawMode.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CStyle.h"
#include "DocumentEnv.h"
#include "PaintRecorder.h"
#include "ZtTestEnvironment.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using D = CDataFile;

namespace {

// Editor is the state with neither flag of CDrawMode set; drawMode() tests only for the other two.
// Some data rows use -1 as a fourth value for plain text and turn it into Preview before calling
// drawMode().
enum Mode { Editor, Preview, Data };

const QColor kRed(255, 0, 0);
// The outline colour frameOutline expects from a style left at its defaults.
const QColor kOutline(180, 180, 180);
// The same colour as the #F6CA29 that searchHitsMarked looks for in the HTML; the two have to
// change together.
const QColor kHit(0xF6, 0xCA, 0x29);

// RGB32 has no transparency, so a drawn picture covers what lies under it and its colour can be
// compared directly.
QImage solidImage(int w, int h, const QColor &colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Compares channel by channel, so each of red, green and blue may be off by the tolerance on its
// own; alpha is left out. With the default of 8, (247, 8, 0) still counts as red. A tolerance of 0
// asks for the exact colour.
bool near(const QColor &a, const QColor &b, int tolerance = 8)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QString colourText(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// A collection with one field of every type (keys "f<type>", captions "Field <type>"), two
// records and three pictures in the store: record 0 holds two in its Image List field, record 1
// one. The Text field is the title field.
struct Collection
{
    DocumentEnv env;
    D &doc = env.doc;
    QList<idNameImg> pictures;

    Collection()
    {
        doc.doc.docHeader = makeHeader(everyFieldType());
        doc.doc.docName = QStringLiteral("Stamps");
        doc.doc.titleField = D::FT_TEXT;
        doc.doc.dateFormat.dateFormat = QStringLiteral("dd/MM/yyyy");
        // The order matters: tests refer to these pictures by position. The first is landscape,
        // the second portrait and the third square, in three colours that cannot be confused in a
        // rendered page.
        pictures << env.store.addImage(solidImage(40, 30, kRed), QStringLiteral("front.jpg"))
                 << env.store.addImage(solidImage(30, 40, Qt::blue), QStringLiteral("back.jpg"))
                 << env.store.addImage(solidImage(30, 30, Qt::green), QStringLiteral("other.jpg"));
        const QStringList names{QStringLiteral("Penny Black"), QStringLiteral("Inverted Jenny")};
        const QStringList titles{QStringLiteral("Title A"), QStringLiteral("Title B")};
        for (int r = 0; r < 2; ++r) {
            auto *record = new D::slinedata;
            // The fields are set up before values are written into them by type below.
            doc.initRecordFields(record);
            record->setStringValue(D::FT_STRING, names.at(r), D::FT_STRING);
            // The search text is set next to the value, since a record built by hand gets here
            // only what the test gives it; the search tests look for "Black" in this field.
            record->setSearchText(D::FT_STRING, names.at(r), D::FT_STRING);
            record->setStringValue(D::FT_TEXT, titles.at(r), D::FT_TEXT);
            record->setSearchText(D::FT_TEXT, titles.at(r), D::FT_TEXT);
            // Different picture counts let a test tell the two records apart: position 1 exists in
            // record 0 but is past the end in record 1.
            if (r == 0) {
                record->appendImage(D::FT_IMAGELIST, pictures.at(0));
                record->appendImage(D::FT_IMAGELIST, pictures.at(1));
            } else {
                record->appendImage(D::FT_IMAGELIST, pictures.at(2));
            }
            doc.doc.records.append(record);
        }
        // Called last, once header, title field and records are in place, so that the state is
        // worked out from the finished document.
        doc.updateDocumentState();
    }

    // The key an item must hold to refer to the field of that type. FT_STRING, for example, gives
    // "f3", the key searchCoversField spells out, and its caption is "Field 3".
    static QString key(int type) { return QStringLiteral("f%1").arg(type); }
};

// Places an element (a frame and its content of `kind`) over `rect` as the editor does and
// returns the content item.
CREPageItem *addElement(CREPage &page, int kind, const QRectF &rect)
{
    auto *frame = new CREPageItem(page.doc);
    frame->setKind(REKindFrame);
    auto *content = new CREPageItem(page.doc);
    content->setKind(kind);
    frame->setPartner(content);
    frame->fitToRect(rect, true);
    frame->lockedContent = true;
    page.addItem(frame);
    return content;
}

CDrawMode drawMode(int mode, D *doc)
{
    // The two flags are set from comparisons, so a mode other than Preview or Data leaves both off
    // and draws as the editor does. Tests change further flags, such as boundaries or plainText,
    // on the copy returned.
    CDrawMode m(doc);
    m.card = mode == Preview;
    m.render = mode == Data;
    return m;
}

// The page on white at `scale` pixels a page unit.
QImage render(CREPage &page, CDrawMode mode, double scale = 4)
{
    QImage img(int(page.size.width() * scale), int(page.size.height() * scale), QImage::Format_ARGB32);
    // A fresh QImage holds undefined pixels. White paper also lets a test read "nothing drawn
    // here" as white.
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(scale, scale);
    page.draw(&p, &mode, page.style, true, false);
    return img;
}

// The page drawn onto a device that keeps the texts written.
void recordTexts(CREPage &page, CDrawMode mode, PaintRecorder &device)
{
    QPainter painter(&device);
    page.draw(&painter, &mode, page.style, true, false);
}

// Both ends of the area are included, because QRect::bottom() and right() are the last row and
// column inside it: QRect(40, 40, 400, 160) covers rows 40 to 199. The area has to lie within the
// image. The tolerance of 2 is tight, so the blended edges of letters and lines are mostly not
// counted.
int countColour(const QImage &img, const QColor &colour, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(img.pixelColor(x, y), colour, 2) ? 1 : 0;
    return n;
}

} // namespace

// Qt Test finds the private slots by name: a slot with a matching "_data" slot runs once for each
// row, the others once. The style member is shared by the tests and must be left unchanged; a test
// that needs another style, such as imageListPicture, makes its own.
class TestReportPage : public QObject
{
    Q_OBJECT

    CStyle m_style;

private slots:
    void newPage()
    {
        Collection c;
        CREPage page(&m_style, &c.doc);
        // A4 at 4 units a millimetre: 210 x 4 = 840 and 297 x 4 = 1188.
        QCOMPARE(page.pageSize(), QSizeF(840, 1188));
        QCOMPARE(page.pageBackground.color, QColor(255, 255, 255, 255));
        QVERIFY(page.pageBackground.image.isNull());
        // -1 is the mode for no background; see the rows of background_data().
        QCOMPARE(int(page.pageBackground.mode), -1);
        QCOMPARE(page.recordIndex, -1);
        QCOMPARE(page.renderScale, 1.0);
        QVERIFY(!page.preview);
        QCOMPARE(page.noImageList.size(), 1);
        QVERIFY(!page.noImageList.first().isNull());
        // Card views build many pages: they share the one picture read from disk.
        CREPage second(&m_style, &c.doc);
        // Implicitly shared copies have the same cache key, while two separate loads of one file
        // would have different ones. Comparing keys therefore checks the sharing, which comparing
        // the pixels could not.
        QCOMPARE(second.noImageList.first().cacheKey(), page.noImageList.first().cacheKey());
    }

    void setSizeKeepsFramesInside_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("inside stays") << QRectF(10, 10, 30, 20) << QSizeF(100, 100) << QRectF(10, 10, 30, 20);
        // The right edge is at 60 + 30 = 90, 10 past the page width of 80, so the frame moves left
        // by 10 to 50 and keeps its size.
        QTest::newRow("sticking out right") << QRectF(60, 10, 30, 20) << QSizeF(80, 100) << QRectF(50, 10, 30, 20);
        // The bottom is at 60 + 30 = 90, 20 past the page height of 70, so the top moves from 60
        // to 40.
        QTest::newRow("sticking out below") << QRectF(10, 60, 30, 30) << QSizeF(100, 70) << QRectF(10, 40, 30, 30);
        // Both corrections of the axis apply to the rectangle read before them: they cancel.
        QTest::newRow("wider than the page") << QRectF(-10, 10, 120, 20) << QSizeF(100, 100)
                                             << QRectF(-10, 10, 120, 20);
        // The left edge at 0 asks for no correction, while the right edge at 120 asks for -20. As
        // the left edge is not looked at again after the move, the frame ends at -20.
        QTest::newRow("wider, left inside") << QRectF(0, 10, 120, 20) << QSizeF(100, 100)
                                            << QRectF(-20, 10, 120, 20);
    }
    void setSizeKeepsFramesInside()
    {
        QFETCH(QRectF, frame);
        QFETCH(QSizeF, page);
        QFETCH(QRectF, expected);
        CREPage p(&m_style, nullptr);
        // Placed while the page still has its default size, where these frames fit or stick out
        // only at the left; it is the setSize() below that has to move them.
        CREPageItem *content = addElement(p, REKindField, frame);
        p.setSize(page);
        QCOMPARE(p.pageSize(), page);
        // The frame's rectangle is compared in page coordinates, as it is the frame, not its
        // content, that is held inside the page.
        QCOMPARE(content->frameItem->mappedSizeRect(), expected);
    }

    void hitTestAndSelection()
    {
        CREPage page(&m_style, nullptr);
        CREPageItem *lower = addElement(page, REKindField, QRectF(10, 10, 50, 50))->frameItem;
        CREPageItem *upper = addElement(page, REKindField, QRectF(30, 30, 50, 50))->frameItem;
        // The list starts with an entry on purpose: itemsAt() must replace what it is given, not
        // append to it.
        QList<CREPageItem *> found{upper};
        QVERIFY(page.itemsAt(QPointF(40, 40), found));
        // Topmost first: the frame added last lies above. (40, 40) is inside both frames, which
        // span 10 to 60 and 30 to 80.
        QCOMPARE(found, (QList<CREPageItem *>{upper, lower}));
        QVERIFY(page.itemsAt(QPointF(15, 15), found));
        QCOMPARE(found, QList<CREPageItem *>{lower});
        // A miss returns false and also empties the list, so a caller never works on the hits of
        // an earlier call.
        QVERIFY(!page.itemsAt(QPointF(95, 5), found));
        QVERIFY(found.isEmpty());

        upper->setSelected(true);
        page.selectedItems(found, false);
        QCOMPARE(found, QList<CREPageItem *>{upper});
        // With true the call lists the frames whether selected or not, in the order they were
        // added; this is the reverse of the order itemsAt() gives.
        page.selectedItems(found, true);
        QCOMPARE(found, (QList<CREPageItem *>{lower, upper}));
        page.clearSelection();
        page.selectedItems(found, false);
        QVERIFY(found.isEmpty());
    }

    // The rows fall into three groups: items that take a value from the record, items whose field
    // is missing or of the wrong type and so get an empty result, and records out of range, for
    // which the item keeps what it had. The sentinel values below tell "left alone" apart from
    // "set to nothing".
    void bindRecord_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("listIndex");
        QTest::addColumn<int>("record");
        QTest::addColumn<bool>("titleCards");
        QTest::addColumn<QString>("text");
        // 0 and 1: the id of that picture of the collection; otherwise the value itself.
        QTest::addColumn<int>("picture");
        QTest::addColumn<int>("iconRecord");

        // These three have to match what bindRecord() puts into the item before binding: the text
        // "editor", picture id 99 and record 55.
        const QString kept = QStringLiteral("editor");
        const int keptPicture = 99;
        const int keptIcon = 55;
        const QString value = Collection::key(D::FT_STRING);
        // Fills the first five columns, with titleCards false, and returns the row so that the
        // caller streams the last three: text, picture and iconRecord. The order must stay that of
        // the addColumn() calls above.
        auto row = [&](const char *name, int kind, const QString &key, int listIndex, int record) -> QTestData & {
            return QTest::newRow(name) << kind << key << listIndex << record << false;
        };
        row("value", REKindField, value, 0, 0) << "Penny Black" << keptPicture << keptIcon;
        row("value of the second record", REKindField, value, 0, 1) << "Inverted Jenny" << keptPicture << keptIcon;
        // A removed field's item prints nothing, not the field's old name it holds.
        row("value, no such field", REKindField, "nokey", 0, 0) << "" << keptPicture << keptIcon;
        // Built without the helper because titleCards is true. The item names the FT_STRING field,
        // yet shows the title field's value of record 1, "Title B". The cast to int is needed: a
        // streamed value must have exactly the column's type, and an enum is not an int to Qt's
        // meta types.
        QTest::newRow("value, cards show the title") << int(REKindField) << value << 0 << 1 << true << "Title B"
                                                     << keptPicture << keptIcon;
        row("barcode of a field", REKindBarcode, value, 0, 0) << "Penny Black" << keptPicture << keptIcon;
        // With an empty key the barcode encodes its own text, so binding must leave it alone. A
        // key that names no field, in the next row, clears the text instead.
        row("barcode of its own text", REKindBarcode, "", 0, 0) << kept << keptPicture << keptIcon;
        row("barcode, no such field", REKindBarcode, "nokey", 0, 0) << "" << keptPicture << keptIcon;
        row("page number", REKindLabel, "#pagenumber", 0, 0) << "7" << keptPicture << keptIcon;
        row("date in the collection's format", REKindLabel, "#date", 0, 0)
            << QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) << keptPicture << keptIcon;
        row("collection name", REKindLabel, "#dbname", 0, 0) << "Stamps" << keptPicture << keptIcon;
        // A label shows the caption of its field, not the record's value.
        row("field caption", REKindLabel, value, 0, 0) << "Field 3" << keptPicture << keptIcon;
        row("caption, no such field", REKindLabel, "nokey", 0, 0) << "" << keptPicture << keptIcon;
        row("typed text", REKindLabel, "#text", 0, 0) << kept << keptPicture << keptIcon;
        const QString list = Collection::key(D::FT_IMAGELIST);
        row("first picture", REKindImageField, list, 0, 0) << kept << 0 << keptIcon;
        row("second picture", REKindImageField, list, 1, 0) << kept << 1 << keptIcon;
        // Record 0 holds pictures at positions 0 and 1, so 2 is past the end. The id becomes -1
        // instead of keeping the last picture bound.
        row("past the record's pictures", REKindImageField, list, 2, 0) << kept << -1 << keptIcon;
        row("past the second record's one picture", REKindImageField, list, 1, 1) << kept << -1 << keptIcon;
        row("negative position", REKindImageField, list, -1, 0) << kept << -1 << keptIcon;
        row("picture of a field of another type", REKindImageField, value, 0, 0) << kept << -1 << keptIcon;
        row("picture, no such field", REKindImageField, "nokey", 0, 0) << kept << -1 << keptIcon;
        const QString icon = Collection::key(D::FT_ICON);
        // For icon fields binding sets the record the icons belong to, here 1, and leaves text and
        // picture id alone. A field of another type gives -1.
        row("icons", REKindIconField, icon, 0, 1) << kept << keptPicture << 1;
        row("icons of a field of another type", REKindIconField, value, 0, 1) << kept << keptPicture << -1;
        // The record index is valid from 0 to 1 here. Outside that range, below or above, binding
        // changes nothing on the item.
        row("no record", REKindField, value, 0, -1) << kept << keptPicture << keptIcon;
        row("past the last record", REKindField, value, 0, 2) << kept << keptPicture << keptIcon;
        row("picture past the last record", REKindImageField, list, 0, 2) << kept << keptPicture << keptIcon;
        row("icons past the last record", REKindIconField, icon, 0, 2) << kept << keptPicture << keptIcon;
    }
    void bindRecord()
    {
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(int, listIndex);
        QFETCH(int, record);
        QFETCH(bool, titleCards);
        QFETCH(QString, text);
        QFETCH(int, picture);
        QFETCH(int, iconRecord);

        Collection c;
        // A card setting of "-1" makes the value item show the title field, which the "Title B"
        // row expects.
        if (titleCards)
            c.doc.doc.cardSettings = QStringList{QStringLiteral("-1")};
        CREPage page(&m_style, &c.doc);
        CREPageItem *content = addElement(page, kind, QRectF(10, 10, 100, 40));
        content->key = key;
        content->listIndex = listIndex;
        // Three values that no binding in the rows produces, so an untouched member can be told
        // from one that was set.
        content->setText(QStringLiteral("editor"));
        content->imageId = 99;
        content->recordIndex = 55;
        page.recordIndex = record;
        page.pageNumber = 7;

        page.bindRecord();
        QCOMPARE(content->displayText(), text);
        // 0 and 1 stand for pictures of the collection, whose real ids are known only once the
        // store has given them; other numbers, -1 and 99, are compared as they are.
        QCOMPARE(content->imageId, picture == 0 || picture == 1 ? c.pictures.at(picture).id : picture);
        QCOMPARE(content->recordIndex, iconRecord);
        // True only for the row in which the icons were really bound to the record. No thumbnails
        // were supplied, so the item must point at the page's own list with the "no image"
        // picture.
        if (kind == REKindIconField && iconRecord == record)
            QCOMPARE(content->icons, &page.noImageList);
    }

    // The designer crosses out in red the items of a field the collection no longer has; the
    // printed page shows no mark.
    void removedFieldMarkedInTheDesigner_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("marked");
        // "gone" is not among the keys Collection gives its fields, so it plays the removed field;
        // this key plays one that still exists.
        const QString value = Collection::key(D::FT_STRING);
        QTest::newRow("value of a removed field") << int(REKindField) << "gone" << int(Editor) << true;
        QTest::newRow("name of a removed field") << int(REKindLabel) << "gone" << int(Editor) << true;
        QTest::newRow("barcode of a removed field") << int(REKindBarcode) << "gone" << int(Editor) << true;
        QTest::newRow("value of a field") << int(REKindField) << value << int(Editor) << false;
        QTest::newRow("typed text") << int(REKindLabel) << "#text" << int(Editor) << false;
        QTest::newRow("removed field, printed") << int(REKindField) << "gone" << int(Data) << false;
        QTest::newRow("removed field, card") << int(REKindField) << "gone" << int(Preview) << false;
    }
    void removedFieldMarkedInTheDesigner()
    {
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(int, mode);
        QFETCH(bool, marked);

        Collection c;
        CREPage page(&m_style, &c.doc);
        // The size is assigned directly; the page holds no frames yet that would have to be moved
        // inside.
        page.size = QSizeF(120, 60);
        CREPageItem *content = addElement(page, kind, QRectF(10, 10, 100, 40));
        content->key = key;
        content->setText(QStringLiteral("Walk Num"));
        // A typed label holds its own words and refers to no field, so it must never count as
        // naming a removed one.
        if (kind == REKindLabel && key == QLatin1String("#text"))
            content->literalText = true;
        QCOMPARE(content->namesRemovedField(), key == QLatin1String("gone"));
        const QImage img = render(page, drawMode(mode, &c.doc));
        // The element's rectangle in pixels: units 10 to 110 by 10 to 50, times 4. The text is not
        // red, so unmarked items must give exactly 0, while a mark gives far more than the few
        // pixels an artefact could.
        const int red = countColour(img, kRed, QRect(40, 40, 400, 160));
        QVERIFY2(marked ? red > 100 : red == 0, qPrintable(QStringLiteral("%1 red pixels").arg(red)));
    }

    // A barcode whose modules come out too narrow to scan is marked in red: in the designer over
    // its bars, on the printed page instead of them; one that fits shows its bars alone.
    void narrowBarcodeMarked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("bars");
        // Twenty characters, against four in "GB-1": in a box 120 units wide the long text leaves
        // too little width for each module.
        const QString code = QStringLiteral("Yvert et Tellier 795");
        QTest::newRow("too narrow, designer") << code << int(Editor) << true << true;
        QTest::newRow("too narrow, printed") << code << int(Data) << true << false;
        QTest::newRow("fits, designer") << "GB-1" << int(Editor) << false << true;
        QTest::newRow("fits, printed") << "GB-1" << int(Data) << false << true;
    }
    void narrowBarcodeMarked()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(bool, marked);
        QFETCH(bool, bars);
        Collection c;
        CREPage page(&m_style, &c.doc);
        page.size = QSizeF(140, 45);
        CREPageItem *content = addElement(page, REKindBarcode, QRectF(10, 10, 120, 25));
        content->barcodeType = Code128;
        // Left. An alignment of 0 would leave the symbol undrawn, as the rows of
        // fittedPicture_data() show.
        content->alignment = 1;
        content->setText(text);
        // Asked of the frame, since the width available to the bars is that of the box.
        QCOMPARE(content->frameItem->barcodeTooNarrow(), marked);
        const QImage img = render(page, drawMode(mode, &c.doc));
        // The box in pixels: (10, 10, 120, 25) times 4.
        const QRect box(40, 40, 480, 100);
        const int red = countColour(img, kRed, box);
        // Bars: grey to black (under the designer's mark they are greyed).
        int dark = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor p = img.pixelColor(x, y);
                // Counts pixels whose three channels are nearly equal and darker than 200. Red is
                // left out, as its channels lie far apart, and so is the white paper. The limit is
                // well above black because the designer greys the bars under its mark.
                dark += qAbs(p.red() - p.green()) < 8 && qAbs(p.green() - p.blue()) < 8 && p.red() < 200;
            }
        }
        QVERIFY2(marked ? red > 100 : red == 0, qPrintable(QStringLiteral("%1 red pixels").arg(red)));
        QVERIFY2(bars ? dark > 1000 : dark < 100, qPrintable(QStringLiteral("%1 bar pixels").arg(dark)));
    }

    void bindRecordHandsOverSuppliedThumbnails()
    {
        Collection c;
        CREPage page(&m_style, &c.doc);
        CREPageItem *content = addElement(page, REKindIconField, QRectF(10, 10, 100, 40));
        content->key = Collection::key(D::FT_ICON);
        // The thumbnails are supplied before binding, since it is bindRecord() that chooses which
        // list the item points at.
        page.setIconImages({solidImage(8, 8, kRed), solidImage(8, 8, Qt::blue)});
        page.recordIndex = 0;
        page.bindRecord();
        // The addresses are compared: the item does not hold pictures of its own but points at the
        // page's list, so that list has to live as long as the item draws from it.
        QCOMPARE(content->icons, &page.iconImages);
        QCOMPARE(page.iconImages.size(), 2);
        page.clearIconImages();
        // Clearing alone is not enough for the item to change over; binding again is what points
        // it back to the "no image" list.
        page.bindRecord();
        QCOMPARE(content->icons, &page.noImageList);
    }

    // The frame's outline: in the style colour where the editor shows boundaries, in the
    // element's own frame colour in every mode.
    void frameOutline_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("boundaries");
        QTest::addColumn<int>("frameStyle");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("editor") << int(Editor) << true << 0 << kOutline;
        QTest::newRow("editor, boundaries off") << int(Editor) << false << 0 << QColor(Qt::white);
        QTest::newRow("preview") << int(Preview) << true << 0 << kOutline;
        // Boundaries are switched on here and still do not show: they belong to the screen, not to
        // print.
        QTest::newRow("data") << int(Data) << true << 0 << QColor(Qt::white);
        QTest::newRow("editor, solid frame") << int(Editor) << true << 1 << kRed;
        QTest::newRow("preview, solid frame") << int(Preview) << true << 1 << kRed;
        QTest::newRow("data, solid frame") << int(Data) << true << 1 << kRed;
        // A frame style other than 0 draws the frame, also one with no look of its own, and it
        // does not depend on the boundaries flag.
        QTest::newRow("data, any other frame style") << int(Data) << false << 3 << kRed;
    }
    void frameOutline()
    {
        QFETCH(int, mode);
        QFETCH(bool, boundaries);
        QFETCH(int, frameStyle);
        QFETCH(QColor, expected);
        CREPage page(&m_style, nullptr);
        page.setSize(QSizeF(100, 60));
        CREPageItem *content = addElement(page, REKindField, QRectF(20, 10, 60, 40));
        content->frameStyle = frameStyle;
        content->frameColor = kRed;
        CDrawMode m = drawMode(mode, nullptr);
        m.boundaries = boundaries;
        const QImage img = render(page, m);
        // Left edge at x = 20 units, stroked one unit wide: pixels 78..81.
        const QColor seen = img.pixelColor(79, 120);
        QVERIFY2(near(seen, expected), qPrintable(colourText(seen)));
        // Column 60 is unit 15, five units to the left of the frame.
        QVERIFY2(near(img.pixelColor(60, 120), Qt::white), "outside the frame stays white");
    }

    // A shape is never clipped to its frame; other content is.
    void contentClipping_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QColor>("outside");
        QTest::newRow("shape") << int(REKindShape) << kRed;
        QTest::newRow("picture") << int(REKindImage) << QColor(Qt::white);
    }
    void contentClipping()
    {
        QFETCH(int, kind);
        QFETCH(QColor, outside);
        CREPage page(&m_style, nullptr);
        page.setSize(QSizeF(100, 60));
        // The frame covers 20 to 50 by 10 to 30. Content set larger than its frame is what makes
        // clipping visible.
        CREPageItem *content = addElement(page, kind, QRectF(20, 10, 30, 20));
        // The content reaches past its frame, to (80, 50) on the page.
        content->setSize(QSizeF(60, 40));
        // Outline and picture are both set whatever the kind, so that one body serves both rows:
        // the shape draws the outline, the picture item draws the image.
        QPainterPath path;
        path.addRect(0, 0, 60, 40);
        content->setOutline(path);
        content->setColor(kRed);
        content->outlinePenWidth = 0;
        content->image = solidImage(6, 4, kRed);
        const QImage img = render(page, drawMode(Data, nullptr));
        // Unit (35, 20) is inside the frame, so the content must show there in both rows; this
        // proves it was drawn at all before its clipping is judged.
        QVERIFY(near(img.pixelColor(35 * 4, 20 * 4), kRed));
        // Unit (65, 40) is outside the frame but inside the content, which reaches to (80, 50):
        // red for the unclipped shape, white for the clipped picture.
        const QColor seen = img.pixelColor(65 * 4, 40 * 4);
        QVERIFY2(near(seen, outside), qPrintable(colourText(seen)));
    }

    void shapeStroke_data()
    {
        QTest::addColumn<double>("penWidth");
        QTest::addColumn<QColor>("edge");
        QTest::newRow("stroked") << 2.0 << QColor(Qt::blue);
        QTest::newRow("no stroke at width 0") << 0.0 << kRed;
    }
    void shapeStroke()
    {
        QFETCH(double, penWidth);
        QFETCH(QColor, edge);
        CREPage page(&m_style, nullptr);
        page.setSize(QSizeF(100, 60));
        CREPageItem *content = addElement(page, REKindShape, QRectF(20, 10, 60, 40));
        QPainterPath path;
        path.addRect(0, 0, 60, 40);
        content->setOutline(path);
        content->setColor(kRed);
        content->outlinePenWidth = penWidth;
        content->outlinePenColor = Qt::blue;
        const QImage img = render(page, drawMode(Data, nullptr));
        // Just inside the left edge (x = 20 units).
        const QColor seen = img.pixelColor(20 * 4 + 1, 30 * 4);
        QVERIFY2(near(seen, edge), qPrintable(colourText(seen)));
    }

    void grid_data()
    {
        QTest::addColumn<double>("stepX");
        QTest::addColumn<double>("stepY");
        QTest::addColumn<bool>("lines");
        // Lines need both steps to be larger than 1. The other rows show that one step of 0 or 1
        // is enough to drop the grid in both directions, not only along that axis.
        QTest::newRow("both steps") << 25.0 << 25.0 << true;
        QTest::newRow("no steps") << 0.0 << 0.0 << false;
        QTest::newRow("x step only") << 25.0 << 0.0 << false;
        QTest::newRow("y step of 1") << 25.0 << 1.0 << false;
        QTest::newRow("x step of 1") << 1.0 << 25.0 << false;
    }
    void grid()
    {
        QFETCH(double, stepX);
        QFETCH(double, stepY);
        QFETCH(bool, lines);
        CREPage page(&m_style, nullptr);
        page.setSize(QSizeF(100, 100));
        // Neither card nor render is set, so this is the editor's way of drawing, in which the
        // grid appears.
        CDrawMode m(nullptr);
        m.gridX = stepX;
        m.gridY = stepY;
        const QImage img = render(page, m);
        const QColor grid(222, 222, 222);
        const QColor white(Qt::white);
        // On the horizontal line at y = 25 and the vertical one at x = 50, between crossings.
        QCOMPARE(near(img.pixelColor(41, 99), grid, 2), lines);
        QCOMPARE(near(img.pixelColor(199, 141), grid, 2), lines);
        // Between the lines the paper must be exactly white, hence no tolerance.
        QVERIFY(near(img.pixelColor(41, 141), white, 0));
    }

    void background_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("withPicture");
        QTest::addColumn<QColor>("corner");
        QTest::addColumn<QColor>("farCorner");
        const QColor white(Qt::white);
        const QColor green(Qt::green);
        // Without a background both picture and colour are ignored, although both are set on the
        // page.
        QTest::newRow("none") << -1 << true << white << white;
        QTest::newRow("colour") << 3 << false << green << green;
        QTest::newRow("missing picture gives the colour") << 1 << false << green << green;
        // The picture covers only its own 10 x 10 units at the top left. The far corner stays
        // white, not green: the colour is not laid under a picture.
        QTest::newRow("picture at its own size") << 1 << true << kRed << white;
        QTest::newRow("picture stretched") << 2 << true << kRed << kRed;
        // Mode 0 falls back to the colour even though a picture is there.
        QTest::newRow("other mode with a picture") << 0 << true << green << green;
    }
    void background()
    {
        QFETCH(int, mode);
        QFETCH(bool, withPicture);
        QFETCH(QColor, corner);
        QFETCH(QColor, farCorner);
        CREPage page(&m_style, nullptr);
        page.setSize(QSizeF(100, 100));
        // The member is a qint8, and -1 is one of the values, so the cast has to keep the sign.
        page.pageBackground.mode = qint8(mode);
        page.pageBackground.color = Qt::green;
        if (withPicture)
            page.pageBackground.image = solidImage(10, 10, kRed);
        // At scale 1 a pixel is a unit: (2, 2) is inside the 10 x 10 picture and (90, 90) far
        // outside it.
        const QImage img = render(page, CDrawMode(nullptr), 1);
        QVERIFY(near(img.pixelColor(2, 2), corner));
        QVERIFY(near(img.pixelColor(90, 90), farCorner));
    }

    // A page fitted into a rectangle keeps its ratio and is centred.
    void fittedPage_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QRect>("target");
        QTest::addColumn<QRect>("paper");
        // The factor is the smaller of 400 / 100 and 200 / 100, that is 2, giving a paper of 200 x
        // 200. The 200 left over in width are halved, so it starts at 100.
        QTest::newRow("square into 2:1") << QSizeF(100, 100) << QRect(0, 0, 400, 200) << QRect(100, 0, 200, 200);
        // The factor is the smaller of 300 / 200 and 300 / 100, that is 1.5: a paper of 300 x 150
        // with (300 - 150) / 2 = 75 above it.
        QTest::newRow("wide into a square") << QSizeF(200, 100) << QRect(0, 0, 300, 300) << QRect(0, 75, 300, 150);
        // The factor is 1 and 100 units of width are left over. The margin counts from the
        // target's own corner: 20 + 50 = 70.
        QTest::newRow("offset target") << QSizeF(100, 100) << QRect(20, 10, 200, 100) << QRect(70, 10, 100, 100);
    }
    void fittedPage()
    {
        QFETCH(QSizeF, page);
        QFETCH(QRect, target);
        QFETCH(QRect, paper);
        CREPage p(&m_style, nullptr);
        p.setSize(page);
        QImage img(400, 300, QImage::Format_ARGB32);
        // Black, so that the white paper can be told from the margin, which the call must not
        // paint.
        img.fill(Qt::black);
        QPainter painter(&img);
        CDrawMode m(nullptr);
        p.draw(&painter, QRectF(target), &m, &m_style, true, false);
        painter.end();
        const QColor white(Qt::white);
        const QColor black(Qt::black);
        QVERIFY(near(img.pixelColor(paper.center()), white));
        // One pixel inside each corner, to stay clear of a blended edge.
        QVERIFY(near(img.pixelColor(paper.topLeft() + QPoint(1, 1)), white));
        QVERIFY(near(img.pixelColor(paper.bottomRight() - QPoint(1, 1)), white));
        // A paper that starts at the image's left edge has no margin to look at.
        if (paper.left() > 1)
            QVERIFY(near(img.pixelColor(paper.left() - 2, paper.center().y()), black));
        // Compared with the target's top, not with 0: with the offset target the paper touches the
        // target's top edge and there is no margin above it.
        if (paper.top() > target.top() + 1)
            QVERIFY(near(img.pixelColor(paper.center().x(), paper.top() - 2), black));
        QVERIFY(near(img.pixelColor(paper.right() + 2, paper.center().y()), black)
                || paper.right() + 2 >= img.width());
    }

    // A card of 0 x 0 (from a file or a dialog) shows nothing and divides by nothing.
    void pageWithoutArea_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QRectF>("target");
        QTest::newRow("empty page") << QSizeF(0, 0) << QRectF(0, 0, 100, 100);
        QTest::newRow("flat page") << QSizeF(100, 0) << QRectF(0, 0, 100, 100);
        QTest::newRow("empty target") << QSizeF(100, 100) << QRectF(0, 0, 0, 0);
    }
    void pageWithoutArea()
    {
        QFETCH(QSizeF, page);
        QFETCH(QRectF, target);
        CREPage p(&m_style, nullptr);
        p.setSize(page);
        // The red shape would show on the black image if the empty page drew anything.
        addElement(p, REKindShape, QRectF(0, 0, 50, 50))->setColor(kRed);
        QImage img(100, 100, QImage::Format_ARGB32);
        img.fill(Qt::black);
        QPainter painter(&img);
        CDrawMode m(nullptr);
        // Both ways of drawing are called: fitted into a target, where the page size would be a
        // divisor, and directly at the page's own size.
        p.draw(&painter, target, &m, &m_style, true, false);
        p.draw(&painter, &m, &m_style, true, false);
        painter.end();
        // QSizeF::isEmpty() is true when either side is 0, so the flat page goes on to the checks
        // below. With a normal page and an empty target, the second draw() does paint the page,
        // and the row checks only that the first call gets through.
        if (!page.isEmpty())
            return;
        QCOMPARE(countColour(img, Qt::black, img.rect()), 100 * 100);
        p.updatePreview(true);
        // The preview object exists, but its image is null: users of the preview have to check
        // isNull() and not only the pointer.
        QVERIFY(p.preview);
        QVERIFY(p.preview->isNull());
    }

    void preview_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QSize>("expected");
        // The longer side becomes 256 and the other follows: 840 x 256 / 1188 = 181.01, cut to
        // 181.
        QTest::newRow("A4") << QSizeF(840, 1188) << QSize(181, 256);
        QTest::newRow("landscape") << QSizeF(400, 200) << QSize(256, 128);
        // A page smaller than the preview is enlarged, so the longer side is 256 here too.
        QTest::newRow("small square") << QSizeF(100, 100) << QSize(256, 256);
    }
    void preview()
    {
        QFETCH(QSizeF, page);
        QFETCH(QSize, expected);
        CREPage p(&m_style, nullptr);
        p.setSize(page);
        // True asks for a black border, which is why the first and the last pixel are black while
        // the centre stays white.
        p.updatePreview(true);
        QVERIFY(p.preview);
        QCOMPARE(p.preview->size(), expected);
        QCOMPARE(p.preview->format(), QImage::Format_ARGB32);
        QCOMPARE(p.preview->pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(p.preview->pixelColor(expected.width() - 1, expected.height() - 1), QColor(Qt::black));
        QCOMPARE(p.preview->pixelColor(expected.width() / 2, expected.height() / 2), QColor(Qt::white));

        QImage *same = p.preview;
        p.updatePreview(false);
        // An unchanged size keeps the same image object and paints it anew, so a pointer held to
        // it stays valid; the corner has gone from black to white because the border is no longer
        // asked for.
        QCOMPARE(p.preview, same);
        QCOMPARE(p.preview->pixelColor(0, 0), QColor(Qt::white));

        // Width and height change places, so the old image no longer fits and the preview must
        // come out with its sides swapped too. For the square the size stays the same.
        p.setSize(QSizeF(page.height(), page.width()));
        p.updatePreview(false);
        QCOMPARE(p.preview->size(), expected.transposed());
    }

    void qrPicture()
    {
        // "HELLO" fits a version 1 symbol: 21 modules.
        const QImage qr = CREPageItem::qrCodeImage(QStringLiteral("HELLO"), Qt::black);
        // 21 modules of 10 pixels make 210, with no quiet zone around them. Pixel (5, 5) is
        // therefore in the middle of the first module, the corner of a finder pattern, and dark.
        QCOMPARE(qr.size(), QSize(210, 210));
        QCOMPARE(qr.pixelColor(5, 5), QColor(Qt::black));
        QCOMPARE(CREPageItem::barcodeImage(QStringLiteral("HELLO"), QrCode, Qt::black), qr);
        // Type 11 gives a null image instead of some other symbol, so callers have to check for
        // isNull().
        QVERIFY(CREPageItem::barcodeImage(QStringLiteral("HELLO"), 11, Qt::black).isNull());
    }

    // Pictures of barcodes and fields sit at the top of the item, placed by the alignment.
    void fittedPicture_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("left");
        // The numbers are Qt's alignment flags: 1 left, 2 right, 4 centred, 8 justified. The
        // symbol is square and the box 200 x 50, so the picture is 50 wide: centred it starts at
        // (200 - 50) / 2 = 75, at the right at 200 - 50 = 150.
        QTest::newRow("left") << 1 << 0;
        QTest::newRow("centred") << 4 << 75;
        QTest::newRow("right") << 2 << 150;
        QTest::newRow("not drawn") << 0 << -1;
        QTest::newRow("justified is not drawn") << 8 << -1;
    }
    void fittedPicture()
    {
        QFETCH(int, alignment);
        QFETCH(int, left);
        CREPage page(&m_style, nullptr);
        page.setSize(QSizeF(220, 70));
        CREPageItem *code = addElement(page, REKindBarcode, QRectF(10, 10, 200, 50));
        // The barcode type is left at its default; the expected positions rest on that being the
        // square QR symbol.
        code->setText(QStringLiteral("HELLO"));
        code->alignment = alignment;
        const QImage img = render(page, drawMode(Data, nullptr), 2);
        int firstDark = -1;
        int lowestDark = -1;
        // Goes column by column, so the first hit is the leftmost dark pixel. The outer condition
        // ends the search once it is found, as break leaves only the inner loop.
        for (int x = 0; x < img.width() && firstDark < 0; ++x) {
            for (int y = 0; y < img.height(); ++y) {
                if (img.pixelColor(x, y).lightness() < 128) {
                    firstDark = x;
                    break;
                }
            }
        }
        // The same from below, row by row, for the lowest dark pixel.
        for (int y = img.height() - 1; y >= 0 && lowestDark < 0; --y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).lightness() < 128) {
                    lowestDark = y;
                    break;
                }
        // With an alignment that draws nothing the page has to be blank; the drawing is in Data
        // mode, where no outline or marker is added.
        if (left < 0) {
            QCOMPARE(firstDark, -1);
            return;
        }
        // The symbol's top-left finder module is dark: its first dark column is the picture's
        // left. Sizes are cut to whole units, so the picture may be a unit narrower.
        QVERIFY2(qAbs(firstDark - (10 + left) * 2) <= 3, qPrintable(QString::number(firstDark)));
        // The box ends at 10 + 50 = 60 units, pixel 120: the picture fills the height of the box.
        QVERIFY2(qAbs(lowestDark - 60 * 2) <= 2, qPrintable(QString::number(lowestDark)));
    }

    void iconPictures_data()
    {
        QTest::addColumn<int>("iconNumber");
        QTest::addColumn<QPoint>("redAt");
        QTest::addColumn<QPoint>("blueAt");
        QTest::addColumn<QPoint>("whiteAt");
        // All side by side: red 10 x 10 at (1, 6), blue 10 x 20 at (12, 1), one unit apart.
        QTest::newRow("all") << 0 << QPoint(5, 10) << QPoint(16, 5) << QPoint(5, 3);
        // Numbers from 1 pick a single picture. (-1, -1) means that this colour is not looked for.
        QTest::newRow("first") << 1 << QPoint(5, 5) << QPoint(-1, -1) << QPoint(15, 5);
        // At (5, 15) only the 20-high blue picture can show; the red one would have ended at about
        // 10.
        QTest::newRow("second") << 2 << QPoint(-1, -1) << QPoint(5, 15) << QPoint(15, 5);
        QTest::newRow("past the last is the last") << 3 << QPoint(-1, -1) << QPoint(5, 15) << QPoint(15, 5);
    }
    void iconPictures()
    {
        QFETCH(int, iconNumber);
        QFETCH(QPoint, redAt);
        QFETCH(QPoint, blueAt);
        QFETCH(QPoint, whiteAt);
        Collection c;
        CREPage page(&m_style, &c.doc);
        page.setSize(QSizeF(100, 100));
        CREPageItem *content = addElement(page, REKindIconField, QRectF(0, 0, 80, 80));
        content->key = Collection::key(D::FT_ICON);
        // Keeps the pictures at their own size, on which the expected points rest; a fitted
        // picture would fill the 80 x 80 box.
        content->fitTo = 0;
        content->iconNumber = iconNumber;
        // Supplied before bindRecord(), which hands the list to the item.
        page.setIconImages({solidImage(10, 10, kRed), solidImage(10, 20, Qt::blue)});
        page.recordIndex = 0;
        page.bindRecord();
        const QImage img = render(page, drawMode(Data, &c.doc));
        // Turns a unit into the middle of its block of 4 x 4 pixels, away from edges: (5, 10)
        // becomes pixel (22, 42).
        auto at = [&](const QPoint &p) { return img.pixelColor(p.x() * 4 + 2, p.y() * 4 + 2); };
        if (redAt.x() >= 0)
            QVERIFY2(near(at(redAt), kRed), qPrintable(colourText(at(redAt))));
        if (blueAt.x() >= 0)
            QVERIFY2(near(at(blueAt), Qt::blue), qPrintable(colourText(at(blueAt))));
        QVERIFY2(near(at(whiteAt), Qt::white), qPrintable(colourText(at(whiteAt))));
    }

    void imageListPicture_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("listIndex");
        QTest::addColumn<QColor>("centre");
        QTest::newRow("data, first picture") << int(Data) << 0 << kRed;
        QTest::newRow("data, second picture") << int(Data) << 1 << QColor(Qt::blue);
        // Record 0 has pictures at 0 and 1 only. In print a missing picture leaves the paper
        // blank, with no placeholder.
        QTest::newRow("data, no such picture") << int(Data) << 2 << QColor(Qt::white);
        // The editor shows the style's placeholder even though the bound record has a picture.
        QTest::newRow("editor placeholder") << int(Editor) << 0 << QColor(Qt::green);
    }
    void imageListPicture()
    {
        QFETCH(int, mode);
        QFETCH(int, listIndex);
        QFETCH(QColor, centre);
        Collection c;
        // A style of its own, because the placeholder is changed and the shared one must stay as
        // it is.
        CStyle style;
        style.picturePlaceholder = solidImage(20, 20, Qt::green);
        CREPage page(&style, &c.doc);
        page.setSize(QSizeF(100, 100));
        CREPageItem *content = addElement(page, REKindImageField, QRectF(0, 0, 60, 60));
        content->key = Collection::key(D::FT_IMAGELIST);
        content->listIndex = listIndex;
        page.recordIndex = 0;
        page.bindRecord();
        const QImage img = render(page, drawMode(mode, &c.doc), 2);
        // Each picture fills the item's width or height from its top-left; (40, 30) lies in all
        // of them and clear of the editor's picture number.
        const QColor seen = img.pixelColor(80, 60);
        QVERIFY2(near(seen, centre, 40), qPrintable(colourText(seen)));
    }

    // Texts are checked by what the elements write, never by glyph pixels.
    void writtenTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("literal");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize"); // -1: the font stays in points
        // A point size of 15 becomes 18 pixels (18.75 cut).
        QTest::newRow("field in the editor") << int(REKindField) << int(Editor) << false << "Value" << 18;
        QTest::newRow("field, plain text") << int(REKindField) << int(-1) << false << "Value" << -1;
        QTest::newRow("label in the editor") << int(REKindLabel) << int(Editor) << false << "Caption" << -1;
        QTest::newRow("label in print") << int(REKindLabel) << int(Data) << false << "Caption" << 18;
        QTest::newRow("typed text in the editor") << int(REKindLabel) << int(Editor) << true << "Typed" << 18;
        QTest::newRow("static text") << int(REKindText) << int(Data) << false << "Static" << -1;
    }
    void writtenTexts()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(bool, literal);
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        CREPage page(&m_style, nullptr);
        page.setSize(QSizeF(300, 100));
        CREPageItem *content = addElement(page, kind, QRectF(10, 10, 280, 80));
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(15);
        content->setFont(font);
        content->literalText = literal;
        content->setText(text);
        // -1 stands for a preview drawn as plain text, which is a flag of its own and not a mode.
        CDrawMode m = drawMode(mode == -1 ? Preview : mode, nullptr);
        m.plainText = mode == -1;
        PaintRecorder device;
        recordTexts(page, m, device);
        // Joined without a separator, since a text may reach the device in several pieces. A
        // failed comparison leaves the slot here, so first() below is not called on an empty list.
        QCOMPARE(device.textList().join(QString()), text);
        // QFont::pixelSize() is -1 while the size is set in points, which is why -1 in a row means
        // "not converted".
        QCOMPARE(device.texts.first().font.pixelSize(), pixelSize);
        if (pixelSize < 0)
            QCOMPARE(device.texts.first().font.pointSize(), 15);
    }

    // A text longer than its box shows whole lines only, in every way a field or a label is
    // drawn: the box's last pixel rows hold no ink, yet its first line shows. A box lower than
    // one line still shows that line, cut at the box's bottom: never nothing.
    void longTextsShowWholeLines_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("literal");
        QTest::addColumn<int>("height");
        const struct
        {
            const char *name;
            int kind;
            int mode;
            bool literal;
        } ways[] = {{"field in print", REKindField, Data, false},
                    {"field in a preview", REKindField, Preview, false},
                    {"field, plain text", REKindField, -1, false},
                    {"field in the editor", REKindField, Editor, false},
                    {"label in print", REKindLabel, Data, false},
                    {"label in the editor", REKindLabel, Editor, false},
                    {"typed text", REKindLabel, Data, true},
                    {"typed text in the editor", REKindLabel, Editor, true}};
        // 18-pixel text: one line fits 36 units, the second would be cut through; 14 units are
        // lower than one line.
        for (const auto &w : ways) {
            // Two heights for each way give 16 rows; the height is part of the name so that the
            // names stay distinct.
            for (int height : {36, 14})
                QTest::newRow(qPrintable(QStringLiteral("%1, box of %2").arg(QLatin1String(w.name)).arg(height)))
                    << w.kind << w.mode << w.literal << height;
        }
    }
    void longTextsShowWholeLines()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(bool, literal);
        QFETCH(int, height);
        CREPage page(&m_style, nullptr);
        page.setSize(QSizeF(300, 100));
        const QRectF box(20, 10, 200, height);
        CREPageItem *content = addElement(page, kind, box);
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(15);
        content->setFont(font);
        content->literalText = literal;
        // Long enough to need several lines in a box 200 units wide, so there is always a line
        // that does not fit.
        content->setText(QStringLiteral("Australia Birds 2004, 10 c, Definitives of the Commonwealth"));
        CDrawMode m = drawMode(mode == -1 ? Preview : mode, nullptr);
        m.plainText = mode == -1;
        // Without the outline the box's edges hold no lines that could be taken for text.
        m.boundaries = false;
        const double scale = 4;
        const QImage img = render(page, m, scale);
        // Only the text is dark: the editor's marker picture is light grey at most.
        const auto inkInRow = [&](int y) {
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 100)
                    return true;
            return false;
        };
        const int top = int(box.top() * scale);
        // With a box 36 high this is (10 + 36) * 4 = 184, so rows 40 to 183 belong to the box.
        const int bottom = int(box.bottom() * scale); // the first row below the box
        int inkRows = 0;
        for (int y = top; y < bottom; ++y)
            inkRows += inkInRow(y) ? 1 : 0;
        // More than 12 rows at scale 4 are over 3 units of ink, enough to show that a line was
        // drawn and not just a stray mark.
        QVERIFY2(inkRows > 12, qPrintable(QStringLiteral("%1 rows of the box hold ink").arg(inkRows)));
        for (int y = bottom; y < img.height(); ++y)
            QVERIFY2(!inkInRow(y), "ink below the box");
        // The box of 14 units is lower than one line, which is then cut at its lower edge, so ink
        // in the last rows is right there.
        if (height < 20)
            return;
        // A typed text's lines end a unit above the box: its cut would lie there.
        for (int y = bottom - 6; y < bottom; ++y)
            QVERIFY2(!inkInRow(y), "a line is cut by the box's lower edge");
    }

    void placeholderNumbers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("texts");
        // The numbers shown count from 1, the stored ones from 0: position 0 is written as "1" and
        // order 0 as "#1". In print neither appears.
        QTest::newRow("first picture") << int(REKindImageField) << int(Editor) << 0 << QStringList{"1"};
        QTest::newRow("third picture") << int(REKindImageField) << int(Preview) << 2 << QStringList{"3"};
        QTest::newRow("picture in print") << int(REKindImageField) << int(Data) << 0 << QStringList();
        QTest::newRow("first block reference") << int(REKindBlock) << int(Editor) << 0 << QStringList{"#1"};
        QTest::newRow("third block reference") << int(REKindBlock) << int(Preview) << 2 << QStringList{"#3"};
        QTest::newRow("block reference in print") << int(REKindBlock) << int(Data) << 2 << QStringList();
    }
    void placeholderNumbers()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(int, number);
        QFETCH(QStringList, texts);
        CREPage page(&m_style, nullptr);
        page.setSize(QSizeF(300, 100));
        CREPageItem *content = addElement(page, kind, QRectF(10, 10, 200, 80));
        // A picture field takes its number from listIndex, a block reference from order. The
        // reference gets -1, the value that hides it in print, and still has to show its number in
        // the editor and the preview.
        content->listIndex = kind == REKindImageField ? number : -1;
        content->order = number;
        CDrawMode m = drawMode(mode, nullptr);
        PaintRecorder device;
        recordTexts(page, m, device);
        QCOMPARE(device.textList(), texts);
    }

    // In print a block reference draws its block bound to the reference's own record.
    void blockBoundToItsRecord()
    {
        Collection c;
        // Declared before the page that refers to it: the reference holds a plain pointer, and
        // locals are destroyed in reverse order, so the block outlives its user.
        CREPage block(&m_style, &c.doc);
        block.setSize(QSizeF(200, 50));
        CREPageItem *value = addElement(block, REKindField, QRectF(0, 0, 150, 25));
        value->key = Collection::key(D::FT_STRING);
        // A text that must be gone after drawing; if it were still there, the block would have
        // been drawn without being bound.
        value->setText(QStringLiteral("editor"));
        CREPageItem *number = addElement(block, REKindLabel, QRectF(150, 0, 50, 25));
        number->key = QStringLiteral("#pagenumber");

        CREPage page(&m_style, &c.doc);
        page.setSize(QSizeF(300, 100));
        CREPageItem *reference = addElement(page, REKindBlock, QRectF(10, 10, 200, 50));
        reference->block = &block;
        // Record and page number are set on the reference only. Drawing has to pass them to the
        // block and bind it, which the checks below read back from the block's own items.
        reference->recordIndex = 1;
        reference->pageNumber = 3;
        // 0 or more makes the reference visible in print; -1, used further down, hides it.
        reference->listIndex = 0;

        const CDrawMode data = drawMode(Data, &c.doc);
        PaintRecorder device;
        recordTexts(page, data, device);
        QCOMPARE(block.recordIndex, 1);
        QCOMPARE(value->displayText(), QStringLiteral("Inverted Jenny"));
        QCOMPARE(number->displayText(), QStringLiteral("3"));
        // The pieces are joined with a space, because the value may be written word by word.
        QVERIFY2(device.textList().join(' ').contains(QStringLiteral("Inverted Jenny")),
                 qPrintable(device.textList().join('|')));

        // A hidden reference draws nothing in print.
        reference->listIndex = -1;
        // Record 0 would give "Penny Black". The value still being "Inverted Jenny" at the end
        // shows that a hidden reference does not even bind its block.
        reference->recordIndex = 0;
        PaintRecorder hidden;
        recordTexts(page, data, hidden);
        QVERIFY(hidden.texts.isEmpty());
        QCOMPARE(value->displayText(), QStringLiteral("Inverted Jenny"));
    }

    // A block that holds a reference to itself, directly or through another block.
    void blockReferencingItself_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("throughAnother");
        QTest::newRow("print") << int(Data) << false;
        QTest::newRow("editor") << int(Editor) << false;
        QTest::newRow("print, through another block") << int(Data) << true;
        QTest::newRow("editor, through another block") << int(Editor) << true;
    }
    void blockReferencingItself()
    {
        QFETCH(int, mode);
        QFETCH(bool, throughAnother);
        CREPage first(&m_style, nullptr);
        CREPage second(&m_style, nullptr);
        first.setSize(QSizeF(100, 100));
        second.setSize(QSizeF(100, 100));
        CREPageItem *inFirst = addElement(first, REKindBlock, QRectF(10, 10, 50, 50));
        // In the direct rows the second block is never reached; in the others the chain runs
        // first, second, first.
        inFirst->block = throughAnother ? &second : &first;
        CREPageItem *inSecond = addElement(second, REKindBlock, QRectF(10, 10, 50, 50));
        inSecond->block = &first;

        CREPage page(&m_style, nullptr);
        page.setSize(QSizeF(100, 100));
        addElement(page, REKindBlock, QRectF(0, 0, 100, 100))->block = &first;
        // Coming back from this call is the main check, since a reference followed without limit
        // would never end.
        render(page, drawMode(mode, nullptr), 1);
        // The mark that a block is being drawn has to be taken back on the way out, also where a
        // nested drawing was refused.
        QVERIFY(!first.isBeingDrawn());
        QVERIFY(!second.isBeingDrawn());
    }

    // The font engine renders small letters as pictures for the painter's transform, and none
    // wider than 32767 pixels. Under a transform that stretches one direction thousands of times
    // past the other, or flattens the text, an element's text is left out and the rest of the
    // page drawn: whether the transform is the element's own (one no template may hold) or comes
    // of blocks drawn inside blocks, each placed as far stretched as an element may be.
    void textTheFontEngineCannotRenderIsLeftOut_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("road");
        for (int mode : {int(Editor), int(Preview), int(Data)}) {
            const char *name = mode == Editor ? "editor" : mode == Preview ? "preview" : "print";
            // addRow() builds the name in printf style, so each of the three modes gets rows with
            // names of their own.
            QTest::addRow("%s, the element's own stretch", name) << mode << "stretched";
            QTest::addRow("%s, the element's own flattening", name) << mode << "flattened";
            QTest::addRow("%s, blocks inside blocks", name) << mode << "blocks";
        }
    }
    void textTheFontEngineCannotRenderIsLeftOut()
    {
        QFETCH(int, mode);
        QFETCH(QString, road);
        // Places a typed label: key and literalText are both set, so the text is written as it
        // stands and no field is looked up. The label is returned so that its frame can be given a
        // transform.
        const auto typed = [](CREPage &on, const QRectF &rect, const QString &text) {
            CREPageItem *label = addElement(on, REKindLabel, rect);
            label->key = QStringLiteral("#text");
            label->literalText = true;
            label->setText(text);
            label->setFont(QFont(QStringLiteral("Arial"), 40));
            return label;
        };
        CREPage inner(&m_style, nullptr);
        CREPage outer(&m_style, nullptr);
        CREPage page(&m_style, nullptr);
        for (CREPage *p : {&inner, &outer, &page})
            p->setSize(QSizeF(300, 300));
        // The plain text on the same page proves that only the stretched element is left out, not
        // the drawing that follows it. It is added first and lies below the others' area.
        typed(page, QRectF(0, 200, 300, 80), QStringLiteral("Shown"));
        if (road == QLatin1String("blocks")) {
            // Scales of 4 and 0.25 differ by a factor of 16, which is still allowed for one
            // element. It is applied three times, on the label, on toInner and on toOuter: 64
            // against 1/64, a factor of 4096, so the limit has to be checked on the combined
            // transform as well.
            const QTransform stretch = QTransform::fromScale(4, 0.25);
            QVERIFY(CREPageItem::isDrawableTransform(stretch));
            typed(inner, QRectF(0, 0, 100, 100), QStringLiteral("Stretched"))->frameItem->setTransform(stretch);
            CREPageItem *toInner = addElement(outer, REKindBlock, QRectF(0, 0, 100, 100));
            toInner->block = &inner;
            // References are given a listIndex of 0 because a negative one would hide them in
            // print, and the text would be missing for the wrong reason.
            toInner->listIndex = 0;
            toInner->frameItem->setTransform(stretch);
            CREPageItem *toOuter = addElement(page, REKindBlock, QRectF(0, 0, 100, 100));
            toOuter->block = &outer;
            toOuter->listIndex = 0;
            toOuter->frameItem->setTransform(stretch);
        } else {
            // The first transform scales by 1000 and 0.0001, a ratio of ten million. The second
            // has the determinant 1000 * 1000 - 1000 * 1000 = 0, so it squeezes the plane onto a
            // line and cannot be inverted.
            const QTransform own = road == QLatin1String("stretched") ? QTransform(1000, 0, 0, 1e-4, 0, 0)
                                                                        : QTransform(1000, 1000, 1000, 1000, 0, 0);
            QVERIFY(!CREPageItem::isDrawableTransform(own));
            typed(page, QRectF(0, 0, 100, 100), QStringLiteral("Stretched"))->frameItem->setTransform(own);
        }
        // On pixels, where the font engine renders the letters.
        render(page, drawMode(mode, nullptr), 1);
        PaintRecorder device;
        recordTexts(page, drawMode(mode, nullptr), device);
        const QStringList texts = device.textList();
        // Both halves are needed: "Stretched" missing alone would also be true of a page that drew
        // nothing.
        QVERIFY2(texts.contains(QStringLiteral("Shown")) && !texts.contains(QStringLiteral("Stretched")),
                 qPrintable(texts.join('|')));
    }

    void blockPreviewInTheEditor_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QColor>("centre");
        // The preview at 0.8 opacity over the white paper.
        QTest::newRow("editor") << int(Editor) << QColor(255, 51, 51);
        QTest::newRow("print") << int(Data) << QColor(Qt::white);
    }
    void blockPreviewInTheEditor()
    {
        QFETCH(int, mode);
        QFETCH(QColor, centre);
        // Declared before the page, because the reference keeps only a pointer to it.
        QImage preview = solidImage(10, 10, kRed);
        CREPage page(&m_style, nullptr);
        page.setSize(QSizeF(100, 100));
        CREPageItem *reference = addElement(page, REKindBlock, QRectF(0, 0, 100, 100));
        reference->blockPreview = &preview;
        const QImage img = render(page, drawMode(mode, nullptr), 1);
        // (70, 70) is inside the preview once its 10 x 10 pixels are stretched over the whole
        // element.
        const QColor seen = img.pixelColor(70, 70);
        QVERIFY2(near(seen, centre, 3), qPrintable(colourText(seen)));
    }

    void searchCoversField_data()
    {
        QTest::addColumn<bool>("condition");
        QTest::addColumn<int>("fieldIndex");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("covered");
        // Without a condition there is nothing to restrict the search, so the field counts as
        // covered.
        QTest::newRow("no condition") << false << 0 << QStringList() << true;
        QTest::newRow("the tested field") << true << int(D::FT_STRING) << QStringList() << true;
        QTest::newRow("another field") << true << int(D::FT_TEXT) << QStringList() << false;
        // The field index points elsewhere, so only the key list can match: it holds "f3", the key
        // of the item's FT_STRING field.
        QTest::newRow("in the key list") << true << 0 << QStringList{"f4", "f3"} << true;
        QTest::newRow("key list is case-sensitive") << true << 0 << QStringList{"F3"} << false;
        // An index that belongs to no field must give false and not reach past the header's
        // fields.
        QTest::newRow("field index outside") << true << 99 << QStringList() << false;
    }
    void searchCoversField()
    {
        QFETCH(bool, condition);
        QFETCH(int, fieldIndex);
        QFETCH(QStringList, keys);
        QFETCH(bool, covered);
        Collection c;
        CREPageItem item(&c.doc);
        item.setKind(REKindField);
        item.key = Collection::key(D::FT_STRING);
        D::sFormulaElement search;
        search.fieldIndex = fieldIndex;
        search.extraTexts = keys;
        QCOMPARE(item.searchCoversField(condition ? &search : nullptr), covered);
    }

    // A marked value is HTML already: it must reach the layout as marks, with the value itself
    // escaped once.
    void searchHitsMarked()
    {
        Collection c;
        // A filter id together with a condition makes the search whose hits are marked; the
        // condition looks for "Black" in the FT_STRING field.
        c.doc.filterId = 1;
        c.doc.searchFilter.conditions.append(filterCondition(0, D::FT_STRING, D::FO_CONTAINS, "Black"));
        CREPageItem item(&c.doc);
        item.setKind(REKindField);
        // The value contains tags of its own, which must come out as visible characters and not as
        // bold text.
        item.setText(QStringLiteral("<b>Penny</b> Black"));
        const QFont font(QStringLiteral("Arial"), 12);
        // The last argument asks for the marks, the one before it for the cut that previews use.
        const QString html = item.fieldValueHtml(font, QSizeF(200, 40), false, true);
        QVERIFY2(html.contains(QStringLiteral("<span style=\"background-color: #F6CA29\">Black</span>")),
                 qPrintable(html));
        QVERIFY2(html.contains(QStringLiteral("&lt;b&gt;Penny&lt;/b&gt;")), qPrintable(html));
        // Guards the order of the two steps: the value is escaped first and the marks put in
        // afterwards. Escaping the marked text would turn the spans into readable "<span".
        QVERIFY2(!html.contains(QStringLiteral("&lt;span")), qPrintable(html));
        const QString plain = item.fieldValueHtml(font, QSizeF(200, 40), false, false);
        QVERIFY(!plain.contains(QStringLiteral("#F6CA29")));
        QVERIFY2(plain.contains(QStringLiteral("&lt;b&gt;Penny&lt;/b&gt;")), qPrintable(plain));
    }

    void searchHitsDrawn_data()
    {
        QTest::addColumn<bool>("highlight");
        QTest::addColumn<bool>("marked");
        QTest::newRow("highlighting") << true << true;
        QTest::newRow("not highlighting") << false << false;
    }
    void searchHitsDrawn()
    {
        QFETCH(bool, highlight);
        QFETCH(bool, marked);
        Collection c;
        c.doc.filterId = 1;
        c.doc.searchFilter.conditions.append(filterCondition(0, D::FT_STRING, D::FO_CONTAINS, "Black"));
        CREPage page(&m_style, &c.doc);
        page.setSize(QSizeF(300, 100));
        CREPageItem *value = addElement(page, REKindField, QRectF(10, 10, 280, 80));
        value->key = Collection::key(D::FT_STRING);
        page.recordIndex = 0;
        page.bindRecord();
        // The filter is the same in both rows; only this flag decides whether the hits of an
        // active search are coloured.
        page.searchHighlight = highlight;
        const QImage img = render(page, drawMode(Data, &c.doc), 2);
        // The background behind "Black" is a solid area, so it gives many pixels of the exact
        // colour, while an unmarked page is expected to give next to none.
        const int hits = countColour(img, kHit, img.rect());
        QVERIFY2((hits > 20) == marked, qPrintable(QString::number(hits)));
    }

    // Previews lay out only about what their area can show.
    void previewTextCut()
    {
        CREPageItem item(nullptr);
        item.setKind(REKindField);
        item.setText(QString(5000, QLatin1Char('x')));
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(20);
        const QSizeF area(100, 40);
        // The letters are counted in the finished HTML, so the count of exactly 5000 also relies
        // on the markup around the value containing no x.
        const int whole = item.fieldValueHtml(font, area, false, false).count(QLatin1Char('x'));
        const int cut = item.fieldValueHtml(font, area, true, false).count(QLatin1Char('x'));
        QCOMPARE(whole, 5000);
        // About 18 dots a line and under 3 lines: an estimate of some 50, and 200 kept beyond it.
        QVERIFY2(cut > 200 && cut < 300, qPrintable(QString::number(cut)));
    }

    // Symbols drawn on a real page scan.
    void barcodesOnAPageScan()
    {
        const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        // A missing reader makes the test fail instead of skipping it, so the check cannot drop
        // out unnoticed.
        QVERIFY2(!zbar.isEmpty(), "zbarimg (Debian zbar-tools, installed by tools/setup.sh) is needed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        CREPage page(&m_style, nullptr);
        page.setSize(QSizeF(700, 200));
        struct Symbol
        {
            int type;
            QString text;
            double x;
        };
        const QList<Symbol> symbols{{QrCode, QStringLiteral("Zentari 60"), 20},
                                    {Ean13, QStringLiteral("123456789012"), 200},
                                    {Code128, QStringLiteral("ZT-60"), 450}};
        for (const Symbol &s : symbols) {
            const QImage picture = CREPageItem::barcodeImage(s.text, s.type, Qt::black);
            QVERIFY(!picture.isNull());
            // The QR picture has 10 pixels a module, the bars one or more: a QR module becomes
            // 6 page pixels below, a bar module 3.
            const double width = s.type == QrCode ? picture.width() / 5.0 : picture.width();
            // Keeps the picture's ratio, so that it fills the element without an empty margin or
            // distortion.
            const double height = picture.height() * width / picture.width();
            CREPageItem *item = addElement(page, REKindBarcode, QRectF(s.x, 20, width, height));
            item->barcodeType = s.type;
            item->setText(s.text);
        }
        const QImage img = render(page, drawMode(Data, nullptr), 3);
        const QString file = dir.filePath(QStringLiteral("page.png"));
        QVERIFY(img.save(file));
        QProcess p;
        p.start(zbar, QStringList{"--nodbus", "-q", "--raw", file});
        QVERIFY(p.waitForFinished(60000));
        QStringList found = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // The order in which the reader reports symbols is not part of the check. The expected
        // list is in sorted order by character code, where "ZT" comes before "Ze" because capitals
        // precede small letters.
        found.sort();
        QCOMPARE(found, (QStringList{"1234567890128", "ZT-60", "Zentari 60"}));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it; without it
// the meta-object through which Qt Test finds the slots would be missing.
ZT_TEST_GUI_MAIN(TestReportPage)
#include "tst_reportpage.moc"
