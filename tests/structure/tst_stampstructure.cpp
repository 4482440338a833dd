/*
 * Pins down the structure that buildStampCollectionStructure() gives to a stamp collection:
 * fields, forms, value lists, template record, default layout and picture. One shared build serves
 * the large field table, while tests that change a document or need other input build into an Env
 * of their own. Expected values are written out as they are stored, so a change in the builder
 * shows up as a difference in a named field. The last test sends the built document through save
 * and load and compares both sides by their textual descriptions.
 */
#include <QtTest>

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CStorage.h"
#include "DocumentEnv.h"
#include "FieldNodes.h"
#include "PresetValueLists.h"
#include "StampCollectionStructure.h"
#include "ZtTestEnvironment.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <memory>

using D = CDataFile;

namespace {

using Env = DocumentEnv;

// Makes a one-colour picture, so that a test can recognise it by its size or by a single pixel.
QImage solid(int w, int h, QColor colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// The parts of a definition the builder sets; the writer adds its own properties.
QString describe(const D::sheaderdata &h)
{
    // Both slot limits are included, and intSlot() returns a pointer to the number, hence the
    // dereference. Going through the slots covers the integer settings without naming each one.
    QStringList ints;
    for (int slot = D::sheaderdata::FIRST_INT_SLOT; slot <= D::sheaderdata::LAST_INT_SLOT; ++slot)
        ints.append(QString::number(*h.intSlot(slot)));
    return QStringList{QString::number(h.type), h.caption, h.label, h.key, h.values.join(QLatin1Char(';')),
                       ints.join(QLatin1Char(',')), h.extraText, QString::number(h.align)}
        .join(QLatin1Char('/'));
}

// Keeps the order of the header, so two documents with the same fields in a different order do not
// compare as equal.
QStringList describeAll(const D &doc)
{
    QStringList all;
    for (const D::sheaderdata &h : doc.doc.docHeader)
        all.append(describe(h));
    return all;
}

QStringList formNames(const D &doc)
{
    QStringList names;
    for (const D::sForm &f : doc.doc.forms)
        names.append(f.name);
    return names;
}

} // namespace

// The temporary image folder holds a stock picture of known colour and size, which keeps the
// results independent of the shipped images, except in the tests that use the program's image
// folder on purpose.
class TestStampStructure : public QObject
{
    Q_OBJECT

    QTemporaryDir m_images;
    std::unique_ptr<Env> m_built; // one build that the field table reads

private slots:
    void initTestCase()
    {
        QVERIFY(m_images.isValid());
        // The builder loads this file name when it is given no tile. It has to exist before the
        // first build below.
        QVERIFY(solid(96, 96, Qt::darkGreen).save(m_images.path() + "/ctstamp06.png"));
        m_built = std::make_unique<Env>();
        // A null QImage means that no tile was chosen, so the stock picture is used.
        buildStampCollectionStructure(m_built->doc, QStringLiteral("x"), QImage(), m_images.path());
    }

    void cleanupTestCase() { m_built.reset(); }

    void wholeDocument()
    {
        Env e;
        buildStampCollectionStructure(e.doc, QStringLiteral("My stamps"), QImage(), m_images.path());
        const D::sdocdata &d = e.doc.doc;
        QCOMPARE(d.docName, QStringLiteral("My stamps"));
        QCOMPARE(d.docType, 23);
        QCOMPARE(d.docHeader.size(), 28);
        QCOMPARE(formNames(e.doc), (QStringList{"Main", "Item details"}));
        QVERIFY(d.records.isEmpty());
        // No tile: the stock picture as it was loaded.
        QCOMPARE(d.picture.size(), QSize(96, 96));
        // The colour proves that the picture came from the folder passed in and not from the
        // program's own images.
        QCOMPARE(d.picture.pixelColor(10, 10), QColor(Qt::darkGreen));
        // Both anchors and the plus sign together demand at least one character and nothing but
        // lower-case hexadecimal digits.
        QVERIFY(QRegularExpression("^[0-9a-f]+$").match(d.cfuid).hasMatch());
    }

