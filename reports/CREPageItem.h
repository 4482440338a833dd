#pragma once

#include "BarcodeType.h"
#include "CDataFile.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

class CDrawMode;
class QDataStream;
class CREPage;
class CStyle;
class QPainter;

// What an element shows; stored in template files.
enum REItemKind {
    REKindFrame = 1,      // the container placed on the page; owns one content item
    REKindImage = 2,      // a static picture kept in the item
    REKindText = 3,       // static text
    REKindShape = 4,      // a filled outline with an optional stroke
    REKindField = 5,      // a document field's value
    REKindLabel = 6,      // a field's title, a system variable or typed text
    REKindImageField = 7, // one picture of an Image List field
    REKindBlock = 8,      // a reference to a block of the report
    REKindIconField = 9,  // the thumbnails of an Icon field
    REKindBarcode = 10    // a barcode or QR symbol
};

// One element of a report or card page. Every element is a pair: a frame (kind 1) that the
// page lists, which places the element (its transform maps frame coordinates to page units
// and its outline is the element's shape), and the content item it owns as `partner`, which
// lives in the frame's coordinates and says what is shown. All lengths are page units, a
// quarter of a millimetre. GUI-free data: any thread, one owner at a time.
class CREPageItem
{
public:
    explicit CREPageItem(CDataFile *doc);
    // A frame destroys its content item first.
    virtual ~CREPageItem();
    CREPageItem(const CREPageItem &) = delete;
    CREPageItem &operator=(const CREPageItem &) = delete;

    void setKind(int value) { kind = value; }
    void setFont(QFont value) { font = value; }
    void setColor(QColor value) { color = value; }
    void setOutline(QPainterPath value) { outline_ = value; }
    void setTransform(QTransform value) { transform_ = value; }
    void setSelected(bool value) { selected = value; }
    // Takes ownership of `content` (deleting a previous one) and points it back at this frame.
    void setPartner(CREPageItem *content);

    double rotation() const { return rotation_; }
    QTransform transform() const { return transform_; }
    QPainterPath outline() const { return outline_; }
    QString displayText() const { return displayText_; }
    QString fieldKey() const { return key; }
    bool isSelected() const { return selected; }
    // Whether the item shows a field (its value, name, pictures or barcode) that the collection
    // no longer has.
    bool namesRemovedField() const;

    // Sets the text shown; with the document's "Ignore diaeresis" on, also its folded copy.
    void setText(QString text) { applyText(text); }
    void applyText(const QString &text);

    // A zero side takes the other side's length; both zero stays (0, 0).
    void setSize(QSizeF value);
    QSizeF validSize();

    // Moves the element by a delta in page units, whatever the transform's scale.
    void moveBy(double dx, double dy);
    void translate(double dx, double dy);
    // Turns by `angle` degrees; `record` also keeps the turn in `rotation` (0..360) and the partner.
    void rotate(double angle, bool record);
    // Frames only: fits the element to `rect`. Live scaling stretches the outline and content
    // (and leaves the element as it is where that would take a transform drawing cannot);
    // squareRotation settles a new geometry at the nearest quarter turn.
    void fitToRect(const QRectF &rect, bool squareRotation);

    // What an element's transform may do for a page to show the element and for drawing to
    // take it: place it (no perspective), shift it at most as far as the largest page reaches,
    // scale it by at most kMaxScale and at least 1 / kMaxScale in every direction, and stretch
    // one direction at most kMaxStretch times another (a shear is such a stretch; a barcode
    // widened to its text is stretched so). A transform that flattens the element (one that
    // cannot be inverted) is none of these. A template holding another is refused when it is
    // read, and editing makes none.
    static constexpr double kMaxScale = 1000.0;
    static constexpr double kMaxStretch = 16.0;
    static bool isDrawableTransform(const QTransform &transform);
    // The most and the least `transform` scales a length by, over every direction (its
    // placement's singular values; their ratio is its stretch). Both 0 when a part of it is
    // not a finite number.
    static void scaleRange(const QTransform &transform, double *most, double *least);
    // The element's footprint on the page: the outline's bounds mapped by the transform.
    QRectF mappedRect() const;
    // The rectangle (0, 0, size) mapped by the transform.
    QRectF mappedSizeRect() const;

