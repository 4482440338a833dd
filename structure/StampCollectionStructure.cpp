/*
 * Builds the stamp collection from a fixed table. Each row passes through definition(), which
 * packs its cells, fetches its value list by key and yields one header entry; after that the
 * template record gets its starting values, again by key. A key therefore ties together the table,
 * valuesForKey and the end of the build function, and has to change in all of them at once. The
 * two picture functions work on any image, and one of them also prepares the collection's own
 * picture.
 */
#include "StampCollectionStructure.h"

#include "CDataFile.h"
#include "PresetValueLists.h"
#include "RegularFile.h"

#include <QIcon>
#include <QPixmap>

namespace {

using D = CDataFile;

// One row of the built-in layout. Cells are (row, column), sizes (width, height), in the
// form's 8-pixel cells.
struct StampField
{
    int type;
    const char *caption;
    // Must be unique in the table, since value lists and starting values are found through it.
    const char *key;
    // Stored as the page: 0 for the thumbnail, whose cells are all 0, and 1 or 2 for the rest.
    int form;
    int captionRow, captionColumn, captionWidth, captionHeight;
    // Apart from the thumbnail, each editor starts in its caption's column two rows further down,
    // because captions are 2 cells high.
    int editorRow, editorColumn, editorWidth, editorHeight;
    int gridPosition, gridWidth, listKind, auxCode;
    // currency sets FLAG_CURRENCY, as for Price and Est.Value; captionHidden becomes previewStyle
    // 1.
    bool currency, captionHidden;
    // Independent of the row order: Code is the sixth row but has preview order 1, right after
    // Title with 0.
    int previewOrder, previewArea;
};

// clang-format off
const StampField kFields[] = {
    {D::FT_STRING,        "Title",          "title",     1,  1,  1, 61, 2,   3,  1, 61,  4,  2, 150, 1, 1, false, true,    0, 4},
    {D::FT_ICON,          "Thumbnail",      "thumb",     0,  0,  0,  0, 0,   0,  0,  0,  0,  1,  70, 0, 0, false, false, 100, 0},
    {D::FT_IMAGELIST,     "Images",         "images",    1, 48,  1, 40, 2,  50,  1, 80, 16,  0, 130, 3, 4, false, true,   30, 1},
    {D::FT_CATEGORY,      "Country",        "country",   1, 19,  1, 34, 2,  21,  1, 34,  3,  0,  60, 1, 3, false, false,   3, 3},
    {D::FT_CATEGORY,      "Date",           "date",      1,  8, 50, 12, 2,  10, 50, 12,  3,  4,  60, 1, 2, false, false,   4, 3},
    {D::FT_STRING,        "Code",           "id",        1,  1, 63, 19, 2,   3, 63, 19,  4,  5, 120, 1, 6, false, false,   1, 5},
    {D::FT_FIXEDCATEGORY, "Status",         "stat",      1, 36, 20, 20, 2,  38, 20, 20,  3,  0, 100, 1, 6, false, false,  11, 3},
    {D::FT_CATEGORY,      "Perforations",   "perfs",     1, 14, 60, 10, 2,  16, 60, 10,  3,  0, 100, 1, 1, false, false,  15, 0},
    {D::FT_INTEGER,       "Quantity",       "quantity",  1,  8,  1,  9, 2,  10,  1,  9,  3,  6,  60, 1, 3, false, false,   7, 3},
    {D::FT_NUMBER,        "Price",          "price",     1, 36, 41, 10, 2,  38, 41, 10,  3,  0,  60, 1, 3, true,  false,   8, 3},
    {D::FT_NUMBER,        "Est.Value",      "value",     1,  8, 28,  8, 2,  10, 28,  8,  3,  0,  60, 1, 3, true,  false,   9, 3},
    {D::FT_STRING,        "Denomination",   "denom",     1,  8, 37, 12, 2,  10, 37, 12,  3,  7,  90, 1, 3, false, false, 100, 0},
    {D::FT_CATEGORY,      "Catalogue",      "cat",       1,  8, 63, 19, 2,  10, 63, 19,  3,  8, 100, 1, 6, false, false,   2, 3},
    {D::FT_CATEGORY,      "Material",       "media",     1, 24, 38, 21, 2,  26, 38, 21,  3,  0,  60, 1, 6, false, false,  20, 0},
    {D::FT_CATEGORY,      "Shape",          "shape",     1, 19, 55, 16, 2,  21, 55, 16,  3,  0,  60, 1, 6, false, false,  18, 0},
    {D::FT_CATEGORY,      "Location",       "loct",      1, 30,  1, 34, 2,  32,  1, 34,  3,  0,  60, 1, 6, false, false,  12, 3},
    {D::FT_CATEGORY,      "Series",         "series",    1, 24,  1, 34, 2,  26,  1, 34,  3,  0,  60, 1, 6, false, false,   6, 3},
    {D::FT_CATEGORY,      "Watermark",      "wtm",       1, 14, 71, 11, 2,  16, 71, 11,  3,  0,  60, 1, 6, false, false,  19, 0},
    {D::FT_DATE,          "Date Acquired",  "adate",     1, 36,  1, 17, 2,  38,  1, 17,  3,  0,  60, 1, 6, false, false,  22, 0},
    {D::FT_CATEGORY,      "Category",       "categ",     1, 14,  1, 34, 2,  16,  1, 34,  3,  4,  90, 1, 6, false, false,   5, 3},
    {D::FT_CATEGORY,      "Condition",      "condition", 1,  8, 11, 16, 2,  10, 11, 16,  3,  5,  80, 1, 6, false, false,  10, 3},
    {D::FT_CATEGORY,      "Color",          "color",     1, 14, 38, 21, 2,  16, 38, 21,  3,  0,  60, 1, 6, false, false,  16, 0},
    {D::FT_STRING,        "Size",           "size",      1, 19, 38, 16, 2,  21, 38, 16,  3,  0,  60, 1, 6, false, false,  17, 0},
    {D::FT_INTEGER,       "Qty Iss.",       "qtyi",      1, 19, 72, 10, 2,  21, 72, 10,  3,  0,  60, 1, 6, false, false,  21, 0},
    {D::FT_STRING,        "Notes",          "notes",     1, 42,  1, 80, 2,  44,  1, 80,  3,  0,  60, 1, 6, false, false,  24, 3},
    {D::FT_TEXT,          "Comments",       "comments",  2,  1,  1, 80, 2,   3,  1, 80, 16,  0,  60, 3, 1, false, false,  25, 3},
    {D::FT_TEXT,          "Links",          "links",     2, 20,  1, 80, 2,  22,  1, 80,  8,  0,  60, 3, 1, false, false,  26, 3},
    {D::FT_STRING,        "Custom field 1", "custom1",   2, 31,  1, 80, 2,  33,  1, 80,  3,  0,  60, 1, 2, false, false,  41, 2},
};
// clang-format on

QStringList valuesForKey(const QString &key)
{
    using namespace PresetValueLists;
    if (key == QLatin1String("country"))
        return countries();
    // Both ends are included, which makes 112 entries.
    if (key == QLatin1String("date"))
        return years(1900, 2011);
    if (key == QLatin1String("stat"))
        return stampStatuses();
    if (key == QLatin1String("cat"))
        return stampCatalogues();
    if (key == QLatin1String("media"))
        return stampMaterials();
    if (key == QLatin1String("shape"))
        return stampShapes();
    if (key == QLatin1String("wtm"))
        return watermarkStates();
    if (key == QLatin1String("categ"))
        return stampThemes();
    if (key == QLatin1String("condition"))
        return stampConditions();
    if (key == QLatin1String("color"))
        return colours();
    // Reached by fields without a preset list, among them the category fields "perfs", "loct" and
    // "series".
    return {};
}

// Row in the high part, column in the low 8 bits: row 19, column 38 gives 19 * 256 + 38 = 4902. A
// column above 255 would spill into the row.
int cell(int row, int column) { return row << 8 | column; }
// Here the second argument goes into the high part: width 61, height 4 gives 4 * 256 + 61 = 1085.
int extent(int width, int height) { return height << 8 | width; }

D::sheaderdata definition(const StampField &f)
{
    D::sheaderdata h;
    h.type = f.type;
    h.caption = QString::fromLatin1(f.caption);
    h.key = QString::fromLatin1(f.key);
    // Needs h.key, so it has to come after the line that sets it.
    h.values = valuesForKey(h.key);
    h.page = f.form;
    h.titlePos = cell(f.captionRow, f.captionColumn);
    h.editPos = cell(f.editorRow, f.editorColumn);
    h.titleSize = extent(f.captionWidth, f.captionHeight);
    h.editSize = extent(f.editorWidth, f.editorHeight);
    h.gridPosition = f.gridPosition;
    h.gridWidth = f.gridWidth;
    h.listKind = f.listKind;
    h.auxCode = f.auxCode;
    h.previewOrder = f.previewOrder;
    h.previewArea = f.previewArea;
    h.previewStyle = f.captionHidden ? 1 : 0;
    h.flags = f.currency ? D::sheaderdata::FLAG_CURRENCY : 0;
    return h;
}

// An empty folder gives the bare name, which is then looked up relative to the current directory,
// not the root.
QString imageFile(const QString &folder, const char *name)
{
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + QLatin1String(name);
}

} // namespace

