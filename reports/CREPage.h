#pragma once

#include "CDataFile.h"
#include "background.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class CDrawMode;
class QDataStream;
class CREPageItem;
class CStyle;
class QPainter;

// One page of a report or card template, or one reusable block (blocks are pages kept in the
// report's block list and drawn inside the pages that reference them). It owns the frames of
// its elements, in drawing order, and while it is bound to a record for printing or a card,
// its elements hold that record's texts and pictures. Sizes are page units (a quarter of a
// millimetre); a new page is A4.
class CREPage
{
public:
    CREPage(CStyle *style, CDataFile *doc);
    // Deletes every frame (each frame its content item) and the preview.
    ~CREPage();
    CREPage(const CREPage &) = delete;
    CREPage &operator=(const CREPage &) = delete;

    // Appends a frame; the page owns it from now on.
    void addItem(CREPageItem *frame);
    QSizeF pageSize() const { return size; }
    // Takes the new size and moves every frame back inside it.
    void setSize(QSizeF value);
    // Moves a frame whose size rectangle sticks out back inside the page. The rectangle is read
    // once, so a frame larger than the page gets both corrections of an axis.
    void keepItemInside(CREPageItem *frame);
    // The frames whose outline holds the point, topmost first; true when there is one.
    bool itemsAt(const QPointF &point, QList<CREPageItem *> &found) const;
    // The selected frames (every frame when `all`), in drawing order.
    void selectedItems(QList<CREPageItem *> &found, bool all) const;
    void clearSelection();
    // The selection marks of the listed frames.
    void drawSelection(QPainter *painter, const CDrawMode &mode, const CStyle &style,
                       const QList<CREPageItem *> &frames) const;

    // Thumbnails of the bound record's Icon field, shown instead of the "no image" picture.
    void setIconImages(const QList<QImage> &images);
    void clearIconImages() { iconImages.clear(); }

    // Fills the content items with the values of record `recordIndex`: field values, labels and
    // system variables, picture ids and thumbnails. Nothing happens without a record there.
    void bindRecord();
    // Redraws `preview`: the page fitted into 256 x 256 on white, optionally with a black border.
    void updatePreview(bool withBorder);

    // Paints the page in page units at the painter's transform: paper (when asked), background,
    // the grid of the draw mode, then the elements clipped to the page.
    void draw(QPainter *painter, CDrawMode *drawMode, CStyle *style, bool drawPaper, bool renderBigFont);
    // The same, scaled to fit `rect` with the ratio kept and centred. The painter's transform is
    // replaced for it.
    void draw(QPainter *painter, const QRectF &rect, CDrawMode *drawMode, CStyle *style, bool drawPaper,
              bool renderBigFont);

    // The page record of a template file with its frames and their content items. Reading
    // appends to `items` and is false when the record is damaged or cut short; the page may
    // then hold part of it and is to be thrown away.
    bool read(QDataStream &stream, int fileVersion);
    void write(QDataStream &stream) const;

    // True while the page is being painted; a block reference met again on the way draws nothing.
    bool isBeingDrawn() const { return drawing; }

    // The "no image" picture that Icon fields show when the record supplies no thumbnails; read
    // from the program's image folder once per process.
    static QImage noImagePicture();

    CDataFile *doc;
    QList<CREPageItem *> items; // owned frames, later ones on top
    QImage *preview = nullptr;  // owned; made by updatePreview
    const CDataFile::sFormulaElement *fastSearch = nullptr; // the condition whose hits are marked
    QSizeF size{840, 1188};
    QString name;
    int repeatCount = 0; // printing repeats the page while records remain; 0 without limit
    int spareInt = 0;
    // Mode -1 none, 1 picture at its own size, 2 picture stretched; any other the colour, as
    // is a missing picture.
    background pageBackground{QColor(255, 255, 255, 255), QImage(), -1};
    double renderScale = 1.0;
    bool searchHighlight = false;
    int recordIndex = -1;
    int pageNumber = 0;
    QList<QImage> noImageList;
    QList<QImage> iconImages;
    CStyle *style;
    // Blocks: the number that block references carry as their key, given by the report that
    // owns the block (CReportPE::blockIdentity); 0 until it gives one.
    int blockIdentity = 0;

private:
    bool drawing = false;
};