    // Hit rectangles of a selected frame's handles in page units, 16 viewport pixels each at
    // any zoom: 0..3 corners (TL, TR, BL, BR), 4 and 5 the side middles, 6 the bottom middle,
    // 7 the move band, 8 the rotation handle, 9 and 10 the content grips (empty when the
    // content is locked or the frame is too small for them). `view` maps page units to pixels.
    void handleRects(QRectF (&rects)[11], const QRectF &footprint, const QTransform &view,
                     const CStyle &style) const;
    // Draws the selection marks in viewport pixels; outlineOnly draws the bare rectangle, and
    // nothing when the draw mode hides boundaries. The painter's state is kept.
    void drawSelection(QPainter *painter, const CDrawMode &mode, const CStyle &style, bool outlineOnly) const;

    // Paints the element in the painter's current coordinates (page units for frames, frame
    // coordinates for content items) as its kind asks: the editor's placeholders, a preview or
    // the bound record's data, as the draw mode says. Field values are highlighted by the
    // search when isSelMode is set (only in the fields fastSearchParam covers, when given).
    // The painter's state is kept.
    void draw(QPainter *painter, CDrawMode *drawMode, CStyle *style,
              const CDataFile::sFormulaElement *fastSearchParam, bool isSelMode, bool renderBigFont);

    // The item record of a template file. Reading is false when the record is damaged or cut
    // short; the item may then hold part of it.
    bool read(QDataStream &stream, int fileVersion);
    void write(QDataStream &stream) const;

    // The picture of a QR symbol of `text`: 10 x 10 pixels a module, dark modules in `colour` on
    // white, no quiet zone; null when the text does not fit a symbol.
    static QImage qrCodeImage(const QString &text, const QColor &colour);
    // The picture of a barcode (a BarcodeType) of `text` with bars in `colour`; null when the
    // symbology cannot encode the text or the type is unknown.
    static QImage barcodeImage(const QString &text, int type, const QColor &colour);

    // The width a module of a barcode is given when the designer sizes one, in page units:
    // 0.25 mm, three printer dots at 300 dpi. A printed symbol whose modules come out narrower
    // than kBarcodeNarrowestModule (of this width) is not printed but marked: below it the bars
    // blur into a smear that no scanner reads (above it a symbol scans, as a Code 39 at 0.93).
    static constexpr double kBarcodeModuleUnits = 1.0;
    static constexpr double kBarcodeNarrowestModule = 0.9;
    // The modules across the picture of a barcode of the type, its margin counted; 0 for a
    // null picture.
    static double barcodeModulesAcross(const QImage &symbol, int type);
    // Frames holding a barcode: the page units a module of the content's symbol is wide at
    // the frame's size; 0 when the frame holds no barcode or its text makes no symbol.
    double barcodeModuleWidth() const;
    // Frames holding a barcode: whether its modules come out too narrow to be read.
    bool barcodeTooNarrow() const;
    // Frames holding a barcode of its own text, not turned: widens the frame (a QR symbol in
    // both directions) until a module is kBarcodeModuleUnits wide. True when it grew.
    bool growToFitBarcode();

    // The HTML a field value is laid out from in rich text: the value (cut to about what the
    // area can show when `cutToArea`), with the search hits marked when `highlight`; the value
    // itself always arrives escaped. `layoutFont` is the font of the layout and `area` its size.
    // `keep` >= 0 keeps only the value's first `keep` characters, without the blanks they end
    // in, and ends them in "…".
    QString fieldValueHtml(const QFont &layoutFont, const QSizeF &area, bool cutToArea, bool highlight,
                           int keep = -1) const;
    // How many characters of the value the rich-text layout may be given at most: about what
    // `area` can show in `layoutFont`, and some more.
    static int fieldValueLimit(const QFont &layoutFont, const QSizeF &area);