    void templateRecord()
    {
        Env e;
        buildStampCollectionStructure(e.doc, QStringLiteral("x"), QImage(), m_images.path());
        const D::slinedata *t = e.doc.doc.templateRecord;
        QVERIFY(t);
        QCOMPARE(t->fieldCount(), 28);
        // The fields of a record run parallel to the header: field i of the template has to have
        // the type of header entry i.
        for (int i = 0; i < 28; ++i) {
            const D::sheaderdata &h = e.doc.doc.docHeader.at(i);
            QCOMPARE(t->fields.at(i)->type, h.type);
            switch (h.type) {
            case D::FT_INTEGER:
                // A new item counts as one piece, so quantity starts at 1. The other integer
                // field, qtyi, starts at 0.
                QCOMPARE(t->intValue(i, h.type), h.key == "quantity" ? 1 : 0);
                break;
            case D::FT_NUMBER:
                QCOMPARE(t->numberValue(i, h.type), 0.0);
                break;
            case D::FT_DATE: // a date node starts at its own default, not at 0
                QCOMPARE(t->intValue(i, h.type), D::sfieldDate::kDefault);
                break;
            case D::FT_STRING:
            case D::FT_TEXT:
            case D::FT_CATEGORY:
            case D::FT_FIXEDCATEGORY:
                // Status is the one text-like field with a preset value; the others start empty.
                QCOMPARE(t->stringValue(i, h.type), h.key == "stat" ? QStringLiteral("In collection") : QString());
                break;
            // For image lists and icons only the node type, compared above, is checked.
            default:
                break;
            }
        }
    }

    void fields_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("captionCell");
        QTest::addColumn<int>("captionSize");
        QTest::addColumn<int>("editorCell");
        QTest::addColumn<int>("editorSize");
        QTest::addColumn<int>("gridPosition");
        QTest::addColumn<int>("gridWidth");
        QTest::addColumn<int>("listKind");
        QTest::addColumn<int>("auxCode");
        QTest::addColumn<bool>("currency");
        QTest::addColumn<int>("previewStyle");
        QTest::addColumn<int>("previewOrder");
        QTest::addColumn<int>("previewArea");
        QTest::addColumn<int>("valueCount");