// An image that already fits, or a null one, comes back untouched. With side 96, a 192 x 96 image
// becomes 96 x 48.
QImage fitCollectionPicture(const QImage &image, int side)
{
    if (image.isNull() || (image.width() <= side && image.height() <= side))
        return image;
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Ignores the aspect and also enlarges: both 200 x 100 and 48 x 48 become 96 x 96.
QImage stretchedCollectionPicture(const QImage &image)
{
    const QSize side(kCollectionPictureSide, kCollectionPictureSide);
    if (image.isNull() || image.size() == side)
        return image;
    return image.scaled(side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void buildStampCollectionStructure(CDataFile &doc, const QString &collectionName, const QImage &tile,
                                   const QString &imagesFolder)
{
    // Comes first, so that the forms and fields appended below do not add to those of an earlier
    // structure.
    doc.clear();
    CDataFile::sdocdata &d = doc.doc;
    d.docName = collectionName;
    // Only a given tile is fitted; the fallback picture is used at the size it is read.
    d.picture = tile.isNull() ? readRegularImage(imageFile(imagesFolder, "ctstamp06.png")) : fitCollectionPicture(tile);

    // Icons made from pictures: an icon made from a file name is saved as that name, which ties the
    // collection to this machine's program folder and loses the icon anywhere else.
    const auto formIcon = [&](const char *name) {
        // A picture that cannot be loaded gives an empty icon, and the form is still added.
        const QPixmap picture(imageFile(imagesFolder, name));
        return picture.isNull() ? QIcon() : QIcon(picture);
    };
    d.forms.append({QStringLiteral("Main"), formIcon("grp1.png")});
    d.forms.append({QStringLiteral("Item details"), formIcon("grp2.png")});

    d.docType = 23;
    d.cfuid = CDataFile::newCollectionId();

    // The table order becomes the header order.
    for (const StampField &f : kFields)
        d.docHeader.append(definition(f));
    doc.updateDocumentState();

    // Runs once the header is complete; the starting values below are stored by index into that
    // header.
    doc.initRecordFields(d.templateRecord);
    // Without a template record the structure stands, just with no starting values.
    if (!d.templateRecord)
        return;
    const int quantity = doc.headerIndexByKey(QStringLiteral("quantity"));
    // A field that is not found is skipped. Index 0 is skipped too, which is the Title row in this
    // table.
    if (quantity > 0)
        d.templateRecord->setIntValue(quantity, 1, D::FT_INTEGER);
    const int status = doc.headerIndexByKey(QStringLiteral("stat"));
    // The starting status is the first entry of the field's own list, so reordering that list
    // changes it. value(0) yields an empty string if the list is empty, where at(0) would be out
    // of range.
    if (status > 0)
        d.templateRecord->setStringValue(status, d.docHeader.at(status).values.value(0), D::FT_FIXEDCATEGORY);
}