    // The height, in page units, of a typed text's box (a label with literalText) that shows
    // one line of `font` whole.
    static int literalTextHeight(const QFont &font);
    // Whether the search marks hits in this field: always without a condition, else when the
    // condition covers the item's field (by its key list or by the field it tests).
    bool searchCoversField(const CDataFile::sFormulaElement *fastSearch) const;

    // The data, in the order the template file keeps most of it; see the accessors above for
    // the transform, rotation, outline, display text and selection.
    CDataFile *doc;
    double renderScale = 1.0;
    int kind = 0;
    bool fixedContent = false;
    bool literalText = false;
    QString spareText;
    QString key;
    QSizeF size{0, 0};
    QImage *blockPreview = nullptr; // block references: the block's preview, not owned
    CREPage *block = nullptr;       // block references: the block, not owned
    QColor color{0, 0, 0, 255};
    int imageId = -1;
    QSizeF spareSize{0, 0};
    QImage image;
    int recordIndex = -1;
    int pageNumber = 0;
    const QList<QImage> *icons = nullptr; // Icon field items: the record's thumbnails, not owned
    int order = 0;
    bool spareFlag = true;
    bool lockedContent = false;
    QString foldedText;
    QFont font;
    int alignment = 1;
    int outlinePenStyle = 1;
    double outlinePenWidth = 1.0;
    QColor outlinePenColor{0, 0, 0, 255};
    int listIndex = 0;
    int frameStyle = 0;
    QColor frameColor{0, 0, 0, 255};
    int barcodeType = QrCode; // a BarcodeType, stored in template files
    int fitTo = 1;
    int iconNumber = 0;
    CREPageItem *partner = nullptr;   // frames: the owned content item
    CREPageItem *frameItem = nullptr; // content items: their frame

private:
    void recordTurn(double angle);

    // The drawing of each kind, in the item's own coordinates.
    void drawFrame(QPainter *painter, CDrawMode *mode, CStyle *style, const CDataFile::sFormulaElement *fastSearch,
                   bool isSelMode);
    void drawStaticText(QPainter *painter);
    void drawShape(QPainter *painter);
    void drawFieldValue(QPainter *painter, const CDrawMode &mode, const CStyle &style,
                        const CDataFile::sFormulaElement *fastSearch, bool isSelMode);
    void drawLabel(QPainter *painter, const CDrawMode &mode, const CStyle &style);
    void drawImageField(QPainter *painter, const CDrawMode &mode, const CStyle &style);
    void drawBlockReference(QPainter *painter, CDrawMode *mode, CStyle *style);
    void drawIconField(QPainter *painter, const CDrawMode &mode, const CStyle &style);
    // Scales the picture into the item's area with its ratio kept, at the top, placed by the
    // alignment (1 left, 4 centred, 2 right; any other draws nothing).
    void drawFittedPicture(QPainter *painter, const QImage &picture) const;
    // Over a barcode too small for its content: a red dashed box saying so.
    void drawBarcodeMark(QPainter *painter) const;

    QTransform transform_;
    double rotation_ = 0.0;
    bool selected = false;
    QPainterPath outline_;
    QString displayText_;
};

// The rectangle shifted back into a page of `page` size. Every test reads the rectangle passed
// in, so one wider than the page gets both shifts.
QRectF keepRectInPage(const QRectF &rect, const QSizeF &page);

// A rectangle resized with handle `handle` (0 TL, 1 TR, 2 BL, 3 BR, 4 ML, 5 MR, 6 BM) kept at
// least 15 units a side and cut at the page edges, the other side shrinking in proportion
// `aspect` (width / height; 0 takes the rectangle's own).
QRectF constrainResizeRect(const QRectF &rect, const QSizeF &page, int handle, double aspect);