        // Cells and sizes written out as stored: row << 8 | column, height << 8 | width.
        int next = 0;
        // The lambda numbers the rows through the captured counter, so the order of the calls
        // below is the expected order of the fields. A new field has to be inserted at its place
        // in the document, which shifts the index of the rows after it. The key also serves as the
        // row's name in the test output.
        auto row = [&next](int t, const char *c, const char *k, int form, int cc, int cs, int ec, int es, int gp, int gw,
                      int lk, int aux, bool cur, int style, int po, int pa, int values) {
            QTest::newRow(k) << next++ << t << QString::fromLatin1(c) << QString::fromLatin1(k) << form << cc << cs << ec << es
                             << gp << gw << lk << aux << cur << style << po << pa << values;
        };
        // clang-format off
        row(D::FT_STRING, "Title", "title",                1, 0x0101, 0x023D, 0x0301, 0x043D, 2, 150, 1, 1, false, 1,   0, 4,   0);
        // The thumbnail has no place on a form: form, cells and sizes are all 0, and it appears
        // only in the grid and the preview.
        row(D::FT_ICON, "Thumbnail", "thumb",              0, 0,      0,      0,      0,      1,  70, 0, 0, false, 0, 100, 0,   0);
        // Caption cell 0x3001 is row 48, column 1, and editor size 0x1050 is 16 rows high and 80
        // columns wide, the full width of the form.
        row(D::FT_IMAGELIST, "Images", "images",           1, 0x3001, 0x0228, 0x3201, 0x1050, 0, 130, 3, 4, false, 1,  30, 1,   0);
        // Caption and editor are stacked: the caption starts at row 19 and is 2 high, so the
        // editor starts at row 21; that one is 3 high and ends where the caption of series starts,
        // at row 24.
        row(D::FT_CATEGORY, "Country", "country",          1, 0x1301, 0x0222, 0x1501, 0x0322, 0,  60, 1, 3, false, 0,   3, 3, 257);
        // This is a category with a list of years, not a date field; 1900 to 2011 makes 112
        // values. The real date field is adate.
        row(D::FT_CATEGORY, "Date", "date",                1, 0x0832, 0x020C, 0x0A32, 0x030C, 4,  60, 1, 2, false, 0,   4, 3, 112);
        row(D::FT_STRING, "Code", "id",                    1, 0x013F, 0x0213, 0x033F, 0x0413, 5, 120, 1, 6, false, 0,   1, 5,   0);
        row(D::FT_FIXEDCATEGORY, "Status", "stat",         1, 0x2414, 0x0214, 0x2614, 0x0314, 0, 100, 1, 6, false, 0,  11, 3,   6);
        row(D::FT_CATEGORY, "Perforations", "perfs",       1, 0x0E3C, 0x020A, 0x103C, 0x030A, 0, 100, 1, 1, false, 0,  15, 0,   0);
        // Six fields share form row 8 with one free column between neighbours: quantity starts at
        // column 1 and is 9 wide, so condition follows at 11, then value at 28, denom at 37, date
        // at 50 and cat at 63. Widening one of them means moving those to its right.
        row(D::FT_INTEGER, "Quantity", "quantity",         1, 0x0801, 0x0209, 0x0A01, 0x0309, 6,  60, 1, 3, false, 0,   7, 3,   0);
        // Price and value are the two rows with the currency flag; fields() checks that the others
        // do not have it.
        row(D::FT_NUMBER, "Price", "price",                1, 0x2429, 0x020A, 0x2629, 0x030A, 0,  60, 1, 3, true,  0,   8, 3,   0);
        row(D::FT_NUMBER, "Est.Value", "value",            1, 0x081C, 0x0208, 0x0A1C, 0x0308, 0,  60, 1, 3, true,  0,   9, 3,   0);
        row(D::FT_STRING, "Denomination", "denom",         1, 0x0825, 0x020C, 0x0A25, 0x030C, 7,  90, 1, 3, false, 0, 100, 0,   0);
        row(D::FT_CATEGORY, "Catalogue", "cat",            1, 0x083F, 0x0213, 0x0A3F, 0x0313, 8, 100, 1, 6, false, 0,   2, 3,  15);
        row(D::FT_CATEGORY, "Material", "media",           1, 0x1826, 0x0215, 0x1A26, 0x0315, 0,  60, 1, 6, false, 0,  20, 0,   7);
        row(D::FT_CATEGORY, "Shape", "shape",              1, 0x1337, 0x0210, 0x1537, 0x0310, 0,  60, 1, 6, false, 0,  18, 0,   6);
        row(D::FT_CATEGORY, "Location", "loct",            1, 0x1E01, 0x0222, 0x2001, 0x0322, 0,  60, 1, 6, false, 0,  12, 3,   0);
        row(D::FT_CATEGORY, "Series", "series",            1, 0x1801, 0x0222, 0x1A01, 0x0322, 0,  60, 1, 6, false, 0,   6, 3,   0);
        row(D::FT_CATEGORY, "Watermark", "wtm",            1, 0x0E47, 0x020B, 0x1047, 0x030B, 0,  60, 1, 6, false, 0,  19, 0,   2);
        row(D::FT_DATE, "Date Acquired", "adate",          1, 0x2401, 0x0211, 0x2601, 0x0311, 0,  60, 1, 6, false, 0,  22, 0,   0);
        row(D::FT_CATEGORY, "Category", "categ",           1, 0x0E01, 0x0222, 0x1001, 0x0322, 4,  90, 1, 6, false, 0,   5, 3,  30);
        row(D::FT_CATEGORY, "Condition", "condition",      1, 0x080B, 0x0210, 0x0A0B, 0x0310, 5,  80, 1, 6, false, 0,  10, 3,  25);
        row(D::FT_CATEGORY, "Color", "color",              1, 0x0E26, 0x0215, 0x1026, 0x0315, 0,  60, 1, 6, false, 0,  16, 0,  16);
        row(D::FT_STRING, "Size", "size",                  1, 0x1326, 0x0210, 0x1526, 0x0310, 0,  60, 1, 6, false, 0,  17, 0,   0);
        row(D::FT_INTEGER, "Qty Iss.", "qtyi",             1, 0x1348, 0x020A, 0x1548, 0x030A, 0,  60, 1, 6, false, 0,  21, 0,   0);
        row(D::FT_STRING, "Notes", "notes",                1, 0x2A01, 0x0250, 0x2C01, 0x0350, 0,  60, 1, 6, false, 0,  24, 3,   0);
        // The second form starts again at row 1. The editor here covers rows 3 to 18, so the
        // caption of links can start at row 20.
        row(D::FT_TEXT, "Comments", "comments",            2, 0x0101, 0x0250, 0x0301, 0x1050, 0,  60, 3, 1, false, 0,  25, 3,   0);
        row(D::FT_TEXT, "Links", "links",                  2, 0x1401, 0x0250, 0x1601, 0x0850, 0,  60, 3, 1, false, 0,  26, 3,   0);
        row(D::FT_STRING, "Custom field 1", "custom1",     2, 0x1F01, 0x0250, 0x2101, 0x0350, 0,  60, 1, 2, false, 0,  41, 2,   0);
        // clang-format on
    }

    void fields()
    {
        QFETCH(int, index);
        QFETCH(int, type);
        QFETCH(QString, caption);
        QFETCH(QString, key);
        QFETCH(int, form);
        QFETCH(int, captionCell);
        QFETCH(int, captionSize);
        QFETCH(int, editorCell);
        QFETCH(int, editorSize);
        QFETCH(int, gridPosition);
        QFETCH(int, gridWidth);
        QFETCH(int, listKind);
        QFETCH(int, auxCode);
        QFETCH(bool, currency);
        QFETCH(int, previewStyle);
        QFETCH(int, previewOrder);
        QFETCH(int, previewArea);
        QFETCH(int, valueCount);

        // Every row reads the same build, so nothing here may change the document; the const
        // reference sees to that.
        const D &doc = m_built->doc;
        // The table's rows are the document's fields in the same order.
        QCOMPARE(doc.doc.headerKey(index), key);

        const D::sheaderdata &h = doc.doc.docHeader.at(index);
        QCOMPARE(h.type, type);
        QCOMPARE(h.caption, caption);
        QVERIFY(h.label.isEmpty());
        QCOMPARE(h.page, form);
        QCOMPARE(h.titlePos, captionCell);
        QCOMPARE(h.titleSize, captionSize);
        QCOMPARE(h.editPos, editorCell);
        QCOMPARE(h.editSize, editorSize);
        // Joining the four with "or" gives 0 only if each of them is 0, so one comparison covers
        // them all.
        QCOMPARE(h.pos10 | h.pos11 | h.size14 | h.size15, 0);
        QCOMPARE(h.gridPosition, gridPosition);
        QCOMPARE(h.gridWidth, gridWidth);
        QCOMPARE(h.listKind, listKind);
        QCOMPARE(h.auxCode, auxCode);
        QCOMPARE(bool(h.flags & D::sheaderdata::FLAG_CURRENCY), currency);
        // With the currency bit masked out nothing may remain, so a newly introduced flag would
        // fail here.
        QCOMPARE(h.flags & ~D::sheaderdata::FLAG_CURRENCY, 0);
        QCOMPARE(h.previewStyle, previewStyle);
        QCOMPARE(h.previewOrder, previewOrder);
        QCOMPARE(h.previewArea, previewArea);
        // Only the length is compared in this test; fieldsTakeTheirLists() compares the contents
        // for a selection of the fields.
        QCOMPARE(h.values.size(), valueCount);
    }

    void valueLists_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");

        using namespace PresetValueLists;
        QTest::newRow("countries") << countries() << 257 << "Afghanistan" << "Zimbabwe";
        // Both ends belong to the range: 2011 - 1900 + 1 = 112.
        QTest::newRow("years") << years(1900, 2011) << 112 << "1900" << "2011";
        QTest::newRow("statuses") << stampStatuses() << 6 << "In collection" << "Missed";
        QTest::newRow("catalogues") << stampCatalogues() << 15 << "Brusden-White" << "Zumstein";
        QTest::newRow("materials") << stampMaterials() << 7 << "Composite" << "Wood";
        QTest::newRow("shapes") << stampShapes() << 6 << "Circular" << "Triangular";
        QTest::newRow("watermark") << watermarkStates() << 2 << "Absent" << "Present";
        QTest::newRow("themes") << stampThemes() << 30 << "Animals" << "World Errors";
        QTest::newRow("conditions") << stampConditions() << 25 << "MH-VG" << "USED-LP";
        // This list is not in alphabetical order, so its first and last entries also guard the
        // given sequence.
        QTest::newRow("colours") << colours() << 16 << "White" << "Black";
    }

    void valueLists()
    {
        QFETCH(QStringList, list);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QCOMPARE(list.size(), count);
        QCOMPARE(list.first(), first);
        QCOMPARE(list.last(), last);
        // removeDuplicates() returns how many entries it dropped, so 0 means that each entry is
        // unique. It works on the fetched local copy.
        QCOMPARE(list.removeDuplicates(), 0);
    }

    void countriesSortedAndUnique()
    {
        const QStringList c = PresetValueLists::countries();
        QStringList sorted = c;
        // The list has to be in case-insensitive order already, because sorting its copy must not
        // move anything.
        sorted.sort(Qt::CaseInsensitive);
        QCOMPARE(c, sorted);
        QVERIFY(c.contains(QStringLiteral("Congo, Democratic Republic of the")));
        // A range that ends before it begins gives an empty list.
        QCOMPARE(PresetValueLists::years(2000, 1999), QStringList());
    }

    void fieldsTakeTheirLists()
    {
        Env e;
        buildStampCollectionStructure(e.doc, QStringLiteral("x"), QImage(), m_images.path());
        // Looks a field up by its key, so these checks do not depend on the order of the fields.
        auto values = [&e](const char *key) {
            return e.doc.doc.docHeader.at(e.doc.headerIndexByKey(QLatin1String(key))).values;
        };
        QCOMPARE(values("country"), PresetValueLists::countries());
        QCOMPARE(values("date"), PresetValueLists::years(1900, 2011));
        QCOMPARE(values("stat"), PresetValueLists::stampStatuses());
        QCOMPARE(values("cat"), PresetValueLists::stampCatalogues());
        QCOMPARE(values("color"), PresetValueLists::colours());
        QCOMPARE(values("condition"), PresetValueLists::stampConditions());
    }

    void defaultLayout()
    {
        Env e;
        buildStampCollectionStructure(e.doc, QStringLiteral("x"), QImage(), m_images.path());
        e.doc.buildDefaultLayout();
        // After the name and "&" there is one entry per field in header order, separated by "#".
        // Each entry holds the preview area, style, key and preview order from the table in
        // fields_data(): title has area 4, style 1 and order 0, which gives 4|1|title|0, and
        // custom1 gives 2|0|custom1|41. A change to those columns therefore has to be repeated
        // here.
        const QString expected = QStringLiteral(
            "Default&4|1|title|0#0|0|thumb|100#1|1|images|30#3|0|country|3#3|0|date|4#5|0|id|1#3|0|stat|11"
            "#0|0|perfs|15#3|0|quantity|7#3|0|price|8#3|0|value|9#0|0|denom|100#3|0|cat|2#0|0|media|20"
            "#0|0|shape|18#3|0|loct|12#3|0|series|6#0|0|wtm|19#0|0|adate|22#3|0|categ|5#3|0|condition|10"
            "#0|0|color|16#0|0|size|17#0|0|qtyi|21#3|0|notes|24#3|0|comments|25#3|0|links|26#2|0|custom1|41");
        QCOMPARE(e.doc.doc.layouts, QStringList{expected});
    }

    void buildingTwiceGivesTheSameStructure()
    {
        Env e;
        buildStampCollectionStructure(e.doc, QStringLiteral("x"), QImage(), m_images.path());
        const QStringList first = describeAll(e.doc);
        // Kept apart from the descriptions, because the identifier is the part that has to differ
        // after the second build.
        const QString firstId = e.doc.doc.cfuid;
        // Leftovers of another collection must all go.
        e.doc.doc.docHeader[0].caption = QStringLiteral("changed");
        e.doc.doc.forms.append({QStringLiteral("Extra"), QIcon()});
        // Building into a filled document has to replace its content: appending would leave 56
        // fields and the extra form.
        buildStampCollectionStructure(e.doc, QStringLiteral("x"), QImage(), m_images.path());
        QCOMPARE(describeAll(e.doc), first);
        QCOMPARE(formNames(e.doc), (QStringList{"Main", "Item details"}));
        QCOMPARE(e.doc.doc.templateRecord->fieldCount(), 28);
        // Built within the same second, the two still get their own identity.
        QVERIFY(e.doc.doc.cfuid != firstId);
    }

    void picture_data()
    {
        QTest::addColumn<QSize>("tile");
        QTest::addColumn<QSize>("picture");
        // The longer side decides the scale: 96 / 300 = 0.32 turns 300 x 100 into 96 x 32. For the
        // tall tile 96 / 400 = 0.24 turns 50 x 400 into 12 x 96.
        QTest::newRow("wide, scaled down") << QSize(300, 100) << QSize(96, 32);
        QTest::newRow("tall, scaled down") << QSize(50, 400) << QSize(12, 96);
        // Both sides are already within 96, so the picture keeps its size.
        QTest::newRow("small, never enlarged") << QSize(40, 20) << QSize(40, 20);
        QTest::newRow("exactly fits") << QSize(96, 96) << QSize(96, 96);
    }

    void picture()
    {
        QFETCH(QSize, tile);
        QFETCH(QSize, picture);
        Env e;
        buildStampCollectionStructure(e.doc, QStringLiteral("x"), solid(tile.width(), tile.height(), Qt::red),
                                      m_images.path());
        QCOMPARE(e.doc.doc.picture.size(), picture);
    }

    void missingStockPictureLeavesNone()
    {
        Env e;
        // A folder without any files makes the load of the stock picture fail. The build has to go
        // on regardless and still deliver its 28 fields.
        QTemporaryDir empty;
        buildStampCollectionStructure(e.doc, QStringLiteral("x"), QImage(), empty.path());
        QVERIFY(e.doc.doc.picture.isNull());
        QCOMPARE(e.doc.doc.docHeader.size(), 28);
    }

    // The program's own image folder holds the stock picture and the form icons.
    void shippedImages()
    {
        Env e;
        // Uses the image folder from the settings in place of the temporary one, so a picture
        // missing from the program's files is noticed here.
        buildStampCollectionStructure(e.doc, QStringLiteral("x"), QImage(), e.settings.imagesFolder);
        QCOMPARE(e.doc.doc.picture.size(), QSize(96, 96));
        QCOMPARE(e.doc.doc.forms.size(), 2);
        for (const D::sForm &f : e.doc.doc.forms)
            QVERIFY2(!f.icon.isNull(), qPrintable(f.name));
    }

    // The document writer stores the built structure and the reader gives it back unchanged.
    void saveAndLoadRoundTrip()
    {
        Env e;
        // The umlaut tests that the name survives beyond ASCII, and the 300 x 100 tile is stored
        // as 96 x 32, the size expected after loading.
        buildStampCollectionStructure(e.doc, QString::fromUtf8("Briefmarken Ä"), solid(300, 100, Qt::blue),
                                      e.settings.imagesFolder);
        QByteArray bytes;
        {
            // The block destroys this buffer before a second one is opened on the same array for
            // reading.
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QDataStream s(&buffer);
            QVERIFY(e.doc.save(s, e.folder(), e.filePath()));
            // A failed write is remembered in the stream's status, so it is checked in addition to
            // the return value of save().
            QCOMPARE(s.status(), QDataStream::Ok);
        }

        // The form icons travel as pictures, never as file names of this machine's program folder.
        const QString folder = e.settings.imagesFolder;
        // An empty folder name would make both searches below meaningless.
        QVERIFY(!folder.isEmpty());
        // QDataStream writes a QString as UTF-16 with the high byte first by default, so the
        // search pattern is built the same way: a slash, U+002F, becomes the bytes 00 2F.
        QByteArray folderUtf16;
        for (const QChar c : folder)
            folderUtf16 += char(c.unicode() >> 8), folderUtf16 += char(c.unicode() & 0xFF);
        QVERIFY(!bytes.contains(folderUtf16));
        // Covers a path that was stored as a plain byte string and not as a QString.
        QVERIFY(!bytes.contains(folder.toUtf8()));

        // A separate environment makes sure that whatever is found after loading came out of the
        // bytes and not from the document that was built.
        Env back;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QDataStream s(&buffer);
        QCOMPARE(back.doc.load(s, back.folder(), back.filePath()), D::LOAD_OK);

        const D::sdocdata &a = e.doc.doc;
        const D::sdocdata &b = back.doc.doc;
        QCOMPARE(b.docName, a.docName);
        QCOMPARE(b.docType, 23);
        QCOMPARE(b.cfuid, a.cfuid);
        QCOMPARE(b.picture.size(), QSize(96, 32));
        QCOMPARE(formNames(back.doc), formNames(e.doc));
        // An icon can be non-null and still be unable to deliver a picture, so a pixmap is
        // requested from it.
        for (const D::sForm &f : b.forms)
            QVERIFY2(!f.icon.pixmap(32, 32).isNull(), qPrintable(f.name));
        // Compares types, texts, value lists, integer settings and alignment of the fields in one
        // step, including their order.
        QCOMPARE(describeAll(back.doc), describeAll(e.doc));
        QVERIFY(b.records.isEmpty());
        QVERIFY(b.templateRecord);
        // The positions are looked up in the loaded document, so this also shows that its keys can
        // be found after reading.
        const int quantity = back.doc.headerIndexByKey(QStringLiteral("quantity"));
        const int status = back.doc.headerIndexByKey(QStringLiteral("stat"));
        // The two preset values of the template record have to survive as well, since they are
        // stored apart from the field definitions.
        QCOMPARE(b.templateRecord->intValue(quantity, D::FT_INTEGER), 1);
        QCOMPARE(b.templateRecord->stringValue(status, D::FT_FIXEDCATEGORY), QStringLiteral("In collection"));
    }
};

ZT_TEST_WIDGETS_MAIN(TestStampStructure)
#include "tst_stampstructure.moc"
